// The sampler's pass over the process table: /proc listed with getdents64 into a kept buffer, walked beside
// the processes of the last sample (both by ascending pid, so nothing is hashed or allocated for a process
// already known), and the descriptors shared out so that each process keeps the file it is read from.
#include "mavrel/monitor/services/ProcessActivity.h"

#include "ProcessSamplerProc.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <unistd.h>

namespace mavrel {

namespace {
// A /proc entry's pid, or -1 for anything that is not all digits.
int32_t pidOfProcEntry(const char* name)
{
    if (*name < '0' || *name > '9')
        return -1;
    int64_t pid = 0;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9' || pid > INT32_MAX / 10)
            return -1;
        pid = pid * 10 + (*name - '0');
    }
    return pid <= INT32_MAX ? int32_t(pid) : -1;
}
} // namespace

bool ProcessActivitySampler::listPids()
{
    pids_.clear();
    if (listFd_ < 0 || ::lseek(listFd_, 0, SEEK_SET) < 0)
        return false;
    for (;;) {
        const ssize_t n = ::getdents64(listFd_, listing_.data(), listing_.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a listing cut short by an error keeps what it found, as readdir would
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing_.data() + at);
            at += entry->d_reclen;
            const int32_t pid = pidOfProcEntry(entry->d_name);
            if (pid >= 0)
                pids_.push_back(pid);
        }
    }
    // procfs lists pids in ascending order; anything else (a test's folder) is put in it.
    if (!std::is_sorted(pids_.begin(), pids_.end())) {
        std::sort(pids_.begin(), pids_.end());
        pids_.erase(std::unique(pids_.begin(), pids_.end()), pids_.end());
    }
    return true;
}

ProcessActivitySampler::Proc* ProcessActivitySampler::findProc(int32_t pid) const
{
    auto it = std::lower_bound(procs_.begin(), procs_.end(), pid, [](const std::unique_ptr<Proc>& p, int32_t v) { return p->pid < v; });
    return it != procs_.end() && (*it)->pid == pid ? it->get() : nullptr;
}

void ProcessActivitySampler::readListed(bool energy)
{
    // The listing and the last sample's processes are both ascending: one walk pairs them, and a process
    // of the last sample that the walk passes by has ended (its descriptors go with it).
    reserve_ = std::max(0, int(pids_.size()) - keptPrimaries_);
    nextProcs_.clear();
    size_t old = 0;
    auto fresh = [](int32_t pid) {
        auto p = std::make_unique<Proc>();
        p->pid = pid;
        return p;
    };
    for (const int32_t pid : pids_) {
        for (; old < procs_.size() && procs_[old]->pid < pid; ++old)
            kept_ -= procs_[old]->keptCount();
        std::unique_ptr<Proc> p = old < procs_.size() && procs_[old]->pid == pid ? std::move(procs_[old++]) : fresh(pid);
        if (!readProc(*p, energy)) {
            // Ended, unreadable, or the pid now belongs to another process: start that one afresh.
            const bool reused = p->seen != 0;
            kept_ -= p->keptCount();
            p.reset();
            if (!reused)
                continue;
            p = fresh(pid);
            if (!readProc(*p, energy)) {
                kept_ -= p->keptCount();
                continue;
            }
        }
        p->seen = generation_;
        nextProcs_.push_back(std::move(p));
    }
    for (; old < procs_.size(); ++old)
        kept_ -= procs_[old]->keptCount();
    procs_.clear();
    std::swap(procs_, nextProcs_);
}

void ProcessActivitySampler::balanceDescriptors()
{
    // When the budget leaves some process without its own file, the other files of processes that did not
    // run give theirs up first, then those of any process: the next beat opens and keeps the missing ones.
    keptPrimaries_ = 0;
    for (const auto& p : procs_)
        keptPrimaries_ += p->primary().isOpen() ? 1 : 0;
    int excess = kept_ + (int(procs_.size()) - keptPrimaries_) - budget_;
    for (int pass = 0; pass < 2 && excess > 0; ++pass) {
        for (const auto& p : procs_) {
            if (excess <= 0)
                break;
            if (pass == 0 && p->movedAt == generation_)
                continue;
            const int closed = p->closeSecondaries();
            kept_ -= closed;
            excess -= closed;
        }
    }
}

std::shared_ptr<ProcessSample> ProcessActivitySampler::getTaskActivity(bool withEnergyCounters)
{
    auto sample = std::make_shared<ProcessSample>();
    if (!listPids())
        return sample;
    ++generation_;
    readListed(withEnergyCounters);
    balanceDescriptors();
    forgetEndedCgroups();
    assignGroups();

    for (const auto& p : procs_) {
        // Most groups are their own process, met in ascending order: those go at the end without a search.
        auto at = sample->end();
        bool inserted = false;
        if (sample->empty() || sample->rbegin()->first < p->group) {
            at = sample->emplace_hint(sample->end(), p->group, TaskResourceUsageReading{});
            inserted = true;
        } else {
            std::tie(at, inserted) = sample->try_emplace(p->group);
        }
        if (inserted) {
            at->second.info = p->usage;
            at->second.machTickStamp = opt_.clock();
            const Proc* leader = p->group == p->pid ? p.get() : p->group != 0 ? findProc(p->group) : nullptr;
            at->second.startTime = leader ? leader->starttime : 0;
        } else {
            addUsage(at->second.info, p->usage);
        }
    }
    return sample;
}

} // namespace mavrel
