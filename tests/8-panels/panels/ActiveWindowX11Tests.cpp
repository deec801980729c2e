// The open panel follows the window manager's active window on an X display: the root window's
// _NET_ACTIVE_WINDOW, set here by hand through a connection of another client, as a window manager sets it.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/PanelViews.h"

#include "XcbReplies.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Another application: its own connection to the display, with two windows of its own.
struct OtherClient {
    OtherClient()
    {
        c = xcb_connect(nullptr, nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (xcb_window_t& w : windows) {
            w = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        active = atom("_NET_ACTIVE_WINDOW");
        xcb_flush(c);
    }
    xcb_atom_t atom(const char* name) { return internAtom(c, name); }
    ~OtherClient() { xcb_disconnect(c); }
    // What a window manager does when a window becomes the active one: with `focus`, the keyboard goes to it first.
    void activate(xcb_window_t w, bool focus = false)
    {
        if (focus)
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c);
    }
    // The window with the keyboard, as the display server tells any client.
    xcb_window_t keyboardOwner()
    {
        xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t w = reply ? reply->focus : 0;
        std::free(reply);
        return w;
    }
    // What a window manager sends when the user closes a window (its close key or menu).
    void requestClose(xcb_window_t w)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = w;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
    }
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = 0;
    xcb_window_t windows[2]{};
};

// Counts the changes of the root's active window, and the client messages, that reach this application, as they
// reach the panel's watch and Qt.
struct ActiveWindowChangesSeen : QAbstractNativeEventFilter {
    explicit ActiveWindowChangesSeen(xcb_atom_t a) : atom(a) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~ActiveWindowChangesSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == atom)
            ++seen;
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            if (reinterpret_cast<const xcb_client_message_event_t*>(event)->type == marker) {
                ++markers;
                return true;
            }
            ++messages;
        }
        return false;
    }
    xcb_atom_t atom;
    xcb_atom_t marker = XCB_ATOM_NONE;
    int seen = 0;
    int messages = 0;
    int markers = 0;
};

class ActiveWindowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        other = std::make_unique<OtherClient>();
        ASSERT_FALSE(xcb_connection_has_error(other->c));
        // A pointer left over where the panel opens by another test would hover a widget and open its detail, which
        // takes the keyboard.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomLeft());
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        controller = std::make_unique<MonitorController>(*store, host, nullptr, nullptr, clock);
        // Installed after the panel's watch, it sees each change first, in the same delivery.
        changes = std::make_unique<ActiveWindowChangesSeen>(other->active);
        changes->marker = other->atom("MAVREL_TEST_MARKER");
        ours.setGeometry(100, 300, 300, 200);
        ours.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
    }
    void open()
    {
        controller->handleClick(controller->model()->panelStore()->combinedPanel()->id(), false, QStringLiteral("A"));
        ASSERT_TRUE(controller->isPanelVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->mainWindow()));
    }
    // Makes `w` the active window and returns once this application has seen the change and what it queued
    // on it has run.
    void activate(xcb_window_t w, bool focus = false)
    {
        const int before = changes->seen;
        other->activate(w, focus);
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes->seen > before; }, 10000)) << "the change never reached the application";
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Returns once this application has taken in every event the display sent it so far and the display has done what
    // it asked on them, twice over for what those asks bring back: a message sent to itself comes after them all.
    void settle()
    {
        xcb_connection_t* qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::sendPostedEvents();
            const int before = changes->markers;
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = idOf(&ours);
            message.type = changes->marker;
            xcb_send_event(qt, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
            xcb_flush(qt);
            ASSERT_TRUE(QTest::qWaitFor([&] { return changes->markers > before; }, 10000)) << "the marker never came back";
            QCoreApplication::sendPostedEvents();
            std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
        }
    }
    // Whether the panel is still open once the application has taken in that `w` became the active window.
    bool staysOpenAfter(xcb_window_t w)
    {
        activate(w);
        return controller->isPanelVisible();
    }
    bool closesAfter(xcb_window_t w) { return !staysOpenAfter(w); }
    static xcb_window_t idOf(QWidget* w) { return xcb_window_t(w->winId()); }
    // Whether the keyboard reaches `w`, waiting for the display server to say so.
    bool keyboardGoesTo(xcb_window_t w) { return QTest::qWaitFor([&] { return other->keyboardOwner() == w; }, 5000); }
    // Hovers the combined panel's first widget, which links to a panel: the detail opens.
    void openDetail()
    {
        PanelView* view = nullptr;
        for (QWidget* w : controller->mainWindow()->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<PanelView*>(w))
                view = v;
        ASSERT_TRUE(view);
        const WidgetPtr linked = controller->model()->panelStore()->combinedPanel()->widgetStore()->panelWidgets()->items().front();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->widgetFrames().count(linked->id()) > 0; }, 5000));
        controller->hover().hover(view->widgetFrames().at(linked->id()).center());
        ASSERT_TRUE(controller->detailWindow()->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->detailWindow()));
    }

    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    FakeStatusBarHost host;
    tolvane::ManualScheduler clock;
    std::unique_ptr<MonitorController> controller;
    QWidget ours; // another window of the application
    std::unique_ptr<OtherClient> other;
    std::unique_ptr<ActiveWindowChangesSeen> changes;
};

} // namespace

TEST_F(ActiveWindowX11, AnotherApplicationsActivationClosesThePanelAlsoWhenThisOneWasNotActive)
{
    // Another application is active when the panel opens, and the user goes to another one.
    activate(other->windows[0]);
    open();
    EXPECT_TRUE(closesAfter(other->windows[1]));
    // Back to the first, from the panel that had the keyboard.
    open();
    EXPECT_TRUE(staysOpenAfter(idOf(controller->mainWindow())));
    EXPECT_TRUE(closesAfter(other->windows[0]));
    // From this application's own window, active when the panel opened.
    activate(idOf(&ours));
    open();
    EXPECT_TRUE(closesAfter(other->windows[1]));
}

TEST_F(ActiveWindowX11, TheOpenedPanelHasTheKeyboardSoCtrlWClosesIt)
{
    ours.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ours));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->mainWindow()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : controller->mainWindow(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(controller->isPanelVisible());
}

TEST_F(ActiveWindowX11, ThisApplicationsActivationFromAnothersClosesItButItsOwnWindowsDoNot)
{
    activate(other->windows[0]);
    open();
    EXPECT_TRUE(closesAfter(idOf(&ours))) << "this application activated from another's";
    // Within this application: the panel, its detail, another window, no window at all and back.
    open();
    for (xcb_window_t w : {idOf(controller->mainWindow()), idOf(controller->detailWindow()), idOf(&ours), xcb_window_t(0), idOf(&ours)})
        EXPECT_TRUE(staysOpenAfter(w)) << w;
    // From another application's window active as the panel opened: the panel's windows, the strip's, and that same
    // window told again (a window manager may set the same value twice) activate nothing.
    QWidget strip;
    strip.winId();
    host.windows.push_back(strip.windowHandle());
    const std::pair<const char*, xcb_window_t> fromAnother[] = {{"the panel", idOf(controller->mainWindow())},
                                                                {"its detail", idOf(controller->detailWindow())},
                                                                {"the strip", idOf(&strip)},
                                                                {"the same window", other->windows[0]}};
    for (const auto& [name, w] : fromAnother) {
        activate(other->windows[0]);
        open();
        EXPECT_TRUE(staysOpenAfter(w)) << name;
        controller->hidePanel();
    }
}

TEST_F(ActiveWindowX11, ClosingThePanelGivesTheKeyboardBackToTheWindowThatHadIt)
{
    xcb_map_window(other->c, other->windows[0]);
    const std::pair<const char*, xcb_window_t> before[] = {{"another application's", other->windows[0]}, {"this application's", idOf(&ours)}};
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"Ctrl+W", [this] { QTest::keyClick(controller->mainWindow(), Qt::Key_W, Qt::ControlModifier); }},
        {"a click on its item", [this] { controller->handleClick(controller->model()->panelStore()->combinedPanel()->id(), false, QStringLiteral("A")); }},
    };
    for (const auto& [owner, w] : before)
        for (const auto& [closing, close] : closings) {
            SCOPED_TRACE(std::string(owner) + ", " + closing);
            activate(w, true);
            ASSERT_TRUE(keyboardGoesTo(w));
            open();
            ASSERT_TRUE(keyboardGoesTo(idOf(controller->mainWindow()))) << "the panel takes it";
            close();
            ASSERT_FALSE(controller->isPanelVisible());
            EXPECT_TRUE(keyboardGoesTo(w));
        }
    // Closed by another application's activation, the panel leaves the keyboard where that went.
    activate(idOf(&ours), true);
    open();
    ASSERT_TRUE(keyboardGoesTo(idOf(controller->mainWindow())));
    activate(other->windows[0], true);
    ASSERT_FALSE(controller->isPanelVisible());
    // Whatever the application asked of the display before this answer has been done.
    std::free(xcb_get_input_focus_reply(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(),
                                        xcb_get_input_focus(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()), nullptr));
    EXPECT_EQ(other->keyboardOwner(), other->windows[0]);
}

TEST_F(ActiveWindowX11, TheOpenedDetailHasTheKeyboardUntilItCloses)
{
    open();
    ASSERT_TRUE(keyboardGoesTo(idOf(controller->mainWindow())));
    openDetail();
    EXPECT_TRUE(keyboardGoesTo(idOf(controller->detailWindow())));
    // Its grace over, the detail closes and the panel has the keyboard again.
    controller->hover().hoverEnded();
    clock.advance(DetailHover::dismissDelay * 2);
    ASSERT_FALSE(controller->detailWindow()->isVisible());
    EXPECT_TRUE(keyboardGoesTo(idOf(controller->mainWindow())));
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(ActiveWindowX11, TheWindowManagersCloseLeavesThePanelAndItsDetailOpen)
{
    open();
    openDetail();
    for (PanelWindow* window : {controller->mainWindow(), controller->detailWindow()}) {
        const int before = changes->messages;
        other->requestClose(idOf(window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes->messages > before; }, 10000)) << "the request never reached the application";
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(controller->mainWindow()->isVisible()) << window->isDetail();
        EXPECT_TRUE(controller->detailWindow()->isVisible()) << window->isDetail();
    }
    // Its own ways still close both.
    QTest::keyClick(controller->mainWindow(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(controller->mainWindow()->isVisible());
    EXPECT_FALSE(controller->detailWindow()->isVisible());
}

TEST_F(ActiveWindowX11, ClosedWithTheKeyboardOnNoWindowThePanelGivesNothingBack)
{
    activate(idOf(&ours), true);
    open();
    ASSERT_TRUE(keyboardGoesTo(idOf(controller->mainWindow())));
    // Everything the opening asked of the display done (an activation asked before the map is made after it).
    ASSERT_NO_FATAL_FAILURE(settle());
    // The user clicks the desktop: the window manager takes the keyboard to no window and makes none active.
    xcb_set_input_focus(other->c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    activate(XCB_NONE);
    ASSERT_TRUE(keyboardGoesTo(XCB_NONE));
    ASSERT_TRUE(controller->isPanelVisible());
    // Closed by its item, it leaves the keyboard where the user put it, not in the window used before.
    controller->handleClick(controller->model()->panelStore()->combinedPanel()->id(), false, QStringLiteral("A"));
    ASSERT_FALSE(controller->isPanelVisible());
    // Nothing to wait for when it is right: whatever the closing would ask of the display is done once it settles.
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(other->keyboardOwner(), xcb_window_t(XCB_NONE));
}
