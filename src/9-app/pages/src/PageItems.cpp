#include "mavrel/pages/PageItems.h"

#include "PageSupport.h"

#include "mavrel/Helpers.h"
#include "mavrel/support/Assets.h"
#include "mavrel/ui/items/SimpleItems.h"

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <map>

namespace mavrel::pages {

using namespace mavrel::ui;

ImageRef themedImage(const QString& themeName, QSize size)
{
    // Drawn in the text colour of the current appearance (the theme's device icons are line drawings).
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    static std::map<std::tuple<QString, int, int, QRgb>, ImageRef> cache;
    const auto key = std::make_tuple(themeName, size.width(), size.height(), ink.rgba());
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    ImageRef ref;
    const QIcon icon = QIcon::fromTheme(themeName);
    if (!icon.isNull()) {
        QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        icon.paint(&p, QRect(QPoint(0, 0), size));
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(QRect(QPoint(0, 0), size), ink);
        p.end();
        ref = makeImage(std::move(image));
    }
    cache[key] = ref;
    return ref;
}

ImageRef computerImage(const MachineState& s)
{
    const QSize size(128, 128);
    if (auto themed = themedImage(s.battery ? QStringLiteral("computer-laptop") : QStringLiteral("computer"), size))
        return themed;
    return assetImage(s.battery ? Asset::Icons::dashboardMacbook : Asset::Icons::dashboardImac, size,
                      QGuiApplication::palette().color(QPalette::WindowText));
}

ImageRef driveImage(const Disk& d, QSize size)
{
    if (auto themed = themedImage(d.iconName(), size))
        return themed;
    return assetImage(Asset::Icons::storage, size, QGuiApplication::palette().color(QPalette::WindowText));
}

ImageRef gpuImage(const GPUDevice& g, QSize size)
{
    if (g.icon)
        if (auto themed = themedImage(*g.icon, size))
            return themed;
    return assetImage(Asset::Icons::graphics, size, QGuiApplication::palette().color(QPalette::WindowText));
}

ImageRef displayImage(QSize size)
{
    if (auto themed = themedImage(QStringLiteral("video-display"), size))
        return themed;
    return assetImage(Asset::Icons::monitor, size, QGuiApplication::palette().color(QPalette::WindowText));
}

// ----- Card item -----

QFont CardItemView::titleFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(18);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont CardItemView::subtitleFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(QFont::Normal);
    return f;
}

QFont CardItemView::badgeFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    return f;
}

CardItemView::Geometry CardItemView::geometry(const Model& m, const QFont& titleFont, const QFont& subtitleFont, const QFont& badgeFont)
{
    Geometry g;
    const QRectF content(inset, inset, width - 2 * inset, height - 2 * inset);
    double y = content.top();
    if (m.image) {
        g.image = QRectF(content.center().x() - imageWidth / 2, y, imageWidth, imageHeight);
        y += imageHeight + imageGap + rowSpacing;
    }
    // The title wraps without a limit; what runs past the card's lower edge is not clipped, as designed.
    const QFontMetricsF tf(titleFont);
    const QRectF titleBox = tf.boundingRect(QRectF(content.left(), y, content.width(), 1e6), Qt::AlignHCenter | Qt::TextWordWrap,
                                            m.title.value_or(QString()));
    g.title = QRectF(content.left(), y, content.width(), titleBox.height());
    y += g.title.height() + rowSpacing;
    if (m.subtitle) {
        const QFontMetricsF sf(subtitleFont);
        const QRectF box = sf.boundingRect(QRectF(content.left(), y, content.width(), 1e6), Qt::AlignHCenter | Qt::TextWordWrap, *m.subtitle);
        g.subtitle = QRectF(content.left(), y, content.width(), std::min(box.height(), 2 * sf.lineSpacing()));
    }
    // An empty text would leave a bare tinted box.
    if (m.badgeText && !m.badgeText->isEmpty()) {
        const QFontMetricsF bf(badgeFont);
        const double w = bf.horizontalAdvance(*m.badgeText) + 16, h = bf.height() + 8;
        g.badge = QRectF(content.right() - 8 - w, content.top() + 8, w, h);
    }
    return g;
}

CardItemView::CardItemView(QWidget* parent) : QWidget(parent) { setFixedSize(int(width), int(height)); }

void CardItemView::setup(const Model& model)
{
    model_ = model;
    update();
}

void CardItemView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0.5, 0.5, width - 1, height - 1);
    p.setPen(QPen(ColorRef::named(ColorRef::Role::separator).resolved(), 1));
    p.setBrush(palette().color(QPalette::Base));
    p.drawRoundedRect(card, cornerRadius, cornerRadius);
    const QFont tf = titleFont(font()), sf = subtitleFont(font()), bf = badgeFont(font());
    const Geometry g = geometry(model_, tf, sf, bf);
    if (g.image && model_.image) {
        // Scaled to fit the frame, aspect kept, centred in it.
        const QSizeF size = model_.image->deviceIndependentSize().scaled(g.image->size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(g.image->center() - QPointF(size.width() / 2, size.height() / 2), size), *model_.image);
    }
    p.setFont(tf);
    p.setPen(ColorRef::named(ColorRef::Role::label).resolved());
    p.drawText(g.title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, model_.title.value_or(QString()));
    if (g.subtitle) {
        p.setFont(sf);
        p.setPen(ColorRef::named(ColorRef::Role::secondaryLabel).resolved());
        // At most two lines: the second ends elided when the text runs on.
        QTextLayout layout(*model_.subtitle, sf);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = g.subtitle->top();
        const QFontMetricsF metrics(sf);
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(g.subtitle->width());
            QString text = model_.subtitle->mid(line.textStart(), line.textLength());
            if (i == 1 && line.textStart() + line.textLength() < model_.subtitle->size())
                text = metrics.elidedText(model_.subtitle->mid(line.textStart()), Qt::ElideRight, g.subtitle->width());
            p.drawText(QRectF(g.subtitle->left(), y, g.subtitle->width(), metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, text.trimmed());
            y += metrics.lineSpacing();
        }
        layout.endLayout();
    }
    if (g.badge) {
        QColor tint = ColorRef::accent().resolved();
        tint.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        // The badge lies over the picture's corner: the card's own colour under the tint keeps its text legible.
        p.setBrush(palette().color(QPalette::Base));
        p.drawRoundedRect(*g.badge, 8, 8);
        p.setBrush(tint);
        p.drawRoundedRect(*g.badge, 8, 8);
        p.setFont(bf);
        p.setPen(ColorRef::named(ColorRef::Role::label).resolved());
        p.drawText(*g.badge, Qt::AlignCenter, *model_.badgeText);
    }
}

// ----- Firmware export -----

FirmwareExportItem::FirmwareExportItem(QWidget* parent) : QWidget(parent), button_(new MavrelButtonView(this)), note_(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    button_->setStyle(MavrelButtonView::Style::primary);
    button_->setSize(MavrelButtonView::Size::large);
    note_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    note_->setWordWrap(true);
}

void FirmwareExportItem::setup(const Model& model)
{
    button_->setTitle(model.title);
    button_->action = model.perform;
    button_->setEnabled(!model.unavailableReason && bool(model.perform));
    note_->setText(model.unavailableReason.value_or(QString()));
    note_->setVisible(model.unavailableReason.has_value());
    resizeEvent(nullptr);
}

std::optional<double> FirmwareExportItem::estimatedHeight(double, const Model& m) { return m.unavailableReason ? 76.0 : 40.0; }

void FirmwareExportItem::resizeEvent(QResizeEvent*)
{
    const QRectF f = ActionViewItem::buttonFrame(QSizeF(width(), button_->fixedHeight()), button_->fixedHeight());
    button_->setGeometry(f.toRect());
    note_->setGeometry(20, button_->fixedHeight() + 8, std::max(0, width() - 40), std::max(0, height() - button_->fixedHeight() - 8));
}

// ----- Fixed card grid -----

CardGridView::CardGridView(QWidget* parent) : QWidget(parent) {}

void CardGridView::setSections(const std::vector<Section>& sections)
{
    for (QWidget* t : titles_)
        delete t;
    for (auto& [id, c] : cards_)
        delete c;
    titles_.clear();
    cards_.clear();
    sectionSizes_.clear();
    for (const auto& section : sections) {
        if (section.cards.empty())
            continue;
        QLabel* title = makePlainLabel(this, 12, 600, ColorRef::named(ColorRef::Role::secondaryLabel));
        title->setText(section.title);
        // Set at the top of its line, whose descenders reach into the gap above the cards.
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        title->show();
        titles_.push_back(title);
        for (const auto& [id, model] : section.cards) {
            auto* card = new CardItemView(this);
            card->setup(model);
            card->setCursor(Qt::PointingHandCursor);
            card->installEventFilter(this);
            card->show();
            cards_.emplace_back(id, card);
        }
        sectionSizes_.push_back(int(section.cards.size()));
    }
    relayout();
    updateGeometry();
}

QSize CardGridView::sizeHint() const
{
    const double w = layout.itemSize.width() * 3 + layout.spacing * 4;
    return QSize(int(w), heightForWidth(int(w)));
}

namespace {
// The page's band: at most 1200 wide, centred, with 20 of margin inside it on every side.
constexpr double cardGridMaxWidth = 1200, cardGridMargin = 20, cardGridHeading = 16, cardGridHeadingGap = 12, cardGridSectionGap = 24;
double cardGridBandWidth(double width) { return std::min(std::max(0.0, width), cardGridMaxWidth); }
} // namespace

int CardGridView::heightForWidth(int w) const
{
    const int columns = layout.columnCount(cardGridBandWidth(w) - 2 * cardGridMargin);
    double h = 2 * cardGridMargin;
    for (size_t s = 0; s < sectionSizes_.size(); ++s)
        h += (s ? cardGridSectionGap : 0) + cardGridHeading + cardGridHeadingGap + layout.height(sectionSizes_[s], columns);
    return int(std::ceil(h));
}

void CardGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CardGridView::relayout()
{
    const double band = cardGridBandWidth(width());
    const double left = (width() - band) / 2 + cardGridMargin;
    const double inner = band - 2 * cardGridMargin;
    const int columns = layout.columnCount(inner);
    double y = cardGridMargin;
    size_t card = 0;
    for (size_t s = 0; s < sectionSizes_.size(); ++s) {
        if (s)
            y += cardGridSectionGap;
        titles_[s]->setGeometry(int(left), int(y), std::max(0, int(inner)), int(cardGridHeading + cardGridHeadingGap / 2));
        y += cardGridHeading + cardGridHeadingGap;
        // A band narrower than one card still holds one column, which reaches past its trailing edge.
        const QRectF bounds(left, y, std::max(inner, layout.itemSize.width()), 0);
        for (const QPointF& at : layout.placements(bounds, sectionSizes_[s]))
            cards_[card++].second->move(int(at.x()), int(at.y()));
        y += layout.height(sectionSizes_[s], columns);
    }
    setMinimumHeight(int(std::ceil(y + cardGridMargin)));
}

bool CardGridView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && onOpen)
        for (const auto& [id, c] : cards_)
            if (c == watched) {
                onOpen(id);
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

} // namespace mavrel::pages
