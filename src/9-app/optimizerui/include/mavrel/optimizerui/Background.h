#pragma once
// Where the pages' blocking work runs (the daemon, systemd and the file system): a pool thread in the
// application, the calling thread in tests. Results come back through a guard on the owner's thread.
#include <QObject>
#include <QPointer>

#include <functional>

namespace mavrel::optimizerui {

using BackgroundRunner = std::function<void(std::function<void()>)>;

// The application's runner: QThreadPool's global pool.
BackgroundRunner poolRunner();

// Runs `work` on the owner's thread (at once when already there), unless the owner is gone. The guard is made
// on the owner's thread before the background work starts.
template <class Owner, class Work>
void deliverTo(const QPointer<Owner>& guard, Work work)
{
    Owner* owner = guard.data();
    if (!owner)
        return;
    QMetaObject::invokeMethod(owner, [guard, work = std::move(work)]() mutable {
        if (guard)
            work();
    });
}

} // namespace mavrel::optimizerui
