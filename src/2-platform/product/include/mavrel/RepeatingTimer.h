#pragma once
// A repeating timer that can be resumed and suspended any number of times in any order, and that never
// keeps its owner alive: each fire reaches the timer through a weak reference, so dropping the last
// reference ends the firing, also for a fire already queued.
#include "tolvane/Dispatch.h"

#include <functional>
#include <memory>
#include <mutex>

namespace mavrel {

class RepeatingTimer : public std::enable_shared_from_this<RepeatingTimer> {
public:
    enum class State { suspended, resumed };

    // First fire one interval after the first resume(), then every interval on that fixed schedule.
    // Fires run on `queue` (which must outlive the timer), or on a shared background queue when none.
    static std::shared_ptr<RepeatingTimer> make(double timeInterval, tolvane::SerialQueue* queue = nullptr, double leeway = 0);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    double timeInterval() const { return timeInterval_; }
    double leeway() const { return leeway_; }
    tolvane::SerialQueue* queue() const { return queue_; }

    // Read at every fire: a replacement takes effect at the next one.
    void setEventHandler(std::function<void()> handler);
    std::function<void()> eventHandler() const;

    State state() const;
    void resume();
    void suspend();

    // Whether the underlying schedule exists yet (it is made by the first resume()).
    bool hasSource() const;

private:
    struct Source;
    RepeatingTimer(double timeInterval, tolvane::SerialQueue* queue, double leeway);
    void fire();

    const double timeInterval_;
    tolvane::SerialQueue* const queue_;
    const double leeway_;
    mutable std::mutex mutex_;
    std::function<void()> handler_;
    State state_ = State::suspended;
    std::shared_ptr<Source> source_;
};

} // namespace mavrel
