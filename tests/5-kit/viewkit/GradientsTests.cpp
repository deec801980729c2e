// Gradients coloured along a curve: the 33-stop radial fall-off, the fractions of the layer and image builders,
// the layer's stops and the image's colours, and the image builder's three refusals.
#include "mavrel/viewkit/Gradients.h"


#include <cmath>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::viewkit;

namespace {

kit::Curve linear() { return [](double x) { return x; }; }

} // namespace

TEST(Gradients, UltraSmoothRadialFadesAlongItsCurveAndEndsTwiceAtTheEdge)
{
    const QColor from(255, 0, 0, 200);
    const QGradientStops stops = ultraSmoothRadial(from, Qt::transparent);
    ASSERT_EQ(stops.size(), 33);
    const kit::CubicBezierCurve curve(QPointF(0.25, 0.1), QPointF(0.75, 0.9));
    for (int i = 0; i < 32; ++i) {
        const double t = i / 31.0;
        EXPECT_NEAR(stops[i].first, 0.85 * t, 1e-12) << i;
        EXPECT_EQ(stops[i].second.rgb(), from.rgb()) << i;
        EXPECT_NEAR(stops[i].second.alphaF(), from.alphaF() * (1 - curve.value(t)), 1e-3) << i;
    }
    EXPECT_NEAR(stops[0].second.alphaF(), from.alphaF(), 1e-3);   // full strength at the centre
    EXPECT_EQ(stops[31].second.alpha(), 0);                       // gone at 0.85 …
    EXPECT_DOUBLE_EQ(stops[31].first, 0.85);
    EXPECT_DOUBLE_EQ(stops[32].first, 0.85);                      // … where `to` takes over
    EXPECT_EQ(stops[32].second, QColor(Qt::transparent));
    // The curve eases: a third of the way the colour has lost less than a third of its strength.
    EXPECT_GT(stops[10].second.alphaF(), from.alphaF() * (1 - 10 / 31.0));
}

TEST(Gradients, FractionsRunFromZeroThroughOne)
{
    struct Case {
        int steps;
        std::vector<double> fractions;
    };
    const std::vector<Case> cases{
        {-1, {}}, {0, {}}, {1, {}}, {2, {0, 1}}, {3, {0, 0.5, 1}}, {5, {0, 0.25, 0.5, 0.75, 1}},
    };
    for (const auto& c : cases) {
        const auto got = gradientFractions(c.steps);
        ASSERT_EQ(got.size(), c.fractions.size()) << c.steps;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.fractions[i], 1e-12) << c.steps;
    }
    // A step that does not add up exactly still ends on 1.
    for (int steps : {7, 11, 50, 101}) {
        const auto got = gradientFractions(steps);
        ASSERT_EQ(got.size(), size_t(steps));
        EXPECT_DOUBLE_EQ(got.back(), 1.0);
    }
}

TEST(Gradients, TheLayerRunsDownItsBoundsWithLocationsBetweenTheStops)
{
    const QLinearGradient g = smoothGradientLayer({Qt::black, 0.2}, {Qt::white, 0.6}, linear(), 5);
    EXPECT_EQ(g.coordinateMode(), QGradient::ObjectBoundingMode);
    EXPECT_EQ(g.start(), QPointF(0.5, 0));
    EXPECT_EQ(g.finalStop(), QPointF(0.5, 1));
    const QGradientStops stops = g.stops();
    ASSERT_EQ(stops.size(), 5);
    const double locations[] = {0.2, 0.3, 0.4, 0.5, 0.6};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(stops[i].first, locations[i], 1e-9);
        EXPECT_NEAR(stops[i].second.redF(), i / 4.0, 1e-3);   // colours follow the curve, here straight
    }
    // The colour follows the curve while the locations stay even.
    const QGradientStops eased = smoothGradientLayer({Qt::black, 0}, {Qt::white, 1}, kit::curveOf(kit::CubicBezierCurve::easeIn()), 3).stops();
    ASSERT_EQ(eased.size(), 3);
    EXPECT_NEAR(eased[1].first, 0.5, 1e-9);
    EXPECT_LT(eased[1].second.redF(), 0.4);
}

TEST(Gradients, TheImageGoesFromBottomToTopAndRefusesWhatItCannotDraw)
{
    QStringList reports;
    const auto sink = [&](const QString& text) { reports << text; };
    const auto image = smoothGradientImage({Qt::red, 0.3}, {Qt::blue, 0.4}, linear(), 8, QSizeF(4.9, 64.7), sink);
    ASSERT_TRUE(image);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(image->size(), QSize(4, 64));   // sides cut to whole pixels
    const QColor bottom = image->pixelColor(2, 63), top = image->pixelColor(2, 0), middle = image->pixelColor(2, 32);
    EXPECT_GT(bottom.red(), 240);
    EXPECT_LT(bottom.blue(), 15);
    EXPECT_GT(top.blue(), 240);
    EXPECT_LT(top.red(), 15);
    // The stops' locations are not used: the colours spread over the whole height.
    EXPECT_NEAR(middle.red(), 127, 8);

    struct Case {
        QSizeF size;
        int steps;
        QString message;
    };
    const std::vector<Case> refusals{
        {QSizeF(0, 0), 8, QStringLiteral("Error: Unable to create CGContext")},
        {QSizeF(10, 0.5), 8, QStringLiteral("Error: Unable to create CGContext")},
        {QSizeF(std::nan(""), 10), 8, QStringLiteral("Error: Unable to create CGContext")},
        {QSizeF(1e12, 10), 8, QStringLiteral("Error: Unable to create CGContext")},
        {QSizeF(10, 10), 1, QStringLiteral("Error: Unable to create CGGradient")},
        {QSizeF(10, 10), 0, QStringLiteral("Error: Unable to create CGGradient")},
    };
    for (const auto& c : refusals) {
        reports.clear();
        EXPECT_FALSE(smoothGradientImage({Qt::red, 0}, {Qt::blue, 1}, linear(), c.steps, c.size, sink)) << c.message.toStdString();
        EXPECT_EQ(reports, QStringList{c.message});
    }
}
