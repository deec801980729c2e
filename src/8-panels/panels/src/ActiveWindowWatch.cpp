/*
 * Keeps track of which X11 window is active by following one property of the root window over Qt's
 * own connection. A property notification only prompts a fresh read of the value; when the window
 * differs from the recorded one, its owner is looked up, the record is updated and the callback
 * hears the owners before and after. The same record remembers the last active window outside the
 * panels, so that the keyboard can be handed back to it later. Asking who has the keyboard and
 * giving it away go straight to the display and leave the record alone.
 */
#include "ActiveWindowWatch.h"

#include "XcbAtom.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace mavrel {

struct ActiveWindowWatch::Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t active = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
};

namespace {
// xcb allocates replies with malloc and leaves them to the caller, so they are released with free,
// not delete.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;
} // namespace

std::unique_ptr<ActiveWindowWatch> ActiveWindowWatch::onX11(Owner owner, Changed changed)
{
    xcb_connection_t* c = qtXcbConnection();
    if (!c)
        return nullptr;
    auto display = std::make_unique<Display>();
    display->connection = c;
    display->root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    display->active = internXcbAtom(c, "_NET_ACTIVE_WINDOW");
    if (display->active == XCB_ATOM_NONE)
        return nullptr;
    // This atom may be missing without ending the watch: activate() then sets the focus directly.
    display->supported = internXcbAtom(c, "_NET_SUPPORTED");
    if (!selectPropertyChanges(c, display->root))
        return nullptr;
    return std::unique_ptr<ActiveWindowWatch>(new ActiveWindowWatch(std::move(display), std::move(owner), std::move(changed)));
}

ActiveWindowWatch::ActiveWindowWatch(std::unique_ptr<Display> display, Owner owner, Changed changed)
    : display_(std::move(display)), owner_(std::move(owner)), changed_(std::move(changed))
{
    // Records the starting window without calling changed_. owner_ is already called here, so it
    // must work before onX11() has returned.
    follow(read());
    qApp->installNativeEventFilter(this);
}

ActiveWindowWatch::~ActiveWindowWatch()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
}

std::uint32_t ActiveWindowWatch::read() const
{
    xcb_connection_t* c = display_->connection;
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, display_->root, display_->active, XCB_ATOM_WINDOW, 0, 1), nullptr), &std::free);
    // An unset property comes back with type None, so it reads as 0, the same as no active window.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

bool ActiveWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!isPropertyChange(eventType, message, display_->root, display_->active))
        return false;
    const std::uint32_t now = read();
    if (now == active_)
        return false;
    // Copied first, because follow() overwrites it. The filter returns false even after a change,
    // so Qt still handles the event.
    const ActiveWindowOwner before = activeOwner_;
    follow(now);
    changed_(before, activeOwner_);
    return false;
}

void ActiveWindowWatch::follow(std::uint32_t window)
{
    active_ = window;
    activeOwner_ = owner_(window);
    // With window 5 of another application active and then panel window 9, active_ becomes 9 while
    // outside_ stays 5.
    if (activeOwner_ == ActiveWindowOwner::application || activeOwner_ == ActiveWindowOwner::otherApplication)
        outside_ = window;
}

std::uint32_t ActiveWindowWatch::keyboardOwner() const
{
    xcb_connection_t* c = display_->connection;
    const XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    // None and PointerRoot are no window.
    return reply && reply->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? reply->focus : 0;
}

void ActiveWindowWatch::activate(std::uint32_t window) const
{
    if (!window)
        return;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == window) {
            w->requestActivate();
            return;
        }
    xcb_connection_t* c = display_->connection;
    bool managed = false;
    if (display_->supported != XCB_ATOM_NONE) {
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, display_->root, display_->supported, XCB_ATOM_ATOM, 0, 1024), nullptr), &std::free);
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            // The length is in bytes and an atom takes four: 240 bytes are 60 atoms.
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            managed = std::find(atoms, atoms + count, display_->active) != atoms + count;
        }
    }
    if (managed) {
        // Source 2: asked on the user's behalf, as a pager or task bar asks, which no focus-stealing rule holds back.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = display_->active;
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, display_->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    } else {
        // A window gone or unmapped since refuses the focus: that error is nobody's business.
        xcb_discard_reply(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME).sequence);
    }
    // xcb buffers requests; without the flush this one could wait until something else is sent.
    xcb_flush(c);
}

} // namespace mavrel
