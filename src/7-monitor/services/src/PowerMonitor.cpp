/*
 * Builds power reports: when the machine booted, last slept and last woke, why, and when the
 * report was made. A SleepWakeSource supplies the times and an optional property object.
 * PowerManager asks it afresh for each report, turns the properties into a SleepReason and a
 * WakeReason, and stamps the result with its clock. The Linux source takes sleep and wake times
 * from the systemd journal and caches them, using differences between system clocks to tell when a
 * cached value is out of date. Reasons travel through JSON as their raw strings, not as numbers.
 */
#include "mavrel/monitor/services/PowerMonitor.h"

#include "Now.h"

#include "mavrel/system/SystemInfo.h"

#include <QStringList>

#include <cmath>
#include <ctime>
#include <systemd/sd-id128.h>
#include <systemd/sd-journal.h>
#include <systemd/sd-messages.h>

namespace mavrel {

using tolvane::Json;
namespace coding = tolvane::coding;

namespace sleepReason {
namespace {
struct Row {
    const char* raw;
    const char* title;
};
// Indexed by the enumerator's integer value, so the order here must match the declaration of
// SleepReason. The raw column is also the JSON form: changing an entry makes reports already
// stored with it unreadable.
constexpr Row rows[] = {
    {"Maintenance Sleep", "Maintenance"},
    {"Clamshell Sleep", "Lid Close"},
    {"Power Button Sleep", "Power Button"},
    {"Software Sleep", "Software"},
    {"OS Switch Sleep", "OS Switch"},
    {"Idle Sleep", "Idle"},
    {"Low Power Sleep", "Low Power"},
    {"Thermal Emergency Sleep", "Thermal Emergency"},
    {"Sleep Service Back to Sleep", "Return To Sleep"},
    {"Dark Wake Thermal Emergency", "Dark Wake Thermal Emergency"},
};
} // namespace
// Does no range check: a value cast from an integer outside the table would read past its end.
QString rawValue(SleepReason r) { return QString::fromLatin1(rows[int(r)].raw); }
QString localizedName(SleepReason r) { return QString::fromLatin1(rows[int(r)].title); }
// Exact, case-sensitive match; text that is in no row gives nullopt, which from_json turns into an
// error and sleepWakeReasons passes on as no reason.
std::optional<SleepReason> fromRawValue(const QString& raw)
{
    for (int i = 0; i < int(std::size(rows)); ++i)
        if (raw == QLatin1String(rows[i].raw))
            return SleepReason(i);
    return std::nullopt;
}
} // namespace sleepReason

namespace wakeReason {
namespace {
struct Row {
    const char* raw;
    const char* title;
};
// Titles are shown as written, the misspelt ones included: stored panels and screenshots name them so.
constexpr Row rows[] = {
    {"smcTrackpadKeyboard", "Trackpad/Keyboard"},
    {"smcLid", "Lid Open"},
    {"ecLidOpen", "Lid Open"},
    {"ecKeyboardTouchpad", "Trackpad/Keyboard"},
    {"wifiMagicPacket", "Magic Wi-Fi Packet"},
    {"wifiScanOffLoad", "Wi-Fi Scan Off Load"},
    {"wifiMDNSConflict", "Wi-Fi MDNS Conflict"},
    {"wifiTcpData", "Wi-Fi TCP Data"},
    {"wifiTcpTimeout", "Wi-Fi TCP Timeout"},
    {"wifiFirmwareCrash", "Wi-Fi Firmware Crash"},
    {"enetMagicPacket", "Ethernet Magic Packet"},
    {"enetMDNSConflict", "Ethernet MDNS Conflict"},
    {"enetmDNSService", "Ethernet DNS Service"},
    {"enetTCPData", "Ethernet TCP Data"},
    {"enetTCPTimeout", "Ethernet TCP Timeout"},
    {"enetService", "Ethernet Service"},
    {"enetLinkToggle", "Etherenet Link Toggle"},
    {"enetConflictResolution", "Etherenet Conflict Resolution"},
    {"enetPatternMatch", "Etherenet Pattern Match"},
    {"enetTimer", "Etherenet Timer"},
    {"enetLinkUpTimeout", "Etherenet Link Up Timeout"},
    {"enetLinkDown", "Etherenet Link Down"},
    {"usbDeviceAttach", "USB Device Attach"},
    {"usbDeviceDetach", "USB Device Detach"},
};
} // namespace
// The count 24 is repeated in this return type, in the loop below and in fromRawValue, and rows is
// indexed by the same integers. A new wake reason needs the enum, the table and all of these
// changed together.
const std::array<WakeReason, 24>& allCases()
{
    // Built on the first call and shared afterwards; initialisation of a function-local static is
    // thread-safe, so the returned reference stays valid for the life of the program.
    static const std::array<WakeReason, 24> cases = [] {
        std::array<WakeReason, 24> a{};
        for (int i = 0; i < 24; ++i)
            a[size_t(i)] = WakeReason(i);
        return a;
    }();
    return cases;
}
QString rawValue(WakeReason r) { return QString::fromLatin1(rows[int(r)].raw); }
QString localizedName(WakeReason r) { return QString::fromLatin1(rows[int(r)].title); }
std::optional<WakeReason> fromRawValue(const QString& raw)
{
    for (int i = 0; i < 24; ++i)
        if (raw == QLatin1String(rows[i].raw))
            return WakeReason(i);
    return std::nullopt;
}
// Needed by sleepWakeReasons, whose keys are all lower case while the table's are mixed:
// "enettcpdata" finds enetTCPData here but would fail the exact match.
std::optional<WakeReason> fromRawValueIgnoreCase(const QString& raw)
{
    for (WakeReason r : allCases())
        if (rawValue(r).compare(raw, Qt::CaseInsensitive) == 0)
            return r;
    return fromRawValue(raw);
}
} // namespace wakeReason

void to_json(Json& j, SleepReason r) { j = sleepReason::rawValue(r); }
void from_json(const Json& j, SleepReason& r)
{
    auto v = sleepReason::fromRawValue(j.get<QString>());
    // Unknown text throws before r is assigned, so the caller's value is left as it was.
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Cannot initialize SleepReason from invalid value");
    r = *v;
}
void to_json(Json& j, WakeReason r) { j = wakeReason::rawValue(r); }
void from_json(const Json& j, WakeReason& r)
{
    auto v = wakeReason::fromRawValue(j.get<QString>());
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Cannot initialize WakeReason from invalid value");
    r = *v;
}

// The key names must stay the same as in from_json below. The timestamp is written
// unconditionally, while the other five go through the optional helper.
void to_json(Json& j, const PowerReport& r)
{
    j = Json::object();
    coding::encodeIfPresent(j, "sleepReason", r.sleepReason);
    coding::encodeIfPresent(j, "wakeReason", r.wakeReason);
    coding::encodeIfPresent(j, "wakeTime", r.wakeTime);
    coding::encodeIfPresent(j, "sleepTime", r.sleepTime);
    coding::encodeIfPresent(j, "bootTime", r.bootTime);
    j["timestamp"] = r.timestamp;
}

void from_json(const Json& j, PowerReport& r)
{
    coding::decodeIfPresent(j, "sleepReason", r.sleepReason);
    coding::decodeIfPresent(j, "wakeReason", r.wakeReason);
    coding::decodeIfPresent(j, "wakeTime", r.wakeTime);
    coding::decodeIfPresent(j, "sleepTime", r.sleepTime);
    coding::decodeIfPresent(j, "bootTime", r.bootTime);
    coding::decode(j, "timestamp", r.timestamp);
}

// Works on the property object alone. The two reasons are independent: a wake reason that can't be
// parsed still leaves the sleep reason in the result.
std::pair<std::optional<SleepReason>, std::optional<WakeReason>> sleepWakeReasons(const std::optional<Json>& properties)
{
    if (!properties || !properties->is_object())
        return {std::nullopt, std::nullopt};
    // A key that is missing and one that holds something other than a string are treated alike, so
    // the string conversion is reached only for real strings.
    auto text = [&](const char* key) -> std::optional<QString> {
        auto it = properties->find(key);
        if (it == properties->end() || !it->is_string())
            return std::nullopt;
        return it->get<QString>();
    };
    const std::optional<SleepReason> sleep = sleepReason::fromRawValue(text("Last Sleep Reason").value_or(QString()));
    const auto wake = text("Wake Reason");
    if (!wake)
        return {sleep, std::nullopt};
    // The key is the part before the first dot plus the last word after the last dot, in lower
    // case. "enet.wake TCPData" gives "enet" and "TCPData", hence "enettcpdata". Without a dot
    // both come from the same piece, so "Lid" becomes "lidlid" and matches nothing.
    const QStringList pieces = wake->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return {sleep, std::nullopt};
    const QString prefix = pieces.first();
    const QStringList words = pieces.last().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A last piece made only of blanks has no words, and last() must not be called on an empty
    // list.
    if (words.isEmpty())
        return {sleep, std::nullopt};
    const QString key = prefix.toLower() + words.last().toLower();
    return {sleep, wakeReason::fromRawValueIgnoreCase(key)};
}

bool bootTimeMoved(double offsetWhenRead, double offsetNow)
{
    // A shift of 0.4 s is ignored, one of exactly 1.0 s counts as moved. Written as a negation so
    // that a NaN difference also counts as moved and leads to a fresh read.
    return !(std::abs(offsetNow - offsetWhenRead) < 1.0);
}

namespace {
// Seconds the machine has spent suspended since boot: the boot clock runs on through a suspend, the
// monotonic one stops.
double suspendedSeconds()
{
    timespec boot{}, mono{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    ::clock_gettime(CLOCK_MONOTONIC, &mono);
    // The nanosecond part may be negative and the sum still holds: 10.1 s less 7.9 s is 3 - 0.8 =
    // 2.2 s.
    return double(boot.tv_sec - mono.tv_sec) + double(boot.tv_nsec - mono.tv_nsec) / 1e9;
}

// Stays constant while both clocks run, through a suspend too, since the boot clock keeps
// counting. It shifts when the wall clock is set or slewed.
double wallClockLessBootClock()
{
    timespec wall{}, boot{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    return double(wall.tv_sec - boot.tv_sec) + double(wall.tv_nsec - boot.tv_nsec) / 1e9;
}

// Its caches are plain members without a lock, so calls on one instance must not overlap.
class LinuxSleepWakeSource final : public SleepWakeSource {
public:
    // The kernel's boot time is the wall clock less the time since boot, in whole seconds. Reading it parses
    // all of /proc/stat, and a difference slewed across a whole second would flip it between two beats: it is
    // read again only when the clock was set.
    std::optional<tolvane::Date> bootTime() override
    {
        const double offset = wallClockLessBootClock();
        // The comparison is with the offset at the last read, not at the last call, so small slews
        // add up and cause a new read once they total a second.
        if (!bootRead_ || bootTimeMoved(bootOffset_, offset)) {
            bootRead_ = true;
            bootOffset_ = offset;
            boot_ = SystemInfo::sysctlDate(QStringLiteral("kern.boottime"));
        }
        return boot_;
    }
    std::optional<tolvane::Date> sleepTime() override
    {
        refresh();
        return sleep_;
    }
    std::optional<tolvane::Date> wakeTime() override
    {
        refresh();
        return wake_;
    }
    // No property object exists here, so with this source both reasons in a report are empty.
    std::optional<Json> rootDomainProperties() override { return std::nullopt; }

private:
    void refresh()
    {
        const double suspended = suspendedSeconds();
        // A growing difference means a suspend since the last look. The two clocks are read one
        // after the other and their difference wobbles slightly; the half second keeps that from
        // reopening the journal on every call.
        if (looked_ && suspended - suspendedAtLook_ < 0.5)
            return;
        looked_ = true;
        suspendedAtLook_ = suspended;
        readJournal();
    }

    // The latest suspend and resume entries of this boot.
    void readJournal()
    {
        sd_journal* j = nullptr;
        // Returning here keeps the times found earlier. As the look is already recorded, the next
        // attempt comes after another suspend.
        if (sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY | SD_JOURNAL_SYSTEM) < 0 || !j)
            return;
        sd_id128_t boot;
        char bootMatch[64] = "_BOOT_ID=";
        if (sd_id128_get_boot(&boot) >= 0) {
            // The ID is written right after the 9 characters of "_BOOT_ID="; its 32 hex digits and
            // the terminator end at byte 42 of 64.
            sd_id128_to_string(boot, bootMatch + 9);
            sd_journal_add_match(j, bootMatch, 0);
            // Joins the boot match by AND with what follows. The two MESSAGE_ID matches name the
            // same field, which the journal combines by OR: this boot, and either start or stop.
            // If the boot ID can't be read, entries of earlier boots match as well.
            sd_journal_add_conjunction(j);
        }
        sd_journal_add_match(j, "MESSAGE_ID=" SD_MESSAGE_SLEEP_START_STR, 0);
        sd_journal_add_match(j, "MESSAGE_ID=" SD_MESSAGE_SLEEP_STOP_STR, 0);
        std::optional<tolvane::Date> sleep, wake;
        sd_journal_seek_tail(j);
        // Walks from the newest entry backwards, so the first of each kind is the latest. It stops
        // once both are found, or after 64 entries, skipped ones included.
        for (int n = 0; n < 64 && (!sleep || !wake) && sd_journal_previous(j) > 0; ++n) {
            const void* data = nullptr;
            size_t length = 0;
            uint64_t usec = 0;
            if (sd_journal_get_data(j, "MESSAGE_ID", &data, &length) < 0 || sd_journal_get_realtime_usec(j, &usec) < 0)
                continue;
            // The journal returns the whole field, "MESSAGE_ID=" and the value, without a
            // terminating zero; hence the explicit length and the comparison of the end.
            const std::string_view field(static_cast<const char*>(data), length);
            const auto date = tolvane::Date::fromUnix(double(usec) / 1e6);
            if (!sleep && field.ends_with(SD_MESSAGE_SLEEP_START_STR))
                sleep = date;
            else if (!wake && field.ends_with(SD_MESSAGE_SLEEP_STOP_STR))
                wake = date;
        }
        sd_journal_close(j);
        // Both are replaced together, so a kind that was not found becomes empty instead of
        // keeping a time from an older look.
        sleep_ = sleep;
        wake_ = wake;
    }

    bool looked_ = false;
    double suspendedAtLook_ = 0;
    std::optional<tolvane::Date> sleep_, wake_;
    bool bootRead_ = false;
    double bootOffset_ = 0;
    std::optional<tolvane::Date> boot_;
};
} // namespace

std::shared_ptr<SleepWakeSource> makeLinuxSleepWakeSource()
{
    return std::make_shared<LinuxSleepWakeSource>();
}

// The source must not be null: the constructor already queries it for the first reasons. An empty
// clock function falls back to the system time.
PowerManager::PowerManager(std::shared_ptr<SleepWakeSource> source, Now now)
    : source_(std::move(source))
    , now_(now ? std::move(now) : Now(monitordetail::now1970))
{
    updateSleepWakeReasons();
}

std::pair<std::optional<SleepReason>, std::optional<WakeReason>> PowerManager::getSleepWakeReason()
{
    return sleepWakeReasons(source_->rootDomainProperties());
}

void PowerManager::updateSleepWakeReasons()
{
    std::tie(lastSleepReason, lastWakeReason) = getSleepWakeReason();
}

std::optional<PowerReport> PowerManager::getUpdate(MonitorServicePropertiesCache&)
{
    PowerReport r;
    // The first of these two calls looks in the journal if there was a suspend; the second
    // normally finds that look recent and answers from the same read.
    r.wakeTime = source_->wakeTime();
    r.sleepTime = source_->sleepTime();
    r.bootTime = source_->bootTime();
    // Read again on every report, so the reasons always belong to the times beside them.
    updateSleepWakeReasons();
    r.sleepReason = lastSleepReason;
    r.wakeReason = lastWakeReason;
    r.timestamp = now_();
    return r;
}

} // namespace mavrel
