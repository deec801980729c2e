// The panel window against what a desktop's window manager and compositor may do to it: minimise it, show it
// without a compositor, where the transparent corners of its rounded content come out black, or with one that
// blends it over whatever lies behind, unreadable unless the compositor blurs that.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/PanelBackdrop.h"

#include "XcbAtom.h"

#include "mavrel/support/ViewScheme.h"
#include "mavrel/viewkit/Environment.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QRegion>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mavrel {

namespace {

// The announcement of a compositor that blurs behind windows, on the root, and the property a window asks with.
constexpr const char* blurBehindAtom = "_KDE_NET_WM_BLUR_BEHIND_REGION";

template <typename T> using DesktopReply = std::unique_ptr<T, decltype(&std::free)>;

// The screen the display was opened on (":0.1" is screen 1): the panels show on it.
int displayScreen()
{
    if (const char* display = std::getenv("DISPLAY"))
        if (const char* dot = std::strrchr(display, '.'); dot && std::strrchr(display, ':') < dot)
            return std::atoi(dot + 1);
    return 0;
}

xcb_window_t screenRoot(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int n = displayScreen(); n > 0 && it.rem > 1; --n)
        xcb_screen_next(&it);
    return it.data ? it.data->root : xcb_window_t(XCB_NONE);
}

// The selection a compositing manager of the display's screen owns.
xcb_atom_t compositorSelection(xcb_connection_t* c)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string(displayScreen());
    return internXcbAtom(c, name.c_str());
}

// Whether a compositing manager blends windows on the display.
bool desktopComposites(xcb_connection_t* c, xcb_atom_t selection)
{
    if (selection == XCB_ATOM_NONE)
        return false;
    DesktopReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

// Whether the root holds the announcement, whatever its value.
bool rootAnnounces(xcb_connection_t* c, xcb_window_t root, xcb_atom_t announcement)
{
    // Asked for none of its value: the reply's type says whether it is there.
    DesktopReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, announcement, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr), &std::free);
    return reply && reply->type != XCB_NONE;
}

// The property's value: x, y, width and height of each rectangle of the region.
std::vector<std::uint32_t> regionValues(const QRegion& region)
{
    std::vector<std::uint32_t> values;
    for (const QRect& r : region)
        for (const int v : {r.x(), r.y(), r.width(), r.height()})
            values.push_back(std::uint32_t(v));
    return values;
}

} // namespace

PanelWindowLook panelWindowLook(bool translucentWindow, DesktopBackdrop desktop, bool rounded)
{
    PanelWindowLook look;
    // Blur only over a window whose transparent pixels are blended: an opaque one hides what lies behind anyway.
    look.blurBehind = translucentWindow && desktop.composites && desktop.offersBlurBehind;
    look.opaqueMaterial = !look.blurBehind;
    // Where nothing blends a window's transparent pixels the server shows them black.
    look.cutToCorners = translucentWindow && !desktop.composites && rounded;
    return look;
}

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

// Follows the announcement on the root while the application runs: a compositor's blur switched on or off, or the
// compositor gone with it.
class PanelWindow::DesktopWatch : public QAbstractNativeEventFilter {
public:
    DesktopWatch(xcb_connection_t* c, std::function<void()> changed) : c_(c), root_(screenRoot(c)), changed_(std::move(changed))
    {
        announcement_ = internXcbAtom(c, blurBehindAtom);
        compositor_ = compositorSelection(c);
        selectPropertyChanges(c, root_);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DesktopWatch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    DesktopBackdrop ask() const
    {
        DesktopBackdrop d;
        d.composites = desktopComposites(c_, compositor_);
        d.offersBlurBehind = announcement_ != XCB_ATOM_NONE && rootAnnounces(c_, root_, announcement_);
        return d;
    }
    xcb_atom_t announcement() const { return announcement_; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (changed_ && isPropertyChange(eventType, message, root_, announcement_))
            changed_();
        return false;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t announcement_ = XCB_ATOM_NONE;
    xcb_atom_t compositor_ = XCB_ATOM_NONE;
    std::function<void()> changed_;
};

PanelWindow::~PanelWindow() = default;

namespace {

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
    applyLook();
}

PanelWindowLook PanelWindow::look() const
{
    return panelWindowLook(testAttribute(Qt::WA_TranslucentBackground), desktop_, cornerRadius_ > 0);
}

void PanelWindow::followDesktop()
{
    // Asked before each showing: a compositor may have started or stopped since. Where none blends the window's
    // transparent pixels the server shows them black (a shape cut from a window of 32 bits too, under a reparenting
    // window manager), so a window not yet made is made opaque there and cut to its corners. A native window keeps
    // the depth it was made with.
    if (xcb_connection_t* c = qtXcbConnection()) {
        if (!watch_)
            watch_ = std::make_unique<DesktopWatch>(c, [this] {
                desktop_ = watch_->ask();
                applyLook();
            });
        desktop_ = watch_->ask();
    } else {
        // Anywhere but X11 the platform blends windows; nothing there is known to blur behind them.
        desktop_ = DesktopBackdrop{true, false};
    }
    if (!testAttribute(Qt::WA_WState_Created) && testAttribute(Qt::WA_TranslucentBackground) != desktop_.composites) {
        setAttribute(Qt::WA_TranslucentBackground, desktop_.composites);
        setAttribute(Qt::WA_NoSystemBackground, desktop_.composites);
    }
}

void PanelWindow::applyLook()
{
    const PanelWindowLook now = look();
    cutCorners(now.cutToCorners);
    askBlurBehind(now.blurBehind);
    // The views inside choose their material by it; so does what the desktop itself asks.
    viewkit::RenderEnvValues env;
    env.reduceTransparency = now.opaqueMaterial || applicationDisplayOptions().reduceTransparency;
    viewkit::setRenderEnv(this, env);
}

void PanelWindow::cutCorners(bool cut)
{
    // Only a window made transparent before the compositor went is cut: an opaque one shows square corners in its
    // own colour, as a reparenting window manager may put a black window of its own behind a cut one.
    if (!cut) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    const QRegion region = roundedRegion(size(), cornerRadius_);
    if (mask() != region)
        setMask(region);
}

void PanelWindow::askBlurBehind(bool on)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c || !watch_ || !testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = xcb_window_t(winId());
    if (!on) {
        if (blurRegion_) {
            xcb_delete_property(c, id, watch_->announcement());
            xcb_flush(c);
            blurRegion_.reset();
        }
        return;
    }
    // Over the rounded shape, in the display's pixels.
    const qreal scale = windowHandle() ? windowHandle()->devicePixelRatio() : 1.0;
    const QRegion region = roundedRegion(QSize(int(std::lround(width() * scale)), int(std::lround(height() * scale))), cornerRadius_ * scale);
    if (blurRegion_ == region)
        return;
    const std::vector<std::uint32_t> values = regionValues(region);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, watch_->announcement(), XCB_ATOM_CARDINAL, 32, std::uint32_t(values.size()), values.data());
    xcb_flush(c);
    blurRegion_ = region;
}

void PanelWindow::showEvent(QShowEvent* event)
{
    applyLook();
    QWidget::showEvent(event);
}

void PanelWindow::resizeEvent(QResizeEvent* event)
{
    applyLook();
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
