#pragma once
// What the X11 tests ask of the display through xcb: replies freed as they go, and atoms by name.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

template <class T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

// The atom of `name`, made where the server has none yet; XCB_ATOM_NONE where the server does not answer.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    XReply<xcb_intern_atom_reply_t> a(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return a ? a->atom : xcb_atom_t(XCB_ATOM_NONE);
}
