#pragma once
// A save that waits for the end of a burst of changes, run on a queue of its own so the thread that makes the
// changes (the GUI thread) never touches the disk. The owner keeps what is pending and hands in the save, which
// answers whether everything pending reached the disk; each changed() starts the wait again, so a burst ends in one
// save, and flush() saves now and waits for it. A save that fails (a full disk) is tried again on its own, after a
// delay that doubles with each failure up to a ceiling, until one succeeds or a newer change brings its own save.
// Declare it as the owner's last member: its queue, whose saves read the owner's other members, goes first.
#include "tolvane/Dispatch.h"
#include "tolvane/Publisher.h"

#include <chrono>
#include <functional>
#include <mutex>

namespace tolvane {

class DeferredSave {
public:
    // `timer`, when given, times the waits instead of the queue's clock (tests hand in a ManualScheduler): its
    // due block runs the save on the queue and waits for it, so the scheduler is used by one thread at a time.
    DeferredSave(std::string label, std::chrono::milliseconds delay, std::function<bool()> save, Scheduler* timer = nullptr);
    DeferredSave(const DeferredSave&) = delete;
    DeferredSave& operator=(const DeferredSave&) = delete;

    // A change was made: the save runs once no other change has come for the delay.
    void changed();
    // Runs `block` on the save's queue and waits for it (the owner's flush: its save, now).
    void sync(const std::function<void()>& block) { queue_.sync(block); }
    void setDelay(std::chrono::milliseconds delay);

    static constexpr std::chrono::milliseconds defaultFirstRetry{2000};
    static constexpr std::chrono::milliseconds defaultLastRetry{60000};
    // The wait before the first try again of a failed save, and the most it grows to.
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds last);
    // Whether no save waits to run or runs now: tests wait for it instead of waiting a while.
    bool isIdle() const;

private:
    // On the queue: saves when `generation` is still the latest change, and plans the next try when it fails.
    void attempt(quint64 generation);
    // Plans attempt(generation) after `wait`.
    void attemptAfter(std::chrono::milliseconds wait, quint64 generation);

    std::function<bool()> save_;
    Scheduler* timer_;
    mutable std::mutex mutex_;
    std::chrono::milliseconds delay_;
    std::chrono::milliseconds firstRetry_ = defaultFirstRetry;
    std::chrono::milliseconds lastRetry_ = defaultLastRetry;
    std::chrono::milliseconds nextRetry_ = defaultFirstRetry;
    quint64 generation_ = 0;
    int planned_ = 0; // saves queued or running
    SerialQueue queue_;
};

} // namespace tolvane
