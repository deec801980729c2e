#pragma once
// What the X11 tests ask of the display through xcb: replies freed as they go, atoms by name, a window's property.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

template <class T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

// The atom of `name`, made where the server has none yet; XCB_ATOM_NONE where the server does not answer.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    XReply<xcb_intern_atom_reply_t> a(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of `property` on `window` (up to 64 of them); empty where it is not set or not of 32-bit values.
inline std::vector<std::uint32_t> propertyValues(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    XReply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr), &std::free);
    if (!r || r->format != 32)
        return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return {v, v + xcb_get_property_value_length(r.get()) / 4};
}
