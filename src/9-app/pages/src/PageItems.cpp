#include "mavrel/pages/PageItems.h"

#include "PageSupport.h"

#include "mavrel/Helpers.h"
#include "mavrel/support/Assets.h"

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPainter>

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

// ----- Placeholder card -----

PlaceholderCardItem::PlaceholderCardItem(QWidget* parent) : QWidget(parent) {}

void PlaceholderCardItem::setup(const Model& model)
{
    model_ = model;
    update();
}

std::optional<double> PlaceholderCardItem::estimatedHeight(double width, const Model& m)
{
    switch (m.style) {
    case Style::storage: return 117.0;
    case Style::standard: return std::max(0.0, width) * 230.0 / 330.0;
    case Style::large: return std::max(0.0, width) * 230.0 / 330.0 + 120;
    }
    return 100.0;
}

void PlaceholderCardItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    BackgroundView::paintCardLook(p, r);
    // Resting bars where the figures will be.
    QColor bar = palette().color(QPalette::WindowText);
    bar.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    const double w = r.width() - 32;
    p.drawRoundedRect(QRectF(16, 18, w * 0.5, 14), 7, 7);
    const int rows = std::min(model_.style == Style::storage ? 2 : 5, std::max(0, (height() - 60) / 30));
    for (int i = 0; i < rows; ++i)
        p.drawRoundedRect(QRectF(16, 52 + i * 30, w * (i % 2 ? 0.7 : 0.9), 10), 5, 5);
}

// ----- Disk contents row and feature tile -----

DiskChildRowItem::DiskChildRowItem(QWidget* parent) : QWidget(parent) {}

void DiskChildRowItem::setup(const Model& model)
{
    model_ = model;
    update();
}

void DiskChildRowItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double indent = 16 + 24.0 * std::clamp(model_.level, 0, 8);
    BackgroundView::paintCardLook(p, QRectF(rect()).adjusted(indent - 16 + 0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(model_.color.isValid() ? model_.color : palette().color(QPalette::WindowText));
    p.drawEllipse(QRectF(indent, height() / 2.0 - 5, 10, 10));
    QFont f = font();
    f.setPointSizeF(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    const double textLeft = indent + 20, right = width() - 16;
    const double sizeWidth = 180;
    // Texts are drawn plainly: names come from outside (labels, volume names).
    p.drawText(QRectF(textLeft, 6, right - textLeft - sizeWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(model_.title, Qt::ElideRight, int(right - textLeft - sizeWidth)));
    p.drawText(QRectF(right - sizeWidth, 6, sizeWidth, 20), Qt::AlignRight | Qt::AlignVCenter, model_.size);
    f.setBold(false);
    f.setPointSizeF(10.5);
    p.setFont(f);
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.6);
    p.setPen(secondary);
    p.drawText(QRectF(textLeft, 26, right - textLeft - sizeWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(model_.subtitle, Qt::ElideRight, int(right - textLeft - sizeWidth)));
    if (model_.sizeDetail)
        p.drawText(QRectF(right - sizeWidth, 26, sizeWidth, 18), Qt::AlignRight | Qt::AlignVCenter, *model_.sizeDetail);
}

FeatureTileItem::FeatureTileItem(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void FeatureTileItem::setup(const Model& model)
{
    model_ = model;
    update();
}

void FeatureTileItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BackgroundView::paintCardLook(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QFont f = font();
    f.setPointSizeF(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(16, 14, width() - 32, 24), Qt::AlignLeft | Qt::AlignVCenter, model_.title);
    f.setBold(false);
    f.setPointSizeF(11);
    p.setFont(f);
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.65);
    p.setPen(secondary);
    p.drawText(QRectF(16, 42, width() - 32, height() - 50), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, model_.subtitle);
}

// ----- Charge bar -----

ChargeBarView::ChargeBarView(QWidget* parent) : QWidget(parent), bar_(new BarView(this)) {}

void ChargeBarView::setup(const Model& model) { bar_->setup(model); }

void ChargeBarView::resizeEvent(QResizeEvent*) { bar_->setGeometry(0, 0, width(), int(ChargeBarView::height)); }

// ----- Fixed card grid -----

int fixedGridColumns(double width, double itemWidth, double spacing)
{
    const double q = (width + spacing) / (itemWidth + spacing);
    if (!std::isfinite(q))
        return 1;
    return std::max(1, checkedIntegral<int>(q));
}

double fixedGridHeight(int count, int columns, double itemHeight, double spacing)
{
    if (count <= 0 || columns <= 0)
        return 0;
    const int rows = (count + columns - 1) / columns;
    return rows * itemHeight + std::max(0, rows - 1) * spacing;
}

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
        QLabel* title = makePlainLabel(this, 15, 700);
        title->setText(section.title.toUpper());
        title->show();
        titles_.push_back(title);
        for (const auto& [id, model] : section.cards) {
            auto* card = new CardViewItem(this);
            card->setup(model);
            card->setFixedSize(int(itemWidth), int(itemHeight));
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

QSize CardGridView::sizeHint() const { return QSize(int(itemWidth * 3 + spacing * 4), heightForWidth(int(itemWidth * 3 + spacing * 4))); }

int CardGridView::heightForWidth(int w) const
{
    const int columns = fixedGridColumns(w - 2 * spacing, itemWidth, spacing);
    double h = spacing;
    for (int n : sectionSizes_)
        h += 30 + fixedGridHeight(n, columns, itemHeight, spacing) + spacing * 2;
    return int(h);
}

void CardGridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CardGridView::relayout()
{
    const int columns = fixedGridColumns(width() - 2 * spacing, itemWidth, spacing);
    double y = spacing;
    size_t card = 0;
    for (size_t s = 0; s < sectionSizes_.size(); ++s) {
        titles_[s]->setGeometry(int(spacing), int(y), std::max(0, width() - int(2 * spacing)), 22);
        y += 30;
        for (int i = 0; i < sectionSizes_[s]; ++i, ++card) {
            const int row = i / columns, column = i % columns;
            cards_[card].second->move(int(spacing + column * (itemWidth + spacing)), int(y + row * (itemHeight + spacing)));
        }
        y += fixedGridHeight(sectionSizes_[s], columns, itemHeight, spacing) + spacing * 2;
    }
    setMinimumHeight(int(y));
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
