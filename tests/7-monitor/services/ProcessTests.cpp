#include "FakeProc.h"

#include <QFileInfo>

#include "mavrel/monitor/services/ProcessMonitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/wait.h>

using namespace mavrel;
using tolvane::Json;

namespace {
ProcessActivitySampler::Options options(const FakeProc& proc, int budget = 64)
{
    ProcessActivitySampler::Options o;
    o.root = platform::SystemRoot(proc.root());
    o.applicationDirs = {proc.root() + QStringLiteral("/applications")};
    static uint64_t clock = 0;
    o.clock = [] { return clock += 1000; };
    o.descriptorBudget = budget;
    return o;
}

uint64_t nsPerTick()
{
    return 1'000'000'000ull / uint64_t(::sysconf(_SC_CLK_TCK));
}
} // namespace

TEST(ProcessSampler, GroupsByControlGroupAndSumsCounters)
{
    FakeProc proc;
    const QString app = QStringLiteral("0::/user.slice/app.slice/app-gnome-org.example.Editor-4242.scope");
    proc.put({.pid = 100, .ppid = 1, .comm = "editor", .utime = 10, .stime = 5, .residentPages = 100, .sharedPages = 40, .cgroup = app, .exe = "/usr/bin/editor"});
    proc.put({.pid = 101, .ppid = 100, .comm = "helper", .utime = 3, .stime = 2, .residentPages = 50, .sharedPages = 10, .cgroup = app});
    proc.put({.pid = 102, .ppid = 100, .comm = "other", .utime = 1, .cgroup = "0::/user.slice/other.scope"});
    // A build in a terminal's shell: the compiler is its own row, not the shell's.
    const QString terminal = QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope");
    proc.put({.pid = 110, .ppid = 1, .comm = "bash", .cgroup = terminal});
    proc.put({.pid = 111, .ppid = 110, .comm = "cc1plus", .utime = 40, .cgroup = terminal});
    proc.put({.pid = 2, .ppid = 0, .comm = "kthreadd", .flags = 0x00200000});
    proc.put({.pid = 3, .ppid = 2, .comm = "kworker", .utime = 7, .flags = 0x00200000});
    QDir().mkpath(proc.root() + "/applications");
    FakeProc::write(proc.root() + "/applications/org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Example Editor\nIcon=accessories-text-editor\n[Desktop Action x]\nName=Other\nIcon=other\n");

    ProcessActivitySampler sampler(options(proc));
    auto sample = sampler.getTaskActivity();
    ASSERT_EQ(sample->size(), 5u); // the editor with its helper, the other scope, the shell, the compiler, the kernel
    EXPECT_EQ(sample->at(111).info.ri_user_time, 40 * nsPerTick());
    EXPECT_EQ(sampler.responsiblePid(111), 111);
    const auto& editor = sample->at(100);
    const long page = ::sysconf(_SC_PAGESIZE);
    EXPECT_EQ(editor.info.ri_user_time, 13 * nsPerTick());
    EXPECT_EQ(editor.info.ri_system_time, 7 * nsPerTick());
    EXPECT_EQ(editor.info.ri_resident_size, uint64_t(150 * page));
    EXPECT_EQ(editor.info.ri_phys_footprint, uint64_t(100 * page));
    EXPECT_EQ(sample->at(102).info.ri_user_time, 1 * nsPerTick());
    EXPECT_EQ(sample->at(0).info.ri_user_time, 7 * nsPerTick());
    EXPECT_EQ(sampler.responsiblePid(101), 100);

    const TaskInfo info = sampler.taskInfo(100);
    EXPECT_EQ(info.name, "Example Editor");
    // The application's icon comes with its name; a process without an entry has none.
    EXPECT_EQ(info.icon, "accessories-text-editor");
    EXPECT_EQ(sampler.taskInfo(102).icon, QString());
    EXPECT_EQ(tolvane::Json(info).get<TaskInfo>(), info);
    EXPECT_EQ(tolvane::Json(sampler.taskInfo(102)).dump().find("icon"), std::string::npos);
    EXPECT_EQ(info.path, "/usr/bin/editor");
    EXPECT_EQ(info.appPath, "/usr/bin/editor");
    // No readable executable and no desktop entry: the process's own name.
    EXPECT_EQ(sampler.taskInfo(102).name, "other");
    EXPECT_EQ(sampler.taskInfo(111).name, "cc1plus");
    EXPECT_EQ(sampler.taskInfo(0).path, "kernel_task");
}

TEST(ProcessSampler, EndedProcessesAreDroppedAndAReusedPidIsANewProcess)
{
    FakeProc proc;
    proc.put({.pid = 200, .comm = "first", .starttime = 500, .exe = "/usr/bin/first"});
    proc.put({.pid = 201, .comm = "second"});
    ProcessActivitySampler sampler(options(proc));
    sampler.getTaskActivity();
    EXPECT_EQ(sampler.taskInfo(200).name, "first");
    const int keptBefore = sampler.keptDescriptors();
    EXPECT_EQ(keptBefore, 4);

    proc.remove(201);
    // Same pid, another process: a new start time.
    proc.put({.pid = 200, .comm = "again", .starttime = 900, .exe = "/usr/bin/again"});
    auto sample = sampler.getTaskActivity();
    EXPECT_EQ(sample->size(), 1u);
    EXPECT_EQ(sample->at(200).startTime, 900u);
    EXPECT_EQ(sampler.trackedProcessCount(), 1u);
    EXPECT_EQ(sampler.keptDescriptors(), 2);
    EXPECT_EQ(sampler.taskInfo(200).name, "again");
}

TEST(ProcessSampler, AProcessThatDidNotRunKeepsItsCountersUntilItRunsOrIsRefreshed)
{
    FakeProc proc;
    // Pids whose refresh is not due in the first samples (every 16th sample, staggered by pid).
    proc.put({.pid = 405, .comm = "sleeper", .utime = 10});
    const QString schedstat = proc.procPath() + "/405/schedstat";
    FakeProc::write(schedstat, "1000 50 7\n");
    ProcessActivitySampler sampler(options(proc));
    EXPECT_EQ(sampler.getTaskActivity()->at(405).info.ri_user_time, 10 * nsPerTick());
    // stat moves but schedstat says the process was not on a processor: stat is not read again.
    proc.put({.pid = 405, .comm = "sleeper", .utime = 11});
    EXPECT_EQ(sampler.getTaskActivity()->at(405).info.ri_user_time, 10 * nsPerTick());
    // It ran: everything is read.
    FakeProc::write(schedstat, "2000 50 8\n");
    proc.put({.pid = 405, .comm = "sleeper", .utime = 12, .residentPages = 300, .sharedPages = 100});
    auto sample = sampler.getTaskActivity(true);
    EXPECT_EQ(sample->at(405).info.ri_user_time, 12 * nsPerTick());
    EXPECT_EQ(sample->at(405).info.ri_phys_footprint, uint64_t(200 * ::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(sample->at(405).info.ri_interrupt_wkups, 8u);
    // Whatever schedstat says, the periodic refresh reads stat within 16 samples.
    proc.put({.pid = 405, .comm = "sleeper", .utime = 20, .residentPages = 300, .sharedPages = 100});
    uint64_t seen = 0;
    for (int i = 0; i < 16 && seen != 20 * nsPerTick(); ++i)
        seen = sampler.getTaskActivity()->at(405).info.ri_user_time;
    EXPECT_EQ(seen, 20 * nsPerTick());
}

TEST(ProcessSampler, UnreadableProcessIsSkippedAndTheBudgetIsKept)
{
    FakeProc proc;
    proc.put({.pid = 300});
    proc.put({.pid = 301});
    QFile::remove(proc.procPath() + "/301/statm"); // ended between its two files
    ProcessActivitySampler sampler(options(proc, 0));
    auto sample = sampler.getTaskActivity();
    EXPECT_EQ(sample->size(), 1u);
    EXPECT_TRUE(sample->count(300));
    EXPECT_EQ(sampler.keptDescriptors(), 0);
}

namespace {
// The descriptors this process holds on files of the fixture, by file name ("schedstat" → 3).
std::map<QString, int> descriptorsUnder(const QString& root)
{
    std::map<QString, int> names;
    const QString prefix = QFileInfo(root).canonicalFilePath() + QStringLiteral("/proc/");
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + fd.toStdString()).c_str(), target, sizeof target - 1);
        const QString path = n > 0 ? QString::fromUtf8(target, n) : QString();
        if (path.startsWith(prefix))
            ++names[path.mid(path.lastIndexOf(u'/') + 1)];
    }
    return names;
}

int total(const std::map<QString, int>& names)
{
    int n = 0;
    for (const auto& [name, count] : names)
        n += count;
    return n;
}
} // namespace

TEST(ProcessSampler, AReusedPidIsReadAfreshWithItsNameGroupAndFacts)
{
    // With its files kept and with every file opened for each read (the budget spent).
    for (const int budget : {64, 0}) {
        SCOPED_TRACE(budget);
        FakeProc proc;
        const QString app = QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Tool-5.scope");
        proc.put({.pid = 400, .comm = "tool", .starttime = 300, .cgroup = app});
        proc.put({.pid = 500, .ppid = 400, .comm = "first", .utime = 7, .starttime = 500, .residentPages = 50, .cgroup = app, .exe = "/usr/bin/first"});
        FakeProc::write(proc.procPath() + "/500/schedstat", "9000 10 4\n");
        ProcessActivitySampler sampler(options(proc, budget));
        auto before = sampler.getTaskActivity();
        EXPECT_EQ(sampler.responsiblePid(500), 400);
        EXPECT_EQ(before->at(400).info.ri_user_time, 7 * nsPerTick());
        EXPECT_EQ(sampler.taskInfo(500).name, "first");

        // The first ends and a process of another unit, parent and size starts under its pid.
        proc.put({.pid = 500, .ppid = 1, .comm = "second", .utime = 30, .starttime = 900, .residentPages = 80, .sharedPages = 20,
                  .cgroup = "0::/user.slice/user-1000.slice/session-2.scope", .exe = "/usr/bin/second"});
        FakeProc::write(proc.procPath() + "/500/schedstat", "300 5 2\n");
        FakeProc::write(proc.procPath() + "/500/cmdline", QByteArray("/usr/bin/second\0", 16));
        auto after = sampler.getTaskActivity();
        ASSERT_EQ(after->size(), 2u);
        EXPECT_EQ(sampler.responsiblePid(500), 500);
        EXPECT_EQ(after->at(500).startTime, 900u);
        EXPECT_EQ(after->at(500).info.ri_user_time, 30 * nsPerTick());
        EXPECT_EQ(after->at(500).info.ri_phys_footprint, uint64_t(60 * ::sysconf(_SC_PAGESIZE)));
        EXPECT_EQ(after->at(400).info.ri_user_time, 0u);
        const TaskInfo info = sampler.taskInfo(500);
        EXPECT_EQ(info.name, "second");
        EXPECT_EQ(info.path, "/usr/bin/second");
        EXPECT_EQ(sampler.keptDescriptors(), total(descriptorsUnder(proc.root())));
    }
}

TEST(ProcessSampler, EveryProcessKeepsTheFileItIsReadFromBeforeAnyKeepsMore)
{
    FakeProc proc;
    for (int pid = 600; pid < 606; ++pid) {
        proc.put({.pid = pid, .utime = uint64_t(pid)});
        FakeProc::write(proc.procPath() + QStringLiteral("/%1/schedstat").arg(pid), "5000 20 3\n");
    }
    const int budget = 8;
    ProcessActivitySampler sampler(options(proc, budget));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        if (round == 10) {
            // Processes end and start: the descriptors follow.
            proc.remove(601);
            proc.put({.pid = 610, .utime = 610});
            FakeProc::write(proc.procPath() + "/610/schedstat", "5000 20 3\n");
        }
        auto sample = sampler.getTaskActivity(true);
        const auto held = descriptorsUnder(proc.root());
        EXPECT_EQ(sampler.keptDescriptors(), total(held));
        EXPECT_LE(sampler.keptDescriptors(), budget);
        EXPECT_EQ(sample->at(round < 10 ? 601 : 610).info.ri_user_time, uint64_t(round < 10 ? 601 : 610) * nsPerTick());
        if (round >= 1 && round != 10) {
            // From the second sample on every process keeps its schedstat; the rest of the budget goes further.
            EXPECT_EQ(held.count("schedstat") ? held.at("schedstat") : 0, 6);
            EXPECT_EQ(sampler.keptDescriptors(), budget);
        }
    }
}

TEST(ProcessSampler, OnThisMachineFindsAProcessThatStartsAndForgetsOneThatEnds)
{
    // The machine's own /proc, where a listing goes on from the last one: a child started between two
    // samples is found, and one that ended is gone.
    ProcessActivitySampler::Options o;
    o.descriptorBudget = 256;
    ProcessActivitySampler sampler(o);
    sampler.getTaskActivity();
    bool resumed = false;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        sampler.getTaskActivity();
        resumed = resumed || sampler.resumedListing();
        EXPECT_TRUE(sampler.responsiblePid(child).has_value());
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        sampler.getTaskActivity();
        EXPECT_FALSE(sampler.responsiblePid(child).has_value());
    }
    EXPECT_TRUE(resumed);
}

TEST(TaskIdentity, ApplicationPathsUnitsAndDesktopEntries)
{
    EXPECT_EQ(taskinfo::applicationPath("/Applications/A.app/Contents/MacOS/A"), "/Applications/A.app");
    EXPECT_EQ(taskinfo::applicationPath("/opt/x.apple/bin"), "/opt/x.app");
    EXPECT_EQ(taskinfo::applicationPath("/usr/libexec/foo"), "/usr/libexec/foo");


}

TEST(TaskIdentity, CommandNames)
{
    struct Row {
        const char* comm;
        const char* argv0;
        bool inMemory;
        const char* name;
    };
    const Row rows[] = {
        {"cc1plus", "/usr/libexec/gcc/x86_64-linux-gnu/12/cc1plus", false, "cc1plus"},
        // A script: the command name is the script's, whatever the interpreter's path.
        {"build.sh", "/bin/bash", false, "build.sh"},
        // Cut at 15 bytes by the kernel, whole in the command line.
        {"gnome-shell-cal", "/usr/libexec/gnome-shell-calendar-server", false, "gnome-shell-calendar-server"},
        // Cut, but the command line names something else (a process that rewrote it): the kernel's name.
        {"chrome_crashpad", "/opt/other/helper --type=x", false, "chrome_crashpad"},
        {"short", "/usr/bin/shortened-name", false, "short"},
        // Run from memory: named after its descriptor or the memory file; the command line's word instead.
        {"3", "/usr/bin/runner", true, "runner"},
        {"memfd:sealed-91", "agent", true, "agent"},
        {"3", "", true, "3"},
        {"", "memfd:sealed-91", true, ""},
        {"", "", false, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(taskinfo::commandName(QString::fromUtf8(r.comm), QString::fromUtf8(r.argv0), r.inMemory), QString::fromUtf8(r.name))
            << r.comm << " / " << r.argv0;
}

TEST(ProcessSampler, NamesFromDesktopEntriesElseCommandNames)
{
    FakeProc proc;
    const QString terminal = QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Caf\\xc3\\xa9-7.scope");
    const QString shell = QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-1.scope");
    struct Row {
        FakeProcess p;
        QByteArray cmdline;
        QString name;
        QString path;
    };
    const Row rows[] = {
        {{.pid = 10, .comm = "cafe", .cgroup = terminal, .exe = "/usr/bin/cafe"}, QByteArray("/usr/bin/cafe\0", 14), "Café Terminal", "/usr/bin/cafe"},
        {{.pid = 11, .comm = "build.sh", .cgroup = shell, .exe = "/usr/bin/bash"}, QByteArray("/bin/bash\0./build.sh\0", 22), "build.sh", "/usr/bin/bash"},
        {{.pid = 12, .comm = "3", .cgroup = shell, .exe = "/memfd:sealed-91 (deleted)"}, QByteArray("agent\0", 6), "agent", ""},
        {{.pid = 13, .comm = "tracker-extract", .cgroup = shell, .exe = "/usr/libexec/tracker-extract-3 (deleted)"},
         QByteArray("/usr/libexec/tracker-extract-3\0", 31), "tracker-extract-3", "/usr/libexec/tracker-extract-3"},
    };
    QDir().mkpath(proc.root() + "/applications");
    FakeProc::write(proc.root() + "/applications/org.example.Café.desktop", "[Desktop Entry]\nName=Café Terminal\n");
    for (const auto& r : rows) {
        proc.put(r.p);
        const QString dir = proc.procPath() + "/" + QString::number(r.p.pid);
        FakeProc::write(dir + "/comm", r.p.comm.toUtf8() + "\n");
        FakeProc::write(dir + "/cmdline", r.cmdline);
    }
    ProcessActivitySampler sampler(options(proc));
    sampler.getTaskActivity();
    for (const auto& r : rows) {
        const TaskInfo info = sampler.taskInfo(r.p.pid);
        EXPECT_EQ(info.name, r.name) << r.p.pid;
        EXPECT_EQ(info.path, r.path) << r.p.pid;
    }
}

TEST(EnergyBlock, SevenCountersAtTheirOffsetsAndNothingElse)
{
    rusage_info_v4 info;
    info.ri_user_time = 0x0102030405060708ull;
    info.ri_system_time = 2;
    info.ri_interrupt_wkups = 3;
    info.ri_pkg_idle_wkups = 4;
    info.ri_diskio_bytesread = 5;
    info.ri_diskio_byteswritten = 6;
    info.ri_pageins = 7;
    info.ri_resident_size = 99;
    EnergyBlock block{};
    fillEnergyBlock(block, info);
    EXPECT_EQ(block.size(), 382u);
    EXPECT_EQ(block[132], 0x08);
    EXPECT_EQ(block[139], 0x01);
    const std::pair<size_t, uint8_t> expected[] = {{140, 2}, {148, 3}, {156, 4}, {312, 5}, {320, 6}, {328, 7}};
    for (auto [offset, value] : expected)
        EXPECT_EQ(block[offset], value) << offset;
    size_t nonZero = 0;
    for (uint8_t b : block)
        nonZero += b != 0;
    EXPECT_EQ(nonZero, 8u + 6u);
}

namespace {
// Samples and identities handed to the monitors as the test says.
class ScriptedActivity final : public ProcessActivitySource {
public:
    std::vector<std::shared_ptr<ProcessSample>> samples;
    size_t next = 0;
    int calls = 0;
    std::shared_ptr<ProcessSample> getTaskActivity(bool) override
    {
        ++calls;
        return samples.at(std::min(next++, samples.size() - 1));
    }
    TaskInfo taskInfo(int32_t pid) override { return TaskInfo{"/bin/p" + QString::number(pid), "/bin/p" + QString::number(pid), "p" + QString::number(pid), {}}; }
};

TaskResourceUsageReading reading(uint64_t tick, uint64_t cpu, uint64_t footprint = 0, uint64_t resident = 0, uint64_t start = 1)
{
    TaskResourceUsageReading r;
    r.machTickStamp = tick;
    r.info.ri_user_time = cpu;
    r.info.ri_phys_footprint = footprint;
    r.info.ri_resident_size = resident;
    r.startTime = start;
    return r;
}
} // namespace

TEST(ProcessCPUManager, ValuesRankingAndReusedPids)
{
    auto src = std::make_shared<ScriptedActivity>();
    auto first = std::make_shared<ProcessSample>();
    auto second = std::make_shared<ProcessSample>();
    for (int pid = 1; pid <= 20; ++pid) {
        (*first)[pid] = reading(1'000'000, 1000);
        (*second)[pid] = reading(2'000'000, 1000 + uint64_t(pid) * 1000);
    }
    (*second)[1] = reading(2'000'000, 2'001'000); // 2,000,000 more CPU over 1,000,000 ticks
    (*second)[2] = reading(2'000'000, 10);        // a member ended: CPU time fell
    (*second)[3] = reading(2'000'000, 9'000'000, 0, 0, 2); // the pid now belongs to another process
    src->samples = {first, second};
    ProcessCPUManager cpu(src, [] { return 7.0; });
    MonitorServicePropertiesCache cache;
    EXPECT_FALSE(cpu.getUpdate(cache)); // first run only primes
    cache.empty();
    auto r = cpu.getUpdate(cache);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->topTasks.size(), 15u);
    EXPECT_DOUBLE_EQ(r->topTasks[0].usageFraction, 2.0);
    EXPECT_EQ(r->topTasks[0].info.name, "p1");
    EXPECT_EQ(r->topTasks[1].info.name, "p20");
    for (const auto& t : r->topTasks) {
        EXPECT_NE(t.info.name, "p3");
        EXPECT_GE(t.usageFraction, 0.0);
    }
    const Json j = *r;
    EXPECT_EQ(j.get<ProcessCPUReport>(), *r);
    EXPECT_TRUE(j["topTasks"][0].contains("info"));
}

TEST(ProcessMonitors, SharedSampleRamListsAndEnergyScores)
{
    auto src = std::make_shared<ScriptedActivity>();
    auto first = std::make_shared<ProcessSample>();
    auto second = std::make_shared<ProcessSample>();
    (*first)[10] = reading(100, 0, 1, 1);
    (*first)[11] = reading(100, 0, 1, 1);
    (*second)[10] = reading(200, 1000, 300, 100);
    (*second)[11] = reading(200, 0, 100, 900);
    src->samples = {first, second};
    ProcessCPUManager cpu(src);
    ProcessRAMManager ram(src, 0); // no installed memory known: fractions are the byte counts
    MonitorServicePropertiesCache cache;
    cpu.getUpdate(cache);
    ram.getUpdate(cache);
    EXPECT_EQ(src->calls, 1); // two monitors in one beat, one sample
    cache.empty();
    cpu.getUpdate(cache);
    auto r = ram.getUpdate(cache);
    EXPECT_EQ(src->calls, 2);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->memoryUsages.size(), 2u);
    EXPECT_EQ(r->memoryUsages[0].info.name, "p10");
    EXPECT_EQ(r->memoryUsages[0].usageBytes, 300u);
    EXPECT_DOUBLE_EQ(r->memoryUsages[0].usageFraction, 300.0);
    EXPECT_EQ(r->realMemoryUsages[0].info.name, "p11");
    EXPECT_EQ(Json(*r).get<ProcessRAMReport>(), *r);

    // Energy on a processor that is not the other platform's: 50 × (a + b); a group whose counters fell
    // scores below zero.
    auto e1 = std::make_shared<ProcessSample>();
    auto e2 = std::make_shared<ProcessSample>();
    (*e1)[1] = reading(0, 0);
    (*e2)[1] = reading(1'000'000'000, 1'000'000'000);
    (*e1)[2] = reading(0, 1'000'000);
    (*e2)[2] = reading(1'000'000'000, 0);
    auto esrc = std::make_shared<ScriptedActivity>();
    esrc->samples = {e1, e2};
    ProcessEnergyManager energy(esrc, false);
    MonitorServicePropertiesCache c2;
    EXPECT_FALSE(energy.getUpdate(c2));
    c2.empty();
    auto er = energy.getUpdate(c2);
    ASSERT_TRUE(er);
    ASSERT_EQ(er->topTasks.size(), 2u);
    EXPECT_NEAR(er->topTasks[0].usageFraction, 1.0, 1e-9);
    EXPECT_LT(er->topTasks[1].usageFraction, 0.0);
}

TEST(ProcessMonitors, EmptySampleGivesNothingTwice)
{
    auto src = std::make_shared<ScriptedActivity>();
    auto some = std::make_shared<ProcessSample>();
    (*some)[1] = reading(1, 1);
    src->samples = {some, std::make_shared<ProcessSample>(), some, some};
    ProcessCPUManager cpu(src);
    MonitorServicePropertiesCache cache;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(cpu.getUpdate(cache)) << i;
        cache.empty();
    }
}

TEST(ProcessEnergyManager, ScoreIsInCoresAndCappedAtTheMachine)
{
    // One second between the runs on an 8-processor machine, each group's counters gained as the row says.
    struct Case {
        const char* what;
        uint64_t cpuNs, wakeups, ioBytes, pageins;
        double score;
    };
    const Case cases[] = {
        {"idle", 0, 0, 0, 0, 0.0},
        {"one core saturated", 1'000'000'000, 0, 0, 0, 1.0},
        {"four cores", 4'000'000'000, 0, 0, 0, 4.0},
        {"every core and more wakeups", 8'000'000'000, 100'000, 0, 0, 8.0},
        {"20,000 wakeups a second", 0, 20'000, 0, 0, 1.0},
        {"huge wakeups", 0, 4'000'000'000, 0, 0, 8.0},
        {"1 GB of disk traffic", 0, 0, 1'000'000'000, 0, 1.0},
        {"huge page-ins", 0, 0, 0, 1'000'000'000, 8.0},
    };
    auto before = std::make_shared<ProcessSample>();
    auto after = std::make_shared<ProcessSample>();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        (*before)[i + 1] = reading(1'000'000'000, 1'000'000);
        TaskResourceUsageReading r = reading(2'000'000'000, 1'000'000 + cases[i].cpuNs);
        r.info.ri_interrupt_wkups = cases[i].wakeups;
        r.info.ri_diskio_byteswritten = cases[i].ioBytes;
        r.info.ri_pageins = cases[i].pageins;
        (*after)[i + 1] = r;
    }
    auto src = std::make_shared<ScriptedActivity>();
    src->samples = {before, after};
    ProcessEnergyManager energy(src, false, {}, 8);
    MonitorServicePropertiesCache cache;
    ASSERT_FALSE(energy.getUpdate(cache));
    cache.empty();
    const auto report = energy.getUpdate(cache);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->topTasks.size(), std::size(cases));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString name = "p" + QString::number(i + 1);
        auto it = std::find_if(report->topTasks.begin(), report->topTasks.end(), [&](const auto& t) { return t.info.name == name; });
        ASSERT_NE(it, report->topTasks.end()) << cases[i].what;
        EXPECT_NEAR(it->usageFraction, cases[i].score, 1e-9) << cases[i].what;
    }
}
