#pragma once
// A save that waits for the end of a burst of changes, run on a queue of its own so the thread that makes the
// changes (the GUI thread) never touches the disk. The owner keeps what is pending and hands in the save; each
// changed() starts the wait again, so a burst ends in one save, and flush() saves now and waits for it.
// Declare it as the owner's last member: its queue, whose saves read the owner's other members, goes first.
#include "tolvane/Dispatch.h"

#include <chrono>
#include <functional>
#include <mutex>

namespace tolvane {

class DeferredSave {
public:
    DeferredSave(std::string label, std::chrono::milliseconds delay, std::function<void()> save);
    DeferredSave(const DeferredSave&) = delete;
    DeferredSave& operator=(const DeferredSave&) = delete;

    // A change was made: the save runs once no other change has come for the delay.
    void changed();
    // Runs `block` on the save's queue and waits for it (the owner's flush: its save, now).
    void sync(const std::function<void()>& block) { queue_.sync(block); }
    void setDelay(std::chrono::milliseconds delay);

private:
    std::function<void()> save_;
    std::mutex mutex_;
    std::chrono::milliseconds delay_;
    quint64 generation_ = 0;
    SerialQueue queue_;
};

} // namespace tolvane
