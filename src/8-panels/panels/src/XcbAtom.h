#pragma once
// Atoms of the X11 display, asked of the connection Qt holds to it.
#include <xcb/xcb.h>

namespace mavrel {

// The connection the X11 platform holds to the display; none under any other platform (the offscreen one answers
// the X11 interface too, without a connection).
xcb_connection_t* qtXcbConnection();

// The atom of `name`, made when the display has none yet; XCB_ATOM_NONE when the display does not answer.
xcb_atom_t internXcbAtom(xcb_connection_t* c, const char* name);

} // namespace mavrel
