#include "OptimizerTestSupport.h"

#include "mavrel/optimizerui/TrimModel.h"

#include <mavrel/strings/Localized.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace mavrel;
using namespace mavrel::optimizerui;
using namespace optimizeruitest;

namespace {

class FakeTrimService : public TrimService {
public:
    bool status = false;
    bool statusFails = false;
    bool toggleAnswer = true;
    bool statusFollows = true; // false: the daemon says done, the timer stays as it was
    QString toggleThrows;
    std::vector<bool> toggles;

    bool toggleTrim(bool enabled) override
    {
        toggles.push_back(enabled);
        if (!toggleThrows.isEmpty())
            throw std::runtime_error(toggleThrows.toStdString());
        if (toggleAnswer && statusFollows)
            status = enabled;
        return toggleAnswer;
    }
    bool getTrimStatus() override
    {
        if (statusFails)
            throw std::runtime_error("connection refused");
        return status;
    }
};

TrimTimings quickTrim() { return {0, 0, 0}; }

} // namespace

// The seven states as the panel shows them.
TEST(TrimPresentation, StateTable)
{
    using S = TrimState;
    struct Row {
        S state;
        bool on, loading, usable;
        QString text;
    };
    const Row rows[] = {
        {S::notInitialized, false, true, true, Localized::generalLoading()},
        {S::isEnabling, true, true, false, Localized::trimIsEnablingStatus()},
        {S::isDisabling, false, true, false, Localized::trimIsDisablingStatus()},
        {S::didEnable, true, false, true, Localized::trimDidEnableStatus() + "\n" + Localized::trimRebootPrompt()},
        {S::didDisable, false, false, true, Localized::trimDidDisableStatus() + "\n" + Localized::trimRebootPrompt()},
        {S::isEnabled, true, false, true, Localized::trimEnabledStatus()},
        {S::isDisabled, false, false, true, Localized::trimDisabledStatus()},
    };
    for (const Row& r : rows) {
        const TrimPresentation p = trimPresentation(r.state);
        EXPECT_EQ(p.isOn, r.on) << int(r.state);
        EXPECT_EQ(p.isLoading, r.loading) << int(r.state);
        EXPECT_EQ(p.switchEnabled, r.usable) << int(r.state);
        EXPECT_EQ(p.statusMessage, r.text) << int(r.state);
    }
    // A status that could not be read says why instead of turning forever.
    const TrimPresentation failed = trimPresentation(S::notInitialized, QStringLiteral("connection refused"));
    EXPECT_FALSE(failed.isLoading);
    EXPECT_TRUE(failed.switchEnabled);
    EXPECT_TRUE(failed.statusMessage.endsWith("connection refused"));
}

// Flips within the debounce send one request, for the last position; the answer shows after the settle time.
TEST(TrimController, DebouncedFlipSendsLastPosition)
{
    auto service = std::make_shared<FakeTrimService>();
    TrimController c(service, inlineRunner(), {200, 0, 0});
    c.flip(true);
    EXPECT_EQ(c.state(), TrimState::isEnabling);
    c.flip(false);
    EXPECT_EQ(c.state(), TrimState::isDisabling);
    c.flip(true);
    ASSERT_TRUE(waitUntil([&] { return c.state() == TrimState::didEnable; }));
    EXPECT_EQ(service->toggles, std::vector<bool>{true});
    EXPECT_EQ(c.requestsSent(), 1);
}

// Refused and failed changes are reported with their reason and nothing is shown as done; the next status read
// puts the switch back in line with the daemon.
TEST(TrimController, FailuresReportedNotDone)
{
    auto service = std::make_shared<FakeTrimService>();
    TrimController c(service, inlineRunner(), quickTrim());
    QStringList failures;
    QObject::connect(&c, &TrimController::toggleFailed, [&](const QString&, const QString& m) { failures << m; });

    service->toggleAnswer = false;
    c.flip(true);
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 1; }));
    EXPECT_EQ(failures[0], Localized::trimErrorRefused());
    pumpEvents();
    EXPECT_EQ(c.state(), TrimState::isEnabling);
    c.readStatus(true);
    EXPECT_EQ(c.state(), TrimState::isDisabled);

    service->toggleThrows = QStringLiteral("Not authorized to switch fstrim.timer");
    c.flip(true);
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 2; }));
    EXPECT_EQ(failures[1], "Not authorized to switch fstrim.timer");
    pumpEvents();
    EXPECT_NE(c.state(), TrimState::didEnable);
}

// The daemon answering "done" while the timer stays as it was is no success: the page says what did not happen.
TEST(TrimController, DoneOnlyWhenTheStatusAgrees)
{
    for (const bool on : {true, false}) {
        auto service = std::make_shared<FakeTrimService>();
        service->status = !on;
        service->statusFollows = false;
        TrimController c(service, inlineRunner(), quickTrim());
        QStringList failures;
        QObject::connect(&c, &TrimController::toggleFailed, [&](const QString&, const QString& m) { failures << m; });
        c.flip(on);
        ASSERT_TRUE(waitUntil([&] { return failures.size() == 1; })) << on;
        EXPECT_EQ(failures[0], on ? Localized::trimErrorNotSwitched() : Localized::trimErrorNotSwitchedOff());
        pumpEvents();
        EXPECT_NE(c.state(), on ? TrimState::didEnable : TrimState::didDisable);
    }
}

// A flip while the request is in flight is ignored, and a status read taken meanwhile does not replace the
// pending state.
TEST(TrimController, PendingChangeHoldsTheSwitch)
{
    auto service = std::make_shared<FakeTrimService>();
    HeldRunner held;
    TrimController c(service, held.runner(), quickTrim());
    c.flip(true);
    ASSERT_TRUE(waitUntil([&] { return !held.queue.empty(); }));
    c.flip(false);
    EXPECT_EQ(c.state(), TrimState::isEnabling);
    c.readStatus(true);
    auto read = std::move(held.queue.back());
    held.queue.pop_back();
    read(); // the reading arrives while the request is still out: dropped
    EXPECT_EQ(c.state(), TrimState::isEnabling);
    held.runAll();
    ASSERT_TRUE(waitUntil([&] { return c.state() == TrimState::didEnable; }));
    EXPECT_EQ(service->toggles, std::vector<bool>{true});
}

TEST(TrimController, StatusReadsAndChangesOnly)
{
    auto service = std::make_shared<FakeTrimService>();
    TrimController c(service, inlineRunner(), quickTrim());
    int changes = 0;
    QObject::connect(&c, &TrimController::stateChanged, [&] { ++changes; });
    service->status = true;
    c.pageOpened();
    ASSERT_TRUE(waitUntil([&] { return c.state() == TrimState::isEnabled; }));
    EXPECT_EQ(changes, 1);
    c.readStatus(true);
    EXPECT_EQ(changes, 1); // the same state again publishes nothing
    service->statusFails = true;
    c.readStatus(true);
    EXPECT_EQ(c.state(), TrimState::notInitialized);
    EXPECT_EQ(c.statusError(), "connection refused");
    // Without the override a pending change is not overwritten.
    service->statusFails = false;
    HeldRunner held;
    TrimController pending(service, held.runner(), {10000, 0, 0});
    pending.flip(false);
    pending.readStatus(false);
    held.runAll();
    EXPECT_EQ(pending.state(), TrimState::isDisabling);
}

// Without a daemon the page says what is missing and how to get it, and offers no switch that cannot work; the
// socket's own error is not the message. Another failure still shows its reason with a usable switch.
TEST(TrimController, WithoutTheDaemonThePanelSaysWhatIsMissing)
{
    class NoDaemon : public TrimService {
    public:
        bool missing = true;
        bool toggleTrim(bool) override { throw TrimDaemonUnavailable("cannot reach the daemon: No such file or directory"); }
        bool getTrimStatus() override
        {
            if (missing)
                throw TrimDaemonUnavailable("cannot reach the daemon: No such file or directory");
            throw std::runtime_error("Not authorized");
        }
    };
    auto service = std::make_shared<NoDaemon>();
    TrimController c(service, inlineRunner(), quickTrim());
    c.readStatus(true);
    ASSERT_TRUE(waitUntil([&] { return c.isDaemonUnavailable(); }));
    const TrimPresentation p = c.presentation();
    EXPECT_FALSE(p.switchEnabled);
    EXPECT_FALSE(p.isLoading);
    EXPECT_TRUE(p.statusMessage.contains(QStringLiteral("background service"))) << p.statusMessage.toStdString();
    EXPECT_TRUE(p.statusMessage.contains(QStringLiteral("README"))) << p.statusMessage.toStdString();
    EXPECT_FALSE(p.statusMessage.contains(QStringLiteral("No such file"))) << p.statusMessage.toStdString();

    service->missing = false;
    c.readStatus(true);
    ASSERT_TRUE(waitUntil([&] { return !c.isDaemonUnavailable(); }));
    EXPECT_TRUE(c.presentation().switchEnabled);
    EXPECT_TRUE(c.presentation().statusMessage.contains(QStringLiteral("Not authorized")));
}
