#pragma once
// SIGTERM (a logout, the session's service manager, `kill`), SIGHUP (the session or terminal going away) and
// SIGINT end the program the way its Quit does: the event loop ends, and the settings still pending are saved on
// the way out instead of being lost with the process.
#include <QObject>

class QSocketNotifier;

namespace mavrel::shell {

class TerminationSignals : public QObject {
public:
    // Installs the handlers for the life of this object (one at a time in a process); a signal quits the
    // application's event loop.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool installed() const { return notifier_ != nullptr; }

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace mavrel::shell
