// The daemon manager over a service manager in memory, and the S.M.A.R.T. access that reads through the daemon.
#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/daemonclient/DaemonSmartDeviceAccess.h"

#include "tolvane/Dispatch.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::daemonclient;

namespace {

// What the stand-in daemon answers. The manager's service queue lives for the process and may still ask after a
// test has ended, so the ping owns what it reads rather than pointing into the harness.
struct Answering {
    std::atomic<bool> answers{true};
    // Normally the daemon answers only while its unit runs; one started by hand answers without.
    std::atomic<bool> startedByHand{false};
};

struct Harness {
    std::shared_ptr<FixtureServiceBackend> backend;
    std::shared_ptr<Answering> daemon = std::make_shared<Answering>();
    std::atomic<bool>& answers = daemon->answers;
    std::atomic<bool>& startedByHand = daemon->startedByHand;
    std::shared_ptr<DaemonManager> manager;
    std::vector<DaemonStatus> seen;
    tolvane::Cancellable subscription;

    explicit Harness(ServiceState initial)
        : backend(std::make_shared<FixtureServiceBackend>(initial))
    {
        manager = std::make_shared<DaemonManager>(std::nullopt, backend, [backend = backend, daemon = daemon] {
            return daemon->answers.load() && (daemon->startedByHand.load() || backend->current() == ServiceState::enabled);
        });
        subscription = manager->statusPublisher().sink([this](DaemonStatus s) { seen.push_back(s); });
    }
    bool waitFor(const std::function<bool()>& pred) { return tolvane::processMainEventsUntil(pred, std::chrono::milliseconds(20000)); }
};

TEST(DaemonManager, StartsLoadingWithTheDefaultIdentifier)
{
    Harness h(ServiceState::notRegistered);
    EXPECT_EQ(h.manager->status(), DaemonStatus::loading);
    EXPECT_EQ(h.manager->daemonIdentifier(), QStringLiteral("com.tolvane.MavrelDaemon"));
    ASSERT_TRUE(h.manager->client());
    EXPECT_EQ(h.manager->client()->identifier(), QStringLiteral("com.tolvane.MavrelDaemon"));
    EXPECT_EQ(h.seen, std::vector<DaemonStatus>{DaemonStatus::loading}); // a late subscriber gets the current value
}

TEST(DaemonManager, StatusFollowsTheServiceAndThePing)
{
    struct Case {
        ServiceState state;
        bool answers;
        DaemonStatus expected;
    };
    // A daemon that answers is connected whatever systemd says of its units: one started by hand has none.
    for (const Case& c : {Case{ServiceState::notRegistered, false, DaemonStatus::notRegistered}, Case{ServiceState::unknown, false, DaemonStatus::notRegistered},
                          Case{ServiceState::requiresApproval, false, DaemonStatus::requiresApproval},
                          Case{ServiceState::notFound, false, DaemonStatus::notFound}, Case{ServiceState::enabled, true, DaemonStatus::connected},
                          Case{ServiceState::enabled, false, DaemonStatus::insecure}, Case{ServiceState::notFound, true, DaemonStatus::connected},
                          Case{ServiceState::notRegistered, true, DaemonStatus::connected}, Case{ServiceState::unknown, true, DaemonStatus::connected},
                          Case{ServiceState::requiresApproval, true, DaemonStatus::connected}}) {
        Harness h(c.state);
        h.answers = c.answers;
        h.startedByHand = true;
        bool done = false;
        h.manager->updateStatus([&] { done = true; });
        ASSERT_TRUE(h.waitFor([&] { return done; }));
        EXPECT_EQ(h.manager->status(), c.expected) << statusName(c.expected).toStdString();
    }
}

TEST(DaemonManager, FirstLaunchRepairsAndWaitsForApproval)
{
    Harness h(ServiceState::notRegistered);
    h.backend->setStateAfterRegister(ServiceState::requiresApproval);
    h.manager->start();
    ASSERT_TRUE(h.waitFor([&] { return h.manager->status() == DaemonStatus::requiresApproval; }));
    EXPECT_EQ(h.backend->unregisterCalls(), 1);
    EXPECT_EQ(h.backend->registerCalls(), 1);
    EXPECT_EQ(h.seen.front(), DaemonStatus::loading);
    EXPECT_EQ(h.seen[1], DaemonStatus::notRegistered);
}

TEST(DaemonManager, ConnectedOrAwaitingApprovalAtStartNeedsNoRepair)
{
    for (ServiceState s : {ServiceState::enabled, ServiceState::requiresApproval}) {
        Harness h(s);
        h.manager->start();
        ASSERT_TRUE(h.waitFor([&] { return h.manager->status() != DaemonStatus::loading; }));
        tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(700));
        EXPECT_EQ(h.backend->registerCalls(), 0);
        EXPECT_EQ(h.backend->unregisterCalls(), 0);
    }
}

TEST(DaemonManager, OneInstallTaskAtATimeAndItsFailureNamesTheStatus)
{
    Harness h(ServiceState::notFound);
    h.backend->setRegisterFails(true);
    bool refreshed = false;
    h.manager->updateStatus([&] { refreshed = true; });
    ASSERT_TRUE(h.waitFor([&] { return refreshed; }));

    auto first = h.manager->reinstall();
    auto second = h.manager->reinstall();
    EXPECT_EQ(first, second);
    std::optional<std::optional<DaemonInstallError>> outcome;
    first->onFinished([&](const std::optional<DaemonInstallError>& e) { outcome = e; });
    ASSERT_TRUE(h.waitFor([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ((*outcome)->status(), DaemonStatus::notFound);
    EXPECT_EQ((*outcome)->localizedDescription(), QStringLiteral("Daemon installation failed. Final status: notFound"));
    EXPECT_NE(h.manager->reinstall(), first); // finished: the next call starts a new one
}

TEST(DaemonManager, ReinstallWhileApprovalIsPendingSkipsUnregistering)
{
    Harness h(ServiceState::requiresApproval);
    bool refreshed = false;
    h.manager->updateStatus([&] { refreshed = true; });
    ASSERT_TRUE(h.waitFor([&] { return refreshed; }));
    h.backend->setStateAfterRegister(ServiceState::enabled);
    bool ok = false;
    h.manager->reinstall()->onFinished([&](const std::optional<DaemonInstallError>& e) { ok = !e; });
    ASSERT_TRUE(h.waitFor([&] { return ok; }));
    EXPECT_EQ(h.backend->unregisterCalls(), 0);
    EXPECT_EQ(h.manager->status(), DaemonStatus::connected);
}

TEST(DaemonManager, FailedUnregisterKeepsTheStatus)
{
    Harness h(ServiceState::enabled);
    bool refreshed = false;
    h.manager->updateStatus([&] { refreshed = true; });
    ASSERT_TRUE(h.waitFor([&] { return refreshed; }));
    h.backend->setUnregisterFails(true);
    std::exception_ptr error;
    bool finished = false;
    h.manager->unregister([&](std::exception_ptr e) {
        error = e;
        finished = true;
    });
    ASSERT_TRUE(h.waitFor([&] { return finished; }));
    EXPECT_TRUE(error);
    EXPECT_EQ(h.manager->status(), DaemonStatus::connected);
    h.backend->setUnregisterFails(false);
    finished = false;
    h.manager->unregister([&](std::exception_ptr e) {
        error = e;
        finished = true;
    });
    ASSERT_TRUE(h.waitFor([&] { return finished; }));
    EXPECT_FALSE(error);
    EXPECT_EQ(h.manager->status(), DaemonStatus::notRegistered);
}

// A service manager that answers only when the test lets it: the calls it was sent wait until then.
class GatedBackend final : public DaemonServiceBackend {
public:
    void state(std::function<void(ServiceState)> then) override
    {
        ++reads_;
        waiting_.push_back([then = std::move(then)] { then(ServiceState::enabled); });
    }
    void registerService(std::function<void(std::exception_ptr)> then) override
    {
        waiting_.push_back([then = std::move(then)] { then(nullptr); });
    }
    void unregisterService(std::function<void(std::exception_ptr)> then) override
    {
        waiting_.push_back([then = std::move(then)] { then(nullptr); });
    }
    // Answers what was asked so far, each from the main thread's next turn; and what is asked later, at once.
    void open()
    {
        open_ = true;
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& answer : waiting)
            tolvane::mainAsync(answer);
        answered_ = answered_ || !waiting.empty();
    }
    bool answered() const { return answered_; }
    int reads() const { return reads_; }
    // Answers anything asked after open() as it comes.
    void pump()
    {
        if (open_)
            open();
    }

private:
    std::vector<std::function<void()>> waiting_;
    bool open_ = false;
    bool answered_ = false;
    int reads_ = 0;
};

TEST(DaemonManager, ASlowServiceManagerNeverBlocksTheCaller)
{
    auto backend = std::make_shared<GatedBackend>();
    auto manager = std::make_shared<DaemonManager>(std::nullopt, backend, [] { return true; });
    bool done = false;
    manager->updateStatus([&] { done = true; });
    std::exception_ptr unregisterError = std::make_exception_ptr(1);
    bool unregistered = false;
    manager->unregister([&](std::exception_ptr e) {
        unregisterError = e;
        unregistered = true;
    });
    // Both calls returned while the service manager had not answered; the status is still the old one.
    EXPECT_FALSE(backend->answered());
    EXPECT_FALSE(done);
    EXPECT_EQ(manager->status(), DaemonStatus::loading);

    backend->open();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] {
        backend->pump();
        return done && unregistered;
    }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(manager->status(), DaemonStatus::connected);
    EXPECT_FALSE(unregisterError);
}

// Each activation of the window and each poll of the approval sheet asks for a status read: while one is under way
// (the service manager slow to answer), those asked meanwhile are one read, begun when it ends, and every asker
// hears of its end.
TEST(DaemonManager, StatusReadsAskedWhileOneIsUnderWayAreOneRead)
{
    auto backend = std::make_shared<GatedBackend>();
    std::atomic<int> pings{0};
    auto manager = std::make_shared<DaemonManager>(std::nullopt, backend, [&pings] {
        ++pings;
        return true;
    });
    int first = 0, later = 0;
    manager->updateStatus([&] { ++first; });
    for (int activation = 0; activation < 5; ++activation)
        manager->updateStatus([&] { ++later; });
    EXPECT_EQ(backend->reads(), 1);
    backend->open();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] {
        backend->pump();
        return first == 1 && later == 5;
    }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(backend->reads(), 2);
    EXPECT_EQ(pings.load(), 2);
    EXPECT_EQ(manager->status(), DaemonStatus::connected);
    // Once the reads have ended, the next one is asked for again.
    bool again = false;
    manager->updateStatus([&] { again = true; });
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] {
        backend->pump();
        return again;
    }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(backend->reads(), 3);
}

TEST(DaemonSmartDeviceAccess, RefusesBadNamesLocallyAndAnUnreachableDaemonIsNotPermitted)
{
    QTemporaryDir dir;
    DaemonClient::Options options{dir.filePath(QStringLiteral("none.sock")), {0, {}}};
    DaemonSmartDeviceAccess access(std::make_shared<DaemonClient>(QStringLiteral("test"), options));
    mavrel::platform::smart::Block512 block{};
    EXPECT_EQ(access.ataIdentify(QStringLiteral("../sda"), block), EINVAL);
    EXPECT_EQ(access.ataIdentify(QStringLiteral("sda"), block), EACCES);
    EXPECT_EQ(access.probe(QStringLiteral("sda"), mavrel::platform::smart::DiskProtocol::nvme), EINVAL);
}

} // namespace

// A daemon started by hand is named to the client through the environment; only a file that its owner alone may
// change is accepted, so that no other user can put a program of theirs in the daemon's place.
TEST(DaemonClientOptions, TheDaemonsProgramToldThroughTheEnvironmentMustBeItsOwnersAlone)
{
    QTemporaryDir dir;
    const uid_t me = ::geteuid();
    auto program = [&](const QString& name, mode_t mode) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    const QString good = program(QStringLiteral("daemon"), 0755);
    ASSERT_TRUE(QFile::link(good, dir.filePath(QStringLiteral("link"))));
    struct Case {
        QString path;
        uid_t owner;
        bool trusted;
    };
    const std::vector<Case> cases{
        {good, me, true},
        {program(QStringLiteral("read-only"), 0500), me, true},
        {good, me + 1, false},
        {program(QStringLiteral("group-writable"), 0775), me, false},
        {program(QStringLiteral("world-writable"), 0757), me, false},
        {dir.filePath(QStringLiteral("link")), me, false},
        {dir.path(), me, false},
        {dir.filePath(QStringLiteral("missing")), me, false},
        {QStringLiteral("relative/daemon"), me, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!DaemonClient::untrustedDaemonExecutable(c.path, c.owner).has_value(), c.trusted) << c.path.toStdString();

    const auto told = DaemonClient::optionsFor(dir.filePath(QStringLiteral("s.sock")), good, me);
    EXPECT_EQ(told.socketPath, dir.filePath(QStringLiteral("s.sock")));
    EXPECT_EQ(told.requirement.executable, QFileInfo(good).canonicalFilePath());
    EXPECT_EQ(told.requirement.uid, me);
    // A program anyone may change is not accepted: the installed daemon stays the one the client expects.
    const auto refused = DaemonClient::optionsFor({}, dir.filePath(QStringLiteral("world-writable")), me);
    EXPECT_EQ(refused.requirement.executable, DaemonClient::installedDaemonExecutable());
    EXPECT_EQ(refused.socketPath, QString::fromLatin1(mavrel::routes::defaultSocketPath));
    EXPECT_EQ(DaemonClient::optionsFor({}, {}).requirement.uid, 0u);
}
