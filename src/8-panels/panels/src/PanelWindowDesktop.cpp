// The panel window against what a desktop's window manager may do to it: minimise it, or show it without a
// compositor, where the transparent corners of its rounded content come out black.
#include "mavrel/monitor/panels/MonitorController.h"

#include "XcbAtom.h"

#include <QEvent>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace mavrel {

namespace {

// Whether a compositing manager blends windows on the display; anywhere but X11 the platform does.
bool desktopComposites()
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return true;
    // The screen the display was opened on (":0.1" is screen 1): the panels show on it.
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY"))
        if (const char* dot = std::strrchr(display, '.'); dot && std::strrchr(display, ':') < dot)
            screen = std::atoi(dot + 1);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    const xcb_atom_t selection = internXcbAtom(c, name.c_str());
    if (selection == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

// The window's area less the pixels whose centres lie outside its rounded corners.
QRegion roundedRegion(QSize size, double radius)
{
    QRegion region(0, 0, size.width(), size.height());
    const int rows = std::min<int>(int(std::ceil(radius)), std::min(size.width(), size.height()) / 2);
    for (int row = 0; row < rows; ++row) {
        const double dy = radius - (row + 0.5);
        const int inset = std::max(0, int(std::ceil(radius - std::sqrt(std::max(0.0, radius * radius - dy * dy)) - 0.5)));
        if (inset == 0)
            continue;
        for (const int y : {row, size.height() - 1 - row}) {
            region -= QRegion(0, y, inset, 1);
            region -= QRegion(size.width() - inset, y, inset, 1);
        }
    }
    return region;
}

} // namespace

void PanelWindow::setCornerRadius(double radius)
{
    if (cornerRadius_ == radius)
        return;
    cornerRadius_ = radius;
    cutCorners();
}

void PanelWindow::cutCorners()
{
    // Only a window made transparent before the compositor went is cut: an opaque one shows square corners in its
    // own colour, as a reparenting window manager may put a black window of its own behind a cut one.
    if (composited_ || !testAttribute(Qt::WA_TranslucentBackground) || cornerRadius_ <= 0) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    const QRegion region = roundedRegion(size(), cornerRadius_);
    if (mask() != region)
        setMask(region);
}

void PanelWindow::followCompositing()
{
    // Asked before each showing: a compositor may have started or stopped since. Where none blends the window's
    // transparent pixels the server shows them black (a shape cut from a window of 32 bits too, under a reparenting
    // window manager), so a window not yet made is made opaque there and cut to its corners. A native window keeps
    // the depth it was made with.
    composited_ = desktopComposites();
    if (!testAttribute(Qt::WA_WState_Created) && testAttribute(Qt::WA_TranslucentBackground) != composited_) {
        setAttribute(Qt::WA_TranslucentBackground, composited_);
        setAttribute(Qt::WA_NoSystemBackground, composited_);
    }
}

void PanelWindow::showEvent(QShowEvent* event)
{
    cutCorners();
    QWidget::showEvent(event);
}

void PanelWindow::resizeEvent(QResizeEvent* event)
{
    cutCorners();
    QWidget::resizeEvent(event);
}

void PanelWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized))
        return;
    // Undone on the next turn, once the platform has taken in the change: a window still shown maps again, and one
    // hidden meanwhile shows as it should at its next showing rather than minimised.
    QMetaObject::invokeMethod(this, [this] {
        if (!(windowState() & Qt::WindowMinimized))
            return;
        setWindowState(windowState() & ~Qt::WindowMinimized);
        if (isVisible()) {
            raise();
            if (minimizeRefused)
                minimizeRefused();
        }
    }, Qt::QueuedConnection);
}

} // namespace mavrel
