#include "mavrel/monitor/components/Components.h"
#include "mavrel/monitor/components/Geometry.h"
#include "mavrel/viewkit/Environment.h"
#include "tolvane/Json.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace mavrel;
using namespace mavrel::components;

namespace {

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

Reading reading(std::optional<float> f, double t = 0) { return Reading(std::nullopt, f, std::nullopt, t); }

std::vector<Reading> readings(std::initializer_list<std::optional<float>> fs)
{
    std::vector<Reading> out;
    double t = 0;
    for (auto f : fs)
        out.push_back(reading(f, t++));
    return out;
}

std::vector<Reading> constant(int n, float f)
{
    std::vector<Reading> out;
    for (int i = 0; i < n; ++i)
        out.push_back(reading(f, i));
    return out;
}

bool validPath(const QPainterPath& p)
{
    for (int i = 0; i < p.elementCount(); ++i)
        if (!std::isfinite(p.elementAt(i).x) || !std::isfinite(p.elementAt(i).y))
            return false;
    return true;
}

QImage render(QWidget& w, QSize size)
{
    w.resize(size);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img);
    return img;
}

} // namespace

// ---------- Style enumerations

TEST(ComponentStyles, RawValuesTitlesAndStrictDecoding)
{
    EXPECT_EQ(allCases<StatusIndicatorStyle>().size(), 7u);
    EXPECT_EQ(allCases<StatusIndicatorStyle>().front(), StatusIndicatorStyle::roundedBar);
    EXPECT_EQ(allCases<StatusIndicatorStyle>().back(), StatusIndicatorStyle::arcBar);
    EXPECT_EQ(allCases<VerticalBarStyle>().size(), 5u);
    EXPECT_EQ(allCases<CircularBarStyle>().size(), 3u);
    EXPECT_EQ(allCases<StatusBarChartStyle>().size(), 3u);
    EXPECT_EQ(title(StatusIndicatorStyle::pieBordered), QStringLiteral("Pie (bordered)"));
    EXPECT_EQ(title(CircularBarStyle::pieBordered), QStringLiteral("Pie (bordered)"));
    EXPECT_EQ(title(StatusBarChartStyle::grouped), QStringLiteral("Grouped"));
    for (auto s : allCases<StatusIndicatorStyle>())
        EXPECT_EQ(decodeStyle<StatusIndicatorStyle>(encodeStyle(s)), s);
    for (auto s : allCases<VerticalBarStyle>())
        EXPECT_EQ(fromRawValue<VerticalBarStyle>(rawValue(s)), s);
    // Other letter case, another enumeration's raw value, an empty text or a title: nothing, and decoding fails.
    for (const char* bad : {"RoundedBar", "rounded", "", "Rounded Bar"}) {
        EXPECT_FALSE(fromRawValue<StatusIndicatorStyle>(QString::fromLatin1(bad))) << bad;
        EXPECT_THROW(decodeStyle<StatusIndicatorStyle>(nlohmann::json(bad)), tolvane::CodingError) << bad;
    }
    EXPECT_THROW(decodeStyle<StatusBarChartStyle>(nlohmann::json("Rounded")), tolvane::CodingError);
    EXPECT_EQ(decodeStyle<StatusBarChartStyle>(nlohmann::json("stacked")), StatusBarChartStyle::stacked);
    EXPECT_THROW(decodeStyle<CircularBarStyle>(nlohmann::json(3)), tolvane::CodingError);
}

// ---------- Status items

TEST(ComponentGeometry, VerticalBarWidthsTracksAndFills)
{
    struct Case {
        VerticalBarStyle style;
        double width;
        double trackOpacity;
        QRectF fillAtHalf; // bounding box of the fill at 0.5 in a bar 18 high
    } cases[] = {
        {VerticalBarStyle::rounded, 5, 0.15, {0, 9, 5, 9}},
        {VerticalBarStyle::roundedThick, 7, 0.15, {0, 9, 7, 9}},
        {VerticalBarStyle::rectangular, 5, 0, {0, 9, 5, 9}},
        {VerticalBarStyle::rectangularThick, 7, 0.15, {0, 9, 7, 9}},
        {VerticalBarStyle::rectangularBordered, 8, 0.5, {2, 9, 4, 7}}, // the lower 7 of the inner 14, from 2 above the bottom
    };
    for (const auto& c : cases) {
        const VerticalBarGeometry g = verticalBar(c.style, 0.5, 18);
        EXPECT_EQ(g.width, c.width) << rawValue(c.style).toStdString();
        EXPECT_DOUBLE_EQ(g.trackOpacity, c.trackOpacity) << rawValue(c.style).toStdString();
        const QRectF b = g.fill.boundingRect();
        EXPECT_NEAR(b.left(), c.fillAtHalf.left(), 1e-6) << rawValue(c.style).toStdString();
        EXPECT_NEAR(b.top(), c.fillAtHalf.top(), 1e-6) << rawValue(c.style).toStdString();
        EXPECT_NEAR(b.width(), c.fillAtHalf.width(), 1e-6) << rawValue(c.style).toStdString();
        EXPECT_NEAR(b.height(), c.fillAtHalf.height(), 1e-6) << rawValue(c.style).toStdString();
    }
    EXPECT_TRUE(verticalBar(VerticalBarStyle::rectangular, 0, 18).fill.isEmpty());
    EXPECT_TRUE(verticalBar(VerticalBarStyle::rectangular, 0, 18).track.isEmpty()); // nothing at all
    EXPECT_FALSE(verticalBar(VerticalBarStyle::rounded, 0, 18).track.isEmpty());
    // Full: the whole area; past full or not a number: as a clamping trim gives, never invalid.
    EXPECT_NEAR(verticalBar(VerticalBarStyle::rectangularBordered, 1, 18).fill.boundingRect().height(), 14, 1e-6);
    EXPECT_NEAR(verticalBar(VerticalBarStyle::roundedThick, 1.6, 18).fill.boundingRect().height(), 18, 1e-6);
    for (double bad : {nan_, inf_, -inf_, -3.0})
        EXPECT_TRUE(validPath(verticalBar(VerticalBarStyle::roundedThick, bad, 18).fill)) << bad;
    EXPECT_TRUE(verticalBar(VerticalBarStyle::roundedThick, nan_, 18).fill.isEmpty());
    EXPECT_TRUE(verticalBar(VerticalBarStyle::roundedThick, 0.5, nan_).fill.isEmpty());
}

TEST(ComponentGeometry, InnerOutlinesFillTheirLineAndLeaveTheInsideEmpty)
{
    const struct {
        QRectF rect;
        double radius;
        double line;
    } cases[] = {
        {{0, 0, 30, 18}, 2, 1},  // the status chart's outline
        {{0, 1, 40, 16}, 3, 1},  // the horizontal bar's track
        {{0, 0, 8, 18}, 2, 1},   // a bordered vertical bar
        {{0, 0, 20, 20}, 4, 3},
    };
    for (const auto& c : cases) {
        const QPainterPath ring = innerOutline(c.rect, c.radius, c.line);
        const double half = c.line / 2;
        const QPointF inLine[] = {{c.rect.center().x(), c.rect.top() + half}, {c.rect.center().x(), c.rect.bottom() - half},
                                  {c.rect.left() + half, c.rect.center().y()}, {c.rect.right() - half, c.rect.center().y()}};
        for (const QPointF& p : inLine)
            EXPECT_TRUE(ring.contains(p)) << p.x() << "," << p.y() << " of " << c.rect.width() << "x" << c.rect.height();
        EXPECT_FALSE(ring.contains(c.rect.center())) << c.rect.width() << "x" << c.rect.height();
        EXPECT_FALSE(ring.contains(QPointF(c.rect.left() + c.line + 0.5, c.rect.center().y())));
        EXPECT_FALSE(ring.contains(c.rect.topLeft() - QPointF(1, 1)));
        // Painted, the inside keeps what lay under it.
        QImage image(c.rect.toAlignedRect().size() + QSize(0, int(c.rect.top())), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ring, Qt::black);
        painter.end();
        EXPECT_EQ(qAlpha(image.pixel(c.rect.center().toPoint())), 0);
        EXPECT_EQ(qAlpha(image.pixel(QPoint(int(c.rect.center().x()), int(c.rect.top())))), 255);
    }
    // A shape too small for a hole is filled whole.
    EXPECT_TRUE(innerOutline(QRectF(0, 0, 2, 2), 1, 1).contains(QPointF(1, 1)));
}

TEST(ComponentGeometry, CircularBarLooks)
{
    // The gauge takes the largest square that fits.
    EXPECT_EQ(circularBar(CircularBarStyle::bar, 0.5, QSizeF(40, 16)).square, QRectF(12, 0, 16, 16));
    EXPECT_EQ(circularBar(CircularBarStyle::bar, 0.5, QSizeF(16, 40)).square, QRectF(0, 12, 16, 16));
    // 0: bar shows the track alone, pie nothing, bordered pie the border alone.
    auto bar0 = circularBar(CircularBarStyle::bar, 0, QSizeF(16, 16));
    EXPECT_FALSE(bar0.track.isEmpty());
    EXPECT_TRUE(bar0.value.isEmpty());
    EXPECT_DOUBLE_EQ(bar0.trackOpacity, 0.15);
    auto pie0 = circularBar(CircularBarStyle::pie, 0, QSizeF(16, 16));
    EXPECT_TRUE(pie0.track.isEmpty());
    EXPECT_TRUE(pie0.value.isEmpty());
    auto bordered0 = circularBar(CircularBarStyle::pieBordered, 0, QSizeF(16, 16));
    EXPECT_DOUBLE_EQ(bordered0.trackOpacity, 0.5);
    EXPECT_TRUE(bordered0.value.isEmpty());
    // 0.5: the right half; 0.25 with pie: only the segment cut off by the chord from the top to the right.
    const auto half = circularBar(CircularBarStyle::pie, 0.5, QSizeF(16, 16)).value;
    EXPECT_TRUE(half.contains(QPointF(12, 8)));
    EXPECT_FALSE(half.contains(QPointF(4, 8)));
    const auto quarter = circularBar(CircularBarStyle::pie, 0.25, QSizeF(16, 16)).value;
    EXPECT_TRUE(quarter.contains(QPointF(13, 3)));  // near the arc
    EXPECT_FALSE(quarter.contains(QPointF(9, 7)));  // near the centre: not a wedge
    // Bordered pie: the disc of diameter D − 4.
    EXPECT_NEAR(circularBar(CircularBarStyle::pieBordered, 1, QSizeF(16, 16)).value.boundingRect().width(), 12, 1e-3);
    // The bar's value ring lies on the track ring (diameter D − 2 stroked 2 wide), round caps reaching 1 point.
    const QRectF ring = circularBar(CircularBarStyle::bar, 1, QSizeF(16, 16)).value.boundingRect();
    EXPECT_NEAR(ring.width(), 16, 1e-3);
    for (double bad : {nan_, inf_, -1.0})
        EXPECT_TRUE(validPath(circularBar(CircularBarStyle::bar, bad, QSizeF(16, 16)).value)) << bad;
    EXPECT_TRUE(circularBar(CircularBarStyle::pie, 0.5, QSizeF(nan_, 16)).value.isEmpty());
}

TEST(ComponentGeometry, HorizontalBar)
{
    const auto g = horizontalBar(0.5, 18);
    EXPECT_EQ(g.track.boundingRect(), QRectF(0, 1, 24, 16));
    EXPECT_EQ(g.fillArea, QRectF(2, 3, 20, 12));
    const QRectF half = g.fill.boundingRect();
    EXPECT_NEAR(half.left(), 2, 1e-6);
    EXPECT_NEAR(half.right(), 12, 1e-6); // the middle of the inner 20 points, square-ended
    EXPECT_NEAR(half.height(), 10, 1e-6);
    EXPECT_NEAR(horizontalBar(1, 18).fill.boundingRect().width(), 20, 1e-6);
    EXPECT_TRUE(horizontalBar(0, 18).fill.isEmpty());
    EXPECT_NEAR(horizontalBar(1, 14).fill.boundingRect().height(), 8, 1e-6); // H − 6 below 10: the full height
}

TEST(ComponentGeometry, ArcShapeAndArcBar)
{
    EXPECT_DOUBLE_EQ(arcRadius(QRectF(0, 0, 20, 20)), 14);
    EXPECT_DOUBLE_EQ(arcRadius(QRectF(0, 0, 40, 10)), 9);
    // In the 24 by 18 gauge: centre (12, 11.5), radius 10.5; the 2-point stroke reaches the top edge.
    const ArcBarGeometry full = arcBar(1);
    EXPECT_NEAR(full.track.boundingRect().top(), 0, 1e-3);
    EXPECT_NEAR(full.track.boundingRect().center().x(), 12, 1e-3);
    // Half: from the lower left up to the top (270°), with a round cap of radius 1 there.
    const QRectF half = arcBar(0.5).value.boundingRect();
    EXPECT_NEAR(half.right(), 12 + 1, 1e-3);
    EXPECT_NEAR(half.top(), 0, 1e-3);
    EXPECT_TRUE(arcBar(0).value.isEmpty());
    EXPECT_FALSE(arcBar(0).track.isEmpty());
    EXPECT_TRUE(arcShape(QRectF(0, 0, 20, 20), 30, 30, 2, 1).isEmpty()); // zero span: nothing
    for (double bad : {nan_, inf_, -5.0})
        EXPECT_TRUE(validPath(arcBar(bad).value)) << bad;
    EXPECT_TRUE(arcShape(QRectF(0, 0, 20, 20), nan_, 30, 2, 1).isEmpty());
}

TEST(ComponentGeometry, StatusLabelWidthsFollowCharacters)
{
    struct Case {
        QString value;
        double width;
    } cases[] = {{QString(), 32}, {QStringLiteral("1%"), 32}, {QStringLiteral("55%"), 32}, {QStringLiteral("100%"), 42},
                 {QStringLiteral("12.5G"), 52}, {QStringLiteral("123.45 MB"), 58},
                 {QStringLiteral("e\u0301\u0301a\u0301"), 32}}; // combined characters count once
    for (const auto& c : cases)
        EXPECT_EQ(statusValueLabelWidth(c.value), c.width) << c.value.toStdString();
    EXPECT_EQ(graphemeCount(QStringLiteral("👍🏽ab")), 3);
}

TEST(ComponentGeometry, ChartGraphPoints)
{
    EXPECT_TRUE(chartGraph({}, 32, 18, true, true).isEmpty());
    EXPECT_TRUE(chartGraph(readings({0.5f}), 32, 18, true, true).isEmpty());
    // Two readings, straight: one cubic from (0, (1 − f0)H) to (W, (1 − f1)H) with control points on the ends.
    const auto two = readings({0.0f, 1.0f});
    const QPainterPath straight = chartGraph(two, 100, 10, false, false);
    ASSERT_EQ(straight.elementCount(), 4);
    EXPECT_EQ(QPointF(straight.elementAt(0)), QPointF(0, 10));
    EXPECT_EQ(QPointF(straight.elementAt(1)), QPointF(0, 10));
    EXPECT_EQ(QPointF(straight.elementAt(2)), QPointF(100, 0));
    EXPECT_EQ(QPointF(straight.elementAt(3)), QPointF(100, 0));
    // Smooth: both control points at the horizontal midpoint, at each end's height.
    const QPainterPath smooth = chartGraph(two, 100, 10, true, false);
    EXPECT_EQ(QPointF(smooth.elementAt(1)), QPointF(50, 10));
    EXPECT_EQ(QPointF(smooth.elementAt(2)), QPointF(50, 0));
    // Missing fractions plot at the bottom; nothing is clamped.
    const QPainterPath odd = chartGraph(readings({std::nullopt, 1.2f, -0.1f}), 100, 10, false, false);
    EXPECT_EQ(QPointF(odd.elementAt(0)), QPointF(0, 10));
    EXPECT_NEAR(odd.elementAt(3).y, -2, 1e-5);
    EXPECT_NEAR(odd.elementAt(6).y, 11, 1e-5);
    // Closed: n − 1 curves, two lines and the closing back to the start.
    const QPainterPath closed = chartGraph(readings({0.1f, 0.2f, 0.3f}), 30, 10, true, true);
    EXPECT_EQ(closed.elementCount(), 1 + 2 * 3 + 2 + 1);
    EXPECT_EQ(QPointF(closed.elementAt(7)), QPointF(30, 10));
    EXPECT_EQ(QPointF(closed.elementAt(8)), QPointF(0, 10));
    // Not a number: plotted as 0, so the path stays valid.
    EXPECT_TRUE(validPath(chartGraph(readings({float(nan_), float(inf_), 0.5f}), 30, 10, true, true)));
}

TEST(ComponentGeometry, StatusChartFillsOnlyUpToItsReadings)
{
    // The part of the 32 × 14 box that the filled chart covers, as the status item clips it: its top edge.
    const QRectF box(0, 0, statusChartWidth, 14);
    struct Case {
        const char* name;
        std::vector<Reading> series;
        double filledFrom; // y of the highest filled point; box height = nothing filled
    } cases[] = {
        {"idle", constant(20, 0.0f), 14},
        {"no fractions", readings({std::nullopt, std::nullopt, std::nullopt}), 14},
        {"not a number", readings({float(nan_), float(nan_)}), 14},
        {"infinite", readings({float(inf_), float(-inf_)}), 14},
        {"a quarter", constant(5, 0.25f), 10.5},
        {"busy", constant(5, 1.0f), 0},
        {"one reading", readings({0.9f}), 14},
    };
    for (const auto& c : cases) {
        QPainterPath clip;
        clip.addRect(box);
        const QPainterPath filled = chartGraph(statusChartWindow(c.series), box.width(), box.height(), true, true).intersected(clip);
        const QRectF covered = filled.boundingRect();
        const bool empty = filled.isEmpty() || covered.height() < 1e-6 || covered.width() < 1e-6;
        if (c.filledFrom >= box.height())
            EXPECT_TRUE(empty) << c.name;
        else {
            ASSERT_FALSE(empty) << c.name;
            EXPECT_NEAR(covered.top(), c.filledFrom, 1e-4) << c.name;
            EXPECT_NEAR(covered.bottom(), box.height(), 1e-4) << c.name;
        }
    }
}

TEST(ComponentGeometry, StatusChartsWindowAndWidths)
{
    const auto many = constant(30, 0.5f);
    const auto window = statusChartWindow(many);
    EXPECT_EQ(window.size(), 20u);
    EXPECT_EQ(window.front().timestamp, 10);
    EXPECT_EQ(statusChartWindow(constant(3, 0.5f)).size(), 3u);

    struct Case {
        StatusBarChartStyle style;
        int count;
        VerticalBarStyle bar;
        double width;
    } cases[] = {
        {StatusBarChartStyle::grouped, 8, VerticalBarStyle::rectangular, 51},
        {StatusBarChartStyle::grouped, 1, VerticalBarStyle::rectangularThick, 11},
        {StatusBarChartStyle::grouped, 0, VerticalBarStyle::rectangularThick, 4},
        {StatusBarChartStyle::rounded, 1, VerticalBarStyle::roundedThick, 7},
        {StatusBarChartStyle::rounded, 3, VerticalBarStyle::rounded, 19},
        {StatusBarChartStyle::stacked, 1, VerticalBarStyle::rectangularBordered, 8},
        {StatusBarChartStyle::stacked, 2, VerticalBarStyle::rectangularBordered, 17},
        {StatusBarChartStyle::stacked, 0, VerticalBarStyle::rectangularBordered, 0},
    };
    for (const auto& c : cases) {
        const auto l = statusBarChartLayout(c.style, c.count);
        EXPECT_EQ(l.barStyle, c.bar) << rawValue(c.style).toStdString() << c.count;
        EXPECT_DOUBLE_EQ(l.width, c.width) << rawValue(c.style).toStdString() << c.count;
    }
    EXPECT_TRUE(statusBarChartLayout(StatusBarChartStyle::grouped, 0).outline);
}

// ---------- Panels

TEST(ComponentGeometry, BarChartPositionsFromTheRightEdge)
{
    const auto at250 = barChartPositions(100, 250, 1, 2);
    ASSERT_EQ(at250.size(), 83u); // the 17 oldest are left out
    EXPECT_EQ(at250.front().x, 249);
    EXPECT_EQ(at250.front().index, 99);
    EXPECT_EQ(at250[1].x, 246);
    EXPECT_EQ(at250.back().x, 3);
    const auto at30 = barChartPositions(100, 30, 1, 2);
    ASSERT_EQ(at30.size(), 10u);
    EXPECT_EQ(at30.front().x, 29);
    EXPECT_EQ(at30.back().x, 2);
    EXPECT_EQ(barChartPositions(100, 250.6, 1, 2).front().x, 250);
    EXPECT_EQ(barChartPositions(3, 250, 1, 2).size(), 3u); // fewer than fit: all at the right edge
    EXPECT_TRUE(barChartPositions(100, nan_, 1, 2).empty());
    EXPECT_TRUE(barChartPositions(100, -inf_, 1, 2).empty());

    const std::vector<double> bars{0.5, 1, nan_};
    const QPainterPath p = barChartShape(bars, 30, 28, 2, 1);
    // The newest (not a number) counts as 0: a zero-length line, which leaves nothing to stroke.
    ASSERT_EQ(p.elementCount(), 4);
    EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(26, 28));
    EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(26, 0)); // full: up to the top edge
    EXPECT_EQ(QPointF(p.elementAt(3)), QPointF(23, 14));
    EXPECT_EQ(barValues(readings({std::nullopt, 0.25f})), (std::vector<double>{0, 0.25}));
}

TEST(ComponentGeometry, PanelRowBars)
{
    // The solid bar: square-ended at the fraction, cut by the corner radius.
    const QRectF half = barIndicatorFill(0.5, QSizeF(200, 12), 3.5).boundingRect();
    EXPECT_NEAR(half.right(), 100, 1e-6);
    EXPECT_NEAR(half.height(), 12, 1e-6);
    EXPECT_TRUE(barIndicatorFill(0, QSizeF(200, 12), 3.5).isEmpty());
    EXPECT_TRUE(barIndicatorFill(-1, QSizeF(200, 12), 3.5).isEmpty());
    EXPECT_NEAR(barIndicatorFill(7, QSizeF(200, 12), 0).boundingRect().width(), 200, 1e-6);
    EXPECT_TRUE(barIndicatorFill(0.5, QSizeF(0, 12), 3.5).isEmpty()); // offered no width: nothing
    // The capsule: the round cap carries the fill H/2 beyond the fraction.
    EXPECT_NEAR(gradientBarFill(0.5, 100, false).boundingRect().right(), 52, 1e-3);
    EXPECT_NEAR(gradientBarFill(0.5, 100, true).boundingRect().right(), 53, 1e-3);
    EXPECT_NEAR(gradientBarFill(1.4, 100, false).boundingRect().width(), 100, 1e-3);
    EXPECT_EQ(gradientBarHeight(false), 4);
    EXPECT_EQ(gradientBarHeight(true), 6);
    EXPECT_TRUE(validPath(gradientBarFill(nan_, 100, false)));
    EXPECT_TRUE(gradientBarFill(0.5, nan_, false).isEmpty());
}

TEST(ComponentGeometry, ContinuousStripWindow)
{
    // The worked example: U 53, eleven colours, value shown.
    const auto at45 = continuousStrip(53, 11, 45.0, true);
    EXPECT_DOUBLE_EQ(at45.stripLength, 583);
    EXPECT_DOUBLE_EQ(at45.shift, 238.5);
    EXPECT_DOUBLE_EQ(at45.windowWidth, 53);
    EXPECT_NEAR(at45.trim * 53, 23.85, 1e-9);
    EXPECT_DOUBLE_EQ(-at45.stripOrigin, 265); // window point 0 shows strip position 265
    for (double v : {95.0, 100.0, 400.0, inf_}) {
        const auto w = continuousStrip(53, 11, v, true);
        EXPECT_DOUBLE_EQ(w.shift, 503.5) << v;
    }
    EXPECT_DOUBLE_EQ(continuousStrip(53, 11, 100.0, true).trim, 1);
    EXPECT_DOUBLE_EQ(-continuousStrip(53, 11, 100.0, true).stripOrigin, 530); // the last unit: 530 to 583
    // Below zero: no shift and nothing filled.
    const auto cold = continuousStrip(53, 11, -5.0, true);
    EXPECT_DOUBLE_EQ(cold.shift, 0);
    EXPECT_DOUBLE_EQ(cold.trim, 0);
    // Value hidden: the window is 30 points longer and shows the strip at x + s + U/2 − 15.
    const auto hidden = continuousStrip(53, 11, 45.0, false);
    EXPECT_DOUBLE_EQ(hidden.windowWidth, 83);
    EXPECT_DOUBLE_EQ(-hidden.stripOrigin, 238.5 + 26.5 - 15);
    // One colour: s = −U/2, the strip lies exactly under the window.
    const auto one = continuousStrip(54, 1, 30.0, true);
    EXPECT_DOUBLE_EQ(one.shift, -27);
    EXPECT_DOUBLE_EQ(one.stripOrigin, 0);
    // Absent, not a number, or no colours: no fill.
    EXPECT_FALSE(continuousStrip(53, 11, std::nullopt, true).hasFill);
    EXPECT_FALSE(continuousStrip(53, 11, nan_, true).hasFill);
    EXPECT_FALSE(continuousStrip(53, 0, 40.0, true).hasFill);
}

TEST(ComponentGeometry, BlockChartCountsAndPlaces)
{
    struct Case {
        std::optional<float> f;
        int lit;
    } cases[] = {{1.0f, 10}, {0.95f, 10}, {0.25f, 3}, {0.05f, 1}, {0.04f, 0}, {std::nullopt, 0}, {1.5f, 10},
                 {-0.5f, 0}, {float(nan_), 0}, {float(inf_), 0}, {std::numeric_limits<float>::max(), 10}};
    for (const auto& c : cases)
        EXPECT_EQ(litBlocks(c.f), c.lit) << (c.f ? *c.f : -99);
    EXPECT_EQ(blockGrid(299).elementCount(), 1000 * 5);
    EXPECT_EQ(blockGrid(299).boundingRect(), QRectF(0, 0, 299, 29));
    // The newest column at the trailing edge, rows from the bottom.
    const QRectF newest = blockLit(readings({0.0f, 0.1f}), 150).boundingRect();
    EXPECT_EQ(newest, QRectF(148, 27, 2, 2));
    // No readings: nothing lit; more than 100: only the newest 100.
    EXPECT_TRUE(blockLit({}, 299).isEmpty());
    const QPainterPath all = blockLit(constant(130, 0.1f), 299);
    EXPECT_EQ(all.elementCount(), 100 * 5);
    EXPECT_EQ(all.boundingRect().left(), 0);
    EXPECT_TRUE(blockGrid(nan_).isEmpty());
}

TEST(ComponentGeometry, PanelRingAndHeader)
{
    const RingGeometry r = panelCircularBar(0.25, 24, 4);
    EXPECT_EQ(r.circle, QRectF(2, 2, 20, 20)); // the stroke centre line, diameter size − thickness
    EXPECT_NEAR(r.value.pointAtPercent(0).x(), 12, 1e-3);
    EXPECT_NEAR(r.value.pointAtPercent(0).y(), 2, 1e-3);  // 12 o'clock
    EXPECT_NEAR(r.value.pointAtPercent(1).x(), 22, 1e-3); // 3 o'clock
    EXPECT_TRUE(panelCircularBar(0, 24, 4).value.isEmpty());
    EXPECT_TRUE(panelCircularBar(0.5, nan_, 4).circle.isEmpty());
    EXPECT_EQ(headerTitle(QStringLiteral("Température 2a!")), QStringLiteral("TEMPÉRATURE 2A!"));
}

// ---------- Widgets

// In the status item, at one pixel per point: three letters, each at least 6 pixels high with a blank row between
// them, none touching the label's top or bottom edge.
TEST(ComponentWidgets, StatusTitleLettersAreLegibleAtOnePixelPerPoint)
{
    for (const char* title : {"CPU", "RAM", "HDD"}) {
        SCOPED_TRACE(title);
        StatusTitleLabel label{QString::fromLatin1(title)};
        QImage img(label.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        label.render(&img, QPoint(), QRegion(), QWidget::RenderFlags()); // the letters alone, no background
        auto inked = [&](int y) {
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 64)
                    return true;
            return false;
        };
        EXPECT_FALSE(inked(0));
        EXPECT_FALSE(inked(img.height() - 1));
        std::vector<int> runs; // heights of the inked row runs, top to bottom
        for (int y = 0; y < img.height(); ++y)
            if (inked(y) && (y == 0 || !inked(y - 1)))
                runs.push_back(1);
            else if (inked(y))
                ++runs.back();
        ASSERT_EQ(runs.size(), 3u) << "letters run together or are missing";
        for (int h : runs)
            EXPECT_GE(h, 6) << "letter only " << h << " pixels high";
    }
}

TEST(ComponentWidgets, FixedSizes)
{
    EXPECT_EQ(VerticalBarView(0.5f, VerticalBarStyle::rectangularBordered).sizeHint().width(), 8);
    EXPECT_EQ(ArcBarView(0.5f).size(), QSize(24, 18));
    EXPECT_EQ(StatusTitleLabel(QString()).size(), QSize(9, 22));
    EXPECT_EQ(StatusValueLabel(QStringLiteral("100%")).sizeHint(), QSize(42, 18));
    EXPECT_EQ(PanelSymbolIcon(QStringLiteral("cpu"), accentSymbolColors()).size(), QSize(16, 14));
    EXPECT_EQ(WidgetIconView(std::nullopt, std::nullopt, std::nullopt, 27).size(), QSize(27, 27));
    EXPECT_EQ(CircularBar(0.5, 24, 4).size(), QSize(24, 24));
    PanelCircularBarChart scaled(0.5, std::nullopt, 60, 6, 2);
    EXPECT_EQ(scaled.size(), QSize(120, 120));
    EXPECT_EQ(PanelTitleHeaderView(QString(), std::nullopt, PanelTitleAlignment::leading).height(), 21);
}

TEST(ComponentWidgets, StatusIndicatorPartsAreIndependent)
{
    StatusIndicatorView both(0.5f, QStringLiteral("50%"), StatusIndicatorStyle::roundedBar);
    ASSERT_TRUE(both.indicator());
    EXPECT_EQ(both.indicator()->sizeHint().width(), 7);
    ASSERT_TRUE(both.valueLabel());
    StatusIndicatorView valueOnly(std::nullopt, QStringLiteral("50%"), StatusIndicatorStyle::pie);
    EXPECT_FALSE(valueOnly.indicator());
    EXPECT_EQ(valueOnly.sizeHint().width(), 4 + 32);
    StatusIndicatorView barOnly(0.5f, std::nullopt, StatusIndicatorStyle::horizontalBar);
    EXPECT_FALSE(barOnly.valueLabel());
    EXPECT_EQ(barOnly.sizeHint().width(), 24);
    StatusIndicatorView none(std::nullopt, std::nullopt, StatusIndicatorStyle::arcBar);
    EXPECT_EQ(none.sizeHint().width(), 0);
}

TEST(ComponentWidgets, PanelRowsTakeTheirBarLengthFromTheTheme)
{
    QWidget panel;
    auto* shown = new PanelBarIndicator(QStringLiteral("CPU"), std::nullopt, 0.5f, QStringLiteral("50%"), true, {}, &panel);
    auto* hidden = new PanelBarIndicator(QStringLiteral("CPU"), std::nullopt, 0.5f, QStringLiteral("50%"), false, {}, &panel);
    EXPECT_EQ(shown->barWidth(), 53);
    EXPECT_EQ(hidden->barWidth(), 83);
    viewkit::RenderEnvValues minimal;
    minimal.panelTheme = viewkit::PanelTheme::minimal;
    viewkit::setRenderEnv(&panel, minimal);
    EXPECT_EQ(shown->barWidth(), 54);
    EXPECT_EQ(hidden->barWidth(), 84);
    // The gradient function sees the absent value; one that gives nothing leaves the accent gradient.
    bool called = false;
    PanelBarIndicator none(QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt, true,
                           [&](std::optional<float> v) -> std::optional<QGradientStops> {
                               called = !v.has_value();
                               return std::nullopt;
                           });
    EXPECT_EQ(none.barGradient(), accentGradient());
    EXPECT_TRUE(called);
    // No title: only as wide as its parts.
    PanelBarIndicator bare(std::nullopt, std::nullopt, 0.5f, QStringLiteral("5%"), true);
    EXPECT_EQ(bare.sizeHint().width(), 40 + 53);
    EXPECT_EQ(bare.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(ComponentWidgets, ValueLabelWithoutValueTakesNoSpace)
{
    ValueLabel none(QStringLiteral("Title"), std::nullopt, std::nullopt, QStringLiteral("cpu"));
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(none.isHidden());
    ValueLabel empty(QStringLiteral("Title"), QString());
    EXPECT_EQ(empty.height(), 16);
    ValueLabel longTitle(QStringLiteral("A title far too long for the narrow row it is given"), QStringLiteral("1,234 MB"));
    longTitle.resize(140, 16);
    EXPECT_TRUE(longTitle.shownTitle().endsWith(QChar(0x2026)));
}

TEST(ComponentWidgets, StatusTextsDrawInTheSoftLabelColourUnlessPreviewing)
{
    QWidget host;
    QPalette pal;
    pal.setColor(QPalette::WindowText, QColor(255, 0, 0)); // the foreground the status view sets
    host.setPalette(pal);
    auto* label = new StatusValueLabel(QStringLiteral("88%"), &host);
    auto colours = [&] {
        const QImage img = render(*label, label->size());
        std::set<QRgb> seen;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) == 255)
                    seen.insert(img.pixel(x, y) & 0xffffff);
        return seen;
    };
    const auto live = colours();
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.count(qRgb(255, 0, 0) & 0xffffff), 0u); // not the inherited red
    viewkit::RenderEnvValues preview;
    preview.previewMode = true;
    viewkit::setRenderEnv(&host, preview);
    const auto previewed = colours();
    EXPECT_EQ(previewed.count(qRgb(255, 0, 0) & 0xffffff), 1u); // the inherited foreground
}

TEST(ComponentWidgets, ValuesThatAreNotNumbersDrawAsZeroAndInfinityAsFull)
{
    // Not a number draws as an empty share, infinity as a full one (a trim holds the share), and nothing fails.
    for (auto s : allCases<StatusIndicatorStyle>()) {
        StatusIndicatorView bad(float(nan_), std::nullopt, s), zero(0.0f, std::nullopt, s);
        EXPECT_EQ(render(bad, QSize(30, 18)), render(zero, QSize(30, 18))) << rawValue(s).toStdString();
        StatusIndicatorView huge(float(inf_), std::nullopt, s), one(1.0f, std::nullopt, s);
        EXPECT_EQ(render(huge, QSize(30, 18)), render(one, QSize(30, 18))) << rawValue(s).toStdString();
    }
    PanelBarChart chart(readings({float(nan_), 0.5f})), chartZero(readings({0.0f, 0.5f}));
    EXPECT_EQ(render(chart, QSize(250, 32)), render(chartZero, QSize(250, 32)));
    BlockChartView blocks(readings({float(inf_), float(nan_)})), blocksZero(readings({0.0f, 0.0f}));
    EXPECT_EQ(render(blocks, QSize(299, 29)), render(blocksZero, QSize(299, 29)));
    for (double v : {nan_, inf_, -inf_, 1e300}) {
        PanelContinuousGradientBarIndicator strip(QStringLiteral("t"), v, QStringLiteral("v"), true, {Qt::blue, Qt::red});
        EXPECT_FALSE(render(strip, QSize(200, 16)).isNull());
        CircularBar ring(v, 24, 4);
        EXPECT_FALSE(render(ring, QSize(24, 24)).isNull());
    }
}
