// Easing, gradients, geometry, colours, images and screen arithmetic, by tables.
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Bindings.h"
#include "mavrel/kit/Color.h"
#include "mavrel/kit/Easing.h"
#include "mavrel/kit/Geometry.h"
#include "mavrel/kit/Images.h"
#include "mavrel/kit/Screens.h"
#include "mavrel/kit/Views.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace mavrel::kit;

namespace {

// NaN fails every ordered comparison, so a size check written as "side <= 0" would let it through.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(CubicBezierCurve, PresetsAndCoefficients)
{
    struct Row {
        const CubicBezierCurve* curve;
        double x, expected;
    };
    const auto& in = CubicBezierCurve::easeIn();
    const auto& out = CubicBezierCurve::easeOut();
    const auto& io = CubicBezierCurve::easeInOut();
    // The curve io is symmetric about its middle, so its values at 0.25 and 0.75 add up to 1:
    // 0.129162 + 0.870838. The rows at 0 and 1 pin the ends of all three curves.
    for (const Row& r : {Row{&io, 0.5, 0.5}, Row{&io, 0.25, 0.129162}, Row{&io, 0.75, 0.870838}, Row{&in, 0.25, 0.093465},
                         Row{&out, 0.25, 0.378138}, Row{&in, 0, 0}, Row{&in, 1, 1}, Row{&out, 0, 0}, Row{&out, 1, 1},
                         Row{&io, 0, 0}, Row{&io, 1, 1}})
        EXPECT_NEAR(r.curve->value(r.x), r.expected, 1e-6) << r.x;
    // These are the coefficients of x(t) = a*t^3 + b*t^2 + c*t, with c = 3*x1, b = 3*(x2 - x1) - c
    // and a = 1 - c - b. For control points at x 0.42 and 1 that gives c = 1.26, b = 1.74 - 1.26 =
    // 0.48 and a = -0.74.
    EXPECT_NEAR(in.a().x(), -0.74, 1e-12);
    EXPECT_NEAR(in.b().x(), 0.48, 1e-12);
    EXPECT_NEAR(in.c().x(), 1.26, 1e-12);
    EXPECT_NEAR(io.a().x(), 0.52, 1e-12);
    EXPECT_NEAR(io.b().x(), -0.78, 1e-12);
    // The first control point of this curve has x = 0, so c is 0 and b is 3 * 0.58 = 1.74. As c is
    // also the slope of x at t = 0, a Newton step there would have nothing to divide by.
    EXPECT_NEAR(out.b().x(), 1.74, 1e-12);
    EXPECT_EQ(out.value(0), 0.0); // zero derivative at 0: no division
}

TEST(CubicBezierCurve, EqualControlPointsAndOutOfRangeInput)
{
    // Two equal control points count as linear even off the diagonal. The value is x itself,
    // compared exactly and also outside 0…1, so 2.5 gives 2.5.
    CubicBezierCurve linear(QPointF(0.3, 0.8), QPointF(0.3, 0.8));
    for (double x : {-1.0, 0.0, 0.37, 1.0, 2.5})
        EXPECT_EQ(linear.value(x), x);
    // Outside 0…1 the same rounds run without a check, and stay finite for a tame curve.
    EXPECT_TRUE(std::isfinite(CubicBezierCurve::easeInOut().value(1.5)));
    // The Qt form of the curve agrees with the solver.
    const QEasingCurve q = CubicBezierCurve::easeInOut().easingCurve();
    // The tolerance is 2e-3, against 1e-6 for the solver's own table, so the two forms are close
    // but not interchangeable to the last digit.
    EXPECT_NEAR(q.valueForProgress(0.25), 0.129162, 2e-3);
}

TEST(SmoothGradient, StopsLocationsAndTraps)
{
    const QColor from(255, 0, 0), to(0, 0, 255);
    auto stops = smoothGradient(from, to, curveOf(CubicBezierCurve::easeInOut()), 16);
    ASSERT_EQ(stops.size(), 16);
    // Sixteen stops have fifteen gaps, so the last one lands on 1; dividing by 16 would end the
    // gradient at 0.9375.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(stops[i].first, i / 15.0, 1e-12);
    EXPECT_EQ(stops.front().second.rgb(), from.rgb());
    EXPECT_EQ(stops.back().second.rgb(), to.rgb());

    // Locations are spaced evenly between the two given ones, so the middle stop is at (0.2 + 0.6)
    // / 2 = 0.4. The curve bends only the colour, which at half way is the mix at easeIn(0.5).
    auto three = smoothGradient(GradientStop{from, 0.2}, GradientStop{to, 0.6}, curveOf(CubicBezierCurve::easeIn()), 3);
    ASSERT_EQ(three.size(), 3);
    EXPECT_NEAR(three[1].first, 0.4, 1e-12);
    const double e = CubicBezierCurve::easeIn().value(0.5);
    // One step of an 8-bit channel is allowed for rounding.
    EXPECT_NEAR(three[1].second.redF(), 1 - e, 1.0 / 255);
    EXPECT_NEAR(three[1].second.blueF(), e, 1.0 / 255);

    // A count of zero or less gives an empty list rather than a failure.
    EXPECT_TRUE(smoothGradient(from, to, curveOf(CubicBezierCurve::easeIn()), 0).isEmpty());
    EXPECT_TRUE(smoothGradient(from, to, curveOf(CubicBezierCurve::easeIn()), -3).isEmpty());
    // One step: one stop, the start colour at the start location (no 0/0).
    auto one = smoothGradient(GradientStop{from, 0.3}, GradientStop{to, 0.9}, curveOf(CubicBezierCurve::easeIn()), 1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_DOUBLE_EQ(one[0].first, 0.3);
    EXPECT_EQ(one[0].second.rgb(), from.rgb());
    // An invalid start colour mixes as transparent black.
    auto invalid = smoothGradient(QColor(), to, curveOf(CubicBezierCurve::easeIn()), 2);
    // The first of two stops is at fraction 0, so it shows the start colour alone.
    EXPECT_EQ(invalid[0].second, QColor(0, 0, 0, 0));
    // A curve that overshoots is clamped before it reaches Qt's colours.
    const QColor c = GradientInterpolator{[](double) { return 1.7; }, from, to}.color(0.5);
    EXPECT_TRUE(c.isValid());
    // Unclamped, the mix at 1.7 would be red -0.7 and blue 1.7, which Qt does not accept as a
    // colour; clamped, it is the end colour.
    EXPECT_EQ(c.red(), 0);
    EXPECT_EQ(c.blue(), 255);
    // For a NaN curve only validity is promised here, not which colour comes out. The extra
    // parentheses keep the commas inside the braces from splitting the macro's argument.
    EXPECT_TRUE((GradientInterpolator{[](double) { return nan; }, from, to}.color(0.5).isValid()));
}

TEST(GradientInterpolator, MixesAlongItsCurveAndLinearlyWithoutOne)
{
    // Blue has alpha 0, which shows that the channels are mixed without premultiplying: blue still
    // rises to e while alpha falls to 1 - e. A premultiplied mix would keep blue at 0.
    const QColor red(255, 0, 0), blue(0, 0, 255, 0);
    const double e = CubicBezierCurve::easeIn().value(0.25);
    struct Case {
        GradientInterpolator interpolator;
        double fraction;
        double red, blue, alpha;
    };
    // An empty curve means a linear mix, so a fraction of 0.25 gives red 0.75, blue 0.25 and alpha
    // 0.75.
    const std::vector<Case> cases{
        {{curveOf(CubicBezierCurve::easeIn()), red, blue}, 0.25, 1 - e, e, 1 - e},
        {{{}, red, blue}, 0.25, 0.75, 0.25, 0.75},
        {{{}, red, blue}, 1, 0, 1, 0},
        {{{}, QColor(), blue}, 0.5, 0, 0.5, 0},   // an invalid colour mixes as transparent black
    };
    for (const auto& c : cases) {
        const QColor mixed = c.interpolator.color(c.fraction);
        EXPECT_NEAR(mixed.redF(), c.red, 1.0 / 255) << c.fraction;
        EXPECT_NEAR(mixed.blueF(), c.blue, 1.0 / 255) << c.fraction;
        EXPECT_NEAR(mixed.alphaF(), c.alpha, 1.0 / 255) << c.fraction;
    }
}

TEST(Geometry, PointsSizesAndBoxes)
{
    const std::array<double, 1> oneValue{3};
    // A point needs two values: one gives no result, and a third is ignored below.
    EXPECT_FALSE(geometry::pointFrom(oneValue));
    const std::array<double, 3> three{1, 2, 3};
    EXPECT_EQ(*geometry::pointFrom(three), QPointF(1, 2));
    EXPECT_EQ(geometry::friendlyString(QPointF(1, 2)), QStringLiteral("(1.00, 2.00)"));
    EXPECT_EQ(geometry::friendlyString(QPointF(12.5, 3)), QStringLiteral("(12.50, 3.00)"));
    // Both sides must be above zero, so a negative height fails just as a zero width does.
    for (const auto& [s, nonZero] : std::vector<std::pair<QSizeF, bool>>{{{1, 1}, true}, {{0, 5}, false}, {{5, -1}, false}})
        EXPECT_EQ(geometry::isNonZero(s), nonZero);
    // The union runs from the smallest left and top (-30, -10) to the largest right and bottom
    // (-5, 2), hence 25 by 12. No right edge is positive, so a search that started from 0 would
    // give a width of 30.
    const std::vector<QRectF> rects{QRectF(-10, -10, 5, 5), QRectF(-30, 0, 5, 2)};
    EXPECT_EQ(geometry::boundingBox(rects), QRectF(-30, -10, 25, 12));
    // With no rectangles the result is a zero rectangle, not one built from infinite starting
    // limits.
    EXPECT_EQ(geometry::boundingBox(std::vector<QRectF>{}), QRectF(0, 0, 0, 0));
    EXPECT_EQ(geometry::boundingBox(std::vector<QRectF>{QRectF(3, 4, 5, 6)}), QRectF(3, 4, 5, 6));
    // At t = 0.5 the weights are 0.25, 0.5 and 0.25: x = 0.5 * 1 + 0.25 * 2 = 1 and y = 0.5 * 2 =
    // 1.
    EXPECT_EQ(geometry::quadBezier(0.5, QPointF(0, 0), QPointF(1, 2), QPointF(2, 0)), QPointF(1, 1));
    // A zero divisor gives 0 for that side instead of infinity; the other side is 4 / 2.
    EXPECT_EQ(geometry::divided(QSizeF(4, 4), QSizeF(0, 2)), QSizeF(0, 2));
    struct R {
        double v;
        geometry::Rounding rule;
        double out;
    };
    // The values at a half separate the rules: 2.5 goes to 3 away from zero but to 2 when ties go
    // to even. The negative rows tell away from and toward zero apart from up and down.
    for (const R& r : {R{2.5, geometry::Rounding::toNearestOrAwayFromZero, 3}, R{2.5, geometry::Rounding::toNearestOrEven, 2},
                       R{-2.5, geometry::Rounding::awayFromZero, -3}, R{-2.5, geometry::Rounding::towardZero, -2},
                       R{2.1, geometry::Rounding::up, 3}, R{2.9, geometry::Rounding::down, 2}})
        EXPECT_EQ(geometry::rounded(r.v, r.rule), r.out);
    // There is an upper limit as well: a width of 1e9 is refused although it is finite and
    // positive.
    for (QSizeF bad : {QSizeF(0, 10), QSizeF(nan, 10), QSizeF(inf, 10), QSizeF(10, -1), QSizeF(1e9, 10)})
        EXPECT_FALSE(geometry::isDrawableSize(bad));
}

TEST(Color, DesaturatingForms)
{
    const QColor c = QColor::fromHsvF(0.3f, 0.2f, 0.9f, 0.5f);
    // Saturation stays at 0.2, below the 0.4 passed in. Of the brightnesses 0.9 and 0.5 the darker
    // form ends at 0.5 and the brighter one at 0.9. The darker result is opaque even though the
    // input has alpha 0.5.
    const QColor darker = color::darkerDesaturated(c, 0.4, 0.5);
    EXPECT_NEAR(darker.hsvSaturationF(), 0.2, 1e-3);
    EXPECT_NEAR(darker.valueF(), 0.5, 1e-3);
    EXPECT_EQ(darker.alphaF(), 1.0);
    const QColor brighter = color::brighterDesaturated(c, 0.4, 0.5);
    EXPECT_NEAR(brighter.hsvSaturationF(), 0.2, 1e-3);
    EXPECT_NEAR(brighter.valueF(), 0.9, 1e-3);
    // Out-of-range arguments are clamped instead of reaching Qt's constructor.
    EXPECT_TRUE(color::brighterDesaturated(c, 3, 7).isValid());
    // NaN fails both comparisons of a plain clamp, so it needs handling of its own to end in a
    // valid colour.
    EXPECT_TRUE(color::darkerDesaturated(c, nan, -2).isValid());
    // An invalid colour gives no components at all, rather than those of black.
    EXPECT_FALSE(color::rgbaLinear(QColor()));
    // Linear here means after the sRGB curve is undone: 128 / 255 = 0.502, and ((0.502 + 0.055) /
    // 1.055)^2.4 is about 0.216.
    EXPECT_NEAR((*color::rgbaLinear(QColor(128, 128, 128)))[0], 0.2158, 1e-3);
}

TEST(ColorContrast, RatiosAsTheWebGuidelinesDefineThem)
{
    struct Row {
        QColor text, background;
        double ratio;
    };
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: white on black is
    // 1.05 / 0.05 = 21, and blue, with luminance 0.0722, gives 1.05 / 0.1222 = 8.59.
    const std::vector<Row> rows = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48}, // the well-known grey just under 4.5
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {QColor(0, 0, 255), Qt::white, 8.59},
        {QColor(255, 255, 255, 128), Qt::black, 5.32}, // half-white composites to mid grey (#808080)
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(color::contrastRatio(r.text, r.background), r.ratio, 0.02) << r.text.name(QColor::HexArgb).toStdString();
        // The ratio does not depend on the order of the colours, but only the text is composited
        // over its background. A translucent text has to be flattened by hand before it can take
        // the background's place.
        EXPECT_NEAR(color::contrastRatio(r.background, r.text.alpha() == 255 ? r.text : color::composited(r.text, r.background)), r.ratio, 0.02);
    }
    EXPECT_NEAR(color::relativeLuminance(Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(color::relativeLuminance(Qt::black), 0.0, 1e-9);
}

TEST(Images, ResizeModesAndTrapSizes)
{
    // Fill takes the larger scale, max(100 / 200, 100 / 100) = 1, and centres the overflow: (100 -
    // 200) / 2 = -50. Fit takes the smaller, 0.5, which leaves a 100 by 50 picture starting at y =
    // 25.
    EXPECT_EQ(images::resizeDrawRect(QSizeF(200, 100), QSizeF(100, 100), images::ResizeMode::aspectFill), QRectF(-50, 0, 200, 100));
    EXPECT_EQ(images::resizeDrawRect(QSizeF(200, 100), QSizeF(100, 100), images::ResizeMode::aspectFit), QRectF(0, 25, 100, 50));
    EXPECT_EQ(images::resizeDrawRect(QSizeF(200, 100), QSizeF(100, 100), images::ResizeMode::stretch), QRectF(0, 0, 100, 100));
    // The same crop seen from the source: the full height is used, and the 100 columns in the
    // middle start at (400 - 100) / 2 = 150.
    EXPECT_EQ(images::fillingSourceRect(QSizeF(400, 100), QSizeF(100, 100)), QRectF(150, 0, 100, 100));
    EXPECT_EQ(images::fillingSourceRect(QSizeF(100, 400), QSizeF(100, 100)), QRectF(0, 150, 100, 100));

    QImage src(200, 100, QImage::Format_ARGB32);
    src.fill(Qt::red);
    const auto resized = images::resize(src, QSizeF(100, 100), images::ResizeMode::aspectFit, QColor(Qt::blue));
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->size(), QSize(100, 100));
    // The fitted picture covers rows 25 to 74, so row 5 shows the background colour and row 50 the
    // source.
    EXPECT_EQ(QColor(resized->pixel(50, 5)).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(QColor(resized->pixel(50, 50)).rgb(), QColor(Qt::red).rgb());

    // Unusable sizes have to be turned away before an image is allocated; each function reports
    // them with an empty result.
    for (QSizeF bad : {QSizeF(0, 10), QSizeF(nan, 10), QSizeF(10, inf), QSizeF(-3, 4)}) {
        EXPECT_FALSE(images::resize(src, bad, images::ResizeMode::stretch));
        EXPECT_FALSE(images::imageFromColor(Qt::red, bad));
        EXPECT_FALSE(images::circle(Qt::red, bad));
        EXPECT_FALSE(images::resizeFilling(src, bad));
    }
    EXPECT_FALSE(images::noise(0));

    const auto circle = images::circle(Qt::black, QSizeF(10, 10));
    ASSERT_TRUE(circle);
    // The first row and the first and last columns are fully clear, so the antialiased edge of the
    // disc is not cut off there.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(qAlpha(circle->pixel(i, 0)), 0);
        EXPECT_EQ(qAlpha(circle->pixel(0, i)), 0);
        EXPECT_EQ(qAlpha(circle->pixel(9, i)), 0);
    }
    EXPECT_GT(qAlpha(circle->pixel(5, 5)), 250);

    const auto noise = images::noise(16, 7);
    ASSERT_TRUE(noise);
    // The same size and seed must give the same picture, pixel for pixel.
    EXPECT_EQ(*noise, *images::noise(16, 7));
    // Single values depend on the seed, so only upper limits are checked, along the diagonal.
    for (int i = 0; i < 16; ++i) {
        const QRgb p = noise->pixel(i, i);
        EXPECT_LE(qRed(p), 26);
        EXPECT_LE(qAlpha(p), 153);
    }
}

TEST(Images, Encoding)
{
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::green);
    const auto png = images::pngData(img);
    ASSERT_TRUE(png);
    // A PNG file starts with the byte 0x89 and the letters PNG; a JPEG file starts with FF D8.
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    const auto defaultJpg = images::jpgData(img);
    // Zero is a valid quality, the lowest, and still yields data.
    const auto lowJpg = images::jpgData(img, 0.0f);
    ASSERT_TRUE(defaultJpg && lowJpg);
    EXPECT_TRUE(defaultJpg->startsWith("\xFF\xD8"));
    EXPECT_FALSE(images::pngData(QImage()));
    QTemporaryDir dir;
    EXPECT_TRUE(images::pngWrite(img, dir.filePath("a.png")));
    QString error;
    // The directory named missing does not exist, so the write fails and the reason is put into
    // error.
    EXPECT_FALSE(images::pngWrite(img, dir.filePath("missing/a.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(images::pngWrite(QImage(), dir.filePath("never.png"))); // nothing to encode: nothing written, no error
    EXPECT_FALSE(QFile::exists(dir.filePath("never.png")));
}

TEST(Screens, DockAndTopBarArithmetic)
{
    using screens::ScreenGeometry;
    // The second rectangle starts at bottomTaken, so y grows upwards from the lower edge. With 70
    // taken below and 25 above, 900 - 95 = 805 remain.
    auto screen = [](double bottomTaken, double topTaken, double leftTaken = 0) {
        return ScreenGeometry{QRectF(0, 0, 1440, 900), QRectF(leftTaken, bottomTaken, 1440 - leftTaken, 900 - bottomTaken - topTaken)};
    };
    struct Row {
        std::vector<ScreenGeometry> screens;
        std::optional<double> dock;
        bool barHidden;
    };
    // The dock height is what is missing at the bottom, so a dock on the left has none and counts
    // as toggled too. The bar reads as hidden with 24 taken at the top and as shown with 25. An
    // empty list has no dock and no hidden bar.
    const std::vector<Row> rows{
        {{screen(70, 25)}, 70.0, false},
        {{screen(0, 24)}, std::nullopt, true},
        {{screen(0, 25)}, std::nullopt, false},
        {{screen(0, 25, 60)}, std::nullopt, false}, // dock on the left
        {{}, std::nullopt, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(screens::dockHeight(r.screens), r.dock);
        EXPECT_EQ(screens::isDockAutomaticallyToggled(r.screens), !r.dock);
        EXPECT_EQ(screens::isStatusBarAutomaticallyToggled(r.screens), r.barHidden);
    }
    const std::vector<ScreenGeometry> two{screen(0, 37), screen(0, 0)};
    // The desktop frame leaves out 25 for the bar, not the 37 that this screen has taken at its
    // top.
    EXPECT_EQ(screens::desktopFrame(two, 0, false).height(), 900 - 25);
    EXPECT_TRUE(screens::hasStatusBar(two, 0, false));
    // The second screen has nothing taken at its top, so by itself it has no bar; the flag gives
    // it one because the first screen shows its bar.
    EXPECT_FALSE(screens::hasStatusBar(two, 1, false));
    EXPECT_TRUE(screens::hasStatusBar(two, 1, true));
    // With 24 taken the first screen's bar counts as hidden, and then the flag gives neither
    // screen one.
    const std::vector<ScreenGeometry> hidden{screen(0, 24), screen(0, 0)};
    EXPECT_FALSE(screens::hasStatusBar(hidden, 0, true));
    EXPECT_FALSE(screens::hasStatusBar(hidden, 1, true));
    EXPECT_FALSE(screens::cursorNamed(QStringLiteral("_noSuchCursor")));
    EXPECT_TRUE(screens::cursorNamed(QStringLiteral("_windowResizeEastWestCursor")));
    // This is 24 above the smallest 32-bit integer, so subtracting more than 24 from the level
    // overflows an int.
    EXPECT_EQ(screens::windowLevelValue(screens::WindowLevel::desktopPicture), -2147483624);
    // An id that matches no screen gives null, so callers have to check the result.
    EXPECT_EQ(screens::fromScreenId(0xFFFFFFFFu - 1), nullptr);
    EXPECT_FALSE(screens::showInFileManager(QStringLiteral("/no/such/file")));
}

TEST(Transitions, OffsetsByEdgeAndDirection)
{
    const QSizeF size(100, 50);
    // A view enters from the named edge and leaves towards the opposite one, one full width or
    // height away. With y pointing down, entering from the top is -50.
    const auto asym = transitions::asymmetricFadeSlide(Edge::trailing);
    EXPECT_EQ(transitions::insertionOffset(asym, size), QPointF(100, 0));
    EXPECT_EQ(transitions::removalOffset(asym, size), QPointF(-100, 0));
    const auto top = transitions::asymmetricFadeSlide(Edge::top);
    EXPECT_EQ(transitions::insertionOffset(top, size), QPointF(0, -50));
    EXPECT_EQ(transitions::removalOffset(top, size), QPointF(0, 50));
    // The dynamic form travels 400 for this size, well beyond the width of 100, and its flag flips
    // the direction.
    EXPECT_EQ(transitions::insertionOffset(transitions::dynamicFadeSlide(false), size), QPointF(-400, 0));
    EXPECT_EQ(transitions::removalOffset(transitions::dynamicFadeSlide(false), size), QPointF(400, 0));
    EXPECT_EQ(transitions::insertionOffset(transitions::dynamicFadeSlide(true), size), QPointF(400, 0));
    EXPECT_EQ(transitions::blur().blurRadius, 10);
}

TEST(Presets, DurationsAndSprings)
{
    // The word quick stands for two lengths: defaultQuick lasts 0.2, while durations::quick is
    // 0.15 and matches defaultQuickest. Exchanging one for the other changes the timing.
    EXPECT_EQ(presets::defaultQuick().duration, 0.2);
    EXPECT_EQ(presets::defaultQuickest().duration, 0.15);
    EXPECT_EQ(presets::defaultUltraQuick().duration, 0.1);
    EXPECT_EQ(durations::quick, 0.15);
    EXPECT_EQ(durations::standard, 0.2);
    EXPECT_EQ(durations::medium, 0.4);
    EXPECT_EQ(presets::springProgress(0.3, 0.7, 0), 0);
    // At its nominal duration the spring is only within 2e-3 of its target. The easing curve
    // therefore has to return exactly 1 at the end, or an animated value would stop just short of
    // it.
    EXPECT_NEAR(presets::springProgress(0.3, 0.7, presets::quickSpring().duration), 1, 2e-3);
    EXPECT_GT(presets::springProgress(0.3, 0.7, 0.2), 1.0); // an under-damped spring overshoots
    EXPECT_EQ(presets::quickSpring().easingCurve().valueForProgress(1), 1);
    EXPECT_EQ(presets::springProgress(0, 0.7, 0.1), 1); // no response time: settled
}

TEST(Bindings, Transformations)
{
    std::optional<std::vector<int>> maybe;
    auto empty = emptyIfNil(Binding<std::optional<std::vector<int>>>::of(&maybe));
    EXPECT_TRUE(empty.get().empty());
    // Writing an empty list over nil leaves nil, so code that writes back what it has read does
    // not create a value.
    empty.set({});
    EXPECT_FALSE(maybe.has_value());
    empty.set({4});
    EXPECT_EQ(maybe, (std::vector<int>{4}));

    std::vector<int> list;
    // The reverse mapping: an empty list reads as nil, and writing nil leaves an empty list.
    auto nilIf = nilIfEmpty(Binding<std::vector<int>>::of(&list));
    EXPECT_FALSE(nilIf.get());
    nilIf.set(std::nullopt);
    EXPECT_TRUE(list.empty());

    bool flag = false;
    auto neg = negated(Binding<bool>::of(&flag));
    EXPECT_TRUE(neg.get());
    // Writes are negated as well as reads: true is stored as false.
    neg.set(true);
    EXPECT_FALSE(flag);

    std::map<QString, std::any> dict{{QStringLiteral("k"), QStringLiteral("text")}};
    auto entry = mapTo<int>(Binding<std::map<QString, std::any>>::of(&dict), QStringLiteral("k"), 10);
    // The key exists but holds a string, and a plain any_cast to int would throw. The binding
    // gives its default instead, and the next write replaces the string with an int.
    EXPECT_EQ(entry.get(), 10);
    entry.set(5);
    EXPECT_EQ(std::any_cast<int>(dict[QStringLiteral("k")]), 5);
    auto missing = mapTo<int>(Binding<std::map<QString, std::any>>::of(&dict), QStringLiteral("other"), 10);
    EXPECT_EQ(missing.get(), 10);

    // The binding counts its writes, because target alone cannot tell a skipped write from one
    // that stores an equal value.
    int target = 0, writes = 0;
    Binding<int> counted([&] { return target; }, [&](const int& v) {
        ++writes;
        target = v;
    });
    tolvane::Subject<int> subject;
    auto a = assign<int>(subject.publisher(), counted);
    subject.send(0); // equal: no write
    subject.send(3);
    EXPECT_EQ(writes, 1);
    // The comparison passed in decides what counts as equal. This one calls everything equal, so
    // the second assignment never writes although it also receives the 9.
    auto never = assign<int>(subject.publisher(), counted, [](const int&, const int&) { return true; });
    subject.send(9);
    EXPECT_EQ(writes, 2); // only the first assignment wrote
    // Without a publisher the result is an inactive subscription, not a failure.
    auto none = assign<int>(std::nullopt, counted);
    EXPECT_FALSE(none.isActive());

    int root = 1;
    bool completed = false;
    // Reads come from the binding and writes go to the closure, followed by the completion. The
    // constant 7 has nowhere to store the 8, so only root changes.
    auto redirect = redirected<int>(Binding<int>::constant(7), [&](const int& v) { root = v; }, [&] { completed = true; });
    EXPECT_EQ(redirect.get(), 7);
    redirect.set(8);
    EXPECT_EQ(root, 8);
    EXPECT_TRUE(completed);

    // Either of the first two flags forces plain SourceOver; only with both false does the third
    // choose between Lighten and Darken.
    EXPECT_EQ(vibrantBlendMode(false, false, true), QPainter::CompositionMode_Lighten);
    EXPECT_EQ(vibrantBlendMode(false, false, false), QPainter::CompositionMode_Darken);
    EXPECT_EQ(vibrantBlendMode(true, false, true), QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(vibrantBlendMode(false, true, false), QPainter::CompositionMode_SourceOver);
}

TEST(Bindings, ThrottledAssignFirstAtOnceThenLatestPerInterval)
{
    // Time moves only through advance, so the intervals are exact and nothing waits.
    tolvane::ManualScheduler scheduler;
    tolvane::Published<int> source(1);
    std::vector<int> written;
    Binding<int> sink([&] { return written.empty() ? 0 : written.back(); }, [&](const int& v) { written.push_back(v); });
    auto c = throttledAssign<int>(source.publisher(), sink, 0.1, scheduler);
    // The source already holds 1, and that first value goes through at once instead of waiting for
    // the interval.
    EXPECT_EQ(written, (std::vector<int>{1}));
    // Both values fall into one interval of 0.1, and the later one, 3, is what arrives when it
    // ends.
    source = 2;
    source = 3;
    scheduler.advance(0.1);
    // The binding already reads 3, so sending it again must not add a second write.
    source = 3;
    scheduler.advance(0.1);
    EXPECT_EQ(written.back(), 3);
    EXPECT_EQ(std::count(written.begin(), written.end(), 3), 1);
}

TEST(Views, BackgroundAndWrapperRules)
{
    BackgroundView v;
    EXPECT_FALSE(v.isOpaque());
    v.setBackgroundColor(QColor(0, 0, 0, 255));
    EXPECT_TRUE(v.isOpaque());
    QColor almost(0, 0, 0);
    // An alpha of 0.999 still reads 255 through the 8-bit alpha(), so opacity has to be judged by
    // the finer value.
    almost.setAlphaF(0.999f);
    v.setBackgroundColor(almost);
    EXPECT_FALSE(v.isOpaque());
    v.setBackgroundColor(QColor(Qt::black));
    // Opaque means that the whole rectangle is covered, and rounded corners leave parts of it
    // open. The radius is a plain field, so the answer has to be worked out when asked.
    v.cornerRadius = 4;
    EXPECT_FALSE(v.isOpaque());
    BackgroundView closureOnly;
    closureOnly.backgroundColorClosure = [] { return QColor(Qt::red); };
    // A closure may return another colour at the next call, so its view does not count as opaque
    // even while the colour is.
    EXPECT_FALSE(closureOnly.isOpaque());
    EXPECT_EQ(closureOnly.fillColor(), QColor(Qt::red));

    // No corner in the mask: square whatever the radius.
    const QPainterPath square = roundedRectPath(QRectF(0, 0, 20, 20), 8, 0);
    EXPECT_TRUE(square.contains(QPointF(0.5, 0.5)));
    const QPainterPath round = roundedRectPath(QRectF(0, 0, 20, 20), 8, allCorners);
    // The corner arc has its centre at (8, 8), and the point (0.5, 0.5) is 7.5 * 1.41 = 10.6 away
    // from it, beyond the radius of 8.
    EXPECT_FALSE(round.contains(QPointF(0.5, 0.5)));

    EXPECT_EQ(ImageLayerView::sourceRect(QSizeF(400, 100), QSizeF(100, 100)), QRectF(150, 0, 100, 100));
    // A source without width gives an empty rectangle instead of a division by zero.
    EXPECT_EQ(ImageLayerView::sourceRect(QSizeF(0, 100), QSizeF(100, 100)), QRectF());

    // A side without a fixed value keeps the content's size, here 120. When the first argument is
    // false the fixed values are ignored, and 500 by 500 changes nothing.
    EXPECT_EQ(wrapperSize(true, std::nullopt, 300, QSize(120, 80)), QSize(120, 300));
    EXPECT_EQ(wrapperSize(false, 500, 500, QSize(120, 80)), QSize(120, 80));
    // The numeric values are pinned, so an enumerator inserted before these would break them.
    EXPECT_EQ(int(Material::hudControlsBackground), 25);
    EXPECT_EQ(int(Material::bezelBackground), 26);
}

TEST(Views, WindowConfiguratorRunsOnce)
{
    QWidget window;
    int runs = 0;
    QWidget* seen = nullptr;
    auto* c = new WindowConfigurator([&](QWidget* w) {
        ++runs;
        seen = w;
    });
    EXPECT_EQ(runs, 0); // no window yet
    c->setParent(&window);
    window.show();
    window.resize(300, 200);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, &window);
    // Moving on to another window does not run the closure again: once holds for the life of the
    // object, not for each window.
    QWidget other;
    c->setParent(&other);
    EXPECT_EQ(runs, 1);

    // Starting from a non-null pointer shows that the null below was really delivered by the
    // callback when the accessor left its window.
    QWidget* bound = &window;
    auto* accessor = new WindowAccessor([&](QWidget* w) { bound = w; }, &window);
    accessor->setParent(nullptr);
    EXPECT_EQ(bound, nullptr);
    delete accessor;
}

TEST(Animations, ShowingFadingAndReplacingOnTheManualClock)
{
    // The clock is passed to none of the calls below, yet it drives them, so it has to exist
    // before the first animation starts.
    ManualAnimationClock clock;
    QWidget container;
    container.resize(200, 100);
    auto* view = new QWidget(&container);
    container.show();
    int completions = 0;
    animateShowing(view, true, 0.2, [&] { ++completions; }); // already shown: nothing
    EXPECT_EQ(completions, 0);
    // Hiding waits for the end of the fade: at 0.1 of 0.2 the view is still visible, and at 0.2 it
    // is hidden and the completion runs once.
    animateShowing(view, false, 0.2, [&] { ++completions; });
    EXPECT_TRUE(view->isVisible()); // visible while it fades
    clock.advance(0.1);
    EXPECT_TRUE(view->isVisible());
    clock.advance(0.1);
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(completions, 1);

    auto* oldView = new QWidget(&container);
    oldView->setGeometry(10, 0, 50, 50);
    oldView->show();
    // The new view is made without a parent; replaceViewAnimated puts it into the container.
    auto* newView = new QWidget;
    replaceViewAnimated(&container, oldView, newView, 0.2, std::nullopt, true);
    clock.advance(0.2);
    EXPECT_EQ(oldView->x(), 10 - 50); // slid left by its own width
    EXPECT_EQ(newView->parentWidget(), &container);
    // All running animations are brought to their end before the final opacity is read.
    clock.finishAll();
    EXPECT_EQ(opacityOf(newView), 1.0);

    QWidget window;
    window.show();
    bool fadedOut = false;
    fadeOut(&window, 0.3, CubicBezierCurve::easeInOut(), [&] { fadedOut = true; });
    clock.advance(0.1);
    // The fade in takes over after 0.1 of 0.3. The fade out it replaces must not finish later, or
    // its completion would run on a window that is meant to stay visible.
    fadeIn(&window, 0.3);
    clock.finishAll();
    EXPECT_FALSE(fadedOut);
    EXPECT_TRUE(window.isVisible());
}

} // namespace

#include "mavrel/kit/Shapes.h"

namespace {

TEST(Shapes, InnerShadowBandAndOutsideOnlyBoxShadow)
{
    QImage img(60, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainterPath square;
    square.addRect(QRectF(10, 10, 40, 40));
    {
        // The painter lives in its own block so that painting has ended before pixels are read.
        QPainter p(&img);
        shapes::paintInnerShadow(p, square, Qt::black, 4, QPointF(0, 0), 0);
    }
    // A band of exactly the thickness inside the outline, nothing deeper and nothing outside.
    EXPECT_GT(qAlpha(img.pixel(11, 30)), 200);
    EXPECT_GT(qAlpha(img.pixel(13, 30)), 200);
    EXPECT_LT(qAlpha(img.pixel(15, 30)), 30);
    EXPECT_EQ(qAlpha(img.pixel(30, 30)), 0);
    EXPECT_EQ(qAlpha(img.pixel(5, 30)), 0);

    // A translucent shape over its own shadow: the inside stays exactly the fill.
    QImage box(80, 80, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::white);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(20, 20, 40, 40), 6, 6);
    {
        QPainter p(&box);
        QColor shadow(0, 0, 0);
        shadow.setAlphaF(0.3f);
        // The shape ends at y = 60 and its shadow, moved down by 3, at 63, so row 62 is darkened.
        // The blur fades out within 3 * 4 = 12 more, at 75, which leaves row 78 white.
        shapes::paintBoxShadow(p, rounded, shadow, 4, 0, 3);
    }
    EXPECT_EQ(box.pixel(40, 40), QColor(Qt::white).rgb());
    EXPECT_LT(qRed(box.pixel(40, 62)), 255); // darkened just below the shape
    EXPECT_EQ(box.pixel(40, 78), QColor(Qt::white).rgb()); // beyond three radii

    // A zero radius leaves the shadow to the half-point rim inside the outline: nothing outside.
    QImage zero(80, 80, QImage::Format_ARGB32_Premultiplied);
    zero.fill(Qt::white);
    {
        QPainter p(&zero);
        shapes::paintBoxShadow(p, rounded, Qt::black, 0, 0, 3);
    }
    EXPECT_EQ(zero.pixel(40, 62), QColor(Qt::white).rgb());
    EXPECT_EQ(zero.pixel(40, 40), QColor(Qt::white).rgb());

    // A kept shadow draws what paintBoxShadow draws, moved or not, and blurs again only for another form,
    // colour or radius.
    shapes::KeptBoxShadow kept;
    QColor shade(0, 0, 0);
    shade.setAlphaF(0.3f);
    const auto fresh = [&](const QPainterPath& shape, const QColor& c, double r) {
        QImage out(120, 120, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        QPainter p(&out);
        shapes::paintBoxShadow(p, shape, c, r, 0, 3);
        return out;
    };
    // The same kept object serves every call, so what it stored in one step is there for the next.
    const auto fromKept = [&](const QPainterPath& shape, const QColor& c, double r) {
        QImage out(120, 120, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        QPainter p(&out);
        kept.paint(p, shape, c, r, 0, 3);
        return out;
    };
    struct Step {
        QPainterPath shape;
        QColor color;
        double radius;
        int blurs;
    };
    QPainterPath wider;
    wider.addRoundedRect(QRectF(20, 20, 60, 40), 6, 6);
    // The blur count is a running total, so the rows depend on their order: it stays at 1 for a
    // repeat and a move, then rises by one for each new form, colour or radius.
    const Step steps[] = {
        {rounded, shade, 4, 1},
        {rounded, shade, 4, 1},                        // painted again
        {rounded.translated(17, 9), shade, 4, 1},      // moved
        {wider, shade, 4, 2},                          // resized
        {wider, QColor(0, 0, 0, 200), 4, 3},           // another colour
        {wider, QColor(0, 0, 0, 200), 8, 4},           // another radius
    };
    for (const Step& step : steps) {
        // The match is exact, also for the shape moved by whole points, so a reused shadow must
        // not be resampled.
        EXPECT_EQ(fromKept(step.shape, step.color, step.radius), fresh(step.shape, step.color, step.radius));
        EXPECT_EQ(kept.blurs(), step.blurs);
    }

    QWidget w;
    w.setMaximumWidth(50);
    // Only the given direction is opened up; the width limit of 50 has to survive.
    shapes::flexFrame(&w, Qt::Vertical);
    EXPECT_EQ(w.maximumWidth(), 50);
    EXPECT_EQ(w.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

} // namespace

#include "mavrel/kit/Layout.h"
#include "mavrel/kit/Sheet.h"

#include <QDialog>
#include <QGridLayout>

namespace {

TEST(Layout, EmbedOnceFillAndDislodge)
{
    QWidget host;
    auto* child = new QWidget;
    layout::embed(&host, child);
    layout::embed(&host, child); // already held: nothing more
    EXPECT_EQ(child->parentWidget(), &host);
    // A second layout item for the same child would show up here as a count of 2.
    EXPECT_EQ(host.layout()->count(), 1);
    host.resize(120, 80);
    host.show();
    EXPECT_EQ(child->geometry(), QRect(0, 0, 120, 80)); // fills its container

    QWidget loose;
    loose.resize(10, 10);
    layout::dislodgeFromParent(&loose); // no parent: stays as it is
    EXPECT_EQ(loose.size(), QSize(10, 10));
    layout::dislodgeFromParent(child);
    EXPECT_EQ(child->parentWidget(), nullptr);
    // Once out of its parent the child belongs to nobody, so it is deleted by hand.
    delete child;

    QWidget empty;
    empty.resize(0, 0);
    // Pinning holds the widget at its present size, and 0 by 0 is taken as a real size rather than
    // as not set.
    layout::activateConstraints(&empty, layout::ConstraintsSet::pinToSize); // needs no parent
    EXPECT_EQ(empty.maximumSize(), QSize(0, 0));
}

TEST(PresentSheet, EmptyTitleAndADismissActionThatEndsIt)
{
    QWidget window;
    window.show();
    // The sheet hands its dismiss action to the caller, who keeps it here and runs it later.
    std::function<void()> dismiss;
    QDialog* sheet = presentSheet(&window, new QWidget, std::nullopt, QSize(300, 200), [&](std::function<void()> d) { dismiss = d; });
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QString());
    EXPECT_EQ(attachedSheets(&window).size(), 1);
    int ended = 0;
    // Connected before the dismissal so that the signal is not missed; the comparison adds 1 only
    // when the sheet belongs to this window.
    auto c = QObject::connect(SheetCenter::of(&window), &SheetCenter::didEndSheet, [&](QWidget* w, QDialog*) { ended += w == &window; });
    dismiss();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(attachedSheets(&window).isEmpty());
    // The lambda refers to ended on the stack, so the connection is cut before that variable goes
    // away.
    QObject::disconnect(c);
    // This content is on the stack. If the refused call gave it a parent, that parent would later
    // try to delete it.
    QWidget content;
    EXPECT_EQ(presentSheet(nullptr, &content, std::nullopt, QSize(1, 1)), nullptr);
    EXPECT_EQ(content.parentWidget(), nullptr); // nothing was made of it
}

} // namespace
