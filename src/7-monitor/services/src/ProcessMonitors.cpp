/*
 * Turns samples of per-process counters into CPU, memory and energy reports, and converts those
 * reports to and from JSON. Each getUpdate takes the beat's sample through the cache, copies the
 * counters it needs into current_ and hands that with lastReadings to advance, whose callback
 * collects the values to rank; when advance reports no comparison, no report is made. The sample
 * is shared by the monitors given the same cache, so they describe the same moment. A process-wide
 * count of energy monitors lets whichever monitor samples first ask for the energy counters too.
 */
#include "mavrel/monitor/services/ProcessMonitors.h"

#include "Now.h"


#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace mavrel {

using tolvane::Json;
namespace coding = tolvane::coding;

namespace {
// Upper limit for one ranked list. The memory report applies it to its two lists separately, so it
// can hold up to 30 entries.
constexpr size_t topCount = 15;

template <class Activity>
Json encodeList(const std::vector<Activity>& list)
{
    // Starting from an array makes an empty list encode as an empty array, which decodeList
    // accepts; it refuses anything that is not an array.
    Json out = Json::array();
    for (const auto& a : list)
        out.push_back(a);
    return out;
}

template <class Activity>
void decodeList(const Json& j, const char* key, std::vector<Activity>& out)
{
    const Json& list = coding::require(j, key);
    if (!list.is_array())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, std::string("Expected to decode Array for key \"") + key + "\"");
    // Cleared after the type check, so a value of the wrong type leaves the list as it was. An
    // element that fails to decode throws out of the loop and leaves the ones before it in place.
    out.clear();
    for (const auto& e : list)
        out.push_back(e.get<Activity>());
}

// Writes the lowest byte first whatever the machine's byte order: 0x0102 puts 02 at offset, 01 at
// offset + 1 and zeros in the next six. The block must have eight bytes from offset on.
void putLE64(EnergyBlock& block, size_t offset, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        block[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

uint64_t getLE64(const EnergyBlock& block, size_t offset)
{
    // Each byte is widened to 64 bits before the shift; as an int it could not be shifted by 32 or
    // more.
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(block[offset + size_t(i)]) << (8 * i);
    return v;
}

// Raised and lowered by the constructor and destructor of ProcessEnergyManager, and read in
// sample() by monitors of every kind.
std::atomic<int> liveEnergyMonitors{0};

// Adapts the sampler to the interface the monitors take, so that a monitor can be given another
// source. It shares ownership, which keeps the sampler and its kept state alive as long as a
// monitor uses it.
class SamplerSource final : public ProcessActivitySource {
public:
    explicit SamplerSource(std::shared_ptr<ProcessActivitySampler> sampler) : sampler_(std::move(sampler)) {}
    std::shared_ptr<ProcessSample> getTaskActivity(bool energy) override { return sampler_->getTaskActivity(energy); }
    TaskInfo taskInfo(int32_t pid) override { return sampler_->taskInfo(pid); }

private:
    std::shared_ptr<ProcessActivitySampler> sampler_;
};
} // namespace

namespace {
// CPU and energy entries have the same two fields, so one pair of templates serves both and their
// JSON keys can't drift apart.
template <class Scored>
void encodeScored(Json& j, const Scored& a)
{
    j = Json{{"usageFraction", a.usageFraction}, {"info", a.info}};
}
template <class Scored>
void decodeScored(const Json& j, Scored& a)
{
    coding::decode(j, "usageFraction", a.usageFraction);
    coding::decode(j, "info", a.info);
}
template <class Report>
void encodeTopTasks(Json& j, const Report& r)
{
    j = Json{{"topTasks", encodeList(r.topTasks)}, {"timestamp", r.timestamp}};
}
template <class Report>
void decodeTopTasks(const Json& j, Report& r)
{
    decodeList(j, "topTasks", r.topTasks);
    coding::decode(j, "timestamp", r.timestamp);
}
} // namespace

void to_json(Json& j, const ProcessCPUReport::ProcessCPUActivity& a) { encodeScored(j, a); }
void from_json(const Json& j, ProcessCPUReport::ProcessCPUActivity& a) { decodeScored(j, a); }
void to_json(Json& j, const ProcessCPUReport& r) { encodeTopTasks(j, r); }
void from_json(const Json& j, ProcessCPUReport& r) { decodeTopTasks(j, r); }
void to_json(Json& j, const ProcessEnergyReport::ProcessEnergyActivity& a) { encodeScored(j, a); }
void from_json(const Json& j, ProcessEnergyReport::ProcessEnergyActivity& a) { decodeScored(j, a); }
void to_json(Json& j, const ProcessEnergyReport& r) { encodeTopTasks(j, r); }
void from_json(const Json& j, ProcessEnergyReport& r) { decodeTopTasks(j, r); }
void to_json(Json& j, const ProcessRAMReport::ProcessRAMActivity& a)
{
    j = Json{{"usageBytes", a.usageBytes}, {"usageFraction", a.usageFraction}, {"info", a.info}};
}
void from_json(const Json& j, ProcessRAMReport::ProcessRAMActivity& a)
{
    coding::decode(j, "usageBytes", a.usageBytes);
    coding::decode(j, "usageFraction", a.usageFraction);
    coding::decode(j, "info", a.info);
}
void to_json(Json& j, const ProcessRAMReport& r)
{
    j = Json{{"memoryUsages", encodeList(r.memoryUsages)}, {"realMemoryUsages", encodeList(r.realMemoryUsages)}, {"timestamp", r.timestamp}};
}
void from_json(const Json& j, ProcessRAMReport& r)
{
    decodeList(j, "memoryUsages", r.memoryUsages);
    decodeList(j, "realMemoryUsages", r.realMemoryUsages);
    coding::decode(j, "timestamp", r.timestamp);
}

// The offsets are shared with energyImpact and must change in both places. Each field takes 8
// bytes, the last one ending at 336; the other bytes of the block are left as they were.
void fillEnergyBlock(EnergyBlock& block, const rusage_info_v4& info)
{
    putLE64(block, 132, info.ri_user_time);
    putLE64(block, 140, info.ri_system_time);
    putLE64(block, 148, info.ri_interrupt_wkups);
    putLE64(block, 156, info.ri_pkg_idle_wkups);
    putLE64(block, 312, info.ri_diskio_bytesread);
    putLE64(block, 320, info.ri_diskio_byteswritten);
    putLE64(block, 328, info.ri_pageins);
}

// Weighs each counter as nanoseconds of CPU time: a wakeup counts as 50,000, a page-in as 100,000
// and a byte of disk traffic as 1. The result grows with the totals, so it means something only as
// a difference between two readings.
double energyImpact(const EnergyBlock& block)
{
    // 1 ÷ (50 × 100,000): one CPU-second per second scores 1.0 after the monitor's scaling.
    constexpr double perCpuNanosecond = 2e-7;
    const double cpu = double(getLE64(block, 132)) + double(getLE64(block, 140));
    const double wakeups = double(getLE64(block, 148)) + double(getLE64(block, 156));
    const double io = double(getLE64(block, 312)) + double(getLE64(block, 320));
    const double pageins = double(getLE64(block, 328));
    // For example 0.1 s of CPU (100,000,000) and 1,000 wakeups (50,000,000) give 2e-7 ×
    // 150,000,000 = 30.
    return perCpuNanosecond * (cpu + 50'000.0 * wakeups + io + 100'000.0 * pageins);
}

std::shared_ptr<ProcessActivitySource> processActivityOf(std::shared_ptr<ProcessActivitySampler> sampler)
{
    return std::make_shared<SamplerSource>(std::move(sampler));
}

// An empty now falls back to the default clock, so now_ can be called without a check.
ProcessMonitorBase::ProcessMonitorBase(std::shared_ptr<ProcessActivitySource> source, Now now)
    : source_(std::move(source))
    , now_(now ? std::move(now) : Now(monitordetail::now1970))
{
}

std::shared_ptr<ProcessSample> ProcessMonitorBase::sample(MonitorServicePropertiesCache& cache, bool energy)
{
    // One sample per beat: while an energy monitor lives every sample carries its counters (they are read
    // only for processes that ran), so the beat's first monitor takes the one all of them use.
    if (!cache.processStatistics || (energy && !cache.processStatisticsWithEnergy)) {
        // A relaxed load is enough because the count guards no other data. Were a new energy
        // monitor missed here, its own call would find the cached sample without energy and take
        // another.
        const bool withEnergy = energy || liveEnergyMonitors.load(std::memory_order_relaxed) > 0;
        cache.processStatistics = source_->getTaskActivity(withEnergy);
        cache.processStatisticsWithEnergy = withEnergy;
    }
    return cache.processStatistics;
}

// Puts the highest values first and returns how many entries are in order; with 40 entries the
// first 15 are sorted and the other 25 follow in no set order. Equal values may come in either
// order. The values must not be NaN, which has no place in this ordering.
size_t ProcessMonitorBase::rankTop(std::vector<std::pair<double, int32_t>>& ranked)
{
    const size_t keep = std::min(topCount, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(keep), ranked.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    return keep;
}

// ---- CPU ----

ProcessCPUManager::ProcessCPUManager(std::shared_ptr<ProcessActivitySource> source, Now now)
    : ProcessMonitorBase(std::move(source), std::move(now))
{
}

std::optional<ProcessCPUReport> ProcessCPUManager::getUpdate(MonitorServicePropertiesCache& cache)
{
    auto s = sample(cache, false);
    current_.clear();
    // User and system time are added up front, so a reading holds one running total. The start
    // time goes along to tell apart two processes that had the same pid.
    for (const auto& [pid, r] : *s)
        current_.emplace_back(pid, Reading{r.machTickStamp, r.info.ri_user_time + r.info.ri_system_time, r.startTime});
    ranked_.clear();
    const bool compared = advance(lastReadings, current_, [this](int32_t pid, const Reading& now, const Reading& before) {
        // CPU time that fell (a member ended) counts as none.
        const double value = now.cpuTime < before.cpuTime
            ? 0.0
            : double(now.cpuTime - before.cpuTime) / double(now.tickStamp - before.tickStamp);
        ranked_.emplace_back(value, pid);
    });
    if (!compared)
        return std::nullopt;
    return topTasksReport<ProcessCPUReport>(ranked_);
}

// ---- RAM ----

ProcessRAMManager::ProcessRAMManager(std::shared_ptr<ProcessActivitySource> source, std::optional<uint64_t> totalRam, Now now)
    : ProcessMonitorBase(std::move(source), std::move(now))
    , totalRam_(totalRam)
{
}

uint64_t ProcessRAMManager::totalRam()
{
    return totalRam_.value_or(0);
}

// Memory figures are levels, not rates, so the earlier reading is ignored. It still has to exist:
// advance decides which processes are passed on.
std::optional<ProcessRAMReport> ProcessRAMManager::getUpdate(MonitorServicePropertiesCache& cache)
{
    auto s = sample(cache, false);
    current_.clear();
    for (const auto& [pid, r] : *s)
        current_.emplace_back(pid, Reading{r.machTickStamp, r.info.ri_phys_footprint, r.info.ri_resident_size, r.startTime});
    passed_.clear();
    const bool compared = advance(lastReadings, current_, [this](int32_t pid, const Reading& now, const Reading&) { passed_.emplace_back(pid, now); });
    if (!compared)
        return std::nullopt;
    // An unknown total is 0, and dividing by 1 instead avoids a division by zero.
    const double total = double(totalRam() == 0 ? 1 : totalRam());
    const size_t keep = std::min(topCount, passed_.size());
    ProcessRAMReport report;
    // Both calls reorder the same passed_ vector. That works because each copies its entries out
    // before the next one sorts, and sorting drops nothing.
    auto list = [&](auto bytesOf, std::vector<ProcessRAMReport::ProcessRAMActivity>& out) {
        std::partial_sort(passed_.begin(), passed_.begin() + std::ptrdiff_t(keep), passed_.end(),
                          [&](const auto& a, const auto& b) { return bytesOf(a.second) > bytesOf(b.second); });
        out.reserve(keep);
        for (size_t i = 0; i < keep; ++i) {
            const uint64_t bytes = bytesOf(passed_[i].second);
            // Task details are asked for the kept entries alone, not for every process. As a
            // fraction, 2 GiB of 16 GiB is 0.125.
            out.push_back({bytes, double(bytes) / total, source_->taskInfo(passed_[i].first)});
        }
    };
    list([](const Reading& r) { return r.footprint; }, report.memoryUsages);
    list([](const Reading& r) { return r.residentSize; }, report.realMemoryUsages);
    report.timestamp = now_();
    return report;
}

// ---- Energy ----

namespace {
int logicalProcessorCount()
{
    // Counts configured processors, including any that are offline. sysconf gives -1 on failure,
    // which becomes 1.
    const long n = ::sysconf(_SC_NPROCESSORS_CONF);
    return n > 0 ? int(n) : 1;
}
} // namespace

ProcessEnergyManager::ProcessEnergyManager(std::shared_ptr<ProcessActivitySource> source, std::optional<bool> appleCPU, Now now,
                                           std::optional<int> processors)
    : ProcessMonitorBase(std::move(source), std::move(now))
    , appleCPU_(appleCPU.value_or(false))
    , maxScore_(double(std::max(1, processors ? *processors : logicalProcessorCount())))
{
    // Done in the body, after the members are built: if building one throws, the destructor won't
    // run and the count stays right.
    liveEnergyMonitors.fetch_add(1, std::memory_order_relaxed);
}

ProcessEnergyManager::~ProcessEnergyManager()
{
    liveEnergyMonitors.fetch_sub(1, std::memory_order_relaxed);
}

std::optional<ProcessEnergyReport> ProcessEnergyManager::getUpdate(MonitorServicePropertiesCache& cache)
{
    auto s = sample(cache, true);
    // One clearing before the loop is enough, since fillEnergyBlock overwrites the same seven
    // fields for every process.
    block_.fill(0);
    current_.clear();
    for (const auto& [pid, r] : *s) {
        fillEnergyBlock(block_, r.info);
        // Each counter is converted before subtracting, so a serviced amount above the billed one
        // gives a negative number instead of wrapping round.
        const double net = double(int64_t(r.info.ri_billed_energy)) - double(int64_t(r.info.ri_serviced_energy));
        current_.emplace_back(pid, Reading{r.machTickStamp, energyImpact(block_), net, r.startTime});
    }
    ranked_.clear();
    const bool compared = advance(lastReadings, current_, [this](int32_t pid, const Reading& now, const Reading& before) {
        const double dt = double(now.tickStamp - before.tickStamp);
        const double a = (now.netEnergy - before.netEnergy) / (dt * 100.0);
        const double b = 100'000.0 * (now.energyImpact - before.energyImpact) / dt;
        // One CPU-second in a second of nanosecond ticks raises the impact by 200, so b is 100,000
        // × 200 / 1e9 = 0.02, and 50 times that is 1.0. The cap is therefore in cores: 8
        // processors limit a score to 8.0.
        const double score = appleCPU_ ? a + b : 50.0 * (a + b);
        // Wakeups and disk traffic are estimates in CPU time; no group draws more than every core busy.
        if (std::isfinite(score))
            ranked_.emplace_back(std::min(score, maxScore_), pid);
    });
    if (!compared)
        return std::nullopt;
    return topTasksReport<ProcessEnergyReport>(ranked_);
}

} // namespace mavrel
