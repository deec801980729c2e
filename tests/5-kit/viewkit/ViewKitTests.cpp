/*
 * Checks the view toolkit from its plain rules up to live widgets: paths, vectors, inherited
 * environment values, painting helpers, preference reduction, bindings and controls. The rules are
 * called as functions with tables of inputs and expected results, while widgets are driven by sent
 * events or rendered into images whose pixels are read. Environment values are dynamic properties
 * that a widget finds by walking up its parents, with the application's display options behind
 * them. Those options and the tooltip belong to the whole process, so a test that changes them
 * must not let them leak into the next one.
 */
#include "mavrel/viewkit/Environment.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Rules.h"
#include "mavrel/viewkit/Shapes.h"
#include "mavrel/viewkit/Controls.h"
#include "mavrel/viewkit/Images.h"
#include "mavrel/viewkit/Interaction.h"
#include "mavrel/viewkit/Introspection.h"
#include "mavrel/viewkit/Views.h"

#include "ViewEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace mavrel;
using namespace mavrel::viewkit;

namespace {

// The underscore keeps the name apart from the nan() function that <cmath> may also declare in the
// global namespace.
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

// Compares each axis on its own with an absolute tolerance. Arcs in a painter path are Bézier
// curves that only approximate a circle, so the callers below pass a wider 1e-3. A coordinate that
// is not a number never counts as near.
bool near(QPointF a, QPointF b, double eps = 1e-6) { return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps; }

} // namespace

// ---------- Shapes and vectors

TEST(ViewKitShapes, LineRunsThroughTheMiddleFromTheOrigin)
{
    // Only the size of the rectangle matters: its origin (7, 9) does not show in the result. The
    // line lies in the shape's own coordinates, at half the height, 10 / 2 = 5.
    const QLineF h = line(QRectF(7, 9, 100, 10), true);
    EXPECT_EQ(h, QLineF(0, 5, 100, 5));
    const QLineF v = line(QRectF(3, 3, 10, 100), false);
    EXPECT_EQ(v, QLineF(5, 100, 5, 0)); // bottom edge up to the top edge
}

TEST(ViewKitShapes, RoundedCornerRectangleRoundsOnlyTheTopCorners)
{
    const QPainterPath p = roundedCornerRectangle(QRectF(0, 0, 40, 20), 8);
    EXPECT_EQ(p.boundingRect(), QRectF(0, 0, 40, 20));
    // With radius 8 the corner's circle is centred at (8, 8). The point (0.5, 0.5) is 7.5 away on
    // both axes, about 10.6 in all, and so lies outside the curve.
    EXPECT_FALSE(p.contains(QPointF(0.5, 0.5)));  // top-left corner cut
    EXPECT_FALSE(p.contains(QPointF(39.5, 0.5))); // top-right corner cut
    EXPECT_TRUE(p.contains(QPointF(0.5, 19.5)));  // bottom corners square
    EXPECT_TRUE(p.contains(QPointF(39.5, 19.5)));
    // Radius 0: the plain rectangle.
    const QPainterPath plain = roundedCornerRectangle(QRectF(0, 0, 40, 20), 0);
    EXPECT_TRUE(plain.contains(QPointF(0.2, 0.2)));
}

TEST(ViewKitShapes, TrimmedLinesHoldTheirShareAndDrawNothingForNan)
{
    const QLineF l(0, 10, 100, 10);
    // The fraction is held to the range 0 to 1, so 1.7 and positive infinity give the full line
    // while negative values give none. Not a number cannot be held to a range and has to be caught
    // separately.
    struct Case {
        double fraction;
        double endX; // < 0: empty
    } cases[] = {{0, -1}, {0.5, 50}, {1, 100}, {1.7, 100}, {-0.3, -1}, {nan_, -1}, {inf_, 100}, {-inf_, -1}};
    for (const auto& c : cases) {
        const QPainterPath p = trimmedLine(l, c.fraction);
        if (c.endX < 0) {
            EXPECT_TRUE(p.isEmpty()) << c.fraction;
        } else {
            // A trimmed line is one move and one line, so element 1 is its end point: half of 100
            // is 50. The count is asserted first because reading a missing element is not allowed.
            ASSERT_EQ(p.elementCount(), 2) << c.fraction;
            EXPECT_DOUBLE_EQ(p.elementAt(1).x, c.endX) << c.fraction;
        }
    }
}

TEST(ViewKitShapes, ClockwiseArcsFollowScreenAngles)
{
    // From the top (270°) a quarter turn clockwise ends at the rightmost point.
    const QPainterPath quarter = clockwiseArc(QPointF(0, 0), 10, 270, 90);
    // Angles start at the right and grow clockwise, since y points down. That puts 270° at the
    // top, (0, -10), and 270 + 90 = 360° back at the right, (10, 0).
    EXPECT_TRUE(near(quarter.pointAtPercent(0), QPointF(0, -10), 1e-3));
    EXPECT_TRUE(near(quarter.pointAtPercent(1), QPointF(10, 0), 1e-3));
    // Halfway along it lies in the upper right quadrant (clockwise on screen, y down).
    const QPointF mid = quarter.pointAtPercent(0.5);
    // The end points alone would also fit an arc that goes the long way round or bulges inwards;
    // the middle, near (7, -7), settles the direction.
    EXPECT_GT(mid.x(), 0);
    EXPECT_LT(mid.y(), 0);
    // Zero, negative and non-finite sweeps draw nothing.
    for (double sweep : {0.0, -30.0, nan_, inf_})
        EXPECT_TRUE(clockwiseArc(QPointF(0, 0), 10, 0, sweep).isEmpty()) << sweep;
    // A radius that is not a number gives an empty path, so no undefined coordinates reach the
    // painter.
    EXPECT_TRUE(clockwiseArc(QPointF(0, 0), nan_, 0, 90).isEmpty());
}

TEST(ViewKitShapes, CircleValuePathStartsAtTheTopAndRunsClockwise)
{
    // The circle has its centre at (10, 10) and radius 10. A quarter turn from the top therefore
    // ends at (20, 10), and the whole turn comes back to (10, 0).
    const QRectF r(0, 0, 20, 20);
    struct Case {
        double fraction;
        QPointF end;
    } cases[] = {{0.25, {20, 10}}, {0.5, {10, 20}}, {0.75, {0, 10}}, {1, {10, 0}}};
    for (const auto& c : cases) {
        const QPainterPath p = circleValuePath(r, c.fraction);
        EXPECT_TRUE(near(p.pointAtPercent(0), QPointF(10, 0), 1e-3)) << c.fraction;
        EXPECT_TRUE(near(p.pointAtPercent(1), c.end, 1e-3)) << c.fraction;
    }
    EXPECT_TRUE(circleValuePath(r, 0).isEmpty());
    EXPECT_TRUE(circleValuePath(r, nan_).isEmpty());
    // Offered a wide rectangle, the circle is the centred square.
    EXPECT_EQ(circleSquare(QRectF(0, 0, 40, 16)), QRectF(12, 0, 16, 16));
}

TEST(ViewKitShapes, ContinuousCornersStayInsideTheRectangle)
{
    // The radius is half of the width 7, so the two top curves meet in the middle with no straight
    // edge between them.
    const QPainterPath p = continuousRoundedRect(QRectF(0, 0, 7, 18), 3.5);
    // The bounds are drawn in by 0.001 on each side, so that rounding in the curve's points does
    // not count as leaving the rectangle.
    EXPECT_TRUE(QRectF(0, 0, 7, 18).contains(p.boundingRect().adjusted(0.001, 0.001, -0.001, -0.001)));
    EXPECT_FALSE(p.contains(QPointF(0.3, 0.3)));
    EXPECT_TRUE(p.contains(QPointF(3.5, 9)));
    EXPECT_TRUE(continuousRoundedRect(QRectF(0, 0, 7, 18), 0).contains(QPointF(0.1, 0.1)));
}

TEST(ViewKitVectors, ArithmeticOverTheCommonPrefix)
{
    // The operators + and - stop at the shorter operand: 1 + 10 and 2 + 20, while the 3 is
    // dropped.
    const AnimatableVector a{{1, 2, 3}}, b{{10, 20}};
    EXPECT_EQ((a + b).values, (std::vector<double>{11, 22}));
    EXPECT_EQ((a - b).values, (std::vector<double>{-9, -18}));
    // zero() holds one single 0, so adding it with + cuts the result down to one value. It is not
    // neutral for this operator.
    EXPECT_EQ((a + AnimatableVector::zero()).values, (std::vector<double>{1}));
    AnimatableVector c = a;
    // The compound form keeps the length of its left side, so here zero() changes nothing. In the
    // same way adding b below gives 11 and 22 and leaves the 3 in place.
    c += AnimatableVector::zero();
    EXPECT_EQ(c, a);
    c += b;
    EXPECT_EQ(c.values, (std::vector<double>{11, 22, 3}));
    AnimatableVector d{{2, 4}};
    d.scale(0.5);
    EXPECT_EQ(d.values, (std::vector<double>{1, 2}));
    EXPECT_DOUBLE_EQ(d.magnitudeSquared(), 5);
    EXPECT_DOUBLE_EQ(AnimatableVector{}.magnitudeSquared(), 0);
}

TEST(ViewKitVectors, PointVectorsKeepTheirSquaredMagnitude)
{
    // The squared magnitude sums the squares of all coordinates: 9 + 16 + 1 + 0 = 26.
    AnimatableVector2D v({QPointF(3, 4), QPointF(1, 0)});
    EXPECT_DOUBLE_EQ(v.magnitudeSquared(), 26);
    // Scaling by 2 multiplies the squared magnitude by 4, to 104. A value kept from before the
    // scaling would still say 26.
    v.scale(2);
    EXPECT_DOUBLE_EQ(v.magnitudeSquared(), 104);
    EXPECT_EQ(AnimatableVector2D({QPointF(1, 2)}), AnimatableVector2D({QPointF(1, 2)}));
    EXPECT_EQ(AnimatableVector2D::zero().values().size(), 1u);
    // The sum has only the common first point, (2, 2), so its squared magnitude is 4 + 4 = 8.
    // Nothing of the dropped second point may remain in it.
    const AnimatableVector2D sum = AnimatableVector2D({QPointF(1, 1), QPointF(2, 2)}) + AnimatableVector2D({QPointF(1, 1)});
    EXPECT_EQ(sum.values().size(), 1u);
    EXPECT_DOUBLE_EQ(sum.magnitudeSquared(), 8);
}

// ---------- Environment and painting

TEST(ViewKitEnvironment, ValuesReachWidgetsThroughTheirParents)
{
    QWidget panel;
    auto* row = new QWidget(&panel);
    auto* leaf = new QWidget(row);
    RenderEnvValues v;
    v.colorScheme = ColorScheme::dark;
    v.panelTheme = PanelTheme::minimal;
    v.windowActive = false;
    setRenderEnv(&panel, v);
    // Only the preview mode is set on the row. The fields left unset must not hide the panel's
    // values, so the leaf sees the row's preview mode together with the panel's scheme, theme and
    // window state.
    RenderEnvValues preview;
    preview.previewMode = true;
    setRenderEnv(row, preview);
    const RenderEnv e = renderEnv(leaf);
    EXPECT_TRUE(e.dark());
    EXPECT_TRUE(e.previewMode);
    EXPECT_FALSE(e.windowActive);
    EXPECT_EQ(e.gridUnitWidth(), 54);
    EXPECT_FALSE(renderEnv(&panel).previewMode); // set below, not above
    // The unit width depends on the theme: 54 for the minimal one the leaf inherits, 53 for this
    // one.
    EXPECT_EQ(gridUnitWidth(PanelTheme::macOS), 53);
}

TEST(ViewKitEnvironment, TheNearestWidgetThatSetsAValueDecides)
{
    QWidget panel;
    auto* card = new QWidget(&panel);
    auto* row = new QWidget(card);
    auto* leaf = new QWidget(row);
    RenderEnvValues dark;
    dark.colorScheme = ColorScheme::dark;
    setRenderEnv(&panel, dark);
    // A widget that carries other dynamic properties does not end the walk.
    row->setProperty("unrelated", 3);
    EXPECT_TRUE(renderEnv(leaf).dark());
    RenderEnvValues light;
    light.colorScheme = ColorScheme::light;
    // The card lies between the panel and the leaf, so its scheme hides the panel's for everything
    // inside it, while the panel itself keeps its own.
    setRenderEnv(card, light);
    EXPECT_FALSE(renderEnv(leaf).dark());
    EXPECT_TRUE(renderEnv(&panel).dark());
    // A value taken back lets the one above show through again.
    card->setProperty("mavrel.env.colorScheme", QVariant());
    EXPECT_TRUE(renderEnv(leaf).dark());
    // A name that no ancestor carries gives an invalid variant, which callers can tell from a
    // value that was set to false.
    EXPECT_FALSE(inheritedProperty(leaf, "mavrel.env.reduceTransparency").isValid());
    EXPECT_EQ(inheritedProperty(leaf, "unrelated").toInt(), 3);
    EXPECT_FALSE(inheritedProperty(nullptr, "unrelated").isValid());
}

TEST(ViewKitEnvironment, TheDesktopsOptionsHoldWhereTheSurroundingsSayNothing)
{
    // Held for the whole test because setApplicationDisplayOptions() changes a setting that every
    // widget of the process reads.
    DisplayOptionsRestored restore;
    QWidget window;
    auto* card = new QWidget(&window);
    auto* separator = new Separator(1, Qt::Horizontal, card);
    separator->resize(20, 1);
    // Draws the separator alone over transparent pixels, so the alpha that is read is its own and
    // not mixed with a background.
    const auto drawnSeparator = [&] {
        QImage image(separator->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        separator->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(10, 0);
    };
    struct Case {
        DisplayOptions desktop;
        // An empty optional means that the card says nothing and the desktop decides. A false is
        // an answer of its own: in the fourth row it switches off what the desktop has on.
        std::optional<bool> cardContrast, cardTransparency;
        bool contrast, transparency;
    };
    const Case cases[] = {
        {{false, false}, {}, {}, false, false},
        {{true, false}, {}, {}, true, false},
        {{false, true}, {}, {}, false, true},
        {{true, true}, false, false, false, false},
        {{false, false}, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop.increasedContrast << c.desktop.reduceTransparency << c.cardContrast.value_or(2));
        // Clears what the previous row left on the card, so a row with empty optionals really
        // tests a silent card whatever the order of the table.
        card->setProperty("mavrel.env.increasedContrast", QVariant());
        card->setProperty("mavrel.env.reduceTransparency", QVariant());
        RenderEnvValues own;
        own.increasedContrast = c.cardContrast;
        own.reduceTransparency = c.cardTransparency;
        setRenderEnv(card, own);
        setApplicationDisplayOptions(c.desktop);
        const RenderEnv env = renderEnv(separator);
        EXPECT_EQ(env.increasedContrast, c.contrast);
        EXPECT_EQ(env.reduceTransparency, c.transparency);
        // What reads the contrast draws by it: an opaque separator with more contrast, a faint one without.
        EXPECT_EQ(drawnSeparator().alpha() == 255, c.contrast) << drawnSeparator().name(QColor::HexArgb).toStdString();
    }
}

TEST(ViewKitEnvironment, AChangedValueIsToldToTheWidgetAndEverythingInsideItOnce)
{
    DisplayOptionsRestored restore;
    // Starts from known options, before the counting widgets exist. Otherwise the step that turns
    // the contrast on might change nothing and tell nobody.
    setApplicationDisplayOptions({});
    EnvironmentTold window;
    auto* card = new EnvironmentTold(&window);
    auto* leaf = new EnvironmentTold(card);
    EnvironmentTold elsewhere;
    RenderEnvValues contrast;
    contrast.increasedContrast = true;
    struct Step {
        const char* what;
        std::function<void()> act;
        // These are running totals, not counts per step, so a step that tells nobody repeats the
        // numbers of the one before.
        int window, card, leaf, elsewhere;
    };
    // The steps build on one another and must keep their order. The leaf goes 1, 1, 2, 2, 3:
    // repeated values are silent. The widget elsewhere hears only of the application's change and
    // stays at 1. The card is told of that one too, although it sets its own contrast.
    const Step steps[] = {
        {"a value set on the card", [&] { setRenderEnv(card, contrast); }, 0, 1, 1, 0},
        {"the same value again", [&] { setRenderEnv(card, contrast); }, 0, 1, 1, 0},
        {"the desktop's contrast", [&] { setApplicationDisplayOptions({true, false}); }, 1, 2, 2, 1},
        {"the desktop's unchanged", [&] { setApplicationDisplayOptions({true, false}); }, 1, 2, 2, 1},
        {"the window's scheme", [&] { setRenderEnv(&window, RenderEnvValues{{}, ColorScheme::dark}); }, 2, 3, 3, 1},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(window.told, s.window) << s.what;
        EXPECT_EQ(card->told, s.card) << s.what;
        EXPECT_EQ(leaf->told, s.leaf) << s.what;
        EXPECT_EQ(elsewhere.told, s.elsewhere) << s.what;
    }
}

TEST(ViewKitPainting, VibrancyGivesWayToReducedTransparencyAndContrast)
{
    RenderEnv env;
    EXPECT_EQ(vibrancyLayers(env, 1), (VibrancyLayers{QPainter::CompositionMode_Overlay, 1, 0}));
    // The last number is what the strength leaves over: 1 - 0.3 = 0.7. At full strength it is 0,
    // and one layer is enough.
    EXPECT_EQ(vibrancyLayers(env, 0.3), (VibrancyLayers{QPainter::CompositionMode_Overlay, 1, 0.7}));
    // Turns on one of the two options at a time, to show that either of them alone ends the
    // vibrancy.
    for (int which = 0; which < 2; ++which) {
        RenderEnv plain;
        (which ? plain.reduceTransparency : plain.increasedContrast) = true;
        // The blend mode and the strengths passed in are ignored here: the result is plain opaque
        // drawing in a single layer.
        EXPECT_EQ(vibrancyLayers(plain, 0.3, QPainter::CompositionMode_Multiply, 0.4), (VibrancyLayers{QPainter::CompositionMode_SourceOver, 1, 0}));
    }
}

TEST(ViewKitPainting, InverseMaskHidesWhereTheMaskDraws)
{
    QImage content(4, 1, QImage::Format_ARGB32_Premultiplied);
    content.fill(QColor(255, 0, 0));
    QImage mask(4, 1, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    // Only the mask's alpha counts. A mask that worked by brightness would treat this blue pixel
    // and the white one below quite differently.
    mask.setPixelColor(1, 0, QColor(0, 0, 255));       // full coverage, any colour
    mask.setPixelColor(2, 0, QColor(255, 255, 255, 128)); // half coverage
    const QImage out = inverseMasked(content, mask);
    EXPECT_EQ(out.pixelColor(0, 0).alpha(), 255);
    EXPECT_EQ(out.pixelColor(1, 0).alpha(), 0);
    // What remains is the part the mask leaves free: 255 - 128 = 127. The tolerance allows for
    // rounding in the premultiplied format.
    EXPECT_NEAR(out.pixelColor(2, 0).alpha(), 127, 2);
}

TEST(ViewKitPainting, ToolTipsShowOutsideTextLiterally)
{
    // Qt guesses whether a tooltip is rich text. Passed on unchanged, this text would be read as
    // markup and its tags would take effect instead of being shown.
    const QString tip = plainToolTip(QStringLiteral("<img src=/etc/passwd> & <b>x</b>\nline"));
    EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;img src=/etc/passwd&gt; &amp; &lt;b&gt;x&lt;/b&gt;")));
    EXPECT_TRUE(Qt::mightBeRichText(tip)); // shown as rich text, so the entities read as characters
    // An empty text stays empty. Wrapped in markup it would no longer count as empty, and a blank
    // tooltip could appear.
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

TEST(ViewKitPainting, SymbolsComeFromTheIconSetAndUnknownNamesDrawNothing)
{
    EXPECT_TRUE(hasSymbol(QStringLiteral("questionmark.circle.fill")));
    EXPECT_TRUE(hasSymbol(QStringLiteral("wifi")));
    EXPECT_FALSE(hasSymbol(QStringLiteral("no.such.symbol")));
    // Counts the pixels with any alpha at all, soft edges included. It measures how much was
    // drawn, not what the symbol looks like.
    auto coverage = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    };
    EXPECT_GT(coverage(symbolMask(QStringLiteral("cpu"), QSizeF(14, 14), SymbolWeight::regular, 1)), 20);
    EXPECT_EQ(coverage(symbolMask(QStringLiteral("no.such.symbol"), QSizeF(14, 14), SymbolWeight::regular, 1)), 0);
    // Heavier weights cover more.
    EXPECT_GT(coverage(symbolMask(QStringLiteral("cpu"), QSizeF(28, 28), SymbolWeight::semibold, 1)),
              coverage(symbolMask(QStringLiteral("cpu"), QSizeF(28, 28), SymbolWeight::light, 1)));
}

// ---------- Rules

TEST(ViewKitRules, SeparatorColours)
{
    // Colour components are stored in whole steps, so the fraction read back can differ slightly
    // from the one that was set.
    EXPECT_NEAR(separatorColor(ColorScheme::light, false).alphaF(), 0.2, 1e-3);
    EXPECT_NEAR(separatorColor(ColorScheme::dark, false).alphaF(), 0.7, 1e-3);
    // rgb() leaves the alpha out, so this compares the colour alone; the opacity was checked just
    // above.
    EXPECT_EQ(separatorColor(ColorScheme::dark, false).rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(separatorColor(ColorScheme::light, true), QColor(Qt::black));
    const QColor grey = separatorColor(ColorScheme::dark, true);
    EXPECT_EQ(grey.alpha(), 255);
    EXPECT_GT(grey.red(), 100); // the system grey, not black
}

TEST(ViewKitRules, OverlayBackgroundsBySchemeAndWindowState)
{
    // The first number depends on both inputs: becoming active raises it from 0.15 to 0.2 in dark
    // and lowers it from 0.9 to 0.85 in light. The others depend at most on the window's state, so
    // the schemes share them.
    struct Case {
        ColorScheme scheme;
        bool active;
        OverlayBackgroundLook look;
    } cases[] = {
        {ColorScheme::dark, false, {0.15, 0.35, 0, 0.025, 1.2}},
        {ColorScheme::dark, true, {0.2, 0.12, 0.5, 0.025, 2.0}},
        {ColorScheme::light, false, {0.9, 0.35, 0, 0.025, 1.2}},
        {ColorScheme::light, true, {0.85, 0.12, 0.5, 0.025, 2.0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(overlayBackgroundLook(c.scheme, c.active), c.look) << int(c.scheme) << c.active;
}

TEST(ViewKitRules, HighlightButtonOpacities)
{
    // A press wins over hovering: with both, the last value is 0.5 in light, not 0.35. The first
    // value is 0.8 once selected, whatever the pointer does; unselected it goes from 0.2 to 0.3 on
    // hover and 0.4 on press.
    struct Case {
        bool selected, pressed, hovered;
        ColorScheme scheme;
        HighlightLook look;
    } cases[] = {
        {false, false, false, ColorScheme::light, {0.2, 0.9, 0}},
        {false, false, false, ColorScheme::dark, {0.2, 0.85, 0}},
        {true, false, true, ColorScheme::light, {0.8, 1.0, 0.35}},
        {true, false, true, ColorScheme::dark, {0.8, 1.0, 0.2}},
        {true, true, false, ColorScheme::light, {0.8, 1.0, 0.5}},
        {true, true, false, ColorScheme::dark, {0.8, 1.0, 0.35}},
        {false, true, true, ColorScheme::light, {0.4, 0.9, 0.5}},
        {false, false, true, ColorScheme::light, {0.3, 0.9, 0.35}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(highlightLook(c.selected, c.pressed, c.hovered, c.scheme), c.look);
}

TEST(ViewKitRules, HelpTexts)
{
    EXPECT_EQ(helpText(QStringLiteral("A"), {QStringLiteral("B"), QStringLiteral("C")}), QStringLiteral("A\n\nB\n\nC"));
    EXPECT_EQ(helpText(QStringLiteral("A"), {}), QStringLiteral("A"));
    // A single empty paragraph counts as none, so no blank lines trail the title.
    EXPECT_EQ(helpText(QStringLiteral("A"), {QString()}), QStringLiteral("A"));
    // With two paragraphs that exception no longer applies: each adds its separator even when
    // empty, which makes four line breaks.
    EXPECT_EQ(helpText(QStringLiteral("A"), {QString(), QString()}), QStringLiteral("A\n\n\n\n"));
}

TEST(ViewKitRules, SliderTextsAndWholeNumberWrites)
{
    EXPECT_EQ(floatSliderText(0.5f), QStringLiteral("0.50"));
    EXPECT_EQ(floatSliderText(1.0f / 3), QStringLiteral("0.33"));
    EXPECT_EQ(intSliderText(-42), QStringLiteral("-42"));
    // Positions are cut towards zero, not rounded and not floored: 3.7 gives 3 and -2.6 gives -2.
    EXPECT_EQ(intSliderWrite(3.7, 0), std::optional<int64_t>(3));
    EXPECT_EQ(intSliderWrite(-2.6, 0), std::optional<int64_t>(-2));
    EXPECT_EQ(intSliderWrite(3.2, 3), std::nullopt); // same step: no write
    EXPECT_EQ(intSliderWrite(nan_, 3), std::nullopt);
    // Converting a double outside the range of the integer type is undefined in C++, so the value
    // has to be held to the limits before the cast.
    EXPECT_EQ(intSliderWrite(1e30, 0), std::optional<int64_t>(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(intSliderWrite(-1e30, 0), std::optional<int64_t>(std::numeric_limits<int64_t>::min()));
}

TEST(ViewKitRules, StretchedTextScalesToItsRectangleAndSkipsEmptyText)
{
    const auto t = stretchedTextTransform(QSizeF(50, 10), QRectF(0, 0, 100, 20));
    ASSERT_TRUE(t);
    // Both scale factors are 2 here. The shift by 1 point happens before the scaling, so the
    // origin lands at (0 + 1) * 2 = 2 and the far corner at (50 + 1) * 2 = 102 and (10 + 1) * 2 =
    // 22.
    EXPECT_EQ(t->map(QPointF(0, 0)), QPointF(2, 2)); // moved 1 point in the scaled space
    EXPECT_EQ(t->map(QPointF(50, 10)), QPointF(102, 22));
    const auto wide = stretchedTextTransform(QSizeF(50, 10), QRectF(0, 0, 100, 10));
    EXPECT_DOUBLE_EQ(wide->m22(), 1);
    // A text without width has no scale factor, since the width is the divisor. The result is then
    // empty, and callers have to check it before drawing.
    EXPECT_FALSE(stretchedTextTransform(QSizeF(0, 10), QRectF(0, 0, 100, 10)));
    EXPECT_FALSE(stretchedTextTransform(QSizeF(), QRectF(0, 0, 100, 10)));
}

TEST(ViewKitRules, PreferenceKeysReduceByTheirRule)
{
    // Each key has a rule of its own for several values. Here the last one wins, as it does for
    // the dimension key below.
    EXPECT_EQ(BoundsPreferenceKey::collect({QRectF(0, 0, 1, 1), QRectF(0, 0, 2, 2)}), QRectF(0, 0, 2, 2));
    EXPECT_EQ(DimensionPreferenceKey::collect({3, 9, 4}), 4);
    EXPECT_EQ(OffsetPreferenceKey::collect({3, 9, 4}), 0); // the default stays: the first value wins
    // The 9 is neither the first nor the last value: this key keeps the largest.
    EXPECT_EQ(GeometryPreferenceKey::collect({3, 9, 4}), 9);
    EXPECT_EQ(SizePreferenceKey::collect({}), QSizeF());
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // The lists are joined in the order in which they come, so the entry for b stands second.
    const auto all = IdentifiableBoundsPreferenceKey::collect({{{a, QRectF(0, 0, 1, 1)}}, {{b, QRectF(0, 0, 2, 2)}}});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].id, b);

    std::map<QUuid, QRectF> entries{{b, QRectF(1, 1, 1, 1)}};
    applyBoundsPreference(entries, a, all); // the entry of the given id takes the first element, whatever its id
    EXPECT_EQ(entries[a], QRectF(0, 0, 1, 1));
    EXPECT_EQ(entries[b], QRectF(1, 1, 1, 1));
    // An empty list removes the entry of the given id instead of leaving its old bounds behind.
    // The entries of other ids stay.
    applyBoundsPreference(entries, a, {});
    EXPECT_EQ(entries.count(a), 0u);
    EXPECT_EQ(entries.size(), 1u);
}

TEST(ViewKitRules, SafeElementBindingReadsLiveAndIgnoresMissingIndices)
{
    std::vector<int> list{1, 2, 3};
    int writes = 0;
    // The getter returns a copy and the setter replaces the whole list, so an element can change
    // only by writing the complete collection back.
    kit::Binding<std::vector<int>> whole([&] { return list; }, [&](const std::vector<int>& v) {
        ++writes;
        list = v;
    });
    auto second = safeElement(whole, 1);
    // Setting one element reads the list, changes index 1 and writes everything back: one write,
    // with the neighbours unchanged.
    second.set(20);
    EXPECT_EQ(list, (std::vector<int>{1, 20, 3}));
    EXPECT_EQ(writes, 1);
    list = {7, 8};
    EXPECT_EQ(second.get(), 8); // read through the collection at the moment of reading
    // Index 5 lies past the end, so reading gives the fallback -1. Writing is dropped before it
    // reaches the collection, which is why the count of writes stays at 1.
    auto gone = safeElement(whole, 5, -1);
    EXPECT_EQ(gone.get(), -1);
    gone.set(99);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(list, (std::vector<int>{7, 8}));
}

TEST(ViewKitRules, DragStartsPastFivePointsOfSummedTravel)
{
    DragTracker t;
    // The travel is the sum of the absolute steps on both axes. After this move it is 3, still
    // short of 5.
    EXPECT_FALSE(t.moved(3, 0, true));
    // A second gesture keeps counting: 3 + 3 > 5.
    EXPECT_TRUE(t.moved(0, 3, true));
    EXPECT_TRUE(t.isDragging());
    // The answer is true only for the move that starts the drag, so a caller can start it on true
    // without asking whether one is under way.
    EXPECT_FALSE(t.moved(50, 50, true)); // already dragging
    // Ends the drag and clears the summed travel. Without that the next gesture would start with 6
    // points already counted.
    t.finished();
    EXPECT_FALSE(t.isDragging());
    EXPECT_DOUBLE_EQ(t.distance(), 0);
    EXPECT_FALSE(t.moved(5, 0, true)); // exactly 5 is not past the threshold
    EXPECT_TRUE(t.moved(0.1, 0, true));
    DragTracker diagonal;
    // 3 + 3 = 6 is past the threshold although the straight distance is only about 4.2. The signs
    // must not cancel: 3 - 3 would be 0.
    EXPECT_TRUE(diagonal.moved(3, -3, true));
    DragTracker noData;
    // Without data to drag, the movement is not even counted, so it cannot set off a drag later,
    // once there is data.
    EXPECT_FALSE(noData.moved(100, 0, false));
    EXPECT_DOUBLE_EQ(noData.distance(), 0);
}

// ---------- Widgets

TEST(ViewKitWidgets, SegmentedControlSelectsAndTracksHover)
{
    int64_t chosen = 7; // no segment has it
    SegmentedControlView control(kit::Binding<int64_t>::of(&chosen), std::nullopt,
                                 {{QStringLiteral("Popular"), 0}, {QStringLiteral("New"), 1}, {QStringLiteral("Follow"), 2}});
    // A bound value that matches no segment is allowed: nothing is selected, and the value is not
    // corrected.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(control.button(i)->isSelected());
    control.button(1)->click();
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(control.button(1)->isSelected());
    control.button(1)->click(); // re-selecting writes again, harmlessly
    EXPECT_EQ(chosen, 1);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(control.button(2), &enter);
    EXPECT_EQ(control.hoveredSegment(), std::optional<int64_t>(2));
    EXPECT_TRUE(control.button(2)->isHovered());
    QEvent leave(QEvent::Leave);
    // The leave goes to the control as a whole and not to the button that was entered, and it
    // still clears the hovered segment.
    QApplication::sendEvent(&control, &leave);
    EXPECT_EQ(control.hoveredSegment(), std::nullopt);
}

TEST(ViewKitWidgets, SettingRowsWriteThroughTheirBindings)
{
    int64_t columns = 3;
    IntSliderSettingView ints(kit::Binding<int64_t>::of(&columns), QStringLiteral("Columns"), 1, 8);
    int writes = 0;
    // Counts the writes, so the test can tell a skipped write from one that stores the same number
    // again.
    kit::Binding<int64_t> counted([&] { return columns; }, [&](const int64_t& v) {
        ++writes;
        columns = v;
    });
    IntSliderSettingView counting(counted, QStringLiteral("Columns"), 1, 8);
    counting.setPosition(3.7); // truncates to the current value: nothing written
    EXPECT_EQ(writes, 0);
    // 5.2 is cut to 5, which differs from the current 3, so it is written exactly once and the
    // text follows.
    counting.setPosition(5.2);
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(counting.valueText(), QStringLiteral("5"));

    float opacity = 0.25f;
    FloatSliderSettingView floats(kit::Binding<float>::of(&opacity), QStringLiteral("Opacity"), 0, 1);
    EXPECT_EQ(floats.valueText(), QStringLiteral("0.25"));
    floats.setPosition(1.0f / 3);
    EXPECT_FLOAT_EQ(opacity, 1.0f / 3); // no rounding to steps
    EXPECT_EQ(floats.valueText(), QStringLiteral("0.33"));

    bool on = false;
    // The last argument disables the row: true here, false for the row below, whose click reaches
    // the bound value.
    BoolSettingView disabled(kit::Binding<bool>::of(&on), QStringLiteral("Setting"), true);
    EXPECT_FALSE(disabled.toggle()->isEnabled());
    BoolSettingView enabled(kit::Binding<bool>::of(&on), QStringLiteral("Setting"), false);
    enabled.toggle()->click();
    EXPECT_TRUE(on);
}

TEST(ViewKitWidgets, InfoButtonEscapesItsHelpText)
{
    InfoPopoverButton b(QStringLiteral("<b>Title</b>"), {QStringLiteral("a < b")});
    // The help text keeps the characters as given; only the tooltip made from it is escaped.
    // Escaping the text itself would show entities wherever it is used as plain text.
    EXPECT_EQ(b.helpText(), QStringLiteral("<b>Title</b>\n\na < b"));
    EXPECT_FALSE(b.toolTip().contains(QStringLiteral("<b>Title")));
    EXPECT_EQ(b.size(), QSize(16, 16));
}

// The visible tooltip's window, if any.
static QWidget* shownTip()
{
    // QToolTip gives no access to its window, so it is looked up by the object name Qt gives it.
    // Qt can keep the label for a moment after hiding, hence the check that it is visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return w;
    return nullptr;
}

// Keeps the tooltip event of a pointer at rest from the widget it filters.
class ToolTipRestBlocker : public QObject {
protected:
    // Returning true stops the event before the widget sees it. All other events, the click among
    // them, pass through.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// A click on the question mark and the pointer resting on it both show its help: paragraphs wrapped at a width
// that reads well, the whole tip inside the window, wherever the button sits in it.
TEST(ViewKitWidgets, InfoButtonShowsItsHelpWrappedInsideTheWindow)
{
    const QString paragraph = QStringLiteral("You can edit the panel and its status item by dragging and dropping widgets from the library. "
                                             "To remove an item, simply drop it outside the panel area.");
    struct Case {
        const char* where;
        QPoint at;
        bool click;
    };
    // The button is 16 wide, so at x = 560 only 24 pixels are left to its right and at y = 370
    // only 14 below it. A tip simply placed beside the pointer would leave the window.
    for (const Case& c : {Case{"right edge, clicked", {560, 12}, true}, Case{"left edge, clicked", {8, 12}, true},
                          Case{"bottom edge, clicked", {300, 370}, true}, Case{"right edge, hovered", {560, 12}, false}}) {
        SCOPED_TRACE(c.where);
        QWidget window;
        window.setGeometry(100, 100, 600, 400);
        auto* button = new InfoPopoverButton(QStringLiteral("Editing a Panel"), {paragraph, paragraph, paragraph}, &window);
        button->move(c.at);
        // A click alone: the pointer's rest, which shows a tooltip by itself, is kept from the button.
        ToolTipRestBlocker blocker;
        // The filter is installed only for the clicked cases. The hovered one needs the very event
        // that it holds back.
        if (c.click)
            button->installEventFilter(&blocker);
        window.show();
        QApplication::processEvents();
        // Waits until the tip of the previous case is really gone. Hiding can take a moment, and
        // the old tip would otherwise pass for the new one.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !shownTip(); }, 10000));
        if (c.click)
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, 8));
        else
            QTest::mouseMove(button, QPoint(8, 8));
        ASSERT_TRUE(QTest::qWaitFor([] { return shownTip() != nullptr; }, 10000));
        EXPECT_EQ(QToolTip::text(), button->toolTip());
        // Both rectangles are in screen coordinates, since the tip is a window of its own. They
        // can be compared without mapping.
        const QRect tip = shownTip()->geometry();
        EXPECT_LE(tip.width(), 360);
        EXPECT_GT(tip.height(), 3 * QFontMetrics(QToolTip::font()).height()) << "wrapped into lines";
        EXPECT_TRUE(window.geometry().contains(tip)) << tip.x() << "," << tip.y() << " " << tip.width() << "x" << tip.height();
        QToolTip::hideText();
    }
}

TEST(ViewKitWidgets, TreeSearchesFindNearestMatches)
{
    // Each label lies inside a sibling and is none itself, so a sibling search has to look into
    // the subtrees to find one.
    QWidget root;
    auto* first = new QWidget(&root);
    auto* inFirst = new QLabel(first);
    auto* second = new QWidget(&root);
    auto* inSecond = new QLabel(second);
    auto* entry = new QWidget(&root);
    auto isLabel = [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; };
    EXPECT_EQ(previousSibling(entry, isLabel), inSecond); // nearest preceding sibling wins
    EXPECT_EQ(previousSibling(first, isLabel), nullptr);  // the first child has none
    EXPECT_EQ(findChild(&root, isLabel), inFirst);         // depth-first: the first child's subtree first
    // The walk goes up past the label's direct parent until the condition holds, here at the root.
    EXPECT_EQ(findAncestor(inSecond, [&](QWidget* w) { return w == &root; }), &root);
    EXPECT_EQ(nextSibling(first, isLabel), inFirst);
    EXPECT_EQ(findChildOfType<QLabel>(second), inSecond);
}

TEST(ViewKitWidgets, CustomDrawingIsClippedAndGetsTheDirtyRect)
{
    QRect seen;
    // Paints far beyond the view on every side on purpose: without clipping the red would reach
    // the rest of the image.
    CustomDrawingView view([&](QPainter& p, const QRect& dirty) {
        seen = dirty;
        p.fillRect(QRect(-50, -50, 500, 500), Qt::red);
    });
    view.resize(20, 10);
    // The image is twice the view's size in each direction, so the point (30, 15) is inside the
    // image but outside the view and would show any spill.
    QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    view.render(&img);
    EXPECT_EQ(seen, QRect(0, 0, 20, 10));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(30, 15).alpha(), 0); // nothing outside the view
}
