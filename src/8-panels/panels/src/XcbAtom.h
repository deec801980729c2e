#pragma once
// Atoms of the X11 display, asked of the connection Qt holds to it.
#include <QByteArray>

#include <xcb/xcb.h>

namespace mavrel {

// The connection the X11 platform holds to the display; none under any other platform (the offscreen one answers
// the X11 interface too, without a connection).
xcb_connection_t* qtXcbConnection();

// The atom of `name`, made when the display has none yet; XCB_ATOM_NONE when the display does not answer.
xcb_atom_t internXcbAtom(xcb_connection_t* c, const char* name);

// Has the property changes of `window` (the root) come to this client too; what Qt selects there stays. False when
// the display does not answer.
bool selectPropertyChanges(xcb_connection_t* c, xcb_window_t window);

// Whether a native event of Qt's is a change of `property` on `window`.
bool isPropertyChange(const QByteArray& eventType, const void* message, xcb_window_t window, xcb_atom_t property);

} // namespace mavrel
