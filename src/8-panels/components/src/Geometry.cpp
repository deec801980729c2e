/*
 * Computes the shapes, positions and sizes that the widget views draw, without touching a painter.
 * The style enumerations rest on one table per type, from which case lists, raw text, titles and
 * JSON are all read. The shape functions build paths from the origin of their own area: they
 * settle the usable size first, turn a share into a band, line or arc, then cut or stroke it.
 * Sizes that are not finite become 0 or end in an empty result in most of them. Chart functions
 * take readings oldest first and count back from the last one where only the newest fit. Nothing
 * is kept between calls except the constant tables and the case lists.
 */
#include "mavrel/monitor/components/Geometry.h"

#include "mavrel/viewkit/Shapes.h"
#include "tolvane/Json.h"

#include <QTextBoundaryFinder>

#include <array>
#include <cmath>

namespace mavrel::components {

using namespace mavrel::viewkit;

// --- Style enumerations

namespace {

// One line of a style table: `raw` is the text written to and read from JSON, `title` the text for
// display.
template <class E>
struct StyleRow {
    E value;
    const char* raw;
    const char* title;
};

// Declared without a general body, so a further style enumeration needs its own specialization
// before the functions below can serve it.
template <class E>
std::span<const StyleRow<E>> rows();

// The rows must stand in the order of the enumerators, because row() uses the value as an index.
// The array is static so that the returned span stays valid after the call.
template <>
std::span<const StyleRow<StatusIndicatorStyle>> rows()
{
    static constexpr std::array<StyleRow<StatusIndicatorStyle>, 7> t{{
        {StatusIndicatorStyle::roundedBar, "roundedBar", "Rounded Bar"},
        {StatusIndicatorStyle::rectangularBar, "rectangularBar", "Rectangular Bar"},
        {StatusIndicatorStyle::circularBar, "circularBar", "Circular Bar"},
        {StatusIndicatorStyle::pie, "pie", "Pie"},
        {StatusIndicatorStyle::pieBordered, "pieBordered", "Pie (bordered)"},
        {StatusIndicatorStyle::horizontalBar, "horizontalBar", "Horizontal Bar"},
        {StatusIndicatorStyle::arcBar, "arcBar", "Arc Bar"},
    }};
    return t;
}

template <>
std::span<const StyleRow<VerticalBarStyle>> rows()
{
    static constexpr std::array<StyleRow<VerticalBarStyle>, 5> t{{
        {VerticalBarStyle::rounded, "rounded", "rounded"},
        {VerticalBarStyle::roundedThick, "roundedThick", "roundedThick"},
        {VerticalBarStyle::rectangular, "rectangular", "rectangular"},
        {VerticalBarStyle::rectangularThick, "rectangularThick", "rectangularThick"},
        {VerticalBarStyle::rectangularBordered, "rectangularBordered", "rectangularBordered"},
    }};
    return t;
}

template <>
std::span<const StyleRow<CircularBarStyle>> rows()
{
    static constexpr std::array<StyleRow<CircularBarStyle>, 3> t{{
        {CircularBarStyle::bar, "bar", "Bar"},
        {CircularBarStyle::pie, "pie", "Pie"},
        {CircularBarStyle::pieBordered, "pieBordered", "Pie (bordered)"},
    }};
    return t;
}

template <>
std::span<const StyleRow<StatusBarChartStyle>> rows()
{
    static constexpr std::array<StyleRow<StatusBarChartStyle>, 3> t{{
        {StatusBarChartStyle::rounded, "rounded", "Rounded"},
        {StatusBarChartStyle::grouped, "grouped", "Grouped"},
        {StatusBarChartStyle::stacked, "stacked", "Stacked"},
    }};
    return t;
}

// Looks up by position, not by search: `pie` is enumerator 3 of StatusIndicatorStyle and so reads
// the fourth row. The argument must be a declared case.
template <class E>
const StyleRow<E>& row(E v)
{
    return rows<E>()[static_cast<size_t>(v)];
}

} // namespace

template <class E>
const std::vector<E>& allCases()
{
    // Built on the first call for each type and then shared, so the returned reference stays valid
    // and the order is that of the table.
    static const std::vector<E> cases = [] {
        std::vector<E> out;
        for (const auto& r : rows<E>())
            out.push_back(r.value);
        return out;
    }();
    return cases;
}

template <class E>
QString rawValue(E style)
{
    return QString::fromLatin1(row(style).raw);
}

// The match is exact and case-sensitive: "pieBordered" is found, while its title "Pie (bordered)"
// gives nullopt.
template <class E>
std::optional<E> fromRawValue(const QString& raw)
{
    for (const auto& r : rows<E>())
        if (raw == QLatin1String(r.raw))
            return r.value;
    return std::nullopt;
}

template <class E>
QString title(E style)
{
    return QString::fromLatin1(row(style).title);
}

template <class E>
nlohmann::json encodeStyle(E style)
{
    return row(style).raw;
}

// Two failures are told apart: JSON that is not a string, null included, throws typeMismatch, and
// a string outside the table throws dataCorrupted with that text in the message.
template <class E>
E decodeStyle(const nlohmann::json& json)
{
    if (!json.is_string())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected a text value");
    const std::string raw = json.get<std::string>();
    if (auto v = fromRawValue<E>(QString::fromStdString(raw)))
        return *v;
    throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Cannot initialize style from invalid String value " + raw);
}

// The template bodies live in this source file, so each enumeration is instantiated explicitly
// here for other sources to link against. A new style type needs a line below as well as its
// table.
#define MAVREL_STYLE_INSTANCES(E)                                       \
    template const std::vector<E>& allCases<E>();                       \
    template QString rawValue<E>(E);                                    \
    template std::optional<E> fromRawValue<E>(const QString&);          \
    template QString title<E>(E);                                       \
    template nlohmann::json encodeStyle<E>(E);                          \
    template E decodeStyle<E>(const nlohmann::json&);
MAVREL_STYLE_INSTANCES(StatusIndicatorStyle)
MAVREL_STYLE_INSTANCES(VerticalBarStyle)
MAVREL_STYLE_INSTANCES(CircularBarStyle)
MAVREL_STYLE_INSTANCES(StatusBarChartStyle)
#undef MAVREL_STYLE_INSTANCES

// --- Helpers

namespace {

bool finite(double v) { return std::isfinite(v); }

} // namespace

QPainterPath innerOutline(const QRectF& r, double radius, double lineWidth)
{
    const QRectF inner = r.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
    QPainterPath ring = circularRoundedRect(r, radius);
    // The inner shape as a hole of the even-odd rule: the same ring as subtracting it, without clipping paths
    // on every paint of the status items.
    if (inner.width() > 0 && inner.height() > 0) {
        // The inner radius is the outer one less the line width, which keeps the line even round
        // the corners: radius 3 and width 1 give 2. If the rectangle is too small to hold a hole,
        // the solid shape is returned.
        ring.addPath(circularRoundedRect(inner, std::max(0.0, radius - lineWidth)));
        ring.setFillRule(Qt::OddEvenFill);
    }
    return ring;
}

// --- Vertical bar

double verticalBarWidth(VerticalBarStyle s)
{
    switch (s) {
    case VerticalBarStyle::rounded:
    case VerticalBarStyle::rectangular: return 5;
    case VerticalBarStyle::roundedThick:
    case VerticalBarStyle::rectangularThick: return 7;
    case VerticalBarStyle::rectangularBordered: return 8;
    }
    // Reached only by a value that is not a declared case.
    return 5;
}

// Picks track, opacity and corner radius by style, then cuts the filled band to the rounded fill
// area. The result starts at (0, 0).
VerticalBarGeometry verticalBar(VerticalBarStyle style, double fraction, double height)
{
    VerticalBarGeometry g;
    g.width = verticalBarWidth(style);
    const double H = finite(height) ? std::max(0.0, height) : 0.0;
    const QRectF area(0, 0, g.width, H);
    QRectF fillArea = area;
    double maskRadius = 0;
    switch (style) {
    case VerticalBarStyle::rounded:
    case VerticalBarStyle::roundedThick:
        g.track = continuousRoundedRect(area, g.width / 2);
        g.trackOpacity = 0.15;
        maskRadius = g.width / 2;
        break;
    case VerticalBarStyle::rectangular:
        maskRadius = 1;
        break;
    case VerticalBarStyle::rectangularThick:
        g.track = continuousRoundedRect(area, 1.5);
        g.trackOpacity = 0.15;
        maskRadius = 1.5;
        break;
    case VerticalBarStyle::rectangularBordered:
        g.track = innerOutline(area, 2, 1);
        g.trackOpacity = 0.5;
        maskRadius = 1;
        // The 8-point bar has a 1-point outline and a 1-point gap, which leaves 4 points for the
        // fill; at a height of 18 the fill can be 14 high.
        fillArea = area.adjusted(2, 2, -2, -2);
        break;
    }
    // A bordered bar 4 points high or less has no room inside, so it returns with its outline
    // alone.
    if (fillArea.width() <= 0 || fillArea.height() <= 0)
        return g;
    const QRectF band = verticalFill(fillArea, fraction);
    if (band.height() <= 0)
        return g;
    QPainterPath bandPath;
    bandPath.addRect(band);
    // The band is cut by the outline of the whole fill area, not rounded by itself. A half-full
    // bar therefore has a rounded foot and a straight top edge.
    g.fill = bandPath.intersected(continuousRoundedRect(fillArea, maskRadius));
    return g;
}

// --- Circular bar

CircularBarGeometry circularBar(CircularBarStyle style, double fraction, QSizeF offered)
{
    CircularBarGeometry g;
    const QRectF rect(0, 0, finite(offered.width()) ? offered.width() : 0, finite(offered.height()) ? offered.height() : 0);
    g.square = circleSquare(rect);
    const double D = g.square.width();
    if (D <= 0)
        return g;
    switch (style) {
    case CircularBarStyle::bar: {
        QPainterPath ring;
        ring.addEllipse(g.square);
        // A circle of 4 points or less has no room for a hole in a 2-point ring, so the track
        // stays a full disc.
        if (D > 4) {
            QPainterPath inner;
            inner.addEllipse(g.square.adjusted(2, 2, -2, -2));
            ring = ring.subtracted(inner);
        }
        g.track = ring;
        g.trackOpacity = 0.15;
        // The arc's centre line lies 1 point inside and is stroked 2 wide, so it covers exactly
        // the track ring. For a square of 18 the ring runs between diameters 18 and 14, and the
        // arc on 16.
        g.value = strokeOutline(circleValuePath(g.square.adjusted(1, 1, -1, -1), fraction), 2, Qt::RoundCap, Qt::RoundJoin);
        break;
    }
    case CircularBarStyle::pie:
        g.value = circleValuePath(g.square, fraction);
        break;
    case CircularBarStyle::pieBordered: {
        QPainterPath ring;
        ring.addEllipse(g.square);
        if (D > 2) {
            QPainterPath inner;
            inner.addEllipse(g.square.adjusted(1, 1, -1, -1));
            ring = ring.subtracted(inner);
        }
        g.track = ring;
        g.trackOpacity = 0.5;
        // The segment keeps 1 point clear of the 1-point outline: in a square of 18 it has a
        // diameter of 14. At 4 points or less only the outline is drawn.
        if (D > 4)
            g.value = circleValuePath(g.square.adjusted(2, 2, -2, -2), fraction);
        break;
    }
    }
    return g;
}

// --- Horizontal bar

HorizontalBarGeometry horizontalBar(double fraction, double height)
{
    HorizontalBarGeometry g;
    const double H = finite(height) ? std::max(0.0, height) : 0.0;
    // One point stays free above and below. At a height of 18 the outline covers 1 to 17 and the
    // fill area 3 to 15; at 6 or less there is no fill.
    const QRectF track(0, 1, horizontalBarWidth, std::max(0.0, H - 2));
    g.track = innerOutline(track, 3, 1);
    g.fillArea = QRectF(2, 3, horizontalBarWidth - 4, std::max(0.0, H - 6));
    if (g.fillArea.height() <= 0)
        return g;
    // A 10-point band on the middle line, trimmed from the left, cut to the rounded area.
    const double mid = g.fillArea.center().y();
    // With the fill area at 3 to 15 the band covers 4 to 14. On bars lower than 16 the band is
    // taller than the area, and the intersection below trims it.
    const QRectF band = horizontalFill(QRectF(g.fillArea.left(), mid - 5, g.fillArea.width(), 10), fraction);
    if (band.width() <= 0)
        return g;
    QPainterPath bandPath;
    bandPath.addRect(band);
    g.fill = bandPath.intersected(continuousRoundedRect(g.fillArea, 1.5));
    return g;
}

// --- Arc

double arcRadius(const QRectF& rect) { return std::min(rect.width(), rect.height()) / 2 + 4; }

QPainterPath arcShape(const QRectF& rect, double startAngle, double endAngle, double width, double fraction)
{
    if (!finite(startAngle) || !finite(endAngle))
        return {};
    // A negative difference passes through 360: from 150 to 30 is −120, which becomes a sweep of
    // 240, and a share of 0.5 then draws 120. Equal angles give no sweep, not a full circle.
    double sweep = endAngle - startAngle;
    if (sweep < 0)
        sweep += 360;
    const QPainterPath arc = clockwiseArc(rect.center(), arcRadius(rect), startAngle, sweep * trimFraction(fraction));
    return strokeOutline(arc, width, Qt::RoundCap, Qt::MiterJoin);
}

ArcBarGeometry arcBar(double fraction, double thickness)
{
    // The radius is 13 / 2 + 4 = 10.5 round the centre (12, 11.5). With a thickness of 2 the top
    // edge of the stroke touches y = 0 and the round ends reach 17.75, so the gauge just fits its
    // 24 by 18 size. Changing the offset, the size or the extra 4 in arcRadius() breaks this fit.
    const QRectF rect(0, 5, arcBarSize.width(), arcBarSize.height() - 5);
    return {arcShape(rect, 150, 30, thickness, 1), arcShape(rect, 150, 30, thickness, fraction)};
}

// --- Labels

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    // Each boundary found closes one character, and −1 at the end stops the loop. A letter with a
    // combining accent counts once, and an empty text gives 0.
    while (f.toNextBoundary() > 0)
        ++n;
    return n;
}

double statusValueLabelWidth(const QString& value)
{
    const int n = graphemeCount(value);
    // The width depends on the character count alone, so a changing value does not shift its
    // neighbours while its length stays the same: "7%" and "99%" both take 32, "100%" takes 42.
    // From six characters on it stays at 58.
    return n <= 3 ? 32 : n == 4 ? 42 : n == 5 ? 52 : 58;
}

// --- Chart graph

double readingFraction(const Reading& r)
{
    // Finite values outside 0…1 pass through unchanged, so a chart may rise above its top edge.
    if (!r.fraction || !std::isfinite(*r.fraction))
        return 0;
    return double(*r.fraction);
}

QPainterPath chartGraph(std::span<const Reading> readings, double W, double H, bool smooth, bool closed)
{
    QPainterPath p;
    const size_t n = readings.size();
    // One reading makes no line, and the division by n − 1 below needs at least two.
    if (n < 2 || !finite(W) || !finite(H))
        return p;
    const double t = std::min(1.0, std::max(0.0, smooth ? 0.5 : 0.0));
    // Three readings over a width of 32 stand at x = 0, 16 and 32. The y is turned over because it
    // grows downwards in Qt.
    auto point = [&](size_t i) { return QPointF(W * double(i) / double(n - 1), (1 - readingFraction(readings[i])) * H); };
    QPointF prev = point(0);
    p.moveTo(prev);
    for (size_t i = 1; i < n; ++i) {
        const QPointF q = point(i);
        const double lo = std::min(prev.x(), q.x()), hi = std::max(prev.x(), q.x());
        // When smooth, both control points sit midway in x at the heights of their own ends, so
        // the curve leaves and reaches each reading level: between x = 0 and 10 both lie at 5.
        // With t = 0 they coincide with the end points and the segment is straight.
        p.cubicTo(QPointF(lo + (hi - lo) * t, prev.y()), QPointF(hi + (lo - hi) * t, q.y()), q);
        prev = q;
    }
    // Runs down from the last reading, along the bottom edge and back to the first, which makes an
    // area that can be filled.
    if (closed) {
        p.lineTo(W, H);
        p.lineTo(0, H);
        p.closeSubpath();
    }
    return p;
}

std::span<const Reading> statusChartWindow(std::span<const Reading> readings)
{
    // Of 25 readings the first 5 are skipped; a shorter list is returned whole, without padding.
    // The span refers to the caller's storage and must not outlive it.
    const size_t n = std::min<size_t>(readings.size(), statusChartReadings);
    return readings.subspan(readings.size() - n);
}

StatusBarChartLayout statusBarChartLayout(StatusBarChartStyle style, int count)
{
    StatusBarChartLayout l{VerticalBarStyle::rounded};
    // A single bar uses the thick form of its style, 7 points instead of 5; the stacked style has
    // one form for any count.
    const bool many = count >= 2;
    switch (style) {
    case StatusBarChartStyle::rounded:
        l.barStyle = many ? VerticalBarStyle::rounded : VerticalBarStyle::roundedThick;
        l.spacing = 2;
        break;
    case StatusBarChartStyle::grouped:
        l.barStyle = many ? VerticalBarStyle::rectangular : VerticalBarStyle::rectangularThick;
        l.spacing = 1;
        l.padding = 2;
        l.outline = true;
        break;
    case StatusBarChartStyle::stacked:
        l.barStyle = VerticalBarStyle::rectangularBordered;
        l.spacing = 1;
        break;
    }
    const int n = std::max(0, count);
    // Three grouped bars take 3 × 5 + 2 × 1 + 2 × 2 = 21. The lower limit on the gaps keeps a
    // count of 0 from taking spacing away, so only the padding remains.
    l.width = n * verticalBarWidth(l.barStyle) + std::max(0, n - 1) * l.spacing + 2 * l.padding;
    return l;
}

// --- Panel bar chart

std::vector<BarPosition> barChartPositions(int count, double W, double barWidth, double spacing)
{
    std::vector<BarPosition> out;
    if (!finite(W) || !finite(barWidth) || !finite(spacing))
        return out;
    for (int k = 0; k < count; ++k) {
        // `x` is the middle line of the bar, moved left to a whole coordinate. With W = 30, bars
        // of 3 and spacing 1 the lines fall at 28, 24, 20 and on to 4; the eighth would be at 0
        // and ends the loop.
        const double x = std::floor(W - k * (barWidth + spacing) - barWidth / 2);
        if (x <= 0)
            break;
        // The last value gets the rightmost bar, so when space runs out it is the values at the
        // front that lose theirs.
        out.push_back({count - 1 - k, x});
    }
    return out;
}

QPainterPath barChartShape(std::span<const double> bars, double W, double H, double spacing, double barWidth)
{
    QPainterPath p;
    if (!finite(H))
        return p;
    // Each bar is a separate open line from the bottom edge upwards; `barWidth` only places it and
    // has to be applied again when the path is stroked. At H = 28 a value of 0.25 ends at y = 21,
    // and a value that is not finite leaves a line of no length.
    for (const BarPosition& b : barChartPositions(int(bars.size()), W, barWidth, spacing)) {
        const double v = finite(bars[size_t(b.index)]) ? bars[size_t(b.index)] : 0.0;
        p.moveTo(b.x, H);
        p.lineTo(b.x, H - H * v);
    }
    return p;
}

std::vector<double> barValues(std::span<const Reading> readings)
{
    std::vector<double> v;
    v.reserve(readings.size());
    // One value per reading, with 0 for a missing one, so the indexes of barChartPositions() still
    // match the readings.
    for (const Reading& r : readings)
        v.push_back(readingFraction(r));
    return v;
}

std::vector<double> panelBarChartGridRows(double height)
{
    // Four rows sharing the height; the first line on the top edge, the last on the bottom edge of its row band.
    const double rowH = height / 4;
    // For a height of 28 the rows are 0.25, 10.5, 17.5 and 27.75, and the baseline is 27.75 again,
    // so the fourth row and the baseline coincide.
    return {0.25, rowH + rowH / 2, 2 * rowH + rowH / 2, height - 0.25, height - 0.25};
}

QPainterPath panelVerticalBarFill(double fraction, double height)
{
    const double H = finite(height) ? std::max(0.0, height) : 0.0;
    // The line is drawn upwards from the bottom, so trimming keeps its lower part. Stroked 3 wide
    // round x = 1.5 it fills the bar's width, and the intersection removes the round cap that
    // would hang out below.
    const QPainterPath line = trimmedLine(QLineF(1.5, H, 1.5, 0), fraction);
    return strokeOutline(line, 3, Qt::RoundCap, Qt::RoundJoin).intersected(roundedCornerRectangle(QRectF(0, 0, 3, H), 3));
}

// --- Panel row bars

QPainterPath barIndicatorFill(double fraction, QSizeF size, double cornerRadius)
{
    // A size that is negative or not finite counts as 0 and leads to an empty path.
    // paintBarIndicator() moves the result to the bar's place, so it must start at (0, 0).
    const QRectF r(0, 0, finite(size.width()) ? std::max(0.0, size.width()) : 0.0, finite(size.height()) ? std::max(0.0, size.height()) : 0.0);
    const QRectF band = horizontalFill(r, fraction);
    if (band.width() <= 0 || band.height() <= 0)
        return {};
    QPainterPath b;
    b.addRect(band);
    return b.intersected(continuousRoundedRect(r, cornerRadius));
}

double gradientBarHeight(bool isLarge) { return isLarge ? 6 : 4; }

QPainterPath gradientBarFill(double fraction, double width, bool isLarge)
{
    const double H = gradientBarHeight(isLarge);
    const double W = finite(width) ? std::max(0.0, width) : 0.0;
    if (W <= 0)
        return {};
    const QRectF r(0, 0, W, H);
    // The stroke is as thick as the bar, so its round cap reaches H / 2 past the trimmed end, 3
    // points on a large bar. The intersection cuts off what passes the capsule's ends.
    const QPainterPath stroke = strokeOutline(trimmedLine(line(r, true), fraction), H, Qt::RoundCap, Qt::RoundJoin);
    return stroke.intersected(continuousRoundedRect(r, H / 2));
}

// --- Continuous strip

StripWindow continuousStrip(double U, int n, std::optional<double> value, bool showValue)
{
    StripWindow w;
    w.windowWidth = showValue ? U : U + 30;
    w.stripLength = std::max(0, n) * U;
    // Without a usable value only the window and strip sizes are set; `hasFill` stays false, and
    // shift and origin stay 0.
    if (!value || std::isnan(*value) || n <= 0)
        return w;
    const double v = *value;
    // Ten units of value move the strip by one colour: with U = 20 a value of 35 shifts it by 70.
    const double c = U * v / 10;
    // The furthest shift. With the value text shown, U = 20 and 10 colours it is 170, which puts
    // the origin at 10 − 170 − 20 = −180, so the last colour exactly fills the window.
    const double S = U * (n - 1) - U / 2;
    // Written out because a single colour makes S negative, and std::clamp is undefined when its
    // upper bound lies below the lower one.
    w.shift = c < 0 ? 0 : c < S ? c : S;
    w.stripOrigin = w.windowWidth / 2 - w.shift - U;
    // The fill follows the value on its own scale, apart from the shift: 35 covers 0.35 of the
    // window, and values above 100 count as 100.
    w.trim = trimFraction(std::min(v, 100.0) / 100);
    w.hasFill = true;
    return w;
}

// --- Block chart

int litBlocks(std::optional<float> fraction, int rows)
{
    if (!fraction || !std::isfinite(*fraction) || rows <= 0)
        return 0;
    const float k = *fraction * float(rows);
    if (std::isnan(k) || k <= 0)
        return 0;
    if (std::isinf(k)) // a finite share so large that the product overflows
        return rows;
    // With 10 rows, 0.25 gives 2.5 and lights 3 blocks, 0.04 gives 0.4 and lights none, and 1.3 is
    // held to 10.
    return int(std::min<long>(std::lround(k), rows));
}

QPainterPath blockGrid(double W, int columns, int rows)
{
    QPainterPath p;
    if (!finite(W))
        return p;
    // Ten rows take 29 points, because no gap follows the last one.
    const double H = 3.0 * rows - 1;
    // Column 0 touches the right edge and row 0 the bottom. A width of 299 holds 100 columns
    // exactly, the last at x = 0; in a narrower chart the oldest columns get a negative x and are
    // not cut off here.
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            p.addRect(QRectF(W - 3.0 * c - 2, H - 3.0 * r - 2, 2, 2));
    return p;
}

QPainterPath blockLit(std::span<const Reading> readings, double W, int columns, int rows)
{
    QPainterPath p;
    if (!finite(W))
        return p;
    const double H = 3.0 * rows - 1;
    const int n = int(std::min<size_t>(readings.size(), size_t(std::max(0, columns))));
    for (int i = 0; i < n; ++i) {
        // Walks back from the last reading, so the newest lands in column 0 and readings beyond
        // the column count are left out.
        const Reading& r = readings[readings.size() - 1 - size_t(i)];
        // A reading without a fraction lights nothing but still takes its column, so the others
        // keep their places. The block positions must use the same formula as blockGrid(), or lit
        // blocks would miss the grid; three lit blocks of ten rows lie at y = 27, 24 and 21.
        const int k = litBlocks(r.fraction, rows);
        for (int row = 0; row < k; ++row)
            p.addRect(QRectF(W - 3.0 * i - 2, H - 3.0 * row - 2, 2, 2));
    }
    return p;
}

// --- Circular bars of panels

RingGeometry panelCircularBar(double value, double size, double thickness)
{
    RingGeometry g;
    if (!finite(size) || !finite(thickness) || size <= 0)
        return g;
    // Half the thickness falls on each side of the centre line, so the stroke stays within `size`:
    // 60 with a thickness of 6 gives a circle of 54 at (3, 3). If the thickness uses up the size,
    // no arc is made.
    const double inset = thickness / 2;
    g.circle = QRectF(inset, inset, size - thickness, size - thickness);
    if (g.circle.width() > 0)
        g.value = circleValuePath(g.circle, value);
    return g;
}

// QString::toUpper() does not depend on the user's locale, and the result can be longer than the
// input, as "ß" becomes "SS"; measure the returned text, not the title.
QString headerTitle(const QString& title) { return title.toUpper(); }

} // namespace mavrel::components
