// The aurora backdrop: where the glow lies, its gradient, and what is painted.
#include "mavrel/viewkit/Aurora.h"
#include "mavrel/viewkit/Environment.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace mavrel::viewkit;

namespace {

TEST(Aurora, MainWindowGlowIsCentredNearTheTopAndWiderThanTheWindow)
{
    const AuroraGeometry g = auroraGeometry({1000, 600}, AuroraParameters{});
    EXPECT_DOUBLE_EQ(g.centre.x(), 500);
    EXPECT_NEAR(g.centre.y(), 0.06 * 600, 1e-9);
    EXPECT_DOUBLE_EQ(g.radius, 500);
    EXPECT_NEAR(g.visibleHalfWidth() / 1000, 1.2325, 1e-9); // about 1.23 window widths either side
    EXPECT_NEAR(g.visibleHalfHeight(), 425, 1e-9);            // 0.425 W downwards
    EXPECT_EQ(g.fillRect, QRectF(0, -10, 1000, 620));
    EXPECT_DOUBLE_EQ(g.opacity, 1);
}

TEST(Aurora, InsetWidthAndOddValues)
{
    struct Case {
        QSizeF size;
        AuroraParameters p;
        double cx, radius;
        bool empty;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {
             Case{{1000, 600}, {200, 1, 2.9, 1, -0.44, 0.5}, 600, 400, false}, // centred in the width beside the inset
             Case{{300, 2000}, {}, 150, 150, false},  // tall and narrow: the glow follows the width, not the height
             Case{{100, 600}, {150, 1, 2.9, 1, -0.44, 0.5}, 125, 0, true}, // inset wider than the area
             Case{{1000, 600}, {0, 0, 2.9, 1, -0.44, 0.5}, 500, 500, true}, // intensity 0
             Case{{1000, 600}, {0, 1, -1, 1, -0.44, 0.5}, 500, 0, true},   // no stretch
             Case{{1000, 600}, {0, 1, 2.9, 1, -0.44, nan}, 500, 0, true},  // not a number
         }) {
        const AuroraGeometry g = auroraGeometry(c.size, c.p);
        EXPECT_DOUBLE_EQ(g.centre.x(), c.cx);
        EXPECT_DOUBLE_EQ(g.radius, c.radius);
        EXPECT_EQ(g.isEmpty(), c.empty);
    }
}

TEST(Aurora, TheManualRadialGradientHasItsEighteenStops)
{
    const QGradientStops stops = ultraSmoothRadialManual(Qt::white, Qt::transparent);
    ASSERT_EQ(stops.size(), 18);
    const double factors[] = {1, 0.98, 0.95, 0.90, 0.85, 0.78, 0.70, 0.60, 0.50, 0.40, 0.30, 0.22, 0.15, 0.10, 0.06, 0.03, 0.01};
    for (int i = 0; i < 17; ++i) {
        EXPECT_NEAR(stops[i].first, 0.05 * i, 1e-12);
        EXPECT_EQ(stops[i].second.rgb(), QColor(Qt::white).rgb());
        EXPECT_NEAR(stops[i].second.alphaF(), factors[i], 1e-3);
    }
    EXPECT_DOUBLE_EQ(stops[17].first, 0.85);
    EXPECT_EQ(stops[17].second.alpha(), 0);
}

QImage render(AuroraBackgroundView& view, bool dark)
{
    setRenderEnv(&view, RenderEnvValues{.colorScheme = dark ? mavrel::ColorScheme::dark : mavrel::ColorScheme::light});
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::DrawChildren); // its own painting only, no palette fill
    return image;
}

TEST(Aurora, BackgroundViewPaintsTheContentColourAndTheGlowAboveIt)
{
    QWidget host;
    host.resize(400, 300);
    AuroraBackgroundView* opaque = auroraBackgroundWithNoise(&host, 0);
    EXPECT_EQ(opaque->geometry(), host.rect()); // follows its host
    for (bool dark : {false, true}) {
        const QImage image = render(*opaque, dark);
        const QColor background = contentBackgroundColor(dark);
        EXPECT_EQ(image.pixelColor(200, 299).rgb(), background.rgb()); // below the glow
        EXPECT_NE(image.pixelColor(200, 18).rgb(), background.rgb());  // at its centre
    }
    EXPECT_EQ(contentBackgroundColor(false), QColor(248, 247, 245));
    EXPECT_EQ(contentBackgroundColor(true), QColor(10, 10, 10));

    // Intensity 0: the content colour alone; the glow alone: nothing at all.
    opaque->setParameters({0, 0, 2.9, 1, -0.44, 0.5});
    EXPECT_EQ(render(*opaque, false).pixelColor(200, 18).rgb(), contentBackgroundColor(false).rgb());
    AuroraBackgroundView* glow = auroraBackground(&host, 0);
    EXPECT_EQ(render(*glow, false).pixelColor(200, 18).alpha(), 0);
    EXPECT_FALSE(glow->hasContentBackground());
}

// The largest difference of one colour channel between two pictures of the same size (256 when the sizes differ).
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                             std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

TEST(Aurora, APartRepaintedFromTheKeptBackdropMatchesTheWholeDrawnAtOnce)
{
    // The backdrop is drawn once and parts are copied from it in bands: every pixel must be what drawing the
    // content colour and the glow straight onto the window gives, at any part and after a change of scheme.
    QWidget host;
    host.resize(400, 300);
    AuroraBackgroundView* view = auroraBackgroundWithNoise(&host, 60);
    for (bool dark : {false, true}) {
        const QImage whole = render(*view, dark);
        QImage expected(view->size(), QImage::Format_ARGB32);
        expected.fill(contentBackgroundColor(dark));
        QPainter direct(&expected);
        paintAurora(direct, QRectF(view->rect()), view->parameters(), auroraGlowColor(dark));
        direct.end();
        // Drawn through a premultiplied picture the glow may round one step differently, never more.
        EXPECT_LE(largestDifference(whole, expected), 1);

        // A card of 170 rows redrawn: the part is the kept backdrop, the rest is untouched.
        QImage part(view->size(), QImage::Format_ARGB32);
        part.fill(Qt::transparent);
        const QRect card(30, 41, 200, 170);
        view->render(&part, card.topLeft(), QRegion(card), QWidget::DrawChildren);
        EXPECT_LE(largestDifference(part.copy(card), expected.copy(card)), 1);
        EXPECT_EQ(part.pixelColor(10, 10).alpha(), 0);
    }
}

TEST(Aurora, OnlyAnInsetChangeMovesTheGlowGradually)
{
    QWidget host;
    host.resize(400, 300);
    AuroraBackgroundView* view = auroraBackgroundWithNoise(&host, 0);
    view->setParameters({0, 0.5, 2, 1, -0.44, 0.5});
    EXPECT_DOUBLE_EQ(view->parameters().intensity, 0.5);
    EXPECT_DOUBLE_EQ(view->drawnLeadingInset(), 0);
    view->setParameters({100, 0.5, 2, 1, -0.44, 0.5});
    EXPECT_DOUBLE_EQ(view->parameters().leadingInset, 100);
    EXPECT_LT(view->drawnLeadingInset(), 100); // still on its way
}

} // namespace
