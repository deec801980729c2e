/*
 * Cards for fans, sensor charts, line charts, badges and disk benchmarks, placed and painted
 * without layout managers. setup() hands a model's values to child widgets, and where positions
 * depend on the texts it then calls resizeEvent(nullptr), so texts and icons must be set before
 * that call. paintEvent() draws the card look and pictures, and Qt paints the children over them.
 * Several heights are computed from font metrics, and the functions that report a height have to
 * use the same sums as the ones that place the children.
 */
#include "mavrel/ui/items/CardItems.h"

#include "mavrel/Helpers.h"
#include "mavrel/NumberFormatting.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/TextMetrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

namespace {

// Fits the image into the box with its aspect kept, enlarging small ones too, and centres it. An
// image of 100 by 50 in a box of 22 becomes 22 by 11, starting 5.5 below the box's top.
void paintCardImage(QPainter& p, const ImageRef& image, const QRectF& box)
{
    if (!image)
        return;
    const QSizeF size = image->deviceIndependentSize().scaled(box.size(), Qt::KeepAspectRatio);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), *image);
}

QString cardTypeName(const QWidget* w)
{
    const QString name = QString::fromLatin1(w->metaObject()->className());
    // Drops the namespaces: "mavrel::ui::FanView" gives "FanView". Without a colon lastIndexOf()
    // returns -1, so the whole name is kept.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

// ----- Fan card -----

size_t qHash(const FanViewItem::Model& m, size_t seed)
{
    // The view counts by its address, not by what it shows.
    seed = qHash(reinterpret_cast<quintptr>(m.fanView.data()), seed);
    return qHash(m.chartModel, hashOptional(m.currentRpm, qHash(m.title, seed)));
}

FanViewItem::FanViewItem(QWidget* parent)
    : QWidget(parent), nameLabel(makeLineLimitedLabel(this, 13, 600, ColorRef::named(ColorRef::Role::label), 1)), speedLabel(makePlainLabel(this, 18, 600)),
      chartView(new BlockChartWidgetView(this)), fanViewContainer(new QWidget(this))
{
    nameLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    speedLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    resize(420, int(fittedHeight()));
}

namespace {
// The speed's line: its figure at 18 points, at least 24 high.
int fanSpeedLine() { return std::max(24, lineHeight(fontAt(18, 600))); }
} // namespace

// With a name line of 16 and a speed line of 24 the texts need 112 + 16 + 24 + 8 = 160, and the
// card takes that only if it exceeds the usual height.
double FanViewItem::fittedHeight()
{
    // The name and the speed from 112 down, 8 to spare below them.
    return std::max(height, 112.0 + lineHeight(fontAt(13, 600)) + fanSpeedLine() + 8);
}

// setup() splits a known speed at its first space, so the figure itself must contain none. Zero
// gives "0 RPM (inactive)", a missing reading the localized word for unknown.
QString FanViewItem::speedText(std::optional<int64_t> rpm)
{
    if (!rpm)
        return Localized::generalUnknown();
    return QString::number(*rpm) + QLatin1Char(' ') + (*rpm != 0 ? QStringLiteral("RPM") : QStringLiteral("RPM (inactive)"));
}

void FanViewItem::setup(const Model& m)
{
    nameLabel->setText(m.title);
    // Digits in the label's font and the unit smaller and dimmer, both as plain text (the name never is markup).
    const QString text = speedText(m.currentRpm);
    if (m.currentRpm) {
        // The colour is written into the markup as text, so the role has to be resolved to a
        // concrete value here.
        const QColor unit = ColorRef::named(ColorRef::Role::secondaryLabel).resolved();
        // Only the first space separates figure and unit: "0 RPM (inactive)" splits into "0" and
        // "RPM (inactive)".
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        speedLabel->setTextFormat(Qt::RichText);
        speedLabel->setText(text.left(space).toHtmlEscaped() + QStringLiteral(" <span style=\"font-size:13pt; font-weight:500; color:%1\">%2</span>")
                                                                 .arg(unit.name(QColor::HexArgb), text.mid(space + 1).toHtmlEscaped()));
    } else {
        // The label keeps its format between calls, so it must be put back after an earlier known
        // speed switched it to rich text.
        speedLabel->setTextFormat(Qt::PlainText);
        speedLabel->setText(text);
    }
    for (QObject* child : fanViewContainer->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && w != m.fanView)
            w->setParent(nullptr);
    if (m.fanView) {
        m.fanView->setParent(fanViewContainer);
        // A widget becomes invisible when it gets a new parent, so it has to be shown again.
        m.fanView->show();
        m.fanView->setup({m.currentRpm.value_or(0)});
    }
    chartView->setup(m.chartModel);
    resizeEvent(nullptr);
}

void FanViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // The fan's column is as wide as its name and speed need ("2399 RPM"), from 30 % up to half the card.
    const int nameNeed = int(std::ceil(QFontMetricsF(nameLabel->font()).horizontalAdvance(nameLabel->text()))) + 2;
    // The upper limit is applied last and wins over the needs. In a card 420 wide the column lies
    // between 126 and 210: a need of 150 gives 150, a need of 300 gives 210 and the name is cut.
    const int containerW = std::min(std::max({int(w * 0.3), nameNeed, speedLabel->sizeHint().width()}), w / 2);
    fanViewContainer->setGeometry(16, 0, containerW, QWidget::height());
    // Centred in the column and 15 above the middle of the usual height, not the actual one, so
    // the fan stays in place above the texts at 112 when a larger font makes the card taller.
    for (QObject* child : fanViewContainer->children())
        if (auto* fan = qobject_cast<FanView*>(child))
            fan->move((containerW - fan->width()) / 2, (int(height) - fan->height()) / 2 - 15);
    const int nameH = lineHeight(nameLabel->font());
    nameLabel->setGeometry(16, 112, containerW, nameH);
    speedLabel->setGeometry(16, 112 + nameH, containerW, std::max(fanSpeedLine(), speedLabel->sizeHint().height()));
    const int chartH = int(BlockChartWidgetView::fittedHeight());
    // The 48 is three gaps of 16: left of the column, between column and chart, and at the right.
    // With a card of 420 and a column of 150 the chart runs from 182 to 404.
    chartView->setGeometry(16 + containerW + 16, (QWidget::height() - chartH) / 2, std::max(0, w - containerW - 48), chartH);
}

void FanViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
}

// ----- Sensor block-chart card -----

size_t qHash(const ModularBlockChartViewItem::Model& m, size_t seed)
{
    seed = hashImage(m.icon, hashOptional(m.title, seed));
    return hashOptional(m.average, hashViewModels(m.chartModels, seed));
}

ModularBlockChartViewItem::ModularBlockChartViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makeLineLimitedLabel(this, 14, 600, ColorRef::named(ColorRef::Role::label), 1)),
      rightTitleLabel(makePlainLabel(this, 14, 600))
{
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rightTitleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// estimatedHeight(), resizeEvent() and paintEvent() all take the title's height from here, so that
// the reserved height, the rows and the icon agree.
int ModularBlockChartViewItem::titleLineHeight() { return lineHeight(fontAt(14, 600), 22); }

std::optional<double> ModularBlockChartViewItem::estimatedHeight(double, const Model& m)
{
    const double h = BlockChartWidgetView::fittedHeight();
    const double rows = std::ceil(double(m.chartModels.size()) / 2);
    // fixedPart counts a title line of 22, which is swapped for the real one. Three charts make
    // two rows: one row with its spacing from the first term, and the last row's height added at
    // the end.
    return (rows - 1) * (h + rowSpacing) + fixedPart - 22 + titleLineHeight() + h;
}

void ModularBlockChartViewItem::setup(const Model& m)
{
    // Widgets are reconfigured in place only when both count and view types agree; a configurator never meets a
    // widget of another class.
    bool same = typeNames_.size() == m.chartModels.size();
    // Order matters as well as content: the same types in another order count as different and
    // rebuild the widgets.
    for (size_t i = 0; same && i < typeNames_.size(); ++i)
        same = typeNames_[i] == m.chartModels[i].viewTypeName;
    if (!same) {
        // Deleting a child also removes it from this card's children. Both lists are cleared after
        // it, since they are read by the same index.
        for (QWidget* w : widgets_)
            delete w;
        widgets_.clear();
        typeNames_.clear();
        for (const DataSetupableViewModel& c : m.chartModels) {
            // A model without a factory still gets an empty widget, so that widget i keeps
            // belonging to chart model i.
            QWidget* w = c.viewFactory ? c.viewFactory() : new QWidget;
            w->setParent(this);
            w->show();
            widgets_.push_back(w);
            // Records the class that was really made, not the one the model announced. Should the
            // two differ, the next setup() sees a mismatch and rebuilds rather than reusing the
            // widget.
            typeNames_.push_back(c.viewFactory ? cardTypeName(w) : c.viewTypeName);
        }
    }
    // Runs for new and kept widgets alike, so a factory need not fill in any values.
    for (size_t i = 0; i < widgets_.size(); ++i)
        if (m.chartModels[i].viewConfigurator)
            m.chartModels[i].viewConfigurator(*widgets_[i], m.chartModels[i]);
    titleLabel->setText(textOrEmpty(m.title));
    rightTitleLabel->setText(textOrEmpty(m.average));
    icon_ = m.icon;
    resizeEvent(nullptr);
    update();
}

void ModularBlockChartViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // With an icon the title moves from 16 to 46, which is why setup() stores the icon before it
    // calls this.
    const int titleX = icon_ ? 16 + 22 + 8 : 16;
    const int rightW = std::min(w / 3, rightTitleLabel->sizeHint().width() + 4);
    const int title = titleLineHeight();
    // The 24 is the right margin of 16 and a gap of 8 before the average.
    titleLabel->setGeometry(titleX, 16, std::max(0, w - titleX - rightW - 24), title);
    rightTitleLabel->setGeometry(w - 16 - rightW, 16, rightW, title);
    // First row after 16 + title + 12; 16 at the bottom: 44 and the title besides the rows.
    const double top = 16 + title + 12;
    const double h = BlockChartWidgetView::fittedHeight();
    const double cellW = (w - 32 - columnSpacing) / 2;
    for (size_t i = 0; i < widgets_.size(); ++i) {
        const size_t row = i / 2, column = i % 2;
        // An odd last chart takes the whole row: of five, the one at index 4 falls in row 2,
        // column 0, and is w - 32 wide.
        const bool alone = column == 0 && i + 1 == widgets_.size();
        const double x = 16 + double(column) * (cellW + columnSpacing);
        widgets_[i]->setGeometry(int(x), int(top + double(row) * (h + rowSpacing)), int(alone ? w - 32 : cellW), int(h));
    }
}

void ModularBlockChartViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
    paintCardImage(p, icon_, QRectF(16, 16 + (titleLineHeight() - 22) / 2, 22, 22));
}

// ----- Large line chart -----

size_t qHash(const LargeLineChartViewItem::Model& m, size_t seed)
{
    // The label formatter is left out, so models that differ only in it get the same hash.
    for (double v : m.values)
        seed = qHash(v, seed);
    seed = hashOptional(m.title, seed);
    seed = qHash(m.drawEmptySpace, seed);
    seed = hashOptional(m.description, seed);
    return hashOptional(m.maxCount, seed);
}

// Cuts the fraction off toward zero: 41.9 gives "41" and -0.5 gives "0". NaN, infinities and
// values outside the 64-bit range give an empty text.
QString LargeLineChartViewItem::wholeNumberText(double value)
{
    // The bounds are 2^63 and -2^63. The upper one does not fit a qint64 and is excluded, the
    // lower one does and is allowed; casting a value beyond them would be undefined.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return {};
    return QString::number(static_cast<qint64>(value));
}

LargeLineChartViewItem::LargeLineChartViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makeLineLimitedLabel(this, 14, 600, ColorRef::named(ColorRef::Role::label), titleLines)),
      descriptionLabel(makeLineLimitedLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel), descriptionLines)),
      chartView(new LineChart(this))
{
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void LargeLineChartViewItem::setup(const Model& m)
{
    const QString title = textOrEmpty(m.title), description = textOrEmpty(m.description);
    // Must be worked out before the labels are changed below. The hidden states count too, because
    // a hidden title takes no width or height in the layout.
    const bool textsChanged = title != titleLabel->text() || description != descriptionLabel->text()
                              || titleLabel->isHidden() != title.isEmpty() || descriptionLabel->isHidden() != description.isEmpty();
    titleLabel->setText(title);
    titleLabel->setHidden(title.isEmpty());
    descriptionLabel->setText(description);
    descriptionLabel->setHidden(description.isEmpty());
    chartView->setLabelFormatter(m.formatter);
    chartView->setPoints(chartPoints(m.values, m.maxCount, m.drawEmptySpace));
    // The text column follows the title; the chart's new points alone move nothing.
    if (textsChanged)
        resizeEvent(nullptr);
}

// The column follows the title between a base width and half the card. For a card of 600 the base
// is 220 and the limit 300: a title of 100 gives 220, one of 260 gives 260, and one of 500 gives
// 300 and has to wrap.
int LargeLineChartViewItem::textColumnWidth(int cardWidth, int titleWidth)
{
    const int base = std::min(220, int(cardWidth * 0.4));
    // std::clamp requires a lower bound no greater than the upper one, hence the inner maximum.
    return std::clamp(titleWidth, base, std::max(base, cardWidth / 2));
}

void LargeLineChartViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // Measured as a single line, so the column widens before the title starts to wrap.
    const int titleW = titleLabel->isHidden() ? 0 : int(std::ceil(QFontMetricsF(titleLabel->font()).horizontalAdvance(titleLabel->text()))) + 2;
    const int textW = textColumnWidth(w, titleW);
    // The description follows the lines the title takes (one or two).
    const int titleH = titleLabel->isHidden() ? 0 : std::max(titleLabel->fontMetrics().lineSpacing(), titleLabel->heightForWidth(textW));
    titleLabel->setGeometry(16, 16, textW, titleH);
    // Always given the height of its full line limit, however short the text is.
    descriptionLabel->setGeometry(16, 16 + titleH + 4, textW, descriptionLines * descriptionLabel->fontMetrics().lineSpacing());
    // The 44 is the margins of 16 at both sides and the gap of 12. A card of 600 with a column of
    // 220 puts the chart from 248 to 584. Its height comes from the class's constant, not from the
    // widget.
    chartView->setGeometry(16 + textW + 12, 12, std::max(0, w - textW - 44), int(height) - 24);
}

void LargeLineChartViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
}

// ----- Card with a pill badge -----

size_t qHash(const CardViewItem::Model& m, size_t seed)
{
    return hashOptional(m.badgeText, hashImage(m.image, hashOptional(m.subtitle, hashOptional(m.title, seed))));
}

CardViewItem::CardViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makeLineLimitedLabel(this, 15, 600, ColorRef::named(ColorRef::Role::label), maxLines)),
      subtitleLabel(makeLineLimitedLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel), maxLines)),
      badgeLabel(makePlainLabel(this, 10, 600, ColorRef::fixedColor(Qt::white)))
{
    for (QLabel* l : {titleLabel, subtitleLabel})
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    badgeLabel->setAlignment(Qt::AlignCenter);
    // Nothing is shown until a model brings a badge text; the pill behind the label is painted
    // only while the label is not hidden.
    badgeLabel->hide();
}

void CardViewItem::setup(const Model& m)
{
    titleLabel->setText(textOrEmpty(m.title));
    subtitleLabel->setText(textOrEmpty(m.subtitle));
    badgeLabel->setText(textOrEmpty(m.badgeText));
    // An empty text would leave a bare coloured pill.
    badgeLabel->setHidden(!m.badgeText || m.badgeText->isEmpty());
    image_ = m.image;
    resizeEvent(nullptr);
    update();
}

// Example with a height of 200, a badge, a subtitle of 16 and a title of 20: the pill starts at
// 168, the subtitle at 146 and the title at 122. The picture's box is then 98 high and ends at
// 112, 10 above the title.
void CardViewItem::resizeEvent(QResizeEvent*)
{
    // From the bottom up: the pill, the subtitle and the title (two lines each at most); the picture takes the rest.
    const int w = width(), h = height();
    const int badgeH = badgeLabel->isHidden() ? 0 : 18;
    const int subtitleH = subtitleLabel->heightForWidth(w - 24);
    const int titleH = titleLabel->heightForWidth(w - 24);
    int y = h - 14 - badgeH;
    // The extra 16 keeps the text clear of the pill's rounded ends; a long badge is limited to the
    // card's inner width.
    const int badgeW = std::min(w - 24, badgeLabel->sizeHint().width() + 16);
    badgeLabel->setGeometry((w - badgeW) / 2, y, badgeW, badgeH);
    // The gap of 6 belongs to the pill and goes away with it.
    y -= (badgeH ? 6 : 0) + subtitleH;
    subtitleLabel->setGeometry(12, y, w - 24, subtitleH);
    y -= 4 + titleH;
    titleLabel->setGeometry(12, y, w - 24, titleH);
    imageBox_ = QRectF(12, 14, w - 24, std::max(0, y - 24));
}

void CardViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
    // The picture gets at most 144 by 120, centred across the card. In a card 300 wide that is 78
    // to 222, and a lower box left by tall texts reduces the height further.
    paintCardImage(p, image_, imageBox_.intersected(QRectF((width() - 144) / 2.0, 14, 144, 120)));
    if (!badgeLabel->isHidden()) {
        p.setRenderHint(QPainter::Antialiasing);
        // The card paints the pill at the label's own place; the label, being a child, then draws
        // its white text over it.
        const QRectF pill = badgeLabel->geometry();
        p.setBrush(ColorRef::accent().resolved());
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
}

// ----- Large badge -----

size_t qHash(const LargeBadgeView::Model& m, size_t seed)
{
    return hashColor(m.bottomColor, hashColor(m.topColor, hashImage(m.image, seed)));
}

LargeBadgeView::LargeBadgeView(QWidget* parent) : QWidget(parent)
{
    // Qt fills no background for this widget, so what lies behind it shows in the corners around
    // the disc.
    setAttribute(Qt::WA_NoSystemBackground);
}

void LargeBadgeView::setup(const Model& m)
{
    // Until the first model is stored paintEvent() draws nothing.
    model_ = m;
    update();
}

// Three squares around one centre: the outer disc, the inner disc and the image. A side of at most
// twice imageInset leaves an empty image square, which paintEvent() checks for before it makes a
// layer.
LargeBadgeView::Geometry LargeBadgeView::geometry(QSizeF bounds)
{
    const QRectF b(QPointF(0, 0), bounds);
    return {b, b.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth), b.adjusted(imageInset, imageInset, -imageInset, -imageInset)};
}

void LargeBadgeView::paintEvent(QPaintEvent*)
{
    if (!model_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // Centres the largest square that fits: a widget of 100 by 80 is drawn with a side of 80,
    // shifted right by 10.
    p.translate((width() - side) / 2, (height() - side) / 2);
    const Geometry g = geometry(QSizeF(side, side));
    // Every gradient runs from the bottom colour up to the top one.
    auto vertical = [&](const QColor& bottom, const QColor& top) {
        // y grows downwards, so the gradient starts at the lower edge with the bottom colour.
        QLinearGradient gradient(0, side, 0, 0);
        gradient.setColorAt(0, bottom);
        gradient.setColorAt(1, top);
        return gradient;
    };
    const QColor top = model_->topColor.resolved(), bottom = model_->bottomColor.resolved();
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(bottom, top));
    // A full disc; the inner one drawn over it leaves only a ring ringWidth wide.
    p.drawEllipse(g.border);
    // The inner disc in the background colours of the appearance in force, read at each paint.
    p.setBrush(vertical(palette().color(QPalette::Window), palette().color(QPalette::Base)));
    p.drawEllipse(g.background);
    if (!model_->image || g.image.isEmpty())
        return;
    // The image's alpha cuts the gradient out, the image stretched over the image square.
    const double dpr = devicePixelRatioF();
    // The layer is sized in device pixels to stay sharp: a square of 40 at a ratio of 2 needs 80
    // by 80 pixels. Setting the ratio on it lets the painter below keep working in points.
    QImage layer((g.image.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, and any left over would show through the mask.
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is drawn; an image should not be read
        // while a painter is still active on it.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        lp.drawImage(QRectF(QPointF(0, 0), g.image.size()), *model_->image);
        // From here on paint is kept only where the image has alpha, in proportion to it, and
        // replaces the image's own colours.
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Reaches imageInset beyond the image at both ends, so it spans the whole badge and
        // matches the ring at the same height. With a side of 72 and an inset of 16 the image is
        // 40 high and the gradient runs from 56 to -16, again 72 long.
        QLinearGradient ig(0, g.image.height() + imageInset, 0, -imageInset);
        ig.setColorAt(0, bottom);
        ig.setColorAt(1, top);
        lp.fillRect(QRectF(QPointF(0, 0), g.image.size()), ig);
    }
    p.drawImage(g.image.topLeft(), layer);
}

// ----- Card with a large badge -----

size_t qHash(const BadgeCardViewItem::Model& m, size_t seed)
{
    return qHash(m.badgeModel, hashOptional(m.description, hashOptional(m.title, seed)));
}

BadgeCardViewItem::BadgeCardViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makeLineLimitedLabel(this, 15, 600, ColorRef::named(ColorRef::Role::label), 1)),
      descriptionLabel(makeLineLimitedLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel), 1)),
      badgeView(new LargeBadgeView(this))
{
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void BadgeCardViewItem::setup(const Model& m)
{
    titleLabel->setText(textOrEmpty(m.title));
    descriptionLabel->setText(textOrEmpty(m.description));
    badgeView->setup(m.badgeModel);
}

void BadgeCardViewItem::resizeEvent(QResizeEvent*)
{
    // At most 72, with 16 left above and below: a card 90 high gives 58. In a very low card it
    // ends at 0 instead of going negative.
    const int side = std::max(0, std::min(72, height() - 32));
    badgeView->setGeometry(16, (height() - side) / 2, side, side);
    const int x = 16 + side + 16;
    // The figure's line reaches down to the description (40), as high as its font needs.
    titleLabel->setGeometry(x, 16, std::max(0, width() - x - 16), std::max(22, int(std::ceil(QFontMetricsF(titleLabel->font()).height()))));
    // Whole lines only, the last one ending in an ellipsis when the text goes on.
    const int line = descriptionLabel->fontMetrics().lineSpacing();
    // The text starts at 40 and leaves 12 at the bottom. A card 104 high with lines of 16 has 52
    // to fill, which makes 3 lines and a label 48 high. The inner maximum prevents a division by
    // zero.
    const int lines = std::max(0, (height() - 40 - 12) / std::max(1, line));
    // A limit of 0 would mean no limit to the label, so it is given at least 1; when no line fits,
    // the zero height below keeps the text out of sight.
    descriptionLabel->setMaxLines(std::max(1, lines));
    descriptionLabel->setGeometry(x, 40, std::max(0, width() - x - 16), lines * line);
}

void BadgeCardViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
}

// ----- Benchmark result -----

BenchmarkResultView::BenchmarkResultView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 10, 500, ColorRef::named(ColorRef::Role::secondaryLabel))),
      valueLabel(makePlainLabel(this, 13, 600))
{
    titleLabel->setAlignment(Qt::AlignCenter);
    valueLabel->setAlignment(Qt::AlignCenter);
}

void BenchmarkResultView::setup(const Model& m)
{
    titleLabel->setText(m.title);
    valueLabel->setText(m.value);
    color_ = m.color;
    update();
}

void BenchmarkResultView::resizeEvent(QResizeEvent*)
{
    const int title = lineHeight(titleLabel->font(), 14);
    titleLabel->setGeometry(4, 2, width() - 8, title);
    // Takes what the title leaves, with 2 above and below; tileHeight() adds up the same parts.
    valueLabel->setGeometry(4, 2 + title, width() - 8, std::max(0, height() - 4 - title));
}

void BenchmarkResultView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color_.resolved(), border = fill;
    // One colour serves both: a faint fill and a stronger border. setAlphaF() replaces the alpha
    // the resolved colour had.
    fill.setAlphaF(0.15);
    border.setAlphaF(0.75);
    p.setBrush(fill);
    p.setPen(QPen(border, 1));
    // The half-point inset puts the 1-wide border on pixel centres, inside the widget, so that its
    // outer half is not clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

size_t qHash(const DiskBenchmarkResultViewItem::Model& m, size_t seed)
{
    seed = hashOptional(m.subtitle, hashImage(m.image, qHash(m.title, seed)));
    seed = qHashMulti(seed, m.readResult, m.writeResult);
    // The two seeds keep a missing rank apart from a rank whose number is 0.
    return m.rank ? qHash(int(*m.rank), seed + 1) : seed + 2;
}

QString DiskBenchmarkResultViewItem::speedText(uint64_t bytesPerSecond)
{
    return byteString(bytesPerSecond) + QStringLiteral("/s");
}

DiskBenchmarkResultViewItem::DiskBenchmarkResultViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makeLineLimitedLabel(this, 13, 600, ColorRef::named(ColorRef::Role::label), 1)),
      subtitleLabel(makeLineLimitedLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel), 1)),
      readView(new BenchmarkResultView(this)), writeView(new BenchmarkResultView(this))
{
    for (QLabel* l : {titleLabel, subtitleLabel})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int DiskBenchmarkResultViewItem::tileHeight()
{
    // A tile's title (14) over its speed (24), 2 above and below.
    return 4 + lineHeight(fontAt(10, 500), 14) + lineHeight(fontAt(13, 600), 24);
}

double DiskBenchmarkResultViewItem::fittedHeight()
{
    const int texts = lineHeight(fontAt(13, 600), 21) + lineHeight(fontAt(11), 18);
    // 39 and 42 are the text lines (21 + 18) and the tile (4 + 14 + 24) at their usual heights, so
    // each term is the normal height plus whatever larger fonts add. Texts of 45 ask for 6 more;
    // the greatest demand wins.
    return std::max({height, texts + height - 39, tileHeight() + height - 42});
}

void DiskBenchmarkResultViewItem::setup(const Model& m)
{
    titleLabel->setText(m.title);
    image_ = m.image;
    subtitleLabel->setText(textOrEmpty(m.subtitle));
    readView->setup({Localized::benchmarkRead(), speedText(m.readResult), ColorRef::named(ColorRef::Role::systemBlue)});
    writeView->setup({Localized::benchmarkWrite(), speedText(m.writeResult), ColorRef::named(ColorRef::Role::systemGreen)});
    // The tiles follow the width of the speeds.
    resizeEvent(nullptr);
    update();
}

void DiskBenchmarkResultViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // Both tiles as wide as the wider speed needs ("999.9 MB/s"), at least 110.
    int tile = 110;
    // Both labels are measured before either tile is placed, so the tiles stay equal: a speed 120
    // wide makes both 132.
    for (const BenchmarkResultView* v : {readView, writeView})
        tile = std::max(tile, int(std::ceil(QFontMetricsF(v->valueLabel->font()).horizontalAdvance(v->valueLabel->text()))) + 12);
    const int tileH = tileHeight(), h = QWidget::height();
    writeView->setGeometry(w - 12 - tile, (h - tileH) / 2, tile, tileH);
    // In a card 500 wide with tiles of 110 the write tile starts at 378 and the read tile at 260,
    // with 8 between them.
    readView->setGeometry(w - 12 - 2 * tile - 8, (h - tileH) / 2, tile, tileH);
    // Reads the read tile's new position, so it has to come after that tile is placed. With the
    // tile at 260 the texts are 192 wide and run from 56 to 248.
    const int textW = std::max(0, readView->x() - 60 - 8);
    const int title = lineHeight(titleLabel->font(), 21), subtitle = lineHeight(subtitleLabel->font(), 18);
    // The added 1 rounds an odd rest up: a height of 60 with lines of 21 and 18 leaves 21, and the
    // texts start at 11.
    const int top = (h - title - subtitle + 1) / 2;
    titleLabel->setGeometry(56, top, textW, title);
    subtitleLabel->setGeometry(56, top + title, textW, subtitle);
}

void DiskBenchmarkResultViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
    // The picture's box ends at 50, 6 before the texts at 56; that space is kept even without an
    // image.
    paintCardImage(p, image_, QRectF(14, (QWidget::height() - 36) / 2, 36, 36));
}

} // namespace mavrel::ui
