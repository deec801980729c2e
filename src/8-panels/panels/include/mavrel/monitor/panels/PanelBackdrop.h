#pragma once
// What a panel window is drawn with on the desktop it shows on. A translucent material is readable only where the
// desktop blurs what lies behind the window; elsewhere the panel draws the material's opaque variant.
#include <QRegion>
#include <QSize>

namespace mavrel {

// What the desktop offers a window, as asked of the display.
struct DesktopBackdrop {
    bool composites = false;       // a compositing manager blends windows (the screen's _NET_WM_CM_Sn has an owner)
    bool offersBlurBehind = false; // it blurs behind a window that asks (_KDE_NET_WM_BLUR_BEHIND_REGION on the root)
    bool operator==(const DesktopBackdrop&) const = default;
};

struct PanelWindowLook {
    bool blurBehind = false;     // blur asked over the window's rounded shape, the translucent material kept
    bool opaqueMaterial = true;  // the material's reduced-transparency variant
    bool cutToCorners = false;   // the window cut to its rounded shape (a translucent one nothing blends)
    bool operator==(const PanelWindowLook&) const = default;
};

// `translucentWindow`: the window was made with an alpha channel; `rounded`: its content has rounded corners.
PanelWindowLook panelWindowLook(bool translucentWindow, DesktopBackdrop desktop, bool rounded);

// A window's area less the pixels whose centres lie outside its rounded corners.
QRegion roundedRegion(QSize size, double radius);

} // namespace mavrel
