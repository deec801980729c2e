/*
 * Drives a mouse-tracking view with hand-made Qt events and checks which clicks it takes, what it
 * passes to its callbacks, and how it follows the pointer over a widget beneath it. Events go
 * through QApplication::sendEvent, which delivers them before returning, so an expectation can
 * directly follow the send it concerns. Callbacks write into local counters and vectors, and the
 * expectations compare those with the exact sequence wanted.
 */
#include "mavrel/kit/MouseTracking.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using mavrel::kit::NSMouseTrackingView;

namespace {

// The point is in w's own coordinates and may lie outside it. The buttons argument is the state
// after the event, so a press passes LeftButton and a release leaves the default.
void sendMouseTo(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::NoButton)
{
    // In Qt a move is caused by no button; press and release name the one that changed.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(MouseTrackingViewTest, ClicksReachItOnlyWithAClickCallbackOrHitTesting)
{
    NSMouseTrackingView::Callbacks none;
    NSMouseTrackingView::Callbacks up;
    up.mouseUp = [](bool) {};
    NSMouseTrackingView::Callbacks down;
    down.mouseDown = [] {};
    EXPECT_FALSE(NSMouseTrackingView::takesHits(none, false));
    EXPECT_TRUE(NSMouseTrackingView::takesHits(none, true));
    EXPECT_TRUE(NSMouseTrackingView::takesHits(up, false));
    EXPECT_TRUE(NSMouseTrackingView::takesHits(down, false));

    QWidget behind;
    auto* view = new NSMouseTrackingView(&behind);
    view->setHitEnabled(false);
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Installing a click callback has to clear the transparency set a moment ago, even though hit
    // testing stays off.
    view->setCallbacks(up);
    EXPECT_FALSE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(MouseTrackingViewTest, PointsRunDownFromTheTopWhenFlippedAndUpFromTheBottomOtherwise)
{
    EXPECT_EQ(NSMouseTrackingView::reported({0, 0}, 80, true), QPointF(0, 0));
    // Unflipped points count from the bottom as height minus y, so 30 in a height of 80 gives 50;
    // x is untouched.
    EXPECT_EQ(NSMouseTrackingView::reported({0, 0}, 80, false), QPointF(0, 80));
    EXPECT_EQ(NSMouseTrackingView::reported({5, 30}, 80, false), QPointF(5, 50));
}

TEST(MouseTrackingViewTest, APressWithOnlyReleaseCallbackCallsNothingAndEveryReleaseReportsWhereItEnded)
{
    NSMouseTrackingView view;
    view.resize(100, 40);
    std::vector<bool> ups;
    int downs = 0;
    NSMouseTrackingView::Callbacks c;
    c.mouseUp = [&](bool inside) { ups.push_back(inside); };
    view.setCallbacks(c);
    sendMouseTo(&view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    sendMouseTo(&view, QEvent::MouseButtonRelease, {10, 10});
    sendMouseTo(&view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    // x = 150 lies beyond the 100 wide view, so this release reports false where the first
    // reported true.
    sendMouseTo(&view, QEvent::MouseButtonRelease, {150, 10});
    EXPECT_EQ(ups, (std::vector<bool>{true, false}));

    // Disabled: the view still takes the click but reports nothing.
    c.mouseDown = [&] { ++downs; };
    view.setCallbacks(c);
    view.setTrackingEnabled(false);
    sendMouseTo(&view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    sendMouseTo(&view, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(ups.size(), 2u);
    view.setTrackingEnabled(true);
    sendMouseTo(&view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    EXPECT_EQ(downs, 1);
}

TEST(MouseTrackingViewTest, ChangingTheOptionsRebuildsTheTrackingOnce)
{
    NSMouseTrackingView view;
    const int before = view.trackingRebuilds();
    view.setTrackingOptions(NSMouseTrackingView::defaultTrackingOptions | NSMouseTrackingView::mouseMovedOption);
    EXPECT_EQ(view.trackingRebuilds(), before + 1);
    EXPECT_TRUE(view.hasMouseTracking());
}

TEST(MouseTrackingViewTest, AWatcherThatLetsClicksThroughReportsThePointerOverTheWidgetBeneath)
{
    QWidget panel;
    panel.resize(200, 100);
    auto* view = new NSMouseTrackingView(&panel);
    view->setGeometry(panel.rect());
    // Flipped, the move at (20, 30) is reported unchanged; otherwise y would be 100 - 30 = 70.
    view->flipYAxis = true;
    view->setHitEnabled(false);
    std::vector<bool> overs;
    std::vector<QPointF> moves;
    NSMouseTrackingView::Callbacks c;
    c.mouseOverChanged = [&](bool on) { overs.push_back(on); };
    c.mouseMoved = [&](QPointF p) { moves.push_back(p); };
    view->setCallbacks(c);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Neither callback below is a click callback, so the view stays transparent and must pick
    // events up from the panel that receives them.
    QApplication::sendEvent(&panel, &enter);
    sendMouseTo(&panel, QEvent::MouseMove, {20, 30});
    EXPECT_TRUE(moves.empty()) << "moves are reported only when asked for";
    view->setTrackingOptions(view->trackingOptions() | NSMouseTrackingView::mouseMovedOption);
    // Qt sends moves without a held button only to widgets with mouse tracking on, so the panel
    // needs it as well.
    EXPECT_TRUE(panel.hasMouseTracking());
    sendMouseTo(&panel, QEvent::MouseMove, {20, 30});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&panel, &leave);
    EXPECT_EQ(overs, (std::vector<bool>{true, false}));
    EXPECT_EQ(moves, (std::vector<QPointF>{QPointF(20, 30)}));
}
