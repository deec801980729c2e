#pragma once
// Boot, sleep and wake times and the reasons of the last sleep and wake, reported every due beat.
#include "mavrel/monitor/MonitorService.h"
#include "tolvane/Json.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace mavrel {

enum class SleepReason {
    maintenance, clamshell, powerButton, software, osSwitch, idle, lowPower, thermalEmergency,
    sleepServiceBackToSleep, darkWakeThermalEmergency,
};

enum class WakeReason {
    smcTrackpadKeyboard, smcLid, ecLidOpen, ecKeyboardTouchpad, wifiMagicPacket, wifiScanOffLoad, wifiMDNSConflict,
    wifiTcpData, wifiTcpTimeout, wifiFirmwareCrash, enetMagicPacket, enetMDNSConflict, enetmDNSService, enetTCPData,
    enetTCPTimeout, enetService, enetLinkToggle, enetConflictResolution, enetPatternMatch, enetTimer,
    enetLinkUpTimeout, enetLinkDown, usbDeviceAttach, usbDeviceDetach,
};

namespace sleepReason {
QString rawValue(SleepReason r);
std::optional<SleepReason> fromRawValue(const QString& raw); // exact, case matters
QString localizedName(SleepReason r);
} // namespace sleepReason

namespace wakeReason {
const std::array<WakeReason, 24>& allCases();
QString rawValue(WakeReason r);
std::optional<WakeReason> fromRawValue(const QString& raw);
// The first case, in declaration order, equal ignoring case; else the exact one; else none.
std::optional<WakeReason> fromRawValueIgnoreCase(const QString& raw);
QString localizedName(WakeReason r);
} // namespace wakeReason

void to_json(tolvane::Json& j, SleepReason r);
void from_json(const tolvane::Json& j, SleepReason& r);
void to_json(tolvane::Json& j, WakeReason r);
void from_json(const tolvane::Json& j, WakeReason& r);

struct PowerReport {
    std::optional<SleepReason> sleepReason;
    std::optional<WakeReason> wakeReason;
    std::optional<tolvane::Date> wakeTime;
    std::optional<tolvane::Date> sleepTime;
    std::optional<tolvane::Date> bootTime;
    double timestamp = 0;
    bool operator==(const PowerReport&) const = default;
};

void to_json(tolvane::Json& j, const PowerReport& r);
void from_json(const tolvane::Json& j, PowerReport& r);

// The sleep and wake reasons of the power-management root properties ("Last Sleep Reason", "Wake Reason").
std::pair<std::optional<SleepReason>, std::optional<WakeReason>> sleepWakeReasons(const std::optional<tolvane::Json>& properties);

// Where the power monitor's facts come from.
class SleepWakeSource {
public:
    virtual ~SleepWakeSource() = default;
    virtual std::optional<tolvane::Date> bootTime() = 0;
    virtual std::optional<tolvane::Date> sleepTime() = 0;
    virtual std::optional<tolvane::Date> wakeTime() = 0;
    // The root-domain properties with the reasons; Linux keeps none.
    virtual std::optional<tolvane::Json> rootDomainProperties() = 0;
};

// Whether the boot time has to be read again, given the wall clock less the boot clock (seconds) when it was
// last read and now. Slewing moves that difference by fractions of a second, across whole seconds too; only a
// step of a second or more (the clock set) moves the boot time.
bool bootTimeMoved(double offsetWhenRead, double offsetNow);

// Linux: boot time from /proc/stat; the last suspend and resume of this boot from the journal, looked up
// again only when the clock shows time spent suspended since the last look.
std::shared_ptr<SleepWakeSource> makeLinuxSleepWakeSource();

class PowerManager : public MonitorService<PowerReport> {
public:
    using Now = std::function<double()>;
    explicit PowerManager(std::shared_ptr<SleepWakeSource> source = makeLinuxSleepWakeSource(), Now now = {});

    std::optional<SleepReason> lastSleepReason;
    std::optional<WakeReason> lastWakeReason;

    // Always a report: the times that could be read, the reasons as last read.
    std::optional<PowerReport> getUpdate(MonitorServicePropertiesCache& cache) override;
    void updateSleepWakeReasons();
    std::pair<std::optional<SleepReason>, std::optional<WakeReason>> getSleepWakeReason();

private:
    std::shared_ptr<SleepWakeSource> source_;
    Now now_;
};

} // namespace mavrel
