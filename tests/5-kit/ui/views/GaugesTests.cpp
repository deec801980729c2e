// The speed gauge's rules and timing (with the event loop), and the battery capacities bar's fractions.
#include "mavrel/ui/views/DeviceViews.h"
#include "mavrel/ui/views/Shimmer.h"
#include "mavrel/ui/views/Speedometer.h"
#include "mavrel/kit/Animation.h"
#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <memory>

using namespace mavrel::ui;

namespace {

void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A shimmer `width` wide over a plain content, on a card that shows.
ShimmerView* shownShimmer(QWidget& card, int width)
{
    card.resize(width + 20, 40);
    auto* view = new ShimmerView(&card);
    view->resize(width, 20);
    view->setContentView(new QWidget);
    card.show();
    return view;
}

} // namespace

TEST(Speedometer, FillReadoutAndCounterRules)
{
    EXPECT_EQ(Speedometer::fillFraction(4000), 1);
    EXPECT_EQ(Speedometer::fillFraction(5000), 1);
    EXPECT_EQ(Speedometer::fillFraction(2000), 0.5);
    EXPECT_EQ(Speedometer::fillFraction(std::nan("")), 0);
    EXPECT_EQ(Speedometer::fillFraction(-10), 0);
    EXPECT_EQ(Speedometer::readoutText(1234.9), QString("1234"));
    EXPECT_EQ(Speedometer::readoutText(1e300), QString("9223372036854775807"));
    EXPECT_EQ(Speedometer::readoutText(std::nan("")), QString("0"));
    // 0.25 s at 30 Hz: a step of one 7.5th, the target reached on the 7th tick.
    const double step = Speedometer::counterStep(0, 2000, 0.25);
    EXPECT_DOUBLE_EQ(step, 2000 / 7.5);
    double v = 0;
    int ticks = 0;
    while (std::abs(2000 - (v + step)) > std::abs(step)) {
        v += step;
        ++ticks;
    }
    EXPECT_EQ(ticks + 1, 7);
    EXPECT_DOUBLE_EQ(Speedometer::sinkSeconds(0.5), 6);
}

TEST(Speedometer, ALiveSampleSupersedesAPendingFinalValue)
{
    Speedometer gauge;
    gauge.setValue(1500);
    spinFor(100);
    gauge.updateValue(800);
    spinFor(450);
    EXPECT_NE(gauge.currentSpeed(), 1500);
    EXPECT_EQ(gauge.barOpacity(), 1);
    EXPECT_GT(gauge.presentedFill(), 0);
    EXPECT_LE(gauge.presentedFill(), 0.2 + 1e-9);
}

TEST(Speedometer, AFinalValueStaysAndPendingWorkDiesWithTheGauge)
{
    auto gauge = std::make_unique<Speedometer>();
    gauge->setValue(1500);
    // The readout fades out, takes the value and fades back in (1.2 s, longer on a busy machine).
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return gauge->currentSpeed() == 1500 && std::abs(gauge->readoutOpacity() - 1) < 1e-9; },
                                                std::chrono::seconds(20)));
    EXPECT_DOUBLE_EQ(gauge->presentedFill(), 0.375);
    EXPECT_EQ(gauge->currentSpeed(), 1500);
    EXPECT_NEAR(gauge->readoutOpacity(), 1, 1e-9);
    gauge->updateValue(3000);
    EXPECT_TRUE(gauge->isCounting());
    gauge->setValue(100);
    gauge.reset();   // timers and completions are the gauge's children
    spinFor(400);
    SUCCEED();
}

TEST(BatteryBar, FractionsOfMaximumAndCharge)
{
    using F = BatteryBarView::Fractions;
    EXPECT_EQ(BatteryBarView::fractions({4000, 4500, 5000, false, 80}), (F{0.8 * 0.9, 0.9}));
    EXPECT_EQ(BatteryBarView::fractions({0, 6000, 5000, false, 100}), (F{1, 1}));   // health above 100 % holds at 1
    EXPECT_EQ(BatteryBarView::fractions({0, 4000, 0, false, 50}), (F{0.5, 1}));     // unknown design: no NaN
    EXPECT_EQ(BatteryBarView::fractions({0, 0, 0, false, 50}), (F{0, 0}));
    EXPECT_EQ(BatteryBarView::fractions({0, -5, 5000, false, 150}).health, 0);
    EXPECT_EQ(BatteryBarView::capacityText(4512), QString("4512 mAh"));
}

TEST(Shimmer, SweepTimeAndBand)
{
    ShimmerView::Settings s;
    EXPECT_DOUBLE_EQ(ShimmerView::sweepSeconds(230, s), 1.4);
    s.speed = 0;
    EXPECT_DOUBLE_EQ(ShimmerView::sweepSeconds(230, s), 230.4);   // no division by zero
    s = {};
    // 300 points at the default settings: extra = 300 + 230 + 0.4, so the band moves 2 × 300 + 530.4.
    EXPECT_DOUBLE_EQ(ShimmerView::travel(300, s), 1130.4);
    EXPECT_DOUBLE_EQ(ShimmerView::bandCentre(300, 0, s), -150);
    EXPECT_DOUBLE_EQ(ShimmerView::bandCentre(300, 1, s), 980.4);
    struct Case {
        double position, phase, highlight, alpha;
    };
    const Case cases[] = {
        {0, 0, 1, 1.0},                      // at rest the band ends at the leading edge
        {150, 0, 1, 1.0},
        {0, 150 / 1130.4, 1, 0.5},           // centre on the leading edge
        {150, 300 / 1130.4, 1, 0.5},         // centre in the middle of the content
        {75, 300 / 1130.4, 1, 0.75},         // a quarter length from the centre: half way back
        {75, 300 / 1130.4, 0.5, 1.0},        // a narrower highlight leaves that point outside
        {112.5, 300 / 1130.4, 0.5, 0.75},
        {300, 1, 1, 1.0},                    // the end of a sweep lies beyond the trailing edge
        {300, 450 / 1130.4, 1, 0.5},
    };
    for (const Case& c : cases) {
        s.highlightLength = c.highlight;
        EXPECT_NEAR(ShimmerView::maskAlpha(c.position, 300, c.phase, s), c.alpha, 1e-9) << c.position << " at " << c.phase;
    }
}

TEST(Shimmer, SweepPhaseFollowsTheFirstBegin)
{
    // 300 points at the default settings: one sweep is 300 / 230 + 0.4 seconds.
    const double sweep = 300.0 / 230 + 0.4;
    struct Case {
        double now, begin;
        bool backward;
        double phase;
    } cases[] = {
        {0.05, 0.1, false, 0},                     // before the first sweep begins
        {0.1, 0.1, false, 0},
        {0.1 + sweep / 4, 0.1, false, 0.25},
        {3.0, 0.1, false, 2.9 / sweep - 1},        // in the second sweep
        {0.1 + sweep / 4, 0.1, true, 0.75},        // backwards: the same phases in reverse
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ShimmerView::sweepPhase(c.now, c.begin, sweep, c.backward), c.phase, 1e-9) << c.now;
    EXPECT_EQ(ShimmerView::sweepPhase(1, 0, 0, false), 0);   // no sweep without a duration
}

// Started at 0 on a view 300 wide, stopped at 1, started again at 2.9: the sweeps keep the phase of the first
// start, so at 3.0 the band is 0.702 of the way through a sweep (2.9 s after the first began at 0.1).
TEST(Shimmer, AShimmerStartedAgainKeepsItsFirstStart)
{
    mavrel::kit::ManualAnimationClock clock;
    QWidget card;
    ShimmerView* view = shownShimmer(card, 300);
    EXPECT_NE(view->contentView(), nullptr);
    EXPECT_EQ(view->contentView()->parentWidget(), view);
    const double sweep = 300.0 / 230 + 0.4;

    EXPECT_FALSE(view->beginTime().has_value());
    view->setShimmering(true);
    ASSERT_TRUE(view->beginTime().has_value());
    EXPECT_NEAR(*view->beginTime(), 0.1, 1e-9);   // after the begin fade
    clock.advance(0.05);
    EXPECT_NEAR(view->coverOpacity(), 0.5, 1e-6);  // half way through the begin fade
    EXPECT_EQ(view->phase(), 0);                   // the first sweep has not begun
    clock.advance(0.95);
    EXPECT_NEAR(view->phase(), 0.9 / sweep, 1e-6);
    EXPECT_EQ(view->coverOpacity(), 0);

    // Stopping lets the sweep under way finish (at 0.1 + sweep), then the cover fades in over 0.3 s.
    view->setShimmering(false);
    EXPECT_FALSE(view->isShimmering());
    clock.advance(0.5);
    EXPECT_NEAR(view->phase(), 1.4 / sweep, 1e-6);
    EXPECT_EQ(view->coverOpacity(), 0);
    clock.advance(0.4);                            // 1.9: the last sweep is over, the fade under way
    EXPECT_EQ(view->phase(), 1);
    EXPECT_NEAR(view->coverOpacity(), (1.9 - (0.1 + sweep)) / 0.3, 1e-3);
    clock.advance(1.0);                            // 2.9: faded out, the mask gone
    EXPECT_EQ(view->coverOpacity(), 1);
    EXPECT_EQ(clock.runningCount(), 0);            // nothing wakes the program while idle

    view->setShimmering(true);
    EXPECT_NEAR(*view->beginTime(), 0.1, 1e-9);
    clock.advance(0.1);
    EXPECT_NEAR(view->phase(), 0.702, 0.001);
    EXPECT_EQ(view->coverOpacity(), 0);

    // Started again during the end fade: the shimmer goes on, on the same phases.
    view->setShimmering(false);
    clock.advance(sweep - std::fmod(2.9, sweep) + 0.05);   // from 3.0 into the end fade
    EXPECT_GT(view->coverOpacity(), 0);
    EXPECT_LT(view->coverOpacity(), 1);
    view->setShimmering(true);
    clock.advance(0.5);
    const double now = clock.now();
    EXPECT_NEAR(view->phase(), std::fmod(now - 0.1, sweep) / sweep, 1e-6);
    EXPECT_EQ(view->coverOpacity(), 0);
}

TEST(Shimmer, AHiddenShimmerStandsStillAndGoesOnWhenShownAgain)
{
    mavrel::kit::ManualAnimationClock clock;
    QWidget card;
    ShimmerView* view = shownShimmer(card, 100);
    view->setShimmering(true);
    const double sweep = 100.0 / 230 + 0.4;
    clock.advance(0.6);
    EXPECT_NEAR(view->phase(), 0.5 / sweep, 1e-6);
    card.hide();
    EXPECT_EQ(clock.runningCount(), 0);
    const double hiddenAt = view->phase();
    clock.advance(0.5);
    EXPECT_EQ(view->phase(), hiddenAt);
    card.show();
    EXPECT_NEAR(view->phase(), std::fmod(1.0, sweep) / sweep, 1e-6);
    EXPECT_EQ(clock.runningCount(), 1);
}
