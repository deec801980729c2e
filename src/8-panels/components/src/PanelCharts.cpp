/*
 * Draws small charts of readings and single values: line-like bars over a dashed grid, a grid of
 * lit blocks, a vertical bar and rings. Shape helpers turn values into paths in local coordinates,
 * and the code here places, colours and layers them, with the faint background first and the data
 * on top. BlockChartView::paint() and CircularBar::paint() work on a caller's painter and restore
 * it, so the captioned variants reuse them inside their own paintEvent().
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

// --- Panel bar chart and vertical bar

PanelBarChart::PanelBarChart(std::vector<Reading> readings, QWidget* parent) : QWidget(parent), bars_(barValues(readings))
{
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The readings were reduced to bars_ in the constructor, so painting only scales those values to
// the current width.
void PanelBarChart::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const double W = width(), H = panelBarChartHeight;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below uses chart coordinates, with 0 at the top of the chart and H at the
    // baseline.
    p.translate(0, 2);
    // The grid: four dashed rows and a solid baseline, faint and vibrant.
    const QColor faint = resolved(colors::panelBarBackground(), env);
    // The callback has to draw on the painter it is given, not on p, for the vibrancy to apply.
    paintVibrant(p, vibrancyLayers(env, 0.5), [&](QPainter& q) {
        QPen dashed(faint, 0.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setDashPattern({4, 4}); // 2 on, 2 off, in units of the 0.5 width
        q.setPen(dashed);
        const auto rows = panelBarChartGridRows(H);
        for (int i = 0; i < 4; ++i)
            q.drawLine(QPointF(0, rows[size_t(i)]), QPointF(W, rows[size_t(i)]));
        q.setPen(QPen(faint, 0.5, Qt::SolidLine, Qt::FlatCap));
        q.drawLine(QPointF(0, H - 0.25), QPointF(W, H - 0.25));
    });
    // The bars: 2-point round-capped lines, shown from half a point above the top to half a point above the bottom.
    p.setClipRect(QRectF(0, -0.5, W, H));
    const QPainterPath bars = strokeOutline(barChartShape(bars_, W, H, 2, 1), 2, Qt::RoundCap, Qt::MiterJoin);
    // The gradient runs from the baseline up over the full chart height, not per bar. A short bar
    // therefore shows just the lighter end, and a bar at full height reaches the darker one.
    QLinearGradient g(0, H, 0, 0);
    g.setColorAt(0, colors::accentColorLighter().resolved(appearance(env)));
    g.setColorAt(1, colors::accentColorDarker().resolved(appearance(env)));
    p.fillPath(bars, g);
}

PanelVerticalBar::PanelVerticalBar(float fraction, QGradientStops gradient, QWidget* parent)
    : QWidget(parent), fraction_(fraction), gradient_(std::move(gradient))
{
    setFixedWidth(3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void PanelVerticalBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // As with the horizontal bars, the gradient covers the full height whatever the fraction, so
    // the fill doesn't compress the colours.
    p.fillPath(panelVerticalBarFill(double(fraction_), height()), verticalGradient(gradient_, 0, height()));
}

// --- Block charts

BlockChartView::BlockChartView(std::vector<Reading> readings, QWidget* parent) : QWidget(parent), readings_(std::move(readings))
{
    setFixedHeight(int(blockChartHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Grid and lit blocks are computed from the same width and the same origin, which is what makes
// them line up. The lit blocks come second and cover the faint ones beneath. The readings are only
// read during the call, so a view of the widget's own vector is enough.
void BlockChartView::paint(QPainter& p, const QRectF& rect, std::span<const Reading> readings, const QWidget* envWidget)
{
    const RenderEnv env = renderEnv(envWidget);
    p.save();
    p.translate(rect.topLeft());
    const QColor faint = resolved(colors::panelBarBackground(), env);
    const QPainterPath grid = blockGrid(rect.width());
    paintVibrant(p, vibrancyLayers(env, 0.65), [&](QPainter& q) { q.fillPath(grid, faint); });
    p.fillPath(blockLit(readings, rect.width()), colors::controlAccentColor());
    p.restore();
}

void BlockChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(0, 0, width(), blockChartHeight), readings_, this);
}

BlockChartInfoView::BlockChartInfoView(QString title, std::vector<Reading> readings, QString formattedValue, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), readings_(std::move(readings)), formattedValue_(std::move(formattedValue))
{
    setFixedHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BlockChartInfoView::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setClipRect(rect());
    BlockChartView::paint(p, QRectF(0, 0, width(), blockChartHeight), readings_, this);
    const QRectF line(0, blockChartHeight + 4, width(), 16);
    // The value text has priority and is capped at the widget's width. The title gets the rest
    // less 4: beside a value 30 wide in a widget of 120 it has 86, and beside a value that fills
    // the line it has 0.
    const double vw = std::min(double(width()), textWidth(formattedValue_, valueStyle(env)));
    drawStyledText(p, QRectF(line.right() - vw, line.top(), vw, 16), formattedValue_, valueStyle(env), env, Qt::AlignRight, true);
    drawStyledText(p, QRectF(0, line.top(), std::max(0.0, width() - vw - 4), 16), title_, titleStyle(env), env, Qt::AlignLeft, true);
}

// --- Circular bars of panels

CircularBar::CircularBar(double value, double size, double thickness, QWidget* parent)
    : QWidget(parent), value_(value), size_(size), thickness_(thickness)
{
    setFixedSize(sizeHint());
}

QSize CircularBar::sizeHint() const
{
    // Infinity and NaN can't be converted to int with a defined result, so they count as 0, as
    // negative sizes do. A size of 20.5 takes 21 pixels.
    const int s = std::isfinite(size_) ? std::max(0, int(std::ceil(size_))) : 0;
    return {s, s};
}

void CircularBar::paint(QPainter& p, QPointF origin, double value, double size, double thickness)
{
    // The geometry comes from one helper for both circle and arc, so they share centre and radius.
    // A circle without width ends the drawing here.
    const RingGeometry g = panelCircularBar(value, size, thickness);
    if (g.circle.width() <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(origin);
    p.setBrush(Qt::NoBrush);
    // The full ring goes first, and the value arc of the same thickness then covers its part of
    // it.
    p.setPen(QPen(Qt::black, thickness, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawEllipse(g.circle);
    if (!g.value.isEmpty()) {
        // Takes the light variant of the green in both appearances; this method receives no widget
        // to read an environment from.
        p.setPen(QPen(systemGreen(false), thickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(g.value);
    }
    p.restore();
}

void CircularBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QPointF(0, 0), value_, size_, thickness_);
}

PanelCircularBarChart::PanelCircularBarChart(double value, std::optional<QString> title, double size, double thickness, double scale,
                                             QWidget* parent)
    : QWidget(parent), value_(value), title_(std::move(title)), size_(size), thickness_(thickness), scale_(scale)
{
    setFixedSize(sizeHint());
}

// Makes room for the larger of ring and title in each direction: a size of 20 at scale 1.5 gives a
// ring of 30, and a title 34.2 wide widens the widget to 35.
QSize PanelCircularBarChart::sizeHint() const
{
    const double s = size_ * scale_;
    double w = std::isfinite(s) ? std::max(0.0, s) : 0;
    double h = w;
    if (title_) {
        const TextStyle st = panelTitleStyle(renderEnv(this).previewMode);
        w = std::max(w, textWidth(*title_, st));
        h = std::max(h, QFontMetricsF(fontOf(st)).height());
    }
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void PanelCircularBarChart::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const double s = size_ * scale_;
    QPainter p(this);
    // The ring is centred in a widget that the title may have widened: 30 in a width of 40 starts
    // at 5. The thickness is scaled too, which keeps the ring's proportions. A non-finite size has
    // no usable origin, so just the title is drawn.
    if (std::isfinite(s))
        CircularBar::paint(p, QPointF((width() - s) / 2, (height() - s) / 2), value_, s, thickness_ * scale_);
    // Painted after the ring so that the text lies on top of it.
    if (title_)
        drawStyledText(p, QRectF(rect()), *title_, titleStyle(env), env, Qt::AlignHCenter, false);
}

} // namespace mavrel::components
