#include "tolvane/Reactive.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace tolvane {

namespace {
class MainScheduler final : public Scheduler {
public:
    double now() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void schedule(double delaySeconds, std::function<void()> block) override { mainAfter(delaySeconds, std::move(block)); }
};
} // namespace

Scheduler& mainScheduler()
{
    static MainScheduler instance;
    return instance;
}

void ManualScheduler::schedule(double delaySeconds, std::function<void()> block)
{
    pending_.emplace(std::make_pair(now_ + std::max(0.0, delaySeconds), seq_++), std::move(block));
}

void ManualScheduler::advance(double seconds)
{
    const double target = now_ + seconds;
    while (!pending_.empty() && pending_.begin()->first.first <= target) {
        auto it = pending_.begin();
        now_ = it->first.first;
        auto block = std::move(it->second);
        pending_.erase(it);
        block();
    }
    now_ = target;
}

} // namespace tolvane
