#include "tolvane/DeferredSave.h"

namespace tolvane {

DeferredSave::DeferredSave(std::string label, std::chrono::milliseconds delay, std::function<void()> save)
    : save_(std::move(save)), delay_(delay), queue_(std::move(label), QualityOfService::utility)
{
}

void DeferredSave::changed()
{
    quint64 generation;
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
        delay = delay_;
    }
    // Only the last change of a burst saves: the earlier ones find a newer generation.
    queue_.asyncAfter(std::chrono::duration<double>(delay).count(), [this, generation] {
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_)
                return;
        }
        save_();
    });
}

void DeferredSave::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

} // namespace tolvane
