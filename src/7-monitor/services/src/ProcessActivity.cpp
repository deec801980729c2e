#include "mavrel/monitor/services/ProcessActivity.h"

#include "ProcessSamplerProc.h"

#include "mavrel/Helpers.h"
#include "mavrel/support/DesktopApplications.h"
#include "tolvane/Log.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace mavrel {

using tolvane::Json;
namespace coding = tolvane::coding;

void to_json(Json& j, const TaskInfo& t)
{
    j = Json{{"path", t.path}, {"appPath", t.appPath}, {"name", t.name}};
    if (!t.icon.isEmpty())
        j["icon"] = t.icon;
}

void from_json(const Json& j, TaskInfo& t)
{
    coding::decode(j, "path", t.path);
    coding::decode(j, "appPath", t.appPath);
    coding::decode(j, "name", t.name);
    if (auto icon = coding::decodeIfPresent<QString>(j, "icon"))
        t.icon = *icon;
}

void addUsage(rusage_info_v4& into, const rusage_info_v4& from)
{
    auto add = [](uint64_t& a, uint64_t b) {
        uint64_t r;
        if (!__builtin_add_overflow(a, b, &r))
            a = r;
    };
    add(into.ri_user_time, from.ri_user_time);
    add(into.ri_system_time, from.ri_system_time);
    add(into.ri_resident_size, from.ri_resident_size);
    add(into.ri_wired_size, from.ri_wired_size);
    add(into.ri_phys_footprint, from.ri_phys_footprint);
    add(into.ri_interrupt_wkups, from.ri_interrupt_wkups);
    add(into.ri_pkg_idle_wkups, from.ri_pkg_idle_wkups);
    add(into.ri_diskio_bytesread, from.ri_diskio_bytesread);
    add(into.ri_diskio_byteswritten, from.ri_diskio_byteswritten);
    add(into.ri_pageins, from.ri_pageins);
    add(into.ri_billed_energy, from.ri_billed_energy);
    add(into.ri_serviced_energy, from.ri_serviced_energy);
}

namespace taskinfo {

QString applicationPath(const QString& path)
{
    const qsizetype at = path.indexOf(QLatin1String(".app"));
    if (at < 0)
        return path;
    return path.left(at + 4);
}

QString commandName(const QString& comm, const QString& argv0, bool inMemoryExecutable)
{
    const QString base = argv0.mid(argv0.lastIndexOf(u'/') + 1);
    // The kernel keeps 15 bytes of the name; the first word of the command line has the rest.
    if (!base.isEmpty() && comm.toUtf8().size() == 15 && base.startsWith(comm))
        return base;
    // An executable run from memory is named after its descriptor ("3") or the memory file.
    const bool descriptorName = !comm.isEmpty() && std::all_of(comm.begin(), comm.end(), [](QChar c) { return c.isDigit(); });
    if (inMemoryExecutable && (comm.isEmpty() || descriptorName || comm.startsWith(QLatin1String("memfd:"))) && !base.isEmpty()
        && !base.startsWith(QLatin1String("memfd:")))
        return base;
    if (comm.isEmpty())
        return base.startsWith(QLatin1String("memfd:")) ? QString() : base;
    return comm;
}

} // namespace taskinfo

namespace {
bool parseU64(std::string_view s, uint64_t& out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc();
}

// The next blank-separated field of `s`, consumed.
std::string_view nextField(std::string_view& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    size_t e = i;
    while (e < s.size() && s[e] != ' ' && s[e] != '\n')
        ++e;
    const std::string_view f = s.substr(i, e - i);
    s.remove_prefix(e);
    return f;
}

uint64_t monotonicNanoseconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1'000'000'000ull + uint64_t(t.tv_nsec);
}

} // namespace



ProcessActivitySampler::ProcessActivitySampler(Options options) : opt_(std::move(options))
{
    if (!opt_.clock)
        opt_.clock = monotonicNanoseconds;
    if (opt_.applicationDirs.isEmpty())
        opt_.applicationDirs = desktopapp::applicationDirs(opt_.root);
    if (opt_.descriptorBudget) {
        budget_ = std::max(0, *opt_.descriptorBudget);
    } else {
        rlimit rl{};
        rlim_t cur = 1024;
        if (::getrlimit(RLIMIT_NOFILE, &rl) == 0) {
            cur = rl.rlim_cur;
            // Every process's files stay open between beats, so a desktop's process table needs more than the
            // customary soft limit of 1024; the hard limit allows it (our event loops poll, none selects).
            const rlim_t want = std::min<rlim_t>(rl.rlim_max, 65536);
            if (cur < want) {
                const rlimit raised{want, rl.rlim_max};
                if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                    cur = want;
            }
        }
        // Half of what the process may open, the rest left to everything else.
        budget_ = std::max(0, int(std::clamp<rlim_t>(cur / 2, 0, 32768)) - 64);
    }
    const long tck = ::sysconf(_SC_CLK_TCK);
    if (tck > 0)
        nsPerTick_ = 1'000'000'000ull / uint64_t(tck);
    const long ps = ::sysconf(_SC_PAGESIZE);
    if (ps > 0)
        pageSize_ = uint64_t(ps);
    const QByteArray proc = opt_.root.path(QStringLiteral("/proc")).toLocal8Bit();
    procFd_ = ::open(proc.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd_ >= 0)
        listFd_ = ::fcntl(procFd_, F_DUPFD_CLOEXEC, 0);
    // Only procfs lists by pid, and only one of this process's own pid namespace shares its pid counter.
    struct statfs fs{};
    char self[32] = {};
    if (listFd_ >= 0 && ::fstatfs(listFd_, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC
        && ::readlinkat(procFd_, "self", self, sizeof self - 1) > 0 && std::string_view(self) == std::to_string(::getpid())) {
        loadavg_ = platform::KeptFile::adopt(platform::openAt(procFd_, "loadavg"));
        listingResumes_ = loadavg_.isOpen();
    }
    buffer_.resize(4096);
    listing_.resize(64 * 1024);
    pids_.reserve(1024);
    procs_.reserve(1024);
    nextProcs_.reserve(1024);
}

ProcessActivitySampler::~ProcessActivitySampler()
{
    procs_.clear();
    if (listFd_ >= 0)
        ::close(listFd_);
    if (procFd_ >= 0)
        ::close(procFd_);
}

bool ProcessActivitySampler::readFile(Proc& p, platform::KeptFile& kept, const char* name, std::string_view& out, int& err)
{
    // Through the kept descriptor, else a fresh one kept while the budget allows, else opened for this read.
    err = 0;
    if (kept.isOpen()) {
        if (kept.read(buffer_, out))
            return true;
        err = errno;
        return false;
    }
    char path[48];
    std::snprintf(path, sizeof path, "%d/%s", p.pid, name);
    platform::KeptFile f = platform::KeptFile::adopt(platform::openAt(procFd_, path));
    if (!f.isOpen() || !f.read(buffer_, out)) {
        err = errno;
        return false;
    }
    // The file read on every beat is kept while any descriptor is left; the others only while enough stay
    // for every listed process's own, with a little room for processes that start.
    const bool primary = &kept == &p.primary();
    if (kept_ < budget_ && (primary || kept_ + reserve_ + budget_ / 32 < budget_)) {
        kept = std::move(f);
        ++kept_;
    }
    return true;
}

namespace {
// Every 16th sample re-reads a process's files even when it did not run (memory can still be reclaimed),
// staggered by pid.
constexpr uint64_t processRefreshEvery = 16;

// /proc/<pid>/schedstat: the time on a processor (ns), the time waiting for one, the times put on one.
bool parseSchedstat(std::string_view s, uint64_t& run, uint64_t& slices)
{
    uint64_t wait = 0;
    return parseU64(nextField(s), run) && parseU64(nextField(s), wait) && parseU64(nextField(s), slices);
}

void readDiskBytes(std::string_view io, rusage_info_v4& u)
{
    while (!io.empty()) {
        const size_t eol = io.find('\n');
        const std::string_view line = io.substr(0, eol);
        io = eol == std::string_view::npos ? std::string_view() : io.substr(eol + 1);
        uint64_t v = 0;
        if (line.starts_with("read_bytes: ") && parseU64(line.substr(12), v))
            u.ri_diskio_bytesread = v;
        else if (line.starts_with("write_bytes: ") && parseU64(line.substr(13), v))
            u.ri_diskio_byteswritten = v;
    }
}
} // namespace

bool ProcessActivitySampler::readSchedstat(Proc& p, bool& ran)
{
    std::string_view text;
    int err = 0;
    uint64_t run = 0, slices = 0;
    if (!readFile(p, p.schedstat, "schedstat", text, err) || !parseSchedstat(text, run, slices))
        return false;
    // A kernel without scheduler statistics answers "0 0 0" for every process: that says nothing.
    ran = !p.schedKnown || run != p.schedRun || slices != p.schedSlices || (run == 0 && slices == 0);
    p.schedRun = run;
    p.schedSlices = slices;
    p.schedKnown = true;
    return true;
}

bool ProcessActivitySampler::readProc(Proc& p, bool energy)
{
    // Most processes sleep, and one that did not run keeps its counters. A process of one thread says so in
    // /proc/<pid>/schedstat, the cheapest of its files (its time on a processor and its slices); stat is read
    // when it ran, for processes of several threads (schedstat counts the first thread only) and on the
    // process's periodic refresh. statm and io follow when it ran or its resident size moved (a refresh of a
    // process that schedstat says did not run reads stat alone: memory can be reclaimed, but nothing else
    // moves without running).
    const bool refresh = (generation_ + uint64_t(p.pid)) % processRefreshEvery == 0;
    bool schedRead = false, ran = false;
    if (p.seen != 0 && p.st.threads == 1) {
        schedRead = readSchedstat(p, ran);
        if (schedRead && !ran && !refresh && (p.energyRead || !energy))
            return true;
    }
    if (!readStat(p))
        return false;
    const ProcStat& st = p.st;
    const uint64_t ticks = st.utime + st.stime;
    // Ran since last read, when schedstat could tell; CPU ticks and resident size tell the rest.
    const bool moved = ran || (refresh && !schedRead);
    if (!readStatm(p, moved))
        return false;

    rusage_info_v4& u = p.usage;
    u.ri_user_time = saturatingMultiply(st.utime, nsPerTick_);
    u.ri_system_time = saturatingMultiply(st.stime, nsPerTick_);
    u.ri_pageins = st.majflt;
    u.ri_resident_size = saturatingMultiply(st.rss, pageSize_);
    u.ri_phys_footprint = saturatingMultiply(st.rss > p.sharedPages ? st.rss - p.sharedPages : 0, pageSize_);
    u.ri_proc_start_abstime = st.starttime;
    if (!energy) {
        p.energyRead = false; // counters left unread go stale: read them afresh when energy asks again
        u.ri_interrupt_wkups = u.ri_diskio_bytesread = u.ri_diskio_byteswritten = 0;
        return true;
    }
    if (p.energyRead && !moved && ticks == p.energyTicks)
        return true;
    readEnergyCounters(p, schedRead, ran);
    p.energyTicks = ticks;
    return true;
}

// /proc/<pid>/stat into p.st; false when it could not be read or another process now holds the pid.
bool ProcessActivitySampler::readStat(Proc& p)
{
    std::string_view text;
    int err = 0;
    if (!readFile(p, p.stat, "stat", text, err)) {
        // A process that ended is no failure; anything else is worth one line per run.
        static bool logged = false;
        if (err != ENOENT && err != ESRCH && err != 0 && !logged) {
            logged = true;
            logWarn(QStringLiteral("rusage failed with: %1 for pid %2").arg(err).arg(p.pid));
        }
        return false;
    }
    const auto line = tolvane::parseProcessStatLine(text);
    if (!line)
        return false;
    const ProcStat& st = line->stat;
    if (p.seen != 0 && st.starttime != p.starttime)
        return false; // another process now holds the pid: the caller starts it afresh
    p.starttime = st.starttime;
    p.st = st;
    p.movedAt = generation_;
    if (!p.schedKnown && st.threads == 1) {
        bool first = false; // the baseline the next beats compare with
        readSchedstat(p, first);
    }
    return true;
}

// The shared pages from /proc/<pid>/statm, read again only when the process moved since the last read.
bool ProcessActivitySampler::readStatm(Proc& p, bool moved)
{
    const uint64_t ticks = p.st.utime + p.st.stime;
    if (p.statmRead && !moved && ticks == p.statmTicks && p.st.rss == p.statmRss)
        return true;
    std::string_view text;
    int err = 0;
    if (!readFile(p, p.statm, "statm", text, err))
        return false;
    uint64_t size = 0, resident = 0, shared = 0;
    std::string_view s = text;
    if (!parseU64(nextField(s), size) || !parseU64(nextField(s), resident) || !parseU64(nextField(s), shared))
        return false;
    p.sharedPages = shared;
    p.statmRead = true;
    p.statmTicks = ticks;
    p.statmRss = p.st.rss;
    return true;
}

// The wake-ups (scheduler slices) and disk bytes the energy service counts.
void ProcessActivitySampler::readEnergyCounters(Proc& p, bool schedRead, bool& ran)
{
    rusage_info_v4& u = p.usage;
    if (schedRead || readSchedstat(p, ran))
        u.ri_interrupt_wkups = p.schedSlices;
    // Another user's I/O counters can't be read: they count as none rather than failing the process.
    if (!p.ioDenied) {
        std::string_view text;
        int err = 0;
        if (readFile(p, p.io, "io", text, err))
            readDiskBytes(text, u);
        else if (err == EACCES || err == EPERM)
            p.ioDenied = true;
    }
    p.energyRead = true;
}

} // namespace mavrel
