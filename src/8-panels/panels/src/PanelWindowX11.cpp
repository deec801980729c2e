#include "PanelWindowX11.h"

#include "XcbAtom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace mavrel {

bool preparePanelWindowMap(QWidget* window)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c || !window)
        return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = internXcbAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skips[] = {internXcbAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"), internXcbAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (!state || !skips[0] || !skips[1])
        return false;
    // Added to the states already set; Qt adds its own (above the others) as it maps the window.
    std::vector<xcb_atom_t> states;
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        states.assign(held, held + xcb_get_property_value_length(reply.get()) / 4);
    }
    for (const xcb_atom_t skip : skips)
        if (std::find(states.begin(), states.end(), skip) == states.end())
            states.push_back(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, std::uint32_t(states.size()), states.data());
    // Qt tells the window's place only when it thinks the window is elsewhere; the place goes out here in any case,
    // in the display's pixels as Qt maps it: scaled from the origin of the window's screen, which keeps its place.
    const QRect g = window->geometry();
    const QScreen* screen = window->windowHandle() ? window->windowHandle()->screen() : window->screen();
    const qreal scale = screen ? screen->devicePixelRatio() : 1;
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const QPoint at = (g.topLeft() - origin) * scale + origin;
    const QSize size = g.size() * scale;
    const std::int32_t values[] = {at.x(), at.y(), std::max(1, size.width()), std::max(1, size.height())};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         reinterpret_cast<const std::uint32_t*>(values));
    xcb_flush(c);
    return true;
}

} // namespace mavrel
