// The feature panels: the TRIM panel's glow and switch rules, the selected-items bar's icons and overflow, the
// delete bar's texts and hashing, and the benchmark panel's states (with the event loop).
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/views/ColoredViews.h"
#include "mavrel/ui/views/PanelViews.h"
#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <memory>

using namespace mavrel::ui;

namespace {

// Keeps handling events for the given time, in slices of up to 5 ms. A plain sleep would hold up
// the timers and animations that the tests wait for.
void spinPanelsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the events until the glow and the status text have ended their animations (they take glowDurationMs,
// longer on a busy machine).
bool untilSettled(const TrimView& view)
{
    // Waits for a condition instead of a fixed time, with 20 seconds as the limit. Callers check
    // the result, so a glow that never settles fails the test.
    return tolvane::processMainEventsUntil([&] { return !view.isGlowAnimating() && !view.isStatusFading(); }, std::chrono::seconds(20));
}

} // namespace

// The same kind of model goes in by two ways. The immediate one sets the glow and text at once;
// the animated one also applies the third value to the switch and the spinner, and lets the glow
// and the text run to their new state.
TEST(TrimPanel, ImmediateAndAnimatedGlow)
{
    TrimView view;
    // The third value is true on purpose: in the animated form it disables the switch and starts
    // the spinner, and here it must do neither.
    view.setup({true, "TRIM is on", true});
    EXPECT_EQ(view.glow().background, 1);
    EXPECT_EQ(view.glow().center, 1);
    // The outer glow is half lit in this form, while the animated form ends at 1 for the same "on"
    // state.
    EXPECT_EQ(view.glow().shadow, 0.5);
    // The immediate form leaves the switch's enabled state and the spinner alone.
    EXPECT_TRUE(view.switchButton->isEnabled());
    EXPECT_FALSE(view.loadingIndicator->isSpinning());
    EXPECT_TRUE(view.switchButton->isOn);
    EXPECT_EQ(view.statusLabel->text(), "TRIM is on");

    view.setupAnimated({false, "TRIM is off", true});
    // No events have run since the call, so the switch and the spinner change at once and only the
    // glow and the text take time.
    EXPECT_FALSE(view.switchButton->isEnabled());
    EXPECT_TRUE(view.loadingIndicator->isSpinning());
    EXPECT_TRUE(view.isGlowAnimating());
    EXPECT_TRUE(untilSettled(view));
    EXPECT_EQ(view.glow().background, 0);
    EXPECT_EQ(view.glow().shadow, 0);
    EXPECT_EQ(view.statusLabel->text(), "TRIM is off");

    // The panel turns on but keeps its text, so the glow runs while the label stays still. The
    // false at the end gives the switch back and stops the spinner.
    view.setupAnimated({true, "TRIM is off", false});
    EXPECT_FALSE(view.isStatusFading());   // the same text does not fade
    EXPECT_TRUE(view.switchButton->isEnabled());
    EXPECT_FALSE(view.loadingIndicator->isSpinning());
    EXPECT_TRUE(untilSettled(view));
    EXPECT_EQ(view.glow().background, 1);
    EXPECT_EQ(view.glow().center, 1);
    EXPECT_EQ(view.glow().shadow, 1);   // the animated form lights the outer glow fully
}

TEST(TrimPanel, SwitchReportsThroughTheLatestCallbackAndTheBoltStaysCentred)
{
    TrimView view;
    view.switchButton->isOn = true;
    Q_EMIT view.switchButton->action();   // no handler: nothing happens
    std::vector<bool> seen;
    // The handler is set after the panel is built, so the panel has to look it up when the switch
    // acts.
    view.callbacks.switchStateChanged = [&](bool on) { seen.push_back(on); };
    Q_EMIT view.switchButton->action();
    // The state is changed before the second signal, which shows that the report carries the
    // switch's current state and not one remembered from earlier.
    view.switchButton->isOn = false;
    Q_EMIT view.switchButton->action();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    // A panel laid out again keeps its bolt in the middle of the upper part (not where it was first placed).
    view.resize(900, 700);
    const QRectF top = view.topView->geometry();
    // A difference of one point leaves room for rounding to whole pixels.
    EXPECT_NEAR(view.boltRect().center().x(), top.center().x(), 1);
    EXPECT_NEAR(view.boltRect().center().y(), top.height() / 2, 1);
    // The bolt moves with the panel but does not grow with it.
    EXPECT_EQ(view.boltRect().size(), TrimView::boltSize);
}

TEST(TrimPanel, AppearanceColours)
{
    const auto light = TrimView::boltColors(false), dark = TrimView::boltColors(true);
    EXPECT_EQ(light.glowShadowOpacity, 0.5);
    EXPECT_EQ(dark.glowShadowOpacity, 0.1);
    // QColor keeps its channels as 16-bit integers, so an opacity of 0.4 does not come back
    // exactly.
    EXPECT_NEAR(light.boltBorder.alphaF(), 0.4, 0.01);
    EXPECT_NEAR(dark.boltBorder.alphaF(), 0.8, 0.01);
    EXPECT_NE(light.glassBlur, dark.glassBlur);
    EXPECT_NE(light.glowBackground, dark.glowBackground);
    const TrimView::Model a{true, "x", false}, b{true, "x", false};
    EXPECT_EQ(qHash(a, 1), qHash(b, 1));
}

// At most seven icons show and the label counts the rest: 10 items give 7 icons and "+3". Exactly
// seven items leave the label empty and hidden; the eighth brings it up.
TEST(DeletePanel, IconsAndOverflow)
{
    struct Case {
        size_t items;
        int icons;
        const char* overflow;
    };
    const Case cases[] = {{0, 0, ""}, {7, 7, ""}, {8, 7, "+1"}, {10, 7, "+3"}, {100, 7, "+93"}};
    LoginItemDeleteView view;
    const ImageRef icon = makeImage(QImage(20, 20, QImage::Format_ARGB32_Premultiplied));
    // One view takes the cases in turn, so a count must not add to the icons of the case before
    // it.
    for (const auto& c : cases) {
        view.setup({"n selected", std::vector<ImageRef>(c.items, icon)});
        EXPECT_EQ(view.iconCount(), c.icons) << c.items;
        EXPECT_EQ(view.exceedingIconCountLabel->text(), QString(c.overflow)) << c.items;
        // The panel is never shown, so isVisible() would be false throughout. isVisibleTo tells
        // whether the label would show together with the panel.
        EXPECT_EQ(view.exceedingIconCountLabel->isVisibleTo(&view), c.items > 7) << c.items;
    }
    // Going from ten items down to two checks the other direction: surplus icons have to go and
    // the overflow label has to hide again.
    view.setup({"t", std::vector<ImageRef>(10, icon)});
    view.setup({"t", std::vector<ImageRef>(2, icon)});
    EXPECT_EQ(view.iconCount(), 2);
    EXPECT_FALSE(view.exceedingIconCountLabel->isVisibleTo(&view));
}

TEST(DeletePanel, ButtonsUseTheLatestCallbacksAndModelsCompareIconsByIdentity)
{
    LoginItemDeleteView view;
    view.deleteButton->action();   // nothing set: nothing happens
    int deletes = 0, cancels = 0;
    // Both callbacks are replaced at once after the buttons exist, so a press must use what is set
    // at that time.
    view.callbacks = {[&] { ++deletes; }, [&] { ++cancels; }};
    view.deleteButton->action();
    view.cancelButton->action();
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(cancels, 1);

    QImage pixels(4, 4, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    // Two images made from the same pixels are still two references. A model holding one differs
    // from a model holding the other, as the pixels themselves are not compared.
    const ImageRef a = makeImage(pixels), b = makeImage(pixels);
    EXPECT_EQ((LoginItemDeleteView::Model{"t", {a}}), (LoginItemDeleteView::Model{"t", {a}}));
    EXPECT_EQ(qHash(LoginItemDeleteView::Model{"t", {a}}, 0), qHash(LoginItemDeleteView::Model{"t", {a}}, 0));
    EXPECT_NE((LoginItemDeleteView::Model{"t", {a}}), (LoginItemDeleteView::Model{"t", {b}}));
}

TEST(DeleteBar, TextsAbsentAndEmptyDiffer)
{
    DeleteActionView view;
    view.setup({"Left", "1 GB", "Right", "2 GB"});
    // An empty model has to clear the labels, or the texts of the previous model would stay on the
    // bar.
    view.setup({});
    EXPECT_TRUE(view.leftTitleLabel->text().isEmpty());
    EXPECT_TRUE(view.rightDetailLabel->text().isEmpty());
    // A text that is not set and a text that is set but empty are different values to the
    // comparison.
    const DeleteActionView::Model absent{}, empty{QString(""), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_NE(absent, empty);
    EXPECT_EQ(qHash(DeleteActionView::Model{"a", "b", "c", "d"}, 3), qHash(DeleteActionView::Model{"a", "b", "c", "d"}, 3));
    bool pressed = false;
    // The handler receives a flag, and a press on the button passes true.
    view.didPressDelete = [&](bool v) { pressed = v; };
    view.deleteButton->action();
    EXPECT_TRUE(pressed);
}

TEST(ContentTab, TakesPressesSoTheWindowDoesNotMove)
{
    QWidget window;
    auto* tab = new ContentTabView(&window);
    // A press that a child widget does not accept goes on to its parent in Qt, and the tab has to
    // stop it here. A new event starts out accepted, so the flag is cleared first; that way the
    // final check depends on how the press was handled.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.ignore();
    QCoreApplication::sendEvent(tab, &press);
    EXPECT_TRUE(press.isAccepted());
}

TEST(BenchmarkPanel, StatesFadeOnceAndPlacementFollowsTheSize)
{
    auto panel = std::make_unique<BenchmarkSpeedometer>();
    EXPECT_EQ(panel->spinnerOpacity(), 0);
    EXPECT_EQ(panel->checkmarkOpacity(), 0);
    panel->setState(BenchmarkSpeedometer::State::working);
    // Setting the state the panel is already in must not start the spinner a second time.
    panel->setState(BenchmarkSpeedometer::State::working);
    EXPECT_EQ(panel->loadingIndicator->startCount(), 1);
    // Each fade takes fadeMs, longer on a busy machine.
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return panel->spinnerOpacity() == 1; }, std::chrono::seconds(20)));
    // The spinner stops turning at once, while its fade out and the fade in of the check mark
    // still have to run.
    panel->setState(BenchmarkSpeedometer::State::finished);
    EXPECT_FALSE(panel->loadingIndicator->isSpinning());
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return panel->spinnerOpacity() == 0 && panel->checkmarkOpacity() == 1; },
                                                std::chrono::seconds(20)));
    // Starts another fade, so that the panel is destroyed while an animation is under way.
    panel->setState(BenchmarkSpeedometer::State::none);
    panel.reset();   // the running fade goes with the panel
    // Gives a timer left over from the destroyed panel time to fire, which would touch freed
    // memory.
    spinPanelsFor(50);

    // Things are centred across: (700 - 74) / 2 = 313 and (700 - 24) / 2 = 338. The decorations
    // sit on the lines at one and two thirds of the height (100 and 200), pushed 16 outwards. The
    // spinner and the check mark lie 21 above and below the middle position, (300 - 24) / 2 = 138.
    const auto at = BenchmarkSpeedometer::placement(QSizeF(700, 300));
    EXPECT_EQ(at.topDecoration, QRectF(313, 100 - 20.5 - 16, 74, 41));
    EXPECT_EQ(at.bottomDecoration, QRectF(313, 200 - 20.5 + 16, 74, 41));
    EXPECT_EQ(at.spinner, QRectF(338, 138 - 21, 24, 24));
    EXPECT_EQ(at.checkmark, QRectF(338, 138 + 21, 24, 24));
}

TEST(ColoredViews, ColourStencilAndClosure)
{
    ColoredView plain;
    plain.setBackgroundColor(ColorRef::fixedColor(Qt::red));
    plain.setBackgroundColor(std::nullopt);
    EXPECT_FALSE(plain.backgroundColor());

    ColoredImageView view;
    view.resize(10, 10);
    view.setColor(QColor(Qt::green));
    EXPECT_FALSE(view.shownColor());   // no image: nothing shows
    QImage shape(10, 10, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::black);
    view.setImage(makeImage(shape));
    EXPECT_EQ(view.shownColor(), QColor(Qt::green));
    // The closure takes precedence over the colour set directly, but it is asked at layout, so the
    // change shows after relayout().
    view.colorClosure = [] { return QColor(Qt::blue); };
    EXPECT_EQ(view.shownColor(), QColor(Qt::green));   // until the next layout
    view.relayout();
    EXPECT_EQ(view.shownColor(), QColor(Qt::blue));
    ColoredImageView uncoloured;
    uncoloured.setImage(makeImage(shape));
    // An image without a colour reports no colour, just as a colour without an image does above.
    EXPECT_FALSE(uncoloured.shownColor());

    view.setColor(std::nullopt);
    // The closure is removed so that the colour set next decides what is painted.
    view.colorClosure = nullptr;
    view.setColor(QColor(255, 0, 0));
    const QImage out = view.grab().toImage();
    // The shape is black, so its own red channel is 0. The value 255 in its middle shows that its
    // black is not painted as it is.
    EXPECT_EQ(QColor(out.pixel(5, 5)).red(), 255);
}
