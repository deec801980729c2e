/*
 * Draws the horizontal bars of panels, from a plain filled track to rows that join icon, title,
 * value text and bar. Widgets take their content in the constructor, and paintEvent() lays it out
 * afresh from the current width and the render environment. The size methods and the paint methods
 * compute the same slots and gaps separately, so a change to one spacing has to be made in both.
 * GradientBar::paint() is the shared painter: it works on a caller's QPainter, which lets
 * PanelBarIndicator draw its bar without a child widget. The small colour helpers at the top
 * supply the gradients and system colours.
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

// Spreads the colours over 0 to 1 at equal distances: three colours land at 0, 0.5 and 1. A single
// colour is placed at 0, because i / (n - 1) would divide zero by zero. An empty list gives empty
// stops.
QGradientStops evenStops(const std::vector<QColor>& colors)
{
    QGradientStops stops;
    const size_t n = colors.size();
    for (size_t i = 0; i < n; ++i)
        stops.push_back({n == 1 ? 0.0 : double(i) / double(n - 1), colors[i]});
    return stops;
}

// The two colours are looked up on each call and not cached, so a caller that asks while painting
// gets the values of that moment.
QGradientStops accentGradient()
{
    return evenStops({colors::accentColorLighter().current(), colors::accentColorDarker().current()});
}

QGradientStops accentSymbolColors() { return evenStops({colors::accentColorLighter().current(), colors::controlAccentColor()}); }

QColor systemGreen(bool dark) { return dark ? QColor(48, 209, 88) : QColor(52, 199, 89); }
QColor systemBlue(bool dark) { return dark ? QColor(10, 132, 255) : QColor(0, 122, 255); }


BarIndicator::BarIndicator(double fraction, double thickness, QColor color, double cornerRadius, QWidget* parent)
    : QWidget(parent), fraction_(fraction), thickness_(thickness), color_(color), cornerRadius_(cornerRadius)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Rounded up so that a fractional thickness still fits: 3.5 gives a height of 4. A negative
    // thickness gives 0. sizeHint() has to use the same formula.
    setFixedHeight(std::max(0, int(std::ceil(thickness))));
}

QSize BarIndicator::sizeHint() const { return {100, std::max(0, int(std::ceil(thickness_)))}; }

void BarIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The thickness goes in unrounded; just the widget's height was rounded up to whole pixels.
    paintBarIndicator(p, QRectF(rect()), fraction_, thickness_, color_, cornerRadius_, renderEnv(this));
}

GradientBar::GradientBar(double fraction, QGradientStops gradient, bool isLarge, QWidget* parent)
    : QWidget(parent), fraction_(fraction), gradient_(std::move(gradient)), isLarge_(isLarge)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the size class alone and must agree with sizeHint(), which converts it
    // to int in the same way.
    setFixedHeight(int(gradientBarHeight(isLarge)));
}

QSize GradientBar::sizeHint() const { return {100, int(gradientBarHeight(isLarge_))}; }

// Draws the bar centred vertically in rect, so callers can pass a whole row: a bar 4 high in a row
// 16 high starts 6 below the top. envWidget serves to look up the render environment. The painter
// comes back in the state it was handed over.
void GradientBar::paint(QPainter& p, const QRectF& rect, double fraction, const QGradientStops& gradient, bool isLarge, const QWidget* envWidget)
{
    const RenderEnv env = renderEnv(envWidget);
    const double H = gradientBarHeight(isLarge);
    const QRectF bar(rect.left(), rect.center().y() - H / 2, rect.width(), H);
    if (bar.width() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = continuousRoundedRect(bar, H / 2);
    // This inner level holds the clip and the translation, so that both are gone before the border
    // is drawn. The outer level just keeps the antialiasing hint from reaching the caller.
    p.save();
    p.setClipPath(clip);
    paintTrack(p, clip, env, 0.5);
    // The fill path is built from the width alone and starts at 0, so the origin moves to the
    // bar's corner. The gradient spans the whole bar whatever the fraction, which keeps each
    // colour at a fixed place while the value changes.
    p.translate(bar.topLeft());
    p.fillPath(gradientBarFill(fraction, bar.width(), isLarge), horizontalGradient(gradient, 0, bar.width()));
    p.restore();
    // Drawn last so the fill can't cover it, and after the restore because bar is in the caller's
    // coordinates.
    paintInnerBorder(p, bar, H / 2, env);
    p.restore();
}

void GradientBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), fraction_, gradient_, isLarge_, this);
}

// --- Panel bar indicator

PanelBarIndicator::PanelBarIndicator(std::optional<QString> title, std::optional<QImage> icon, std::optional<float> value,
                                     std::optional<QString> formattedValue, bool showValue, GradientFunction gradient, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), icon_(std::move(icon)), value_(value), formattedValue_(std::move(formattedValue)),
      showValue_(showValue), gradient_(std::move(gradient))
{
    setFixedHeight(int(iconSize));
    // Without a title there is no spacer: the row keeps to its parts' width.
    setSizePolicy(title_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A bar without a value beside it takes 30 more: with a grid unit of 60 it is 90 wide instead of
// 60. The test is on showValue_ alone, so a missing formatted text doesn't lengthen the bar.
double PanelBarIndicator::barWidth() const
{
    const double u = renderEnv(this).gridUnitWidth();
    return showValue_ ? u : u + 30;
}

// The gradient function receives the optional value as it is and must cope with an empty one. Both
// an unset function and an empty result lead to the accent gradient.
QGradientStops PanelBarIndicator::barGradient() const
{
    if (gradient_)
        if (auto g = gradient_(value_))
            return *g;
    return accentGradient();
}

// Sums icon, value slot and bar. The title is left out because titleRect() lets it shrink to
// nothing.
QSize PanelBarIndicator::minimumSizeHint() const
{
    const double icon = icon_ ? iconSize + 4 : 0;
    double slot = showValue_ && formattedValue_ ? 40 : 0;
    // Without a title the slot grows with the text, matching the lead in paintEvent(): a text 50
    // wide needs 54, its own width and the gap of 4 before the bar.
    if (!title_ && slot > 0)
        slot = std::max(slot, textWidth(*formattedValue_, panelValueStyle(renderEnv(this).previewMode)) + 4);
    return {int(std::ceil(icon + slot + barWidth())), int(iconSize)};
}

QSize PanelBarIndicator::sizeHint() const
{
    QSize s = minimumSizeHint();
    // The title's natural width and 8 of spacing are added on top of the minimum.
    if (title_)
        s.rwidth() += int(std::ceil(textWidth(*title_, panelTitleStyle(renderEnv(this).previewMode)))) + 8;
    return s;
}

// Gives the title what icon, value slot and bar leave over: in a row 200 wide with no icon, a slot
// of 40 and a bar of 60, it gets 100. Painting and the tooltip both use this rectangle, so the
// hover area matches the drawn one. In a row that is too narrow the width stops at 0.
QRectF PanelBarIndicator::titleRect() const
{
    if (!title_)
        return {};
    const double x = icon_ ? iconSize + 4 : 0;
    const double slot = showValue_ && formattedValue_ ? 40 : 0;
    return {x, 0, std::max(0.0, width() - x - slot - barWidth()), iconSize};
}

bool PanelBarIndicator::event(QEvent* e)
{
    // An event the tooltip helper doesn't handle must still reach QWidget, or the widget would
    // lose its normal event handling.
    if (showTitleToolTip(this, e, titleRect(), title_))
        return true;
    return QWidget::event(e);
}

void PanelBarIndicator::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    if (icon_) {
        drawFitted(p, QRectF(0, 0, iconSize, iconSize), *icon_);
        x = iconSize + 4;
    }
    const bool showText = showValue_ && formattedValue_;
    const double W = barWidth();
    const double slot = showText ? 40 : 0;
    // Without a title the parts sit together from the leading edge; with one the bar keeps to the trailing edge.
    // Without a title a value text wider than its slot would fall outside the row: the row makes room for it.
    const double lead = showText ? std::max(slot, textWidth(*formattedValue_, valueStyle(env)) + 4) : 0;
    const double barX = title_ ? width() - W : x + lead;
    if (title_)
        drawStyledText(p, titleRect(), *title_, titleStyle(env), env, Qt::AlignLeft, true);
    // The text ends 4 before the bar. For an untitled row with a text 50 wide, lead is 54 and this
    // rectangle runs from x + 14 to x + 50; the right-aligned text needs the space back to x,
    // which lead has kept free.
    if (showText)
        drawStyledText(p, QRectF(barX - slot, 0, slot - 4, iconSize), *formattedValue_, valueStyle(env), env, Qt::AlignRight, false);
    // A missing value is drawn as an empty bar, not left out, so the row keeps its shape.
    GradientBar::paint(p, QRectF(barX, 0, W, iconSize), value_ ? double(*value_) : 0.0, barGradient(), false, this);
}

// --- Continuous gradient bar

PanelContinuousGradientBarIndicator::PanelContinuousGradientBarIndicator(std::optional<QString> title, std::optional<double> value,
                                                                         std::optional<QString> formattedValue, bool showValue,
                                                                         std::vector<QColor> colors, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(value), formattedValue_(std::move(formattedValue)), showValue_(showValue),
      colors_(std::move(colors))
{
    setFixedHeight(int(height));
    setSizePolicy(title_ ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Single source of the strip geometry: sizeHint() and paintEvent() both call it, so the width
// asked for and the width painted follow from the same value and colour count.
StripWindow PanelContinuousGradientBarIndicator::window() const
{
    return continuousStrip(renderEnv(this).gridUnitWidth(), int(colors_.size()), value_, showValue_);
}

QSize PanelContinuousGradientBarIndicator::sizeHint() const
{
    const StripWindow w = window();
    const double U = renderEnv(this).gridUnitWidth();
    double slot = showValue_ && formattedValue_ ? 40 : 0;
    if (!title_ && slot > 0)
        slot = std::max(slot, textWidth(*formattedValue_, panelValueStyle(renderEnv(this).previewMode)) + 4);
    // Without a fill the bar is one grid unit wide, the same choice as stackW in paintEvent(). An
    // untitled row with a text 50 wide and a window of 60 asks for 54 + 60 = 114.
    double total = slot + (w.hasFill ? w.windowWidth : U);
    if (title_)
        total += textWidth(*title_, panelTitleStyle(renderEnv(this).previewMode)) + 8;
    return {int(std::ceil(total)), int(height)};
}

void PanelContinuousGradientBarIndicator::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const StripWindow w = window();
    const double U = env.gridUnitWidth();
    const bool showText = showValue_ && formattedValue_;
    const double slot = showText ? 40 : 0;
    const double stackW = w.hasFill ? w.windowWidth : U;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double lead = showText ? std::max(slot, textWidth(*formattedValue_, valueStyle(env)) + 4) : 0;
    const double barX = title_ ? width() - stackW : lead;
    // The title ends 4 before the value slot: with a width of 200, a bar of 60 and a slot of 40,
    // barX is 140 and the title gets 96.
    if (title_)
        drawStyledText(p, QRectF(0, 0, std::max(0.0, barX - slot - 4), height), *title_, titleStyle(env), env, Qt::AlignLeft, true);
    if (showText)
        drawStyledText(p, QRectF(barX - slot, 0, slot - 4, height), *formattedValue_, valueStyle(env), env, Qt::AlignRight, false);

    const QRectF bar(barX, height / 2 - 2, stackW, 4);
    const QPainterPath clip = continuousRoundedRect(bar, 2);
    p.save();
    p.setClipPath(clip);
    QPainterPath track;
    // The track is one grid unit wide even when the window is wider; the clip rounds its corners.
    track.addRect(QRectF(barX, bar.top(), U, 4));
    paintTrack(p, track, env, 0.5);
    if (w.hasFill && !colors_.empty()) {
        std::vector<QColor> resolvedColors(colors_.begin(), colors_.end());
        // The gradient covers the whole strip, of which the window shows a section. With barX 140,
        // an origin of -30 and a length of 120 it runs from 110 to 230, so a window 60 wide shows
        // the colours from 25% to 75%.
        const double x0 = barX + w.stripOrigin;
        // The filled part is a line trimmed along the window and outlined at the bar's thickness.
        // Its round caps reach 2 past the ends of the line, hence the intersection with the window
        // rectangle below.
        const QPainterPath mask = strokeOutline(trimmedLine(QLineF(barX, height / 2, barX + w.windowWidth, height / 2), w.trim), 4,
                                                Qt::RoundCap, Qt::RoundJoin);
        QPainterPath window;
        window.addRect(QRectF(barX, bar.top(), w.windowWidth, 4));
        p.fillPath(mask.intersected(window), horizontalGradient(evenStops(resolvedColors), x0, x0 + w.stripLength));
    }
    // Ends the clip, so the border is drawn with its outer edge intact.
    p.restore();
    paintInnerBorder(p, bar, 2, env);
}

// --- Expanded bar and large bar

PanelExpandedBar::PanelExpandedBar(std::optional<QString> title, std::optional<double> value, std::optional<QString> formattedValue,
                                   QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(value), formattedValue_(std::move(formattedValue))
{
    // The height is the sum of what paintEvent() places: a bar of 12, a gap of 4 and a text line
    // of 12.
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelExpandedBar::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    paintBarIndicator(p, QRectF(0, 0, width(), 12), value_.value_or(0), 12, systemBlue(env.dark()), 3.5, env);
    const QRectF line(0, 16, width(), 12);
    double valueW = 0;
    if (formattedValue_) {
        valueW = textWidth(*formattedValue_, valueStyle(env));
        drawStyledText(p, line, *formattedValue_, valueStyle(env), env, Qt::AlignRight, false);
    }
    // The value text keeps its measured width and the title gets the rest less 6: 154 of 200
    // beside a value 40 wide.
    if (title_)
        drawStyledText(p, QRectF(0, 16, std::max(0.0, width() - valueW - 6), 12), *title_, titleStyle(env), env, Qt::AlignLeft, true);
}

LargeBarView::LargeBarView(QString title, double value, QString formattedValue, QString detail, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), value_(value), formattedValue_(std::move(formattedValue)), detail_(std::move(detail))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

// Adds up the rows of paintEvent(): title line, gap of 4, bar area of 20, gap of 4, body line. The
// body text starts at th + 28 there, which is 4 + 20 + 4, so these numbers have to change
// together.
QSize LargeBarView::sizeHint() const
{
    const QFontMetricsF title(systemFont(14, QFont::Medium));
    const QFontMetricsF body(font());
    return {200, int(std::ceil(title.height() + 4 + 20 + 4 + body.height()))};
}

void LargeBarView::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const QColor text = primary(env);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont titleFont = systemFont(14, QFont::Medium);
    const double th = QFontMetricsF(titleFont).height();
    p.setFont(titleFont);
    p.setPen(text);
    p.drawText(QRectF(0, 0, width(), th), Qt::AlignLeft | Qt::AlignVCenter, title_);
    // The bar is 10 thick inside an area 20 high, and the layout counts the full 20.
    paintBarIndicator(p, QRectF(0, th + 4, width(), 20), value_, 10, systemGreen(env.dark()), 0, env);
    p.setFont(font());
    p.setPen(text);
    const QRectF line(0, th + 28, width(), QFontMetricsF(font()).height());
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, formattedValue_);
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, detail_);
}

} // namespace mavrel::components
