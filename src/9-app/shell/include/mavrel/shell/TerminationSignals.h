#pragma once
// SIGTERM (a logout, the session's service manager, `kill`), SIGHUP (the session or terminal going away) and
// SIGINT end the program the way its Quit does: the event loop ends, and the settings still pending are saved on
// the way out instead of being lost with the process.
#include "tolvane/QuitOnSignals.h"

#include <utility>

namespace mavrel::shell {

class TerminationSignals : public tolvane::QuitOnSignals {
public:
    // Installs the handlers for the life of this object (one at a time in a process); a signal quits the
    // application's event loop, and so does each one after it until endAtOnceFromNow().
    explicit TerminationSignals(QObject* parent = nullptr);
};

// The program's owner, made with the handlers installed and gone before they are removed. A second signal (a session
// that asks again) is caught like the first until what is pending is saved: when the event loop has ended
// (loopEnded) the owner saves it (Owner::savePending()), and from then on a signal ends the process at once, so a
// teardown that is slow is not waited for and takes nothing the user kept with it.
template <class Owner>
class WithTerminationSignals {
public:
    template <class... Args>
    explicit WithTerminationSignals(Args&&... args) : owner_(std::forward<Args>(args)...)
    {
    }
    Owner& owner() { return owner_; }
    const TerminationSignals& handlers() const { return handlers_; }
    void loopEnded()
    {
        owner_.savePending();
        handlers_.endAtOnceFromNow();
    }

private:
    TerminationSignals handlers_; // first: the last to go
    Owner owner_;
};

} // namespace mavrel::shell
