// The sampler's grouping of processes by control group and their names and task facts: what a row shows beside
// its counters.
#include "mavrel/monitor/services/ProcessActivity.h"

#include "ProcessSamplerProc.h"

#include "mavrel/support/DesktopApplications.h"
#include "mavrel/support/DesktopEntry.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mavrel {

int ProcessActivitySampler::cgroupIdOf(Proc& p)
{
    if (p.cgroupId >= 0)
        return p.cgroupId;
    if (!p.cgroupRead) {
        p.cgroupRead = true;
        char path[48];
        std::snprintf(path, sizeof path, "%d/cgroup", p.pid);
        platform::KeptFile f = platform::KeptFile::adopt(platform::openAt(procFd_, path));
        std::string_view text;
        if (f.isOpen() && f.read(buffer_, text))
            p.cgroup = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    }
    auto [it, inserted] = cgroupIds_.try_emplace(p.cgroup, int(cgroupIds_.size()));
    if (inserted)
        cgroupIsApplication_.push_back(desktopapp::applicationIdFromCgroup(p.cgroup).has_value());
    p.cgroupId = it->second;
    return p.cgroupId;
}

void ProcessActivitySampler::forgetEndedCgroups()
{
    // Scopes come and go with the applications; the table is made afresh from the living processes when it
    // has grown far past them.
    if (cgroupIds_.size() <= 4 * procs_.size() + 256)
        return;
    cgroupIds_.clear();
    cgroupIsApplication_.clear();
    for (const auto& p : procs_)
        p->cgroupId = -1;
}

QString ProcessActivitySampler::unitOf(int32_t pid)
{
    Proc* p = findProc(pid);
    if (!p)
        return {};
    cgroupIdOf(*p);
    return p->cgroup;
}

void ProcessActivitySampler::assignGroups()
{
    // The responsible process: the topmost ancestor in the same application's control group, below the init
    // process, so an application's helpers count for it. Outside an application's unit (a terminal's shell, a
    // session, a service) every process is its own, as ps shows it: a compiler is not its shell. A process's
    // group is its parent's when it joins it, so it is found once per process per sample, parents first (the
    // chain is walked up to the first process already placed).
    std::vector<Proc*>& chain = chain_;
    for (const auto& listed : procs_) {
        Proc* start = listed.get();
        chain.clear();
        Proc* p = start;
        int32_t group = -1;
        for (int depth = 0; depth < 128 && p; ++depth) {
            if (p->groupGeneration == generation_) {
                group = p->group;
                break;
            }
            if ((p->st.flags & processFlagKernelThread) || p->pid == 2 || p->st.ppid == 2) {
                p->group = 0;
                p->groupGeneration = generation_;
                group = 0;
                break;
            }
            chain.push_back(p);
            const int32_t ppid = p->st.ppid;
            Proc* parent = nullptr;
            if (ppid > 1) {
                Proc* candidate = findProc(ppid);
                if (candidate && candidate->seen == generation_ && !(candidate->st.flags & processFlagKernelThread) &&
                    cgroupIdOf(*candidate) == cgroupIdOf(*p) && cgroupIsApplication_[size_t(cgroupIdOf(*p))])
                    parent = candidate;
            }
            if (!parent) {
                group = p->pid;
                p->group = group;
                p->groupGeneration = generation_;
                chain.pop_back();
                break;
            }
            p = parent;
        }
        if (group < 0)
            group = chain.empty() ? start->pid : chain.back()->pid; // a chain deeper than any real one
        for (Proc* member : chain) {
            // A kernel thread's group (0) is never inherited: only processes in a shared control group get here.
            member->group = group;
            member->groupGeneration = generation_;
        }
    }
}

std::optional<int32_t> ProcessActivitySampler::responsiblePid(int32_t pid) const
{
    const Proc* p = findProc(pid);
    if (!p || p->groupGeneration != generation_)
        return std::nullopt;
    return p->group;
}

const ProcessActivitySampler::DesktopFacts& ProcessActivitySampler::desktopFactsFor(const QString& applicationId)
{
    auto cached = desktopFacts_.find(applicationId);
    if (cached != desktopFacts_.end())
        return cached->second;
    DesktopFacts facts;
    if (auto path = desktopapp::desktopEntryPath(opt_.applicationDirs, applicationId)) {
        QFile f(*path);
        if (f.open(QIODevice::ReadOnly)) {
            if (const auto entry = DesktopEntry::parse(QString::fromUtf8(f.read(64 * 1024)))) {
                facts.name = entry->name;
                facts.icon = entry->icon;
            }
        }
    }
    // Applications come and go; a bound keeps a long session from collecting them.
    if (desktopFacts_.size() > 512)
        desktopFacts_.clear();
    return desktopFacts_.emplace(applicationId, std::move(facts)).first->second;
}

QString ProcessActivitySampler::readSmallFile(int32_t pid, const char* name, size_t maxBytes)
{
    char path[48];
    std::snprintf(path, sizeof path, "%d/%s", pid, name);
    platform::KeptFile f = platform::KeptFile::adopt(platform::openAt(procFd_, path));
    std::string_view text;
    if (!f.isOpen() || !f.read(buffer_, text, maxBytes))
        return {};
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

TaskInfo ProcessActivitySampler::taskInfo(int32_t pid)
{
    if (pid == 0)
        return TaskInfo{QStringLiteral("kernel_task"), QStringLiteral("kernel_task"), opt_.kernelName, {}};
    Proc* found = findProc(pid);
    if (!found)
        return TaskInfo{};
    Proc& p = *found;
    if (p.info)
        return *p.info;

    QString path;
    bool inMemory = false;
    char link[48];
    std::snprintf(link, sizeof link, "%d/exe", pid);
    char target[4096];
    const ssize_t n = ::readlinkat(procFd_, link, target, sizeof target - 1);
    if (n > 0) {
        path = QString::fromUtf8(target, qsizetype(n));
        if (path.endsWith(QLatin1String(" (deleted)")))
            path.chop(10);
        // An anonymous in-memory executable names no file.
        if (path.startsWith(QLatin1String("/memfd:"))) {
            path.clear();
            inMemory = true;
        }
    }
    // The command line's first word: the executable when it can't be resolved (another user's), and the
    // whole command name when the kernel's copy is cut short.
    const QString cmdline = readSmallFile(pid, "cmdline", 4096);
    const QString argv0 = cmdline.left(cmdline.indexOf(QChar(0)));
    if (path.isEmpty() && argv0.startsWith(u'/'))
        path = argv0;

    // Its application's name, else its command name: never a path, which may be a shell's for a script.
    const QString cgroup = unitOf(pid);
    std::optional<QString> applicationId = desktopapp::applicationIdFromCgroup(cgroup);
    if (!applicationId && desktopapp::isSessionCgroup(cgroup)) {
        char envPath[48];
        std::snprintf(envPath, sizeof envPath, "%d/environ", pid);
        platform::KeptFile f = platform::KeptFile::adopt(platform::openAt(procFd_, envPath));
        std::string_view text;
        if (f.isOpen() && f.read(buffer_, text, 256 * 1024))
            applicationId = desktopapp::applicationIdFromEnvironment(QByteArray(text.data(), qsizetype(text.size())));
    }
    DesktopFacts desktop;
    if (applicationId)
        desktop = desktopFactsFor(*applicationId);
    QString name = desktop.name;
    if (name.isEmpty())
        name = taskinfo::commandName(readSmallFile(pid, "comm", 64).trimmed(), argv0, inMemory);
    TaskInfo info{path, taskinfo::applicationPath(path), name, desktop.icon};
    p.info = info;
    return info;
}

} // namespace mavrel
