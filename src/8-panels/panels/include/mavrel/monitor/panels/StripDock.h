#pragma once
// The strip window as a dock of the window manager's: a band along the top of the screen that maximised windows
// stay out of, so the strip never sits over their title buttons.
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>

class QWidget;

namespace mavrel {

// _NET_WM_STRUT_PARTIAL for a strip along the top of the root window: left, right, top, bottom, then each side's
// first and last pixel. Only the top band is kept, from the root's top to the strip's bottom edge, across the
// strip's own columns; `scale` turns the widget's pixels into the display's.
std::array<std::uint32_t, 12> topStripStrut(const QRect& strip, const QRect& root, double scale);

// Where the strip's top goes: the top of the area the window manager leaves to windows, except that once the
// strip's own band is kept (`keptBand`), the area starts below the strip, and that band is given back first.
int stripTop(const QRect& available, const std::optional<QRect>& keptBand);

// Marks `window` as a dock and keeps the band of its geometry on the X11 display; false elsewhere. The window
// manager reads the type when the window is mapped, so this goes before the first show.
bool applyStripDock(QWidget* window);

} // namespace mavrel
