/*
 * Converts GPU reports to and from JSON, produces them from a measurement object and files them
 * into bounded histories. On getUpdate a monitor asks its measurement for the current values and
 * stamps the result with the time; GPUReportCollector then spreads such a report over one set of
 * histories per GPU. The measurement comes from a process-wide slot unless the constructor is
 * given another.
 */
#include "mavrel/monitor/services/GPUMonitors.h"

#include "DefaultMeasurement.h"
#include "Now.h"


namespace mavrel {

using tolvane::Json;
namespace coding = tolvane::coding;

void to_json(Json& j, const GPUUsageSample& s)
{
    j = Json{{"usageFraction", s.usageFraction}, {"coreClockUsedFraction", s.coreClockUsedFraction},
             {"memoryClockUsedFraction", s.memoryClockUsedFraction}};
    // An optional reading without a value is left out, so a missing temperature cannot be mistaken
    // for 0 degrees.
    coding::encodeIfPresent(j, "memoryUsedFraction", s.memoryUsedFraction);
    coding::encodeIfPresent(j, "memoryUsed", s.memoryUsed);
    coding::encodeIfPresent(j, "temperature", s.temperature);
}

void from_json(const Json& j, GPUUsageSample& s)
{
    coding::decode(j, "usageFraction", s.usageFraction);
    coding::decodeIfPresent(j, "memoryUsedFraction", s.memoryUsedFraction);
    coding::decodeIfPresent(j, "memoryUsed", s.memoryUsed);
    coding::decode(j, "coreClockUsedFraction", s.coreClockUsedFraction);
    coding::decode(j, "memoryClockUsedFraction", s.memoryClockUsedFraction);
    coding::decodeIfPresent(j, "temperature", s.temperature);
}

void to_json(Json& j, const GPUUsageReport& r)
{
    j = Json{{"samples", coding::encodeMap(r.samples)}, {"timestamp", r.timestamp}};
}

void from_json(const Json& j, GPUUsageReport& r)
{
    coding::decodeMap(coding::require(j, "samples"), r.samples);
    coding::decode(j, "timestamp", r.timestamp);
}

void to_json(Json& j, const GPUStatisticsReport& r)
{
    Json gpus = Json::object();
    // JSON object keys are strings, so GPU 42 is written under "42"; decoding turns the key back
    // into a number.
    for (const auto& [id, stats] : r.statistics)
        gpus[std::to_string(id)] = coding::encodeMap(stats);
    j = Json{{"statistics", gpus}, {"timestamp", r.timestamp}};
}

void from_json(const Json& j, GPUStatisticsReport& r)
{
    // Decoding takes two steps: the outer map is read with each inner object kept as Json, then
    // each of those fills the map of its own GPU.
    std::map<uint64_t, Json> gpus;
    coding::decodeMap(coding::require(j, "statistics"), gpus);
    r.statistics.clear();
    for (const auto& [id, stats] : gpus)
        coding::decodeMap(stats, r.statistics[id]);
    coding::decode(j, "timestamp", r.timestamp);
}

namespace {
class NoGPUs final : public GPUMeasurement {
public:
    std::map<uint64_t, GPUUsageSample> usageSamples(MonitorServicePropertiesCache&) override { return {}; }
    std::map<uint64_t, std::map<QString, int64_t>> statistics(MonitorServicePropertiesCache&) override { return {}; }
};

// A function-local static is built on first use, so the slot is ready even for callers that run
// during static initialisation.
monitordetail::DefaultMeasurement<GPUMeasurement, NoGPUs>& defaultSlot()
{
    static monitordetail::DefaultMeasurement<GPUMeasurement, NoGPUs> slot;
    return slot;
}
} // namespace

std::shared_ptr<GPUMeasurement> defaultGPUMeasurement() { return defaultSlot().get(); }
void setDefaultGPUMeasurement(std::shared_ptr<GPUMeasurement> measurement) { defaultSlot().set(std::move(measurement)); }

// The default argument is evaluated at construction, so a later setDefaultGPUMeasurement does not
// reach this monitor. m must not be null, because getUpdate uses it unchecked.
GPUUsageMonitor::GPUUsageMonitor(std::shared_ptr<GPUMeasurement> m) : measurement_(std::move(m)) {}

// A report is returned even when no GPU was seen; its samples are then empty.
std::optional<GPUUsageReport> GPUUsageMonitor::getUpdate(MonitorServicePropertiesCache& cache)
{
    GPUUsageReport r;
    r.samples = measurement_->usageSamples(cache);
    r.timestamp = monitordetail::now1970();
    return r;
}

GPUStatisticsMonitor::GPUStatisticsMonitor(std::shared_ptr<GPUMeasurement> m) : measurement_(std::move(m)) {}

std::optional<GPUStatisticsReport> GPUStatisticsMonitor::getUpdate(MonitorServicePropertiesCache& cache)
{
    GPUStatisticsReport r;
    r.statistics = measurement_->statistics(cache);
    r.timestamp = monitordetail::now1970();
    return r;
}

// The first sample of a GPU creates its histories. A GPU missing from a report keeps its past
// values and gains none.
void GPUReportCollector::append(const GPUUsageReport& report)
{
    for (const auto& [id, sample] : report.samples)
        gpus[id].usage.append(sample);
}

void GPUReportCollector::append(const GPUStatisticsReport& report)
{
    for (const auto& [id, stats] : report.statistics) {
        auto& histories = gpus[id].statistics;
        for (const auto& [name, value] : stats) {
            // try_emplace leaves an existing history alone and gives a new name an empty one with
            // the cap. A name that appears late has a shorter history, so positions in two
            // histories need not match in time.
            auto it = histories.try_emplace(name, CappedCollection<int64_t>(historyLength)).first;
            it->second.append(value);
        }
    }
}

} // namespace mavrel
