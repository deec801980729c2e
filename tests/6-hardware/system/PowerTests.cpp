/*
 * Exercises battery snapshots against hand-driven fakes: one supplies the list of power sources,
 * one holds the change handler until a test fires it, and one answers registry searches with a
 * single battery. A Rig joins them under one Power, so a test sets the list, calls start, fires
 * the handler and then compares the published value with the counters kept by the fakes. An input
 * has to be set before the start or fire that should see it. The Linux tests at the end use the
 * real readers, over a temporary sysfs tree and over live polling.
 */
#include "mavrel/system/Power.h"

#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tolvane/Log.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace mavrel;
using tolvane::Json;

namespace {

class ListInfo : public PowerSourceInfo {
public:
    // nullopt means the read gave no list at all, which is a different case from the empty array
    // used as the default.
    std::optional<Json> list = Json::array();
    // Mutable because sourceList is const; the count lets a test prove that a second start did not
    // read again.
    mutable int reads = 0;
    std::optional<Json> sourceList() const override
    {
        ++reads;
        return list;
    }
};

class ManualNotifications : public PowerSourceNotifications {
public:
    // A non-zero status makes registration fail: the attempt is still counted, but neither the
    // handler nor the token is touched.
    uint32_t status = 0;
    int registrations = 0;
    int cancelled = 0;
    std::function<void()> handler;
    uint32_t registerHandler(std::function<void()> h, int& token) override
    {
        ++registrations;
        if (status != 0)
            return status;
        handler = std::move(h);
        // A fixed token that cancel compares against, so handing back a different one fails the
        // test.
        token = 42;
        return 0;
    }
    void cancel(int token) override
    {
        EXPECT_EQ(token, 42);
        ++cancelled;
        // After this a later fire stops at its assertion and does not call into an observer that
        // may be gone.
        handler = nullptr;
    }
    // Runs the handler on the calling thread, so a test can check its effects as soon as this
    // returns.
    void fire() { ASSERT_TRUE(handler); handler(); }
};

// One smart battery whose property read can be made to fail, and that counts its searches.
class BatteryProvider : public platform::RegistryProvider {
public:
    // Shared, not plain members, because the liveProperties closure keeps copies of the pointers.
    // A service found earlier therefore still sees a later change of failing, even without a new
    // search.
    std::shared_ptr<std::atomic<bool>> failing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    mutable std::atomic<int> enumerations{0};
    // Both pairs give the same ratio, 4000/5000 and 80/100, so an expected charge of 0.8 fits
    // either one. The expected capacity of 4000 can only come from the raw pair.
    Json properties = {{"Serial", "SER1"}, {"built-in", true}, {"AppleRawCurrentCapacity", 4000}, {"AppleRawMaxCapacity", 5000},
                       {"CurrentCapacity", 80}, {"MaxCapacity", 100}};
    std::vector<platform::RegistryNode> enumerate() const override
    {
        ++enumerations;
        platform::RegistryNode n;
        n.className = QStringLiteral("AppleSmartBattery");
        n.name = n.className;
        n.paths = {QStringLiteral("IOService:/AppleSmartBattery")};
        n.properties = properties;
        // Local copies let the lambda capture the pointers by value instead of this, so the node
        // does not depend on the lifetime of the provider.
        auto failing = this->failing;
        auto reads = this->reads;
        Json props = properties;
        // The properties are frozen as they were at enumeration, while failing is looked up at
        // each call. Changing properties afterwards shows only in a node from a new enumeration.
        n.liveProperties = [failing, reads, props]() -> std::optional<Json> {
            ++*reads;
            if (*failing)
                return std::nullopt;
            return props;
        };
        return {n};
    }
};

// With a null serial the key is left out altogether, not stored as an empty or null value.
Json internal(const char* serial = nullptr)
{
    Json d = {{"Type", "InternalBattery"}};
    if (serial)
        d["Hardware Serial Number"] = serial;
    return d;
}

// Members are built in this order and destroyed in reverse, so power comes last and goes first,
// while everything it was given still exists. The test shares the same fakes and can change them
// after construction.
struct Rig {
    std::shared_ptr<BatteryProvider> provider = std::make_shared<BatteryProvider>();
    std::shared_ptr<platform::Registry> registry = std::make_shared<platform::Registry>(
        std::vector<std::shared_ptr<const platform::RegistryProvider>>{provider});
    std::shared_ptr<ListInfo> info = std::make_shared<ListInfo>();
    std::shared_ptr<ManualNotifications> notes = std::make_shared<ManualNotifications>();
    // Held by pointer so that a test can destroy it early and still read the cancel count from
    // notes.
    std::unique_ptr<Power> power = std::make_unique<Power>(registry, info, notes);
};

} // namespace

TEST(PowerSourceObserver, FiltersByTypeAndCallsOnlyWithSomethingKept)
{
    auto info = std::make_shared<ListInfo>();
    std::vector<PowerSourceObserver::Descriptions> calls;
    auto record = [&calls](const PowerSourceObserver::Descriptions& d) { calls.push_back(d); };

    // No notifications are needed, since the test calls readSources itself and never registers.
    PowerSourceObserver batteries(std::set{PowerSourceType::internalBattery}, record, info, nullptr);
    // Two of the six entries go: the UPS, whose type is readable but not in the set, and the bare
    // 3, which is no object. An entry whose type cannot be read is kept.
    info->list = Json::array({{{"Type", "UPS"}}, internal("A"), {{"Name", "no type"}}, {{"Type", 5}}, Json::object(), Json(3)});
    batteries.readSources();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 4u); // the battery, the untyped, the non-text type, the empty one
    EXPECT_EQ(calls[0][0]["Hardware Serial Number"], "A");

    // Three inputs that leave nothing to report: only a filtered type, no list, and a value that
    // is not an array. The callback must stay silent and not receive an empty vector.
    calls.clear();
    info->list = Json::array({{{"Type", "UPS"}}});
    batteries.readSources();
    info->list = std::nullopt;
    batteries.readSources();
    info->list = Json::object();
    batteries.readSources();
    EXPECT_TRUE(calls.empty());

    // An empty set and nullopt are opposites: the set lets no known type through, while nullopt
    // turns the filter off.
    PowerSourceObserver none(std::set<PowerSourceType>{}, record, info, nullptr);
    info->list = Json::array({internal()});
    none.readSources();
    EXPECT_TRUE(calls.empty());
    PowerSourceObserver all(std::nullopt, record, info, nullptr);
    info->list = Json::array({{{"Type", "UPS"}}, internal()});
    all.readSources();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].size(), 2u);

    EXPECT_EQ(powerSourceType::fromRawValue(QStringLiteral("UPS")), PowerSourceType::ups);
    // The comparison is case-sensitive, and unknown text gives nullopt instead of a default type.
    EXPECT_EQ(powerSourceType::fromRawValue(QStringLiteral("ups")), std::nullopt);
    EXPECT_EQ(powerSourceType::rawValue(PowerSourceType::internalBattery), QStringLiteral("InternalBattery"));
}

TEST(Power, NoInternalBatteryLeavesTheValueAbsentWithoutSearching)
{
    Rig rig;
    rig.info->list = Json::array({{{"Type", "UPS"}}});
    int announced = 0;
    auto c = rig.power->battery.publisher().sink([&announced](const std::optional<Battery>&) { ++announced; });
    rig.power->start();
    EXPECT_EQ(rig.power->battery.value(), std::nullopt);
    // The registry is searched only once an internal battery is listed, so a machine with just a
    // UPS pays for no search.
    EXPECT_EQ(rig.provider->enumerations.load(), 0);
    EXPECT_EQ(announced, 1); // only the replayed current value
}

TEST(Power, StartsOnceReadsAtEveryChangeAndKeepsTheServiceFound)
{
    Rig rig;
    rig.registry->setMaximumAge(std::chrono::milliseconds(0)); // so that the provider counts every search
    rig.info->list = Json::array({internal("SER1")});
    std::vector<std::optional<Battery>> seen;
    auto c = rig.power->battery.publisher().sink([&seen](const std::optional<Battery>& b) { seen.push_back(b); });
    rig.power->start();
    ASSERT_TRUE(rig.power->battery.value());
    EXPECT_EQ(rig.power->battery.value()->capacity.current, 4000);
    EXPECT_EQ(rig.power->battery.value()->charge.percentage, 0.8f);
    EXPECT_EQ(rig.notes->registrations, 1);
    // Recorded instead of assumed to be one, because the test only needs to know whether the
    // number grows later.
    const int searches = rig.provider->enumerations.load();

    rig.power->start(); // already running: neither registers nor reads
    EXPECT_EQ(rig.notes->registrations, 1);
    EXPECT_EQ(rig.info->reads, 1);

    rig.notes->fire();
    rig.notes->fire();
    EXPECT_EQ(seen.size(), 4u); // replay + start + two changes: every change announces a fresh snapshot
    EXPECT_EQ(rig.provider->enumerations.load(), searches); // no new search while the service is held

    // A failed property read drops the snapshot and the service; the next change finds it again.
    *rig.provider->failing = true;
    // The service already held reads failing through its shared pointer, so this notification
    // meets the failure without a new search.
    rig.notes->fire();
    EXPECT_EQ(rig.power->battery.value(), std::nullopt);
    *rig.provider->failing = false;
    rig.notes->fire();
    EXPECT_TRUE(rig.power->battery.value());
    // A higher count proves the service really was dropped, since a held one would have answered
    // without searching.
    EXPECT_GT(rig.provider->enumerations.load(), searches);

    // The battery leaves the list: the last snapshot stays.
    rig.info->list = Json::array();
    // An empty list leaves the observer nothing to pass on, so the value is not touched. A failed
    // property read, in contrast, clears it.
    rig.notes->fire();
    EXPECT_TRUE(rig.power->battery.value());

    rig.power.reset();
    EXPECT_EQ(rig.notes->cancelled, 1);
}

// Covers the second way of matching: the listed serial OTHER differs from SER1, so only the
// built-in flag can join the two.
TEST(Power, MatchesByBuiltInWhenTheSerialDiffersAndAbsentWhenNothingMatches)
{
    Rig rig;
    rig.info->list = Json::array({internal("OTHER")});
    rig.power->start();
    EXPECT_TRUE(rig.power->battery.value()); // "built-in" = 1 matches

    Rig none;
    // Both ways of matching are closed here, by a different serial and a false flag, so the listed
    // battery finds no service.
    none.provider->properties = {{"Serial", "SER1"}, {"built-in", false}};
    none.info->list = Json::array({internal("OTHER")});
    none.power->start();
    EXPECT_EQ(none.power->battery.value(), std::nullopt);
}

namespace {
class CaptureSink : public tolvane::LogSink {
public:
    std::mutex m;
    std::vector<tolvane::LogRecord> records;
    void write(const tolvane::LogRecord& r) override
    {
        // Keeps the vector whole if records arrive from several threads. The test reads it only
        // after the previous sink is back.
        std::lock_guard lock(m);
        records.push_back(r);
    }
};
} // namespace

TEST(Power, RegistrationFailureWarnsAndStillReadsOnce)
{
    Rig rig;
    // In decimal this is 3758097089, the form in which the warning prints it.
    rig.notes->status = 0xE00002C1;
    rig.info->list = Json::array({internal("SER1")});
    auto sink = std::make_shared<CaptureSink>();
    auto previous = tolvane::AppLogger::setSink(sink);
    rig.power->start();
    // The sink is global, so it is put back before the assertions: a failing ASSERT leaves the
    // test at once and would keep later tests logging into this one.
    tolvane::AppLogger::setSink(previous);
    std::vector<tolvane::LogRecord> warnings;
    for (const auto& r : sink->records)
        if (r.level == tolvane::LogLevel::warning)
            warnings.push_back(r);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].line.contains(QStringLiteral("PowerSourceObserver: failed to register notify (3758097089)")))
        << warnings[0].line.toStdString();
    EXPECT_TRUE(warnings[0].line.startsWith(QString::fromUtf8("\u26A1"))) << warnings[0].line.toStdString();
    // The token stays 0 after a failed registration, yet the battery is read, because the first
    // read does not depend on notifications.
    EXPECT_EQ(rig.power->observer().notifyToken(), 0);
    EXPECT_TRUE(rig.power->battery.value());
    EXPECT_EQ(rig.info->reads, 1);
}

TEST(Power, ReadersOnOtherThreadsGetWholeSnapshots)
{
    Rig rig;
    rig.info->list = Json::array({internal("SER1")});
    // Has to come before the reader thread, which would otherwise count the initial absent value
    // as torn.
    rig.power->start();
    TempBatteryMonitor monitor(*rig.power);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        // Local to the reader thread and not shared with the main thread, which uses its own cache
        // further down.
        MonitorServicePropertiesCache cache;
        while (!stop) {
            auto b = monitor.getUpdate(cache);
            // The snapshots published here all carry 4000 and 5000, so a missing value or another
            // pair means the reader saw a half-made state.
            if (!b || b->capacity.current != 4000 || b->capacity.max != 5000)
                ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i)
        rig.notes->fire();
    stop = true;
    // Joined before torn is compared and before monitor and rig, which the thread uses, go out of
    // scope.
    reader.join();
    EXPECT_EQ(torn.load(), 0);

    MonitorServicePropertiesCache cache;
    auto encoded = monitor.getEncodedUpdate(cache);
    ASSERT_TRUE(encoded);
    EXPECT_EQ((*encoded)["capacity"]["current"], 4000);
}

TEST(LinuxPowerSources, PowerSupplyTreeGivesDescriptionsAndASnapshot)
{
    QTemporaryDir root;
    // Creates the parent directories on demand and replaces an existing file, so a later call
    // changes a value. ASSERT_TRUE leaves only this lambda, not the test.
    auto write = [&](const QString& rel, const QByteArray& text) {
        const QString path = root.filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text + '\n');
    };
    const QString bat = QStringLiteral("sys/class/power_supply/BAT0/");
    write(bat + QStringLiteral("type"), "Battery");
    write(bat + QStringLiteral("present"), "1");
    write(bat + QStringLiteral("status"), "Discharging");
    write(bat + QStringLiteral("capacity"), "84");
    // The tree holds millionths and the snapshot thousandths: 4200000 is expected as 4200, and a
    // voltage of 12500000 as 12500.
    write(bat + QStringLiteral("charge_now"), "4200000");
    write(bat + QStringLiteral("charge_full"), "5000000");
    write(bat + QStringLiteral("charge_full_design"), "5100000");
    write(bat + QStringLiteral("voltage_now"), "12500000");
    write(bat + QStringLiteral("current_now"), "1500000");
    write(bat + QStringLiteral("cycle_count"), "123");
    write(bat + QStringLiteral("serial_number"), "SER-9");
    write(QStringLiteral("sys/class/power_supply/AC/type"), "Mains");
    write(QStringLiteral("sys/class/power_supply/AC/online"), "0");
    // Carries the same type text as BAT0, so the type alone cannot decide what is listed.
    write(QStringLiteral("sys/class/power_supply/hidpp_battery_0/type"), "Battery");
    write(QStringLiteral("sys/class/power_supply/hidpp_battery_0/scope"), "Device");

    const platform::SystemRoot sysRoot(root.path());
    LinuxPowerSourceInfo info(sysRoot);
    auto list = info.sourceList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u); // the mouse battery and the mains supply are not power sources here
    EXPECT_EQ((*list)[0]["Type"], "InternalBattery");
    EXPECT_EQ((*list)[0]["Hardware Serial Number"], "SER-9");

    auto notes = std::make_shared<ManualNotifications>();
    // Registry and source list get the same root, so both describe the same battery. Notifications
    // stay manual, which fixes the moment of each read.
    Power power(platform::Registry::makeLinux(sysRoot), std::make_shared<LinuxPowerSourceInfo>(sysRoot), notes);
    power.start();
    auto b = power.battery.value();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->capacity.current, 4200);
    EXPECT_EQ(b->capacity.max, 5000);
    EXPECT_EQ(b->capacity.design, 5100);
    EXPECT_EQ(b->capacity.cycleCount, 123);
    EXPECT_EQ(b->electrical.voltage, 12500);
    EXPECT_FALSE(b->charge.isCharging);
    EXPECT_EQ(b->pack.serialNumber, QStringLiteral("SER-9"));

    // The battery charges: the next notification shows it.
    write(bat + QStringLiteral("status"), "Charging");
    write(bat + QStringLiteral("charge_now"), "4300000");
    notes->fire();
    EXPECT_TRUE(power.battery.value()->charge.isCharging);
    EXPECT_EQ(power.battery.value()->capacity.current, 4300);

    // A machine without power_supply: no sources, no snapshot.
    QTemporaryDir empty;
    // A tree without the directory gives an empty array, not nullopt, so it counts as a successful
    // read with no sources.
    EXPECT_EQ(LinuxPowerSourceInfo(platform::SystemRoot(empty.path())).sourceList(), Json::array());
}

TEST(LinuxPowerSources, NotificationsFireFromTheNetPollAndStopWhenCancelled)
{
    LinuxPowerSourceNotifications notes(std::chrono::milliseconds(10));
    int fired = 0;
    int token = 0;
    ASSERT_EQ(notes.registerHandler([&fired] { ++fired; }, token), 0u);
    EXPECT_NE(token, 0);
    // Delivery needs the main event loop to run. Waiting for two calls shows that the poll
    // repeats, and the twenty seconds are only an upper limit.
    EXPECT_TRUE(tolvane::processMainEventsUntil([&fired] { return fired >= 2; }, std::chrono::seconds(20)));
    notes.cancel(token);
    const int atCancel = fired;
    // The condition is never true, so the loop runs for the full 50 ms, five poll periods in which
    // a late delivery would show.
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(fired, atCancel);

    // Without a poll and without udev events nothing is delivered, but registration still works where udev runs.
    LinuxPowerSourceNotifications quiet(std::chrono::milliseconds(0));
    int quietToken = 0;
    const uint32_t status = quiet.registerHandler([] {}, quietToken);
    // Either outcome is accepted, as it depends on the machine, but a non-zero token must go
    // together with status 0.
    EXPECT_EQ(status == 0, quietToken != 0);
}
