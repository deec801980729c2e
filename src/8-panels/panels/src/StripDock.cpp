#include "mavrel/monitor/panels/StripDock.h"

#include "XcbAtom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace mavrel {

std::array<std::uint32_t, 12> topStripStrut(const QRect& strip, const QRect& root, double scale)
{
    std::array<std::uint32_t, 12> s{};
    if (strip.isEmpty())
        return s;
    auto px = [scale](int v) { return std::uint32_t(std::max(0.0, std::ceil(v * scale))); };
    s[2] = px(strip.bottom() + 1 - root.top());
    s[8] = px(strip.left() - root.left());
    s[9] = std::max(s[8], px(strip.right() + 1 - root.left()) - 1);
    return s;
}

int stripTop(const QRect& available, const std::optional<QRect>& keptBand)
{
    if (keptBand && available.top() == keptBand->bottom() + 1)
        return keptBand->top();
    return available.top();
}

xcb_connection_t* qtXcbConnection()
{
    auto* x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internXcbAtom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool selectPropertyChanges(xcb_connection_t* c, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    if (!attributes)
        return false;
    if (!(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    return true;
}

bool isPropertyChange(const QByteArray& eventType, const void* message, xcb_window_t window, xcb_atom_t property)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return notify->window == window && notify->atom == property;
}

bool applyStripDock(QWidget* window)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c || !window)
        return false;
    const auto id = xcb_window_t(window->winId()); // made now where it is not yet: the type goes before the first map
    const xcb_atom_t type = internXcbAtom(c, "_NET_WM_WINDOW_TYPE"), dock = internXcbAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t partial = internXcbAtom(c, "_NET_WM_STRUT_PARTIAL"), strut = internXcbAtom(c, "_NET_WM_STRUT");
    if (!type || !dock || !partial || !strut)
        return false;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &dock);
    QRect root;
    if (QScreen* s = window->screen())
        root = s->virtualGeometry();
    const auto values = topStripStrut(window->geometry(), root, window->devicePixelRatioF());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, partial, XCB_ATOM_CARDINAL, 32, 12, values.data());
    // The older four-value form, for window managers that read only that one.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, strut, XCB_ATOM_CARDINAL, 32, 4, values.data());
    xcb_flush(c);
    return true;
}

} // namespace mavrel
