// What a window manager finds on the shell's own strip as it maps it, read back from an X display.
#include "mavrel/shell/MenuBar.h"

#include "XcbReplies.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace mavrel::shell;

// The strip asks never to be given the keyboard: not as it maps (EWMH: a user time of 0 on the window, or on the
// window it names for its user time), nor on a click (ICCCM: WM_HINTS' input false).
TEST(ShellStripX11, TheStripAsksTheWindowManagerNeverToGiveItTheKeyboard)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ShellStatusItem item(StatusBackend::strip);
    QWidget* strip = item.strip();
    ASSERT_TRUE(strip);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const auto id = xcb_window_t(strip->winId());
    xcb_window_t timeWindow = id;
    if (const auto named = propertyValues(c, id, internAtom(c, "_NET_WM_USER_TIME_WINDOW")); !named.empty())
        timeWindow = named.front();
    const auto time = propertyValues(c, timeWindow, internAtom(c, "_NET_WM_USER_TIME"));
    ASSERT_EQ(time.size(), 1u) << "no user time: a window manager may give the strip the keyboard as it maps it";
    EXPECT_EQ(time.front(), 0u);
    const auto hints = propertyValues(c, id, XCB_ATOM_WM_HINTS);
    ASSERT_GE(hints.size(), 2u);
    EXPECT_TRUE(hints[0] & 1u) << "no input hint";
    EXPECT_EQ(hints[1], 0u) << "the strip takes the keyboard when given it";
    xcb_disconnect(c);
}
