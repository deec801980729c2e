#pragma once
// The geometry of the widget view components, as pure functions of their inputs: the style enumerations, bar and
// gauge paths, chart paths and x-lists, the continuous strip's window, the block chart and the label widths.
// Values reach the drawing unclamped; only trims hold a share to 0…1, and values that are not numbers draw
// nothing, so no input gives an invalid path or an endless loop.
#include "mavrel/monitor/data/WidgetData.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <span>
#include <vector>

namespace mavrel::components {

using Reading = WidgetValueReading;

// --- Style enumerations: raw values equal to the case names; any other text fails to decode.
enum class StatusIndicatorStyle { roundedBar, rectangularBar, circularBar, pie, pieBordered, horizontalBar, arcBar };
enum class VerticalBarStyle { rounded, roundedThick, rectangular, rectangularThick, rectangularBordered };
enum class CircularBarStyle { bar, pie, pieBordered };
enum class StatusBarChartStyle { rounded, grouped, stacked };

template <class E>
const std::vector<E>& allCases();
template <class E>
QString rawValue(E style);
template <class E>
std::optional<E> fromRawValue(const QString& raw);
// Display titles; the vertical bar styles have none (their raw value is returned).
template <class E>
QString title(E style);
template <class E>
nlohmann::json encodeStyle(E style);
// Throws tolvane::CodingError (data corrupted) for anything but one of the raw values.
template <class E>
E decodeStyle(const nlohmann::json& json);

// --- Vertical bar (status items): a fixed-width column as tall as offered, filled from the bottom.
struct VerticalBarGeometry {
    double width = 0;
    QPainterPath track;      // filled at trackOpacity; empty for `rectangular`
    double trackOpacity = 0; // 0.15 for a filled track, 0.5 for the bordered outline
    QPainterPath fill;       // filled at full opacity
};
// An outline `lineWidth` wide lying wholly inside the rounded rectangle `r` (corner `radius`).
QPainterPath innerOutline(const QRectF& r, double radius, double lineWidth);

double verticalBarWidth(VerticalBarStyle style);
VerticalBarGeometry verticalBar(VerticalBarStyle style, double fraction, double height);

// --- Circular bar (status items): ring, chord segment, or bordered segment in the largest centred square.
struct CircularBarGeometry {
    QRectF square;
    QPainterPath track; // filled at trackOpacity
    double trackOpacity = 0;
    QPainterPath value; // filled at full opacity (an open arc fills as the chord segment)
};
CircularBarGeometry circularBar(CircularBarStyle style, double fraction, QSizeF offered);

// --- Horizontal bar (status items): a 24-point outline with a band growing from the left.
struct HorizontalBarGeometry {
    QPainterPath track; // outline ring, at opacity 0.5
    QPainterPath fill;
    QRectF fillArea; // the rectangle the band may cover (20 by H − 6)
};
inline constexpr double horizontalBarWidth = 24;
HorizontalBarGeometry horizontalBar(double fraction, double height);

// --- Arc shape and arc bar: a 240° gauge open at the bottom.
double arcRadius(const QRectF& rect);
// Angles in degrees, y down, swept clockwise from start to end (through 360 when end < start).
QPainterPath arcShape(const QRectF& rect, double startAngle, double endAngle, double width, double fraction);
inline constexpr QSizeF arcBarSize{24, 18};
struct ArcBarGeometry {
    QPainterPath track; // at opacity 0.15
    QPainterPath value;
};
ArcBarGeometry arcBar(double fraction, double thickness = 2);

// --- Status labels.
// Characters as a reader counts them (combined characters once).
int graphemeCount(const QString& text);
double statusValueLabelWidth(const QString& value); // 32, 42, 52 or 58
inline constexpr double statusValueLabelHeight = 17.5;
inline constexpr QSizeF statusTitleLabelSize{8, 18};

// --- Chart graph: readings spread over the width, oldest left; fraction 0 at the bottom, 1 at the top.
// A missing fraction counts as 0; one that is not finite too.
double readingFraction(const Reading& r);
QPainterPath chartGraph(std::span<const Reading> readings, double width, double height, bool smooth, bool closed);

// --- Status charts.
inline constexpr int statusChartReadings = 20;
inline constexpr double statusChartWidth = 32;
std::span<const Reading> statusChartWindow(std::span<const Reading> readings);
struct StatusBarChartLayout {
    VerticalBarStyle barStyle;
    double spacing = 0;
    double padding = 0;
    bool outline = false;
    double width = 0;
};
StatusBarChartLayout statusBarChartLayout(StatusBarChartStyle style, int count);

// --- Panel bar chart: one bar per value from the right edge; stops at the first bar at x ≤ 0.
struct BarPosition {
    int index; // into the values, newest first
    double x;
};
std::vector<BarPosition> barChartPositions(int count, double width, double barWidth, double spacing);
QPainterPath barChartShape(std::span<const double> bars, double width, double height, double spacing, double barWidth);
std::vector<double> barValues(std::span<const Reading> readings);
inline constexpr double panelBarChartHeight = 28;
// The y of the four dashed grid rows' middles and the baseline, in a grid of the given height.
std::vector<double> panelBarChartGridRows(double height);
// A 3-point upright bar filled from the bottom (stroked line, round caps) clipped to top-rounded corners.
QPainterPath panelVerticalBarFill(double fraction, double height);

// --- Bars of the panel rows.
// The solid bar's fill: the trimmed band, square-ended, within the bar's rounded outline.
QPainterPath barIndicatorFill(double fraction, QSizeF size, double cornerRadius);
// The capsule bar's fill: the trimmed line with a round cap, within the capsule.
double gradientBarHeight(bool isLarge);
QPainterPath gradientBarFill(double fraction, double width, bool isLarge);

// --- Continuous strip: the window onto a strip of n colours, each one grid unit long.
struct StripWindow {
    double windowWidth = 0; // W: U, or U + 30 without the value text
    double stripLength = 0; // n × U
    double shift = 0;       // s
    double stripOrigin = 0; // the strip's leading edge, from the window's leading edge
    double trim = 0;        // share of the window the fill covers (min(v, 100) / 100, held to 0…1)
    bool hasFill = false;
};
StripWindow continuousStrip(double gridUnit, int colorCount, std::optional<double> value, bool showValue);

// --- Block chart: 2-point blocks on a 3-point pitch, newest column at the trailing edge, rows from the bottom.
inline constexpr int blockRows = 10;
inline constexpr int blockColumns = 100;
inline constexpr double blockChartHeight = 3 * blockRows - 1;
// Lit blocks of a fraction: f × rows in single precision, rounded half away from zero, held to 0…rows.
int litBlocks(std::optional<float> fraction, int rows = blockRows);
// Both paths in the chart's own coordinates after the half-turn (x from the trailing edge, y from the bottom).
QPainterPath blockGrid(double width, int columns = blockColumns, int rows = blockRows);
QPainterPath blockLit(std::span<const Reading> readings, double width, int columns = blockColumns, int rows = blockRows);

// --- Circular bars of panels: track and arc on the circle of diameter size − thickness.
struct RingGeometry {
    QRectF circle;      // the centre line of both strokes
    QPainterPath value; // the arc from 12 o'clock, clockwise (stroke it with round caps)
};
RingGeometry panelCircularBar(double value, double size, double thickness);

// --- Title header: the title in upper case; 15 points high plus 6 below.
QString headerTitle(const QString& title);
inline constexpr double titleHeaderHeight = 21;

} // namespace mavrel::components
