#include "mavrel/screens/Walkthrough.h"

#include <gtest/gtest.h>

using namespace mavrel::screens;

TEST(DiskAccessWalkthrough, SceneAtTheKeyTimes)
{
    const auto start = DiskAccessWalkthrough::evaluate(0);
    EXPECT_DOUBLE_EQ(start.windowOpacity, 0);
    EXPECT_EQ(start.cursor, QPointF(228, 272));
    EXPECT_EQ(start.lockOpacity + start.authOpacity + start.entryOpacity + start.boxOpacity, 0);

    const auto flashing = DiskAccessWalkthrough::evaluate(4.3);
    EXPECT_NEAR(flashing.lockOpacity, 1, 1e-6);

    const auto zoomed = DiskAccessWalkthrough::evaluate(4.55);
    EXPECT_NEAR(zoomed.windowScale, 2, 1e-3);
    EXPECT_NEAR(zoomed.windowTx, 50, 0.1);
    EXPECT_NEAR(zoomed.windowTy, -400, 0.5);
    EXPECT_DOUBLE_EQ(zoomed.lockOpacity, 0); // the flash ended at 4.5
    EXPECT_DOUBLE_EQ(zoomed.authOpacity, 0); // fades in from 4.614413
    EXPECT_EQ(zoomed.cursor, QPointF(43, 321));

    const auto entry = DiskAccessWalkthrough::evaluate(12);
    EXPECT_NEAR(entry.windowScale, 2, 1e-3);
    EXPECT_NEAR(entry.windowTx, -200, 0.5);
    EXPECT_NEAR(entry.windowTy, -120, 0.5);
    EXPECT_NEAR(entry.entryOpacity, 1, 1e-9);
    EXPECT_NEAR(entry.boxOpacity, 1, 1e-9);
    EXPECT_DOUBLE_EQ(entry.authOpacity, 0);
    EXPECT_EQ(entry.cursor, QPointF(192, 146));

    const auto fading = DiskAccessWalkthrough::evaluate(13.85);
    EXPECT_GT(fading.windowOpacity, 0);
    EXPECT_LT(fading.windowOpacity, 1);
    EXPECT_NEAR(fading.windowScale, 2, 1e-3);

    // The pointer steps to the start of its second path when that path begins.
    EXPECT_EQ(DiskAccessWalkthrough::evaluate(6.132487).cursor, QPointF(46, 326));
    // The loop starts over.
    EXPECT_DOUBLE_EQ(DiskAccessWalkthrough::evaluate(DiskAccessWalkthrough::loopDuration).windowOpacity, 0);
}

TEST(DiskAccessWalkthrough, TimingCurvesEndAtTheirEnds)
{
    for (double x : {0.0, 1.0})
        EXPECT_NEAR(timingCurve(0, 0, 0.097721, 1.021759, x), x, 1e-9);
    // The zoom curve covers most of its way early and then settles.
    EXPECT_GT(timingCurve(0, 0, 0.097721, 1.021759, 0.6), 0.9);
    EXPECT_LT(timingCurve(0, 0, 0.097721, 1.021759, 0.1), timingCurve(0, 0, 0.097721, 1.021759, 0.2));
    EXPECT_NEAR(timingCurve(0.42, 0, 0.58, 1, 0.5), 0.5, 1e-9);
}

TEST(DiskAccessWalkthrough, ClicksNameTheLayerUnderThem)
{
    const auto s = DiskAccessWalkthrough::evaluate(0);
    // The pointer sits at 228,272 of the window, whose corner is at 131.5,14.
    EXPECT_EQ(diskAccessLayerAt(s, QPointF(131.5 + 230, 14 + 275)), QStringLiteral("cursor"));
    EXPECT_EQ(diskAccessLayerAt(s, QPointF(20, 200)), QStringLiteral("diskaccess-bg"));
    EXPECT_EQ(diskAccessLayerAt(s, QPointF(131.5 + 100, 14 + 50)), QStringLiteral("diskaccess-auth"));
}
