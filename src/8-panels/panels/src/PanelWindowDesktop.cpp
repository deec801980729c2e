// The panel window against what a desktop's window manager may do to it: minimise it, or show it without a
// compositor, where the transparent corners of its rounded content come out black.
#include "mavrel/monitor/panels/MonitorController.h"

#include "XcbAtom.h"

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

// Whether `event` sets `window`'s WM_STATE to Iconic; `wmState` is that atom, asked of the display once.
bool setsIconic(xcb_connection_t* c, const xcb_generic_event_t* event, xcb_window_t window, std::uint32_t& wmState)
{
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window != window || notify->state != XCB_PROPERTY_NEW_VALUE)
        return false;
    if (wmState == XCB_ATOM_NONE)
        wmState = internXcbAtom(c, "WM_STATE");
    if (notify->atom != wmState)
        return false;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 1), nullptr), &std::free);
    constexpr std::uint32_t iconicState = 3;
    return state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4 &&
           *static_cast<const std::uint32_t*>(xcb_get_property_value(state.get())) == iconicState;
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

bool PanelWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // A window manager's iconify (WM_STATE Iconic) is taken here and kept from Qt, which would take the window as
    // minimised: its way back from that maps the window, hidden by then or not. The panel closes at once, as a
    // click elsewhere closes it; nothing maps the window again but its next showing.
    xcb_connection_t* c = eventType == "xcb_generic_event_t" ? qtXcbConnection() : nullptr;
    if (c && testAttribute(Qt::WA_WState_Created) &&
        setsIconic(c, static_cast<const xcb_generic_event_t*>(message), xcb_window_t(winId()), wmState_)) {
        if (minimized)
            minimized();
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

} // namespace mavrel
