#pragma once
// The panel windows on an X11 display: what the window manager reads as it maps them.

class QWidget;

namespace mavrel {

// Before a panel window is mapped: kept out of the taskbar and the pager, and its X11 window at the place and size
// it was given, since the window manager maps a window where the window is. False where there is no X11 display.
// The window manager drops the window's states when it is unmapped, so this goes before every showing.
bool preparePanelWindowMap(QWidget* window);

} // namespace mavrel
