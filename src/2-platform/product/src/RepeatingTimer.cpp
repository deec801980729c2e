#include "mavrel/RepeatingTimer.h"

#include <chrono>
#include <cmath>

namespace mavrel {

namespace {
using Clock = std::chrono::steady_clock;

tolvane::SerialQueue& defaultQueue()
{
    // Lives for the whole process, so fires pending at exit never touch a destroyed queue; stopped when the
    // application object goes, so none runs while exit takes the process apart.
    static auto* queue = tolvane::SerialQueue::makeForTheProcess("RepeatingTimer.default", tolvane::QualityOfService::standard);
    return *queue;
}

double secondsUntil(Clock::time_point t)
{
    return std::chrono::duration<double>(t - Clock::now()).count();
}
} // namespace

// The schedule: a fixed grid of deadlines, a generation that invalidates queued fires, and the weak
// way back to the timer.
struct RepeatingTimer::Source : std::enable_shared_from_this<Source> {
    std::mutex m;
    tolvane::SerialQueue* queue = nullptr;
    Clock::duration period{};
    Clock::time_point next;
    uint64_t generation = 0;
    bool running = false;
    bool cancelled = false;
    std::weak_ptr<RepeatingTimer> owner;

    // Caller holds m.
    void scheduleLocked()
    {
        const uint64_t gen = generation;
        std::weak_ptr<Source> weak = weak_from_this();
        queue->asyncAfter(std::max(0.0, secondsUntil(next)), [weak, gen] {
            if (auto self = weak.lock())
                self->tick(gen);
        });
    }

    void tick(uint64_t gen)
    {
        std::weak_ptr<RepeatingTimer> target;
        {
            std::lock_guard lock(m);
            if (cancelled || !running || gen != generation)
                return;
            // Missed deadlines are coalesced into this one fire; the grid stays where it was.
            const auto now = Clock::now();
            while (next <= now)
                next += period;
            scheduleLocked();
            target = owner;
        }
        if (auto timer = target.lock())
            timer->fire();
    }
};

std::shared_ptr<RepeatingTimer> RepeatingTimer::make(double timeInterval, tolvane::SerialQueue* queue, double leeway)
{
    return std::shared_ptr<RepeatingTimer>(new RepeatingTimer(timeInterval, queue, leeway));
}

RepeatingTimer::RepeatingTimer(double timeInterval, tolvane::SerialQueue* queue, double leeway)
    : timeInterval_(timeInterval)
    , queue_(queue)
    , leeway_(leeway)
{
}

RepeatingTimer::~RepeatingTimer()
{
    std::shared_ptr<Source> source;
    {
        std::lock_guard lock(mutex_);
        source = source_;
        handler_ = nullptr;
    }
    if (source) {
        std::lock_guard lock(source->m);
        source->cancelled = true;
        source->running = false;
        ++source->generation;
        source->owner.reset();
    }
}

void RepeatingTimer::setEventHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::function<void()> RepeatingTimer::eventHandler() const
{
    std::lock_guard lock(mutex_);
    return handler_;
}

RepeatingTimer::State RepeatingTimer::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

bool RepeatingTimer::hasSource() const
{
    std::lock_guard lock(mutex_);
    return static_cast<bool>(source_);
}

void RepeatingTimer::resume()
{
    std::lock_guard lock(mutex_);
    if (state_ == State::resumed)
        return;
    state_ = State::resumed;
    if (!source_) {
        source_ = std::make_shared<Source>();
        source_->queue = queue_ ? queue_ : &defaultQueue();
        // A period below one microsecond would spin; hold it there.
        const double seconds = std::isfinite(timeInterval_) ? std::max(timeInterval_, 1e-6) : 1e9;
        source_->period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        source_->next = Clock::now() + source_->period;
        source_->owner = weak_from_this();
    }
    std::lock_guard slock(source_->m);
    source_->running = true;
    ++source_->generation;
    source_->scheduleLocked();
}

void RepeatingTimer::suspend()
{
    std::lock_guard lock(mutex_);
    if (state_ != State::resumed)
        return;
    state_ = State::suspended;
    std::lock_guard slock(source_->m);
    source_->running = false;
    ++source_->generation;
}

void RepeatingTimer::fire()
{
    std::function<void()> handler = eventHandler();
    if (handler)
        handler();
}

} // namespace mavrel
