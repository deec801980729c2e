#include "tolvane/DeferredSave.h"

#include <algorithm>

namespace tolvane {

namespace {
double seconds(std::chrono::milliseconds d) { return std::chrono::duration<double>(d).count(); }
} // namespace

DeferredSave::DeferredSave(std::string label, std::chrono::milliseconds delay, std::function<bool()> save, Scheduler* timer)
    : save_(std::move(save)), timer_(timer), delay_(delay), queue_(std::move(label), QualityOfService::utility)
{
}

void DeferredSave::attemptAfter(std::chrono::milliseconds wait, quint64 generation)
{
    if (timer_)
        timer_->schedule(seconds(wait), [this, generation] { queue_.sync([&] { attempt(generation); }); });
    else
        queue_.asyncAfter(seconds(wait), [this, generation] { attempt(generation); });
}

void DeferredSave::changed()
{
    quint64 generation;
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
        delay = delay_;
        ++planned_;
    }
    // Only the last change of a burst saves: the earlier ones find a newer generation.
    attemptAfter(delay, generation);
}

void DeferredSave::attempt(quint64 generation)
{
    // Counted until it ends; a try again it plans is counted before that.
    struct Ended {
        DeferredSave& save;
        ~Ended()
        {
            std::lock_guard lock(save.mutex_);
            --save.planned_;
        }
    } ended{*this};
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
    }
    const bool saved = save_();
    std::chrono::milliseconds wait;
    {
        std::lock_guard lock(mutex_);
        if (saved) {
            nextRetry_ = firstRetry_;
            return;
        }
        // A newer change plans a save of its own; otherwise nothing would save what is pending until the next
        // change or the quit, and a quit that never comes (a kill, a power loss) would lose it.
        if (generation != generation_)
            return;
        wait = nextRetry_;
        nextRetry_ = std::min(nextRetry_ * 2, lastRetry_);
        ++planned_;
    }
    attemptAfter(wait, generation);
}

bool DeferredSave::isIdle() const
{
    std::lock_guard lock(mutex_);
    return planned_ == 0;
}

void DeferredSave::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void DeferredSave::setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds last)
{
    std::lock_guard lock(mutex_);
    firstRetry_ = first;
    lastRetry_ = std::max(first, last);
    nextRetry_ = first;
}

} // namespace tolvane
