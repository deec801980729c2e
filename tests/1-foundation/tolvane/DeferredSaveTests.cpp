#include "tolvane/DeferredSave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Times the waits by hand and notes each wait planned, in seconds. Its due blocks run the save on the save's
// queue and wait for it, so what the save did is seen once advance() returns.
class PlannedWaits : public tolvane::ManualScheduler {
public:
    void schedule(double delaySeconds, std::function<void()> block) override
    {
        waits.push_back(delaySeconds);
        ManualScheduler::schedule(delaySeconds, std::move(block));
    }
    std::vector<double> waits;
};

// A save whose outcomes are set beforehand, one a try; past the list every try succeeds.
struct ScriptedSave {
    std::vector<bool> outcomes;
    std::function<void()> duringFirstTry;
    std::atomic<int> tries{0};

    bool operator()()
    {
        const int index = tries++;
        if (index == 0 && duringFirstTry)
            duringFirstTry();
        return index < int(outcomes.size()) ? outcomes[size_t(index)] : true;
    }
};

constexpr auto saveDelay = 500ms;
constexpr double longEnough = 3600; // seconds: every wait planned so far has run out

} // namespace

// Changes in a burst are saved once, a full delay after the last of them; nothing is saved before.
TEST(DeferredSave, ABurstIsSavedOnceAfterItsLastChange)
{
    PlannedWaits timer;
    ScriptedSave save;
    tolvane::DeferredSave saver("Burst", saveDelay, [&] { return save(); }, &timer);
    saver.changed();
    timer.advance(0.3);
    saver.changed();
    timer.advance(0.3); // the first change's wait ran out
    EXPECT_EQ(save.tries, 0);
    saver.changed();
    timer.advance(0.49);
    EXPECT_EQ(save.tries, 0);
    timer.advance(0.02);
    EXPECT_EQ(save.tries, 1);
    timer.advance(longEnough);
    EXPECT_EQ(save.tries, 1);
    EXPECT_EQ(timer.waits, (std::vector<double>{0.5, 0.5, 0.5}));
}

// A failed save is tried again after the first retry delay, doubled with each failure up to the last one; a
// success starts the next failure's back-off from the first delay again.
TEST(DeferredSave, AFailedSaveIsTriedAgainLaterAndLaterUpToTheLastDelay)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds first, last;
        std::vector<bool> outcomes;
        int changes; // each one after the previous has settled
        std::vector<double> waits;
    };
    const Case cases[] = {
        {"doubles up to the last", 1s, 8s, {false, false, false, false, false, false}, 1, {0.5, 1, 2, 4, 8, 8, 8}},
        {"a success resets the back-off", 1s, 8s, {false, false, true, false, true}, 2, {0.5, 1, 2, 0.5, 1}},
        {"a success after the ceiling resets it too", 1s, 2s, {false, false, false, true, false, true}, 2, {0.5, 1, 2, 2, 0.5, 1}},
        {"a last below the first is the first", 4s, 1s, {false, false, false}, 1, {0.5, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannedWaits timer;
        ScriptedSave save;
        save.outcomes = c.outcomes;
        tolvane::DeferredSave saver("Back-off", saveDelay, [&] { return save(); }, &timer);
        saver.setRetryDelays(c.first, c.last);
        for (int i = 0; i < c.changes; ++i) {
            saver.changed();
            timer.advance(longEnough);
        }
        EXPECT_EQ(timer.waits, c.waits);
        EXPECT_EQ(save.tries, int(c.waits.size()));
    }
}

// A change made while a save runs brings its own save: the older save, when it fails, plans no try of its own
// and leaves the back-off as it was.
TEST(DeferredSave, AnOlderSaveThatFailsPlansNoTryOfItsOwn)
{
    PlannedWaits timer;
    ScriptedSave save;
    save.outcomes = {false, false, true};
    tolvane::DeferredSave saver("Older", saveDelay, [&] { return save(); }, &timer);
    saver.setRetryDelays(1s, 8s);
    save.duringFirstTry = [&] { saver.changed(); };
    saver.changed();
    timer.advance(longEnough);
    // The first change's wait, the newer change's wait, and one try again of the newer save at the first delay.
    EXPECT_EQ(timer.waits, (std::vector<double>{0.5, 0.5, 1}));
    EXPECT_EQ(save.tries, 3);
}
