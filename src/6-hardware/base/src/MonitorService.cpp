#include "mavrel/monitor/MonitorService.h"

#include <atomic>
#include <numeric>

namespace mavrel {

namespace daemonService {
std::optional<DaemonService> fromRawValue(int raw)
{
    if (raw < 0 || raw > 13)
        return std::nullopt;
    return static_cast<DaemonService>(raw);
}

const std::array<DaemonService, 14>& allCases()
{
    static const std::array<DaemonService, 14> cases = [] {
        std::array<DaemonService, 14> a{};
        for (int i = 0; i < 14; ++i)
            a[i] = static_cast<DaemonService>(i);
        return a;
    }();
    return cases;
}

QString title(DaemonService service)
{
    switch (service) {
    case DaemonService::battery: return QStringLiteral("Battery");
    case DaemonService::power: return QStringLiteral("Power");
    case DaemonService::gpuStatistics: return QStringLiteral("GPU Statistics");
    case DaemonService::gpuUsage: return QStringLiteral("GPU Usage");
    case DaemonService::ram: return QStringLiteral("RAM");
    case DaemonService::cpu: return QStringLiteral("CPU");
    case DaemonService::processCPUUsage: return QStringLiteral("Process CPU Usage");
    case DaemonService::processRAMUsage: return QStringLiteral("Process RAM Usage");
    case DaemonService::processEnergyUsage: return QStringLiteral("Process Energy Usage");
    case DaemonService::storageSmart: return QStringLiteral("Storage S.M.A.R.T");
    case DaemonService::storageStatistics: return QStringLiteral("Storage Statistics");
    case DaemonService::storageUsage: return QStringLiteral("Storage Usage");
    case DaemonService::sensors: return QStringLiteral("Sensors");
    case DaemonService::networkService: return QStringLiteral("Network Service");
    }
    return {};
}
} // namespace daemonService

namespace statisticUpdateFrequency {
namespace {
std::atomic<double> duration{1.0};
}

std::optional<StatisticUpdateFrequency> fromRawValue(int raw)
{
    if (raw < 0 || raw > 6)
        return std::nullopt;
    return static_cast<StatisticUpdateFrequency>(raw);
}

const std::array<StatisticUpdateFrequency, 7>& allCases()
{
    static const std::array<StatisticUpdateFrequency, 7> cases{
        StatisticUpdateFrequency::veryFast, StatisticUpdateFrequency::fast, StatisticUpdateFrequency::medium,
        StatisticUpdateFrequency::slow, StatisticUpdateFrequency::verySlow, StatisticUpdateFrequency::superSlow,
        StatisticUpdateFrequency::ultraSlow};
    return cases;
}

int cycleCount(StatisticUpdateFrequency f)
{
    static constexpr int counts[] = {1, 2, 4, 6, 12, 24, 48};
    return counts[static_cast<int>(f)];
}

QString description(StatisticUpdateFrequency f)
{
    static const char* texts[] = {"Very fast", "Fast", "Medium", "Slow", "Very slow", "Super slow", "Ultra slow"};
    return QString::fromLatin1(texts[static_cast<int>(f)]);
}

double cycleDuration() { return duration.load(); }
void setCycleDuration(double seconds) { duration.store(seconds); }

int fullCycleCount()
{
    static const int value = [] {
        int l = 1;
        for (auto f : allCases())
            l = std::lcm(l, cycleCount(f));
        return l;
    }();
    return value;
}
} // namespace statisticUpdateFrequency

void to_json(tolvane::Json& j, StatisticUpdateFrequency f)
{
    j = static_cast<int>(f);
}

void from_json(const tolvane::Json& j, StatisticUpdateFrequency& f)
{
    if (!j.is_number_integer())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected an integer update frequency");
    auto v = statisticUpdateFrequency::fromRawValue(j.get<int>());
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Cannot initialize StatisticUpdateFrequency from invalid value");
    f = *v;
}

} // namespace mavrel
