// The panels against a window manager's minimise, and the keyboard on clicks in and out of them, under a window
// manager of the test's own.
#include "PanelKeyboardX11Fixture.h"

#include <QStyleHints>

namespace {

// Closes the panel the moment a panel window's iconify (WM_STATE written) reaches the application, before the
// application has handled it: as another application's activation, told with it, closes the panel.
struct CloseOnIconify : QAbstractNativeEventFilter {
    CloseOnIconify(MonitorController& c, xcb_window_t w, xcb_atom_t state) : controller(c), window(w), wmState(state)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~CloseOnIconify() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || closed)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window != window || notify->atom != wmState || notify->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        closed = true;
        controller.hidePanel();
        return false;
    }
    MonitorController& controller;
    xcb_window_t window;
    xcb_atom_t wmState;
    bool closed = false;
};

// Counts the double clicks that reach a window's widgets.
struct DoubleClicksSeen : QObject {
    explicit DoubleClicksSeen(QWidget* w) : window(w) { qApp->installEventFilter(this); }
    ~DoubleClicksSeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window)
            ++seen;
        return false;
    }
    QWidget* window;
    int seen = 0;
};

} // namespace

TEST_F(ActiveWindowX11UnderAWindowManager, AMinimisedPanelClosedMeanwhileLeavesNoWindowMappedAndOneClickOpensIt)
{
    const xcb_atom_t wmState = internAtom(input->c, "WM_STATE");
    for (const bool detail : {false, true}) {
        SCOPED_TRACE(detail ? "the detail minimised" : "the panel minimised");
        clickItem();
        ASSERT_TRUE(opensMapped());
        if (detail)
            hoverLinkedWidget();
        PanelWindow* w = detail ? controller->detailWindow() : controller->mainWindow();
        {
            CloseOnIconify closing(*controller, idOf(w), wmState);
            minimise(w);
            ASSERT_TRUE(QTest::qWaitFor([&] { return closing.closed; }, 5000)) << "the iconify never reached the application";
            ASSERT_NO_FATAL_FAILURE(settle());
        }
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_FALSE(controller->isPanelVisible());
        EXPECT_FALSE(anyPanelWindowMapped()) << "a panel window is mapped while the panel is closed";
        EXPECT_FALSE(w->windowState() & Qt::WindowMinimized) << "Qt takes the hidden window as minimised";
        expectOneClickOpensAndTheNextCloses();
    }
}

TEST_F(ActiveWindowX11UnderAWindowManager, EachMinimiseThatGivesTheKeyboardToAnotherApplicationClosesThePanelAndLeavesNoWindow)
{
    const xcb_window_t another = xcb_generate_id(input->c);
    xcb_create_window(input->c, XCB_COPY_FROM_PARENT, another, input->root, 20, 20, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(input->c, another);
    input->sync();
    wm->afterIconify = [another] { return another; };
    // The iconify's undoing and the other application's activation race: several rounds of each window.
    for (int round = 0; round < 6; ++round) {
        const bool detail = round % 2;
        SCOPED_TRACE(round);
        clickItem();
        ASSERT_TRUE(opensMapped());
        if (detail)
            hoverLinkedWidget();
        minimise(detail ? static_cast<QWidget*>(controller->detailWindow()) : controller->mainWindow());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isPanelVisible(); }, 5000));
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_FALSE(anyPanelWindowMapped()) << "a panel window is mapped while the panel is closed";
        expectOneClickOpensAndTheNextCloses();
    }
}

TEST_F(ActiveWindowX11UnderAWindowManager, ADoubleClickInTheDetailKeepsTheKeyboardThereOnBothPresses)
{
    // Both presses within the interval, however slowly the display and the window manager answer.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
    clickItem();
    ASSERT_TRUE(opensMapped());
    hoverLinkedWidget();
    PanelWindow* detail = controller->detailWindow();
    ASSERT_TRUE(keyboardGoesTo(detail));
    // Each press in a panel window gives the keyboard to the application's main window.
    const xcb_window_t panelWindows[] = {idOf(controller->mainWindow()), idOf(detail)};
    const xcb_window_t elsewhere = idOf(&ours);
    wm->onClick = [panelWindows, elsewhere](xcb_window_t clicked) {
        return std::find(std::begin(panelWindows), std::end(panelWindows), clicked) != std::end(panelWindows) ? elsewhere : clicked;
    };
    DoubleClicksSeen doubles(detail);
    // Each press taken in before the next: the second one's keyboard is not the first one's.
    const QPoint at = detail->rect().center();
    clickIn(detail, at);
    ASSERT_TRUE(keyboardGoesTo(detail));
    ASSERT_EQ(doubles.seen, 0);
    clickIn(detail, at);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval);
    ASSERT_GE(doubles.seen, 1) << "the second press came as a press, not as a double click";
    EXPECT_TRUE(keyboardGoesTo(detail));
    EXPECT_TRUE(detail->isVisible());
}

TEST_F(ActiveWindowX11UnderAWindowManager, AClickInTheApplicationsOwnWindowLeavesTheKeyboardWhereTheWindowManagerGivesIt)
{
    const xcb_window_t mainWindow = idOf(&ours), own = wm->own;
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "the panel open" : "the panel closed");
        wm->onClick = nullptr;
        if (open) {
            clickItem();
            ASSERT_TRUE(opensMapped());
        }
        clickIn(&ours, QPoint(20, 20));
        ASSERT_TRUE(keyboardGoesTo(&ours));
        ASSERT_EQ(controller->isPanelVisible(), open);
        // The window manager keeps the keyboard to itself on the next click there: Qt, which still takes the main
        // window as the one with the keyboard, asks for nothing, and neither do the panels.
        wm->onClick = [mainWindow, own](xcb_window_t clicked) { return clicked == mainWindow ? own : clicked; };
        clickIn(&ours, QPoint(30, 30));
        EXPECT_EQ(keyboardOwner(), own);
        if (controller->isPanelVisible())
            controller->hidePanel();
    }
    wm->onClick = nullptr;
}
