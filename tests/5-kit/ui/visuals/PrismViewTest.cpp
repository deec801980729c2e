/*
 * Checks the prism view that stands apart from the backdrop: its constants for light and dark, its
 * fallback without a device and its stop and start. The view gets its device from a function
 * passed in, so a test can withhold GL or supply it. Colours set on the view reach the prism it
 * owns, whose scene time stops and resumes with the view.
 */
#include "mavrel/visuals/PrismView.h"

#include <gtest/gtest.h>

#include <QThread>

using namespace mavrel::visuals;

TEST(PrismViewTest, OpacitiesFollowTheAppearance)
{
    EXPECT_EQ(PrismView::appearanceFor(false).viewOpacity, 0.9);
    EXPECT_EQ(PrismView::appearanceFor(false).noiseOpacity, 0.01);
    EXPECT_EQ(PrismView::appearanceFor(true).viewOpacity, 0.35);
    EXPECT_EQ(PrismView::appearanceFor(true).noiseOpacity, 0.03);
    // Its own constants, apart from the backdrop's prism.
    EXPECT_EQ(prismViewParameters.camera.distance, 2.5f);
    EXPECT_EQ(prismViewParameters.camera.zNear, 0.8f);
    EXPECT_EQ(prismViewParameters.rotationPeriod, 15);
    EXPECT_EQ(prismViewParameters.blurSigma, 200);
    EXPECT_TRUE(prismViewParameters.morphs);
    EXPECT_FALSE(PrismParameters{}.morphs);
    EXPECT_EQ(PrismParameters{}.rotationPeriod, 10);
}

// Every call must be harmless without a prism: colours are still remembered by the view, and
// stop() and start() have nothing to act on.
TEST(PrismViewTest, WithoutADeviceOnlyTheBackgroundAndGrainShow)
{
    PrismView view(nullptr, [] { return std::shared_ptr<GLDevice>(); });
    view.resize(120, 90);
    view.setColors({Qt::red});
    view.stop();
    view.start();
    EXPECT_EQ(view.prism(), nullptr);
    EXPECT_TRUE(view.surface()->pipelines().empty());
    EXPECT_EQ(view.colors().size(), 1u);
    EXPECT_FALSE(view.grab().isNull());
}

TEST(PrismViewTest, GlStopHoldsTheSceneAndStartGoesOn)
{
    auto device = GLDevice::createDefault();
    if (!device) {
        if (qEnvironmentVariableIsSet("MAVREL_REQUIRE_GL"))
            FAIL() << "no GL device although one is required";
        GTEST_SKIP() << "no GL on this platform";
    }
    PrismView view(nullptr, [device] { return device; });
    view.resize(160, 120);
    ASSERT_NE(view.prism(), nullptr);
    EXPECT_EQ(view.prism()->faceColors()[0], QColor(Qt::white));   // before colours are set: the default material
    view.setColors({Qt::red, Qt::green});
    EXPECT_EQ(view.prism()->faceColors()[4], QColor(Qt::red));
    view.stop();
    const double held = view.prism()->sceneTime();
    // Real time passes while stopped, and the scene time must not include it, either now or after
    // start(). The upper bound below catches a jump.
    QThread::msleep(30);
    EXPECT_EQ(view.prism()->sceneTime(), held);
    view.start();
    QThread::msleep(30);
    EXPECT_GT(view.prism()->sceneTime(), held);
    EXPECT_LT(view.prism()->sceneTime(), held + 5);   // goes on from where it stood
    EXPECT_TRUE(view.surface()->render());
}
