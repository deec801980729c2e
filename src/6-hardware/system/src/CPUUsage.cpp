/*
 * Turns the tick counters of /proc/stat into shares of processor time between two readings.
 * CPUManager::getUpdate fetches the text through getCPULoadInfo, parseProcStat folds each
 * processor's line into four counters, elapsed takes the difference to the reading before, and the
 * sample and report constructors compute the fractions. The previous reading is kept in lastTicks,
 * so the first call only records a baseline and returns nothing. The JSON functions store the
 * fractions beside the counts.
 */
#include "mavrel/system/CPUUsage.h"

#include "SystemInternal.h"

#include <QDateTime>

#include <charconv>
#include <string_view>

namespace mavrel {

using tolvane::Json;
namespace strict = systemdetail::strict;

CPUUsageSample::CPUUsageSample(uint64_t u, uint64_t s, uint64_t i, uint64_t n) : user(u), system(s), idle(i), nice(n)
{
    // Summed as doubles: four 64-bit counts cannot overflow there.
    const double denominator = double(u) + double(s) + double(i) + double(n);
    // With no ticks at all the division would be 0/0, so it is skipped and the fractions stay as
    // they were initialized.
    if (denominator > 0) {
        userFraction = double(u) / denominator;
        systemFraction = double(s) / denominator;
        idleFraction = double(i) / denominator;
        niceFraction = double(n) / denominator;
        // Nice time counts as busy: 30 user, 10 system, 55 idle and 5 nice ticks give 45/100 =
        // 0.45.
        usageFraction = (double(u) + double(s) + double(n)) / denominator;
    }
}

CPUUsageReport::CPUUsageReport(std::vector<CPUUsageSample> c, double t) : cores(std::move(c)), timestamp(t)
{
    // The total is built from summed ticks, not from averaged fractions: a core with 50 busy of 50
    // ticks and one with 0 of 150 give 50/200 = 0.25, not 0.5. The loop reads cores because c has
    // already been moved from.
    uint64_t u = 0, s = 0, i = 0, n = 0;
    for (const auto& core : cores) {
        u += core.user;
        s += core.system;
        i += core.idle;
        n += core.nice;
    }
    total = CPUUsageSample(u, s, i, n);
}

void to_json(Json& j, const CPUUsageSample& s)
{
    j = Json{{"user", s.user}, {"system", s.system}, {"idle", s.idle}, {"nice", s.nice},
             {"userFraction", s.userFraction}, {"systemFraction", s.systemFraction}, {"idleFraction", s.idleFraction},
             {"niceFraction", s.niceFraction}, {"usageFraction", s.usageFraction}};
}

void from_json(const Json& j, CPUUsageSample& s)
{
    strict::required(j, "user", s.user);
    strict::required(j, "system", s.system);
    strict::required(j, "idle", s.idle);
    strict::required(j, "nice", s.nice);
    // The fractions are taken as stored, not computed again from the counts.
    strict::required(j, "userFraction", s.userFraction);
    strict::required(j, "systemFraction", s.systemFraction);
    strict::required(j, "idleFraction", s.idleFraction);
    strict::required(j, "niceFraction", s.niceFraction);
    strict::required(j, "usageFraction", s.usageFraction);
}

void to_json(Json& j, const CPUUsageReport& r)
{
    Json cores = Json::array();
    for (const auto& c : r.cores)
        cores.push_back(c);
    j = Json{{"cores", cores}, {"total", r.total}, {"timestamp", r.timestamp}};
}

void from_json(const Json& j, CPUUsageReport& r)
{
    const Json& cores = tolvane::coding::require(j, "cores");
    if (!cores.is_array())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected to decode Array for key \"cores\"");
    r.cores.clear();
    for (const auto& c : cores) {
        CPUUsageSample s;
        from_json(c, s);
        r.cores.push_back(s);
    }
    // The total is also read as stored, not summed from the cores.
    from_json(tolvane::coding::require(j, "total"), r.total);
    strict::required(j, "timestamp", r.timestamp);
}

namespace {
// The next blank-separated field of a /proc/stat line, consumed; empty at the end.
std::string_view procStatField(std::string_view& s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    size_t i = 0;
    while (i < s.size() && blank(s[i]))
        ++i;
    size_t e = i;
    while (e < s.size() && !blank(s[e]))
        ++e;
    const std::string_view f = s.substr(i, e - i);
    // Only the part up to the end of the field is removed; the next call skips the blank that
    // follows. From "cpu0 12 3" the first call returns "cpu0" and leaves " 12 3". When only blanks
    // are left, the field is empty, which ends the caller's loop.
    s.remove_prefix(e);
    return f;
}
} // namespace

// One entry per "cpuN" line, in the order of the lines; the number N itself is not kept. A single
// malformed processor line, or a text without any, makes the whole result nullopt.
std::optional<std::vector<processor_cpu_load_info>> parseProcStat(const QByteArray& text)
{
    // Read in place: the file's interrupt lines run to tens of kilobytes, and only the processor lines count.
    std::vector<processor_cpu_load_info> out;
    std::string_view rest(text.constData(), size_t(text.size()));
    while (!rest.empty()) {
        const size_t eol = rest.find('\n');
        const std::string_view line = rest.substr(0, eol);
        // A last line without a newline is still handled: find gives npos, line takes all that is
        // left, and rest becomes empty.
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        // "cpuN user nice system idle iowait irq softirq steal guest guest_nice"; "cpu " is the sum line.
        if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        // Room for the label and the first eight counts. Later fields are counted but not kept.
        std::string_view fields[9];
        int count = 0;
        std::string_view s = line;
        for (std::string_view f = procStatField(s); !f.empty(); f = procStatField(s), ++count)
            if (count < 9)
                fields[count] = f;
        // The label plus user, nice, system and idle is the least a line must have.
        if (count < 5)
            return std::nullopt;
        // Counts missing from a short line stay zero: "cpu0 10 2 5 80" fills v[0] to v[3], and the
        // remaining sums simply add 0.
        uint64_t v[8] = {};
        for (int k = 0; k < 8 && k + 1 < count; ++k) {
            const std::string_view f = fields[k + 1];
            const auto r = std::from_chars(f.data(), f.data() + f.size(), v[k]);
            // The number must take up the whole field: "12x" stops at the x and is refused, as is
            // a value beyond 64 bits.
            if (r.ec != std::errc() || r.ptr != f.data() + f.size())
                return std::nullopt;
        }
        // Time stolen by the hypervisor is time this processor could not give us: busy, counted with the system's.
        // Guest time is already part of user and nice.
        const uint64_t user = v[0], nice = v[1], system = v[2] + v[5] + v[6] + v[7], idle = v[3] + v[4];
        processor_cpu_load_info info;
        // The cast keeps the low 32 bits, so 4294967300 becomes 4. elapsed allows for this wrap.
        info.cpu_ticks[CPU_STATE_USER] = uint32_t(user);
        info.cpu_ticks[CPU_STATE_SYSTEM] = uint32_t(system);
        info.cpu_ticks[CPU_STATE_IDLE] = uint32_t(idle);
        info.cpu_ticks[CPU_STATE_NICE] = uint32_t(nice);
        out.push_back(info);
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

CPUManager::CPUManager(platform::SystemRoot root) : root_(std::move(root)) {}

std::optional<std::vector<processor_cpu_load_info>> CPUManager::getCPULoadInfo(int flavor)
{
    if (flavor != PROCESSOR_CPU_LOAD_INFO)
        return std::nullopt;
    // The file is kept open between calls; if it is not open, the next call tries again.
    if (!stat_.isOpen())
        stat_ = platform::KeptFile(root_.path(QStringLiteral("/proc/stat")));
    std::string_view text;
    if (!stat_.read(buffer_, text, 4 * 1024 * 1024))
        return std::nullopt;
    // fromRawData does not copy, so the text must stay valid until the parser returns. The result
    // holds only numbers and no view into it.
    return parseProcStat(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

uint64_t CPUManager::elapsed(uint32_t previous, uint32_t current)
{
    if (current >= previous)
        return uint64_t(current) - previous;
    // The kernel's per-processor iowait (counted with idle) may step back a few ticks; read as a wrap that
    // would be four billion idle ticks and a processor shown idle. Only a step across the top is a wrap.
    if (previous - current < (uint32_t(1) << 31))
        return 0;
    // Computed in 64 bits: from 4294967290 to 5 is 6 + 5 = 11 ticks. A step back from 100 to 97 is
    // caught above and counts as 0.
    return (uint64_t(1) << 32) - previous + current;
}

std::optional<CPUUsageReport> CPUManager::getUpdate(MonitorServicePropertiesCache&)
{
    auto current = getCPULoadInfo(PROCESSOR_CPU_LOAD_INFO);
    if (!current)
        return std::nullopt;
    // A changed number of processors makes the entries incomparable by position, so this reading
    // becomes the new baseline and no report is given.
    if (!lastTicks || lastTicks->size() != current->size()) {
        lastTicks = std::move(current);
        return std::nullopt;
    }
    std::vector<CPUUsageSample> samples;
    samples.reserve(current->size());
    for (size_t i = 0; i < current->size(); ++i) {
        const auto& prev = (*lastTicks)[i].cpu_ticks;
        const auto& now = (*current)[i].cpu_ticks;
        samples.emplace_back(elapsed(prev[CPU_STATE_USER], now[CPU_STATE_USER]),
                             elapsed(prev[CPU_STATE_SYSTEM], now[CPU_STATE_SYSTEM]),
                             elapsed(prev[CPU_STATE_IDLE], now[CPU_STATE_IDLE]),
                             elapsed(prev[CPU_STATE_NICE], now[CPU_STATE_NICE]));
    }
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    CPUUsageReport report(std::move(samples), now);
    // Replaced only after the loop, which reads the previous ticks through references into
    // lastTicks.
    lastTicks = std::move(current);
    return report;
}

} // namespace mavrel
