#pragma once
// Signals that end a program the way its own quit does: the handler only writes a byte, and the event loop, woken
// by it, quits outside the handler, so what the program does on its way out (saving, removing its socket) is done.
#include <QObject>
#include <QString>

#include <vector>

class QSocketNotifier;

namespace tolvane {

class QuitOnSignals : public QObject {
public:
    struct Options {
        std::vector<int> signals;
        QString quitting; // logged when one arrives
        // After the first, the signals end the process at once (a stop that hangs is not waited for); else each
        // is caught like the first.
        bool nextEndsAtOnce = false;
    };
    // Installs the handlers for the life of this object (one at a time in a process).
    explicit QuitOnSignals(Options options, QObject* parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    bool installed() const { return notifier_ != nullptr; }
    // From now on the signals end the process at once, as `nextEndsAtOnce` makes them after the first: for a program
    // that has put what it keeps safe and has nothing left worth waiting for.
    void endAtOnceFromNow();

private:
    Options options_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tolvane
