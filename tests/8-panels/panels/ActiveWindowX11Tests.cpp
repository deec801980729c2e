// The open panel follows the window manager's active window on an X display: the root window's
// _NET_ACTIVE_WINDOW, set here by hand through a connection of another client, as a window manager sets it.
#include "mavrel/monitor/panels/MonitorController.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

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
        const char* name = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        active = reply->atom;
        std::free(reply);
        xcb_flush(c);
    }
    ~OtherClient() { xcb_disconnect(c); }
    // What a window manager does when a window becomes the active one.
    void activate(xcb_window_t w)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c);
    }
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = 0;
    xcb_window_t windows[2]{};
};

// Counts the changes of the root's active window that reach this application, as they reach the panel's watch.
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
        return false;
    }
    xcb_atom_t atom;
    int seen = 0;
};

class ActiveWindowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        other = std::make_unique<OtherClient>();
        ASSERT_FALSE(xcb_connection_has_error(other->c));
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        controller = std::make_unique<MonitorController>(*store, host, nullptr, nullptr, clock);
        // Installed after the panel's watch, it sees each change first, in the same delivery.
        changes = std::make_unique<ActiveWindowChangesSeen>(other->active);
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
    void activate(xcb_window_t w)
    {
        const int before = changes->seen;
        other->activate(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes->seen > before; }, 10000)) << "the change never reached the application";
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Whether the panel is still open once the application has taken in that `w` became the active window.
    bool staysOpenAfter(xcb_window_t w)
    {
        activate(w);
        return controller->isPanelVisible();
    }
    bool closesAfter(xcb_window_t w) { return !staysOpenAfter(w); }
    static xcb_window_t idOf(QWidget* w) { return xcb_window_t(w->winId()); }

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
}
