/*
 * Draws the text rows of panels: symbol icons, title and value labels, captioned large bars, round
 * icons and the title header. Most rows are laid out from the right edge inwards, so value texts
 * keep their measured width and the title on the left takes what remains. Static paint methods let
 * the larger widgets compose the smaller ones on one painter instead of nesting child widgets.
 * Heights are fixed in the constructors, so each row placed while painting must already be counted
 * there or in sizeHint().
 */
#include "ComponentPainting.h"

#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/support/Animations.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Shapes.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QToolTip>

#include <cmath>

namespace mavrel::components {

using namespace mavrel::viewkit;
using namespace detail;

// --- Symbol icon

PanelSymbolIcon::PanelSymbolIcon(QString symbol, QGradientStops colors, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), colors_(std::move(colors))
{
    setFixedSize(16, 14);
}

// Size and weight follow the panel title style, so the symbol matches the text beside it; preview
// selects that style. With no colours there is nothing to fill the symbol with, and it is skipped.
void PanelSymbolIcon::paint(QPainter& p, const QRectF& box, const QString& symbol, const QGradientStops& colors, bool preview)
{
    if (colors.isEmpty())
        return;
    const TextStyle s = panelTitleStyle(preview);
    // The gradient is set in the caller's coordinates, from the top to the bottom of box, so it
    // moves with the icon.
    paintSymbol(p, box, symbolSide(s.pointSize), symbol, verticalGradient(colors, box.top(), box.bottom()), symbolWeight(s.weight));
}

void PanelSymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, 16, 14), symbol_, colors_, renderEnv(this).previewMode);
}

// --- Value label

ValueLabel::ValueLabel(QString title, std::optional<QString> value, std::optional<QImage> image, std::optional<QString> symbol, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(std::move(value)), image_(std::move(image)), symbol_(std::move(symbol))
{
    if (!value_) {
        // No value: nothing drawn and no space taken.
        setFixedSize(0, 0);
        // A child hidden explicitly stays hidden when its parent is shown, and Qt's box layouts
        // leave no spacing around hidden widgets.
        hide();
        return;
    }
    setFixedHeight(int(rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Counts the icon and the whole value text but not the title, which may be narrowed down to
// nothing.
QSize ValueLabel::minimumSizeHint() const
{
    if (!value_)
        return {0, 0};
    const RenderEnv env = renderEnv(this);
    const double icon = symbol_ || image_ ? rowHeight + 4 : 0;
    return {int(std::ceil(icon + textWidth(*value_, panelValueStyle(env.previewMode)))), int(rowHeight)};
}

QSize ValueLabel::sizeHint() const
{
    if (!value_)
        return {0, 0};
    QSize s = minimumSizeHint();
    // The 2 is the gap that valueLabelLayout() leaves between title and value, so at this width
    // the title fits whole.
    s.rwidth() += int(std::ceil(textWidth(title_, panelTitleStyle(renderEnv(this).previewMode)))) + 2;
    return s;
}

namespace {
// The icon rectangle stays null when the label has neither symbol nor image.
struct ValueLabelLayout {
    QRectF icon, title, value;
};
// Places the parts of one row for painting, the tooltip area and shownTitle(), so the three can't
// drift apart. The value takes its measured width at the right edge and the title fills the
// middle: in a row 200 wide without an icon, a value of 50 covers 150 to 200 and the title 0 to
// 148. A title with no room left gets width 0.
ValueLabelLayout valueLabelLayout(const QRectF& r, const QString& value, bool hasIcon, const RenderEnv& env)
{
    ValueLabelLayout l;
    double x = r.left();
    if (hasIcon) {
        l.icon = QRectF(x, r.top(), ValueLabel::rowHeight, ValueLabel::rowHeight);
        x += ValueLabel::rowHeight + 4;
    }
    const double vw = textWidth(value, panelValueStyle(env.previewMode));
    l.value = QRectF(r.right() - vw, r.top(), vw, ValueLabel::rowHeight);
    l.title = QRectF(x, r.top(), std::max(0.0, l.value.left() - x - 2), ValueLabel::rowHeight);
    return l;
}
} // namespace

// Repeats the painted layout and elides the title with the same font, which yields the text that
// fits the title's place at the current width. Without a value the result is empty.
QString ValueLabel::shownTitle() const
{
    if (!value_)
        return {};
    const RenderEnv env = renderEnv(this);
    const auto l = valueLabelLayout(QRectF(rect()), *value_, symbol_ || image_, env);
    return QFontMetricsF(fontOf(panelTitleStyle(env.previewMode))).elidedText(title_, Qt::ElideRight, l.title.width());
}

void ValueLabel::paint(QPainter& p, const QRectF& r, const QString& title, const QString& value, const std::optional<QImage>& image,
                       const std::optional<QString>& symbol, const QWidget* envWidget)
{
    const RenderEnv env = renderEnv(envWidget);
    // The icon space is reserved when either source is set, while the drawing below uses one of
    // them: a symbol wins over an image.
    const auto l = valueLabelLayout(r, value, symbol || image, env);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (symbol)
        paintSymbol(p, l.icon, symbolSide(12), *symbol, primary(env), SymbolWeight::medium);
    else if (image)
        drawFitted(p, l.icon, *image);
    drawStyledText(p, l.title, title, titleStyle(env), env, Qt::AlignLeft, true);
    drawStyledText(p, l.value, value, valueStyle(env), env, Qt::AlignRight, false);
    p.restore();
}

bool ValueLabel::event(QEvent* e)
{
    // Without a value there is no layout and so no title area to hover over.
    if (value_) {
        const auto l = valueLabelLayout(QRectF(rect()), *value_, symbol_ || image_, renderEnv(this));
        if (showTitleToolTip(this, e, l.title, title_))
            return true;
    }
    return QWidget::event(e);
}

void ValueLabel::paintEvent(QPaintEvent*)
{
    // The optional is dereferenced below, which is undefined when it is empty.
    if (!value_)
        return;
    QPainter p(this);
    paint(p, QRectF(rect()), title_, *value_, image_, symbol_, this);
}

// --- Large bar indicator

PanelLargeBarIndicator::PanelLargeBarIndicator(LargeBarOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

// Follows the vertical steps of paintEvent(), starting from one spare point. With a title line, a
// bar 6 high and no bottom texts it comes to 1 + 16 + 4 + 6 = 27. The bottom line counts only when
// there is a fraction and both of its texts are set, the same condition under which it is painted.
QSize PanelLargeBarIndicator::sizeHint() const
{
    double h = 1;
    if (o_.topLeftTitle)
        h += 16;
    if (o_.fraction) {
        h += 4 + gradientBarHeight(o_.thickBar);
        if (o_.bottomLeftTitle && o_.bottomRightTitle)
            h += ValueLabel::rowHeight;
    }
    return {200, int(std::ceil(h))};
}

void PanelLargeBarIndicator::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double y = 0;
    if (o_.topLeftTitle) {
        double x = 0;
        // A symbol takes precedence over an icon image. Either one moves the title to x = 20.
        if (o_.symbol) {
            PanelSymbolIcon::paint(p, QRectF(0, 1, 16, 14), *o_.symbol, accentSymbolColors(), env.previewMode);
            x = 16 + 2 + 2;
        } else if (o_.icon) {
            // The image box is 18 high and starts at -1, so its middle is at 8, the same as that
            // of the symbol box, and both sit level with the text.
            drawFitted(p, QRectF(0, -1, 16, 18), *o_.icon);
            x = 16 + 2 + 2;
        }
        // right is the edge still free and moves left with each part. In a width of 200, a text 40
        // wide leaves 158; a symbol then covers 140 to 156 and leaves 140, where the title has to
        // end.
        double right = width();
        if (o_.topRightTitle) {
            const double tw = textWidth(*o_.topRightTitle, valueStyle(env));
            drawStyledText(p, QRectF(right - tw, 0, tw, 16), *o_.topRightTitle, valueStyle(env), env, Qt::AlignRight, false);
            right -= tw + 2;
        }
        if (o_.topRightSymbol) {
            PanelSymbolIcon::paint(p, QRectF(right - 2 - 16, 1, 16, 14), *o_.topRightSymbol,
                                   o_.topRightSymbolColors.value_or(accentSymbolColors()), env.previewMode);
            right -= 16 + 2;
        }
        drawStyledText(p, QRectF(x, 0, std::max(0.0, right - x), 15), *o_.topLeftTitle, titleStyle(env), env, Qt::AlignLeft, true);
        // Without a title line y stays 0, and the bar moves up to the top of the widget.
        y = 16;
    }
    if (o_.fraction) {
        const double H = gradientBarHeight(o_.thickBar);
        // The bar has 2 above and 2 below, which make up the 4 added to y next.
        GradientBar::paint(p, QRectF(0, y + 2, width(), H), double(*o_.fraction), accentGradient(), o_.thickBar, this);
        y += 4 + H;
        if (o_.bottomLeftTitle && o_.bottomRightTitle)
            ValueLabel::paint(p, QRectF(0, y, width(), ValueLabel::rowHeight), *o_.bottomLeftTitle, *o_.bottomRightTitle, std::nullopt,
                              std::nullopt, this);
    }
}

// --- Circle label and widget icon

CircleLabelView::CircleLabelView(std::optional<QString> title, std::optional<QString> symbol, QColor color, double size, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), symbol_(std::move(symbol)), color_(color), size_(size)
{
    setFixedSize(sizeHint());
}

QSize CircleLabelView::sizeHint() const
{
    const int s = std::isfinite(size_) ? std::max(0, int(std::ceil(size_))) : 0;
    return {s, s};
}

// Chooses one content for the circle: the symbol, else the title, else a question mark. All of
// them scale with the square: in a circle 40 wide a symbol is 20 and the text 16.
void CircleLabelView::paint(QPainter& p, const QRectF& square, const std::optional<QString>& title, const std::optional<QString>& symbol,
                            const QColor& color, const QColor& glyph)
{
    const double size = square.width();
    // Written as a negation so that a NaN width is rejected too; size <= 0 would let it through.
    if (!(size > 0))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(square);
    if (symbol) {
        paintSymbol(p, square, 0.5 * size, *symbol, glyph, SymbolWeight::regular);
    } else if (title) {
        QFont f = systemFont(0.4 * size, QFont::DemiBold);
        p.setFont(f);
        p.setPen(glyph);
        // Without clipping, a title wider than the circle runs past its edge instead of being cut
        // off.
        p.drawText(square, Qt::AlignCenter | Qt::TextDontClip, *title);
    } else {
        paintSymbol(p, square, 0.5 * size, QStringLiteral("questionmark"), glyph, SymbolWeight::semibold);
    }
    p.restore();
}

void CircleLabelView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Draws with the exact size_, not the widget's rounded width: a circle of 20.5 keeps that
    // diameter in a widget of 21.
    paint(p, QRectF(0, 0, size_, size_), title_, symbol_, color_, primary(renderEnv(this)));
}

WidgetIconView::WidgetIconView(std::optional<QString> shortTitle, std::optional<QString> symbol, std::optional<QImage> image, double size,
                               QWidget* parent)
    : QWidget(parent), shortTitle_(std::move(shortTitle)), symbol_(std::move(symbol)), image_(std::move(image)), size_(size)
{
    setFixedSize(sizeHint());
}

QSize WidgetIconView::sizeHint() const
{
    const int s = std::isfinite(size_) ? std::max(0, int(std::ceil(size_))) : 0;
    return {s, s};
}

void WidgetIconView::paint(QPainter& p, const QRectF& square, const std::optional<QString>& shortTitle, const std::optional<QString>& symbol,
                           const std::optional<QImage>& image, const QColor& glyph)
{
    // An image replaces the circle altogether; title, symbol and glyph colour then go unused.
    if (image)
        drawFitted(p, square, *image);
    else
        CircleLabelView::paint(p, square, shortTitle, symbol, colors::controlAccentColor(), glyph);
}

void WidgetIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, size_, size_), shortTitle_, symbol_, image_, primary(renderEnv(this)));
}

// --- Large value label

PanelLargeValueLabel::PanelLargeValueLabel(LargeValueOptions options, QWidget* parent) : QWidget(parent), o_(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

// Takes the tallest of icon, left column and right column, plus 2 above and 2 below. With lines of
// 14 and details of 12, a title with a subtitle needs 26 and the widget is 30 high, provided the
// icon and the right column are no taller.
QSize PanelLargeValueLabel::sizeHint() const
{
    const RenderEnv env = renderEnv(this);
    const double line = QFontMetricsF(fontOf(panelValueStyle(env.previewMode))).height();
    const double detail = QFontMetricsF(fontOf(panelDetailTitleStyle(env.previewMode))).height();
    const double left = line + (o_.subtitle ? detail : 0);
    const double right = (o_.topRightTitle ? line : 0) + (o_.bottomRightTitle ? detail : 0);
    return {220, int(std::ceil(std::max({iconSize, left, right}) + 4))};
}

void PanelLargeValueLabel::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inner = height() - 4;
    // The common middle line: icon, left column and right column are each centred on it by their
    // own height, so a single line sits level with the middle of a two-line column.
    const double mid = 2 + inner / 2;
    WidgetIconView::paint(p, QRectF(0, mid - iconSize / 2, iconSize, iconSize), o_.shortTitle, o_.symbol, o_.image, primary(env));

    const double lineH = QFontMetricsF(fontOf(valueStyle(env))).height();
    const double detailH = QFontMetricsF(fontOf(detailStyle(env))).height();
    // Right column first: it keeps its width; the left column gives way.
    double rightW = 0;
    const double rightH = (o_.topRightTitle ? lineH : 0) + (o_.bottomRightTitle ? detailH : 0);
    double ry = mid - rightH / 2;
    if (o_.topRightTitle) {
        const double tw = textWidth(*o_.topRightTitle, titleStyle(env));
        // The symbol belongs to the top right title: its room of 20 is counted, and it is drawn,
        // only when that title is set.
        const double sym = o_.valueSymbol ? 16 + 4 : 0;
        rightW = tw + sym;
        drawStyledText(p, QRectF(width() - tw, ry, tw, lineH), *o_.topRightTitle, titleStyle(env), env, Qt::AlignRight, false);
        if (o_.valueSymbol)
            PanelSymbolIcon::paint(p, QRectF(width() - tw - 4 - 16, ry + (lineH - 14) / 2, 16, 14), *o_.valueSymbol, accentSymbolColors(),
                                   env.previewMode);
        ry += lineH;
    }
    if (o_.bottomRightTitle) {
        const double bw = textWidth(*o_.bottomRightTitle, detailStyle(env));
        // The column is as wide as its wider line; the left column must stay clear of both.
        rightW = std::max(rightW, bw);
        drawStyledText(p, QRectF(width() - bw, ry, bw, detailH), *o_.bottomRightTitle, detailStyle(env), env, Qt::AlignRight, false);
    }
    const double x = iconSize + 8;
    // With a width of 220, x at 32 and a right column of 60, the left column gets 124 after the
    // gap of 4. It is clamped at 0 when the right column takes everything.
    const double leftW = std::max(0.0, width() - x - rightW - 4);
    const double leftH = lineH + (o_.subtitle ? detailH : 0);
    double ly = mid - leftH / 2;
    // The styles are the reverse of those in ValueLabel: here the title has the value style and
    // the text at the top right has the title style.
    drawStyledText(p, QRectF(x, ly, leftW, lineH), o_.title, valueStyle(env), env, Qt::AlignLeft, true);
    if (o_.subtitle)
        drawStyledText(p, QRectF(x, ly + lineH, leftW, detailH), *o_.subtitle, detailStyle(env), env, Qt::AlignLeft, true);
}

// --- Title header

PanelTitleHeaderView::PanelTitleHeaderView(QString title, std::optional<QString> symbol, PanelTitleAlignment alignment, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), symbol_(std::move(symbol)), alignment_(alignment)
{
    setFixedHeight(int(titleHeaderHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Measures the text as headerTitle() returns it, because that is what gets painted. The font and
// the gap of 2 after the symbol must equal those in paintEvent(), or centred and trailing headers
// would sit off their place.
double PanelTitleHeaderView::contentWidth() const
{
    const QFontMetricsF fm(systemFont(11, QFont::Light));
    const double text = fm.horizontalAdvance(headerTitle(title_));
    return symbol_ ? symbolSide(11) + 2 + text : text;
}

QSize PanelTitleHeaderView::sizeHint() const { return {int(std::ceil(contentWidth())), int(titleHeaderHeight)}; }

// Leading content starts at 0. Content wider than the widget gives a negative x for the other
// alignments: 120 in a width of 100 starts at -10 when centred and at -20 when trailing, so it
// overflows on both sides or on the left.
QRectF PanelTitleHeaderView::contentRect(double width) const
{
    const double w = contentWidth();
    double x = 0;
    if (alignment_ == PanelTitleAlignment::center)
        x = (width - w) / 2;
    else if (alignment_ == PanelTitleAlignment::trailing)
        x = width - w;
    return {x, 0, w, 15};
}

void PanelTitleHeaderView::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const QRectF r = contentRect(width());
    const QColor c = secondary(env);
    const QFont f = systemFont(11, QFont::Light);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn at full strength: through the vibrancy's translucent front layer the 11-point light text fell under
    // the 3:1 a secondary header needs.
    paintVibrant(p, vibrancyLayers(env, 0), [&](QPainter& q) {
        double x = r.left();
        if (symbol_) {
            const double side = symbolSide(11);
            // Centred in the line of 15 and raised by a quarter point: a side of 13 would start at
            // 0.75.
            paintSymbol(q, QRectF(x, (15 - side) / 2 - 0.25, side, side), side, *symbol_, c, SymbolWeight::light);
            x += side + 2;
        }
        q.setFont(f);
        q.setPen(c);
        // The rectangle is exactly as wide as the measured text, so clipping is off to keep small
        // overhangs of the glyphs.
        q.drawText(QRectF(x, 0, r.right() - x, 15), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, headerTitle(title_));
    });
}

} // namespace mavrel::components
