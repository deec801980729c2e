// The sampler's pass over the process table: /proc listed with getdents64 into a kept buffer, walked beside
// the processes of the last sample (both by ascending pid, so nothing is hashed or allocated for a process
// already known), and the descriptors shared out so that each process keeps the file it is read from.
#include "mavrel/monitor/services/ProcessActivity.h"

#include "ProcessSamplerProc.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <functional>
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

int64_t ProcessActivitySampler::lastPidHandedOut()
{
    // "0.52 0.58 0.59 2/1043 23585": the last field.
    std::string_view text;
    if (!loadavg_.read(buffer_, text))
        return -1;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    const size_t blank = text.rfind(' ');
    int64_t pid = -1;
    if (blank == std::string_view::npos || std::from_chars(text.data() + blank + 1, text.data() + text.size(), pid).ec != std::errc())
        return -1;
    return pid;
}

bool ProcessActivitySampler::listFrom(int64_t offset, int64_t lastPid)
{
    if (::lseek(listFd_, off_t(offset), SEEK_SET) < 0)
        return false;
    // An entry's d_off is where the next one starts, so an entry's own place is the d_off before it. procfs
    // places a pid at the pid plus a constant: a full listing learns it, and one that finds another
    // arrangement turns resuming off.
    int64_t here = offset;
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
            if (pid >= 0) {
                if (lastPid >= 0 && pid > lastPid)
                    return true; // past the pids handed out since the last listing
                pids_.push_back(pid);
                if (offset == 0) {
                    if (pidPlace_ == INT64_MIN)
                        pidPlace_ = here - pid;
                    else if (pidPlace_ != here - pid)
                        listingResumes_ = false;
                }
            }
            here = int64_t(entry->d_off);
        }
    }
    return true;
}

bool ProcessActivitySampler::listPids()
{
    pids_.clear();
    if (listFd_ < 0)
        return false;
    // Pids are handed out upwards from the last one, so unless the counter wrapped, every process started
    // since the last listing has a pid after the one handed out last then and up to the one now. Read
    // before listing: a process that starts meanwhile is listed now or next time.
    const int64_t lastPid = listingResumes_ ? lastPidHandedOut() : -1;
    const bool resume = listingResumes_ && lastPid >= 0 && lastPidAtListing_ >= 0 && lastPid >= lastPidAtListing_
        && pidPlace_ != INT64_MIN && generation_ - fullListingAt_ < 16;
    const int64_t since = lastPidAtListing_;
    lastPidAtListing_ = lastPid;
    resumed_ = resume;
    if (resume) {
        // The processes of the last sample (one that ended fails its read), then those started since.
        for (const auto& p : procs_)
            pids_.push_back(p->pid);
        if (lastPid > since && !listFrom(since + 1 + pidPlace_, lastPid))
            return false;
    } else {
        fullListingAt_ = generation_;
        pidPlace_ = INT64_MIN;
        if (!listFrom(0, -1))
            return false;
    }
    // procfs lists pids in ascending order; anything else (a test's folder, a pid listed again) is put in it.
    if (std::adjacent_find(pids_.begin(), pids_.end(), std::greater_equal<>()) != pids_.end()) {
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
