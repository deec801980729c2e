#pragma once
// The window manager's active window on an X11 display (_NET_ACTIVE_WINDOW on the root window), followed through
// Qt's own connection to the display, and the keyboard's owner there.
#include "mavrel/monitor/panels/MonitorRuntime.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <memory>

namespace mavrel {

class ActiveWindowWatch : public QAbstractNativeEventFilter {
public:
    // Whose a window is, asked when it becomes the active one (a window that has gone since is no longer known).
    using Owner = std::function<ActiveWindowOwner(std::uint32_t window)>;
    using Changed = std::function<void(ActiveWindowOwner before, ActiveWindowOwner after)>;
    // None where the application does not run on an X11 display.
    static std::unique_ptr<ActiveWindowWatch> onX11(Owner owner, Changed changed);
    ~ActiveWindowWatch() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // The last active window that was no panel's, strip's or none: where the user was.
    std::uint32_t lastOutside() const { return outside_; }
    // The window with the X input focus now (asked of the display), 0 for none.
    std::uint32_t keyboardOwner() const;
    // Gives `window` the keyboard: this application's own through Qt, another's through the window manager as a
    // pager asks for it, or directly where no window manager takes such requests.
    void activate(std::uint32_t window) const;

private:
    struct Display;
    ActiveWindowWatch(std::unique_ptr<Display> display, Owner owner, Changed changed);
    std::uint32_t read() const;
    void follow(std::uint32_t window);

    std::unique_ptr<Display> display_;
    Owner owner_;
    Changed changed_;
    std::uint32_t active_ = 0;
    std::uint32_t outside_ = 0;
    ActiveWindowOwner activeOwner_ = ActiveWindowOwner::none;
};

} // namespace mavrel
