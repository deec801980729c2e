// The open panel follows the window manager's active window on an X display: the root window's
// _NET_ACTIVE_WINDOW, set here by hand through a connection of another client, as a window manager sets it.
#include "mavrel/monitor/panels/MonitorController.h"

#include <QApplication>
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
    // Makes `w` the active window, and tells whether the panel is still open once the change has come round.
    // Whether the panel is still open a while after `w` became the active window.
    bool staysOpenAfter(xcb_window_t w)
    {
        other->activate(w);
        (void)QTest::qWaitFor([this] { return !controller->isPanelVisible(); }, 300);
        return controller->isPanelVisible();
    }
    // Whether the panel closes once `w` became the active window, given all the time a busy machine may take.
    bool closesAfter(xcb_window_t w)
    {
        other->activate(w);
        return QTest::qWaitFor([this] { return !controller->isPanelVisible(); }, 10000);
    }
    static xcb_window_t idOf(QWidget* w) { return xcb_window_t(w->winId()); }

    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    FakeStatusBarHost host;
    tolvane::ManualScheduler clock;
    std::unique_ptr<MonitorController> controller;
    QWidget ours; // another window of the application
    std::unique_ptr<OtherClient> other;
};

} // namespace

TEST_F(ActiveWindowX11, AnotherApplicationsActivationClosesThePanelAlsoWhenThisOneWasNotActive)
{
    // Another application is active when the panel opens, and the user goes to another one.
    other->activate(other->windows[0]);
    QTest::qWait(100);
    open();
    EXPECT_TRUE(closesAfter(other->windows[1]));
    // Back to the first, from the panel that had the keyboard.
    open();
    EXPECT_TRUE(staysOpenAfter(idOf(controller->mainWindow())));
    EXPECT_TRUE(closesAfter(other->windows[0]));
    // From this application's own window, active when the panel opened.
    other->activate(idOf(&ours));
    QTest::qWait(100);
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
    other->activate(other->windows[0]);
    QTest::qWait(100);
    open();
    EXPECT_TRUE(closesAfter(idOf(&ours))) << "this application activated from another's";
    // Within this application: the panel, its detail, another window, no window at all and back.
    open();
    for (xcb_window_t w : {idOf(controller->mainWindow()), idOf(controller->detailWindow()), idOf(&ours), xcb_window_t(0), idOf(&ours)})
        EXPECT_TRUE(staysOpenAfter(w)) << w;
}
