// The strip as a dock: the band it keeps from maximised windows, where it goes once that band is kept, and, under
// an X display, the properties the window manager reads.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/StripDock.h"

#include "XcbReplies.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace mavrel;

TEST(StripDock, TheStrutKeepsTheTopBandDownToTheStripsBottomAcrossItsColumns)
{
    struct Case {
        const char* name;
        QRect strip, root;
        double scale;
        std::uint32_t top, startX, endX;
    };
    const Case cases[] = {
        {"at the top of a single screen", QRect(1200, 0, 232, 24), QRect(0, 0, 1440, 900), 1, 24, 1200, 1431},
        {"below a panel of 30", QRect(1200, 30, 232, 24), QRect(0, 0, 1440, 900), 1, 54, 1200, 1431},
        {"on a screen right of another", QRect(3000, 0, 100, 24), QRect(0, 0, 3360, 1080), 1, 24, 3000, 3099},
        {"root starting above the screen", QRect(100, 0, 100, 24), QRect(0, -200, 1920, 1280), 1, 224, 100, 199},
        {"doubled pixels", QRect(600, 0, 100, 24), QRect(0, 0, 720, 450), 2, 48, 1200, 1399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = topStripStrut(c.strip, c.root, c.scale);
        EXPECT_EQ(s[2], c.top);
        EXPECT_EQ(s[8], c.startX);
        EXPECT_EQ(s[9], c.endX);
        for (int i : {0, 1, 3, 4, 5, 6, 7, 10, 11})
            EXPECT_EQ(s[size_t(i)], 0u) << "value " << i;
    }
    // A strip with no size keeps nothing.
    EXPECT_EQ(topStripStrut(QRect(), QRect(0, 0, 100, 100), 1), (std::array<std::uint32_t, 12>{}));
}

TEST(StripDock, OnceItsBandIsKeptTheStripStaysWhereItWas)
{
    // Before any band: the top of the area left to windows.
    EXPECT_EQ(stripTop(QRect(0, 0, 1440, 900), std::nullopt), 0);
    EXPECT_EQ(stripTop(QRect(0, 30, 1440, 870), std::nullopt), 30);
    // The window manager moved the area below the strip's own band: the band is given back, not stepped under.
    EXPECT_EQ(stripTop(QRect(0, 24, 1440, 876), QRect(1200, 0, 232, 24)), 0);
    EXPECT_EQ(stripTop(QRect(0, 54, 1440, 846), QRect(1200, 30, 232, 24)), 30);
    // An area that does not end at the band (a panel added below it) is followed.
    EXPECT_EQ(stripTop(QRect(0, 60, 1440, 840), QRect(1200, 0, 232, 24)), 60);
}

namespace {
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};

std::uint32_t atomNamed(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, XcbFree> atom(xcb_intern_atom_reply(c, cookie, nullptr));
    return atom ? atom->atom : 0;
}

std::vector<std::uint32_t> windowProperty(xcb_connection_t* c, xcb_window_t w, const char* name)
{
    const std::uint32_t atom = atomNamed(c, name);
    if (!atom)
        return {};
    return propertyValues(c, w, atom);
}
} // namespace

TEST(StripDockX11, TheShownStripIsADockKeepingItsBand)
{
    auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb") ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    auto panel = std::make_shared<PanelItem>(QUuid::createUuid(), std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, PanelItemKind::custom,
                                             QStringLiteral("Strip"));
    StripStatusBarHost host(nullptr, std::make_shared<PanelStyle>(), nullptr);
    host.addItem(panel);
    QApplication::processEvents();
    QWidget* strip = host.window();
    ASSERT_TRUE(strip->isVisible());
    xcb_connection_t* c = x11->connection();
    const auto id = xcb_window_t(strip->winId());
    const auto type = windowProperty(c, id, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(type.empty());
    EXPECT_EQ(type.front(), atomNamed(c, "_NET_WM_WINDOW_TYPE_DOCK"));
    const auto strut = windowProperty(c, id, "_NET_WM_STRUT_PARTIAL");
    ASSERT_EQ(strut.size(), 12u);
    const QRect g = strip->geometry();
    const auto expected = topStripStrut(g, strip->screen()->virtualGeometry(), strip->devicePixelRatioF());
    EXPECT_EQ(std::vector<std::uint32_t>(expected.begin(), expected.end()), strut);
    EXPECT_EQ(strut[2], std::uint32_t(g.bottom() + 1));
    EXPECT_GT(strut[9], strut[8]);
}
