#include "mavrel/paths/NameService.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <grp.h>
#include <nss.h>
#include <pwd.h>
#include <sys/stat.h>

namespace mavrel::paths {

namespace {

// The name service's reentrant calls, each retried with a larger buffer while the entry does not fit; an
// enumeration hands in one buffer for all its entries.
template <class Call>
bool withBuffer(std::vector<char>& buffer, Call call)
{
    if (buffer.size() < 16384)
        buffer.resize(16384);
    for (;;) {
        const int error = call(buffer);
        if (error != ERANGE || buffer.size() >= (1u << 22))
            return error == 0;
        buffer.resize(buffer.size() * 2);
    }
}

template <class Call>
bool withBuffer(Call call)
{
    std::vector<char> buffer;
    return withBuffer(buffer, call);
}

Account accountOf(const passwd& pw)
{
    return {pw.pw_name, pw.pw_uid, pw.pw_gid};
}

GroupEntry groupEntryOf(const group& gr)
{
    GroupEntry entry{gr.gr_name, gr.gr_gid, {}};
    for (char** name = gr.gr_mem; name && *name; ++name)
        entry.members.emplace_back(*name);
    return entry;
}

// The sources nsswitch.conf names: those listing the groups (its "group" line) and those giving a login its groups
// (its "initgroups" line where it has one, else the same), the actions between brackets left out.
struct GroupSources {
    std::vector<std::string> listing, logins;
    bool ownInitgroupsLine = false;
};

GroupSources readGroupSources()
{
    std::ifstream in("/etc/nsswitch.conf");
    std::string line;
    GroupSources out;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream words(line.substr(0, colon));
        std::string database;
        words >> database;
        if (database != "group" && database != "initgroups")
            continue;
        std::vector<std::string>& names = database == "group" ? out.listing : out.logins;
        out.ownInitgroupsLine = out.ownInitgroupsLine || database == "initgroups";
        names.clear();
        std::istringstream rest(line.substr(colon + 1));
        std::string word;
        bool inAction = false;
        while (rest >> word) {
            if (inAction || word.front() == '[') {
                inAction = word.back() != ']';
                continue;
            }
            names.push_back(word);
        }
    }
    if (!out.ownInitgroupsLine)
        out.logins = out.listing;
    return out;
}

// A source's lookup of a group by its id (the call its module gives the C library).
using GroupById = enum nss_status (*)(gid_t, struct group*, char*, size_t, int*);

// Sources whose listing shows every entry and member a login reads of them: the files, and compat, which reads
// them with their "+" entries taken from NIS's listing.
bool listsWhole(const std::string& source)
{
    return source == "files" || source == "compat";
}

// What the service's sources need kept, owned by it so that a gathering apart never outlives it: nsswitch.conf's
// sources, read again only once the file has changed (each question reads them), and each source's own module
// (libnss_<source>.so.2), loaded once; none where the module or the function is not there.
class Sources {
public:
    GroupSources current() const
    {
        struct stat st {};
        const bool there = ::stat("/etc/nsswitch.conf", &st) == 0;
        std::lock_guard lock(mutex_);
        if (!read_ || !there || st.st_ino != stat_.st_ino || st.st_dev != stat_.st_dev || st.st_size != stat_.st_size
            || st.st_mtim.tv_sec != stat_.st_mtim.tv_sec || st.st_mtim.tv_nsec != stat_.st_mtim.tv_nsec) {
            kept_ = readGroupSources();
            stat_ = st;
            read_ = there;
        }
        return kept_;
    }

    void* function(const std::string& source, const char* function) const
    {
        if (source.empty() || !std::all_of(source.begin(), source.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
            return nullptr;
        std::lock_guard lock(mutex_);
        auto found = modules_.find(source);
        // Never closed: the system's own lookups keep the module loaded too.
        if (found == modules_.end())
            found = modules_.emplace(source, ::dlopen(("libnss_" + source + ".so.2").c_str(), RTLD_LAZY)).first;
        return found->second ? ::dlsym(found->second, ("_nss_" + source + "_" + function).c_str()) : nullptr;
    }

private:
    mutable std::mutex mutex_;
    mutable GroupSources kept_;
    mutable struct stat stat_ {};
    mutable bool read_ = false;
    mutable std::map<std::string, void*> modules_;
};

class SystemNames final : public NameService {
public:
    std::optional<Account> account(uid_t uid) const override
    {
        std::optional<Account> out;
        withBuffer([&](std::vector<char>& buffer) {
            passwd pw {};
            passwd* found = nullptr;
            const int error = ::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found);
            if (error == 0 && found)
                out = accountOf(*found);
            return error;
        });
        return out;
    }

    std::optional<GroupEntry> group(gid_t gid) const override
    {
        std::optional<GroupEntry> out;
        withBuffer([&](std::vector<char>& buffer) {
            ::group gr {};
            ::group* found = nullptr;
            const int error = ::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found);
            if (error == 0 && found)
                out = groupEntryOf(*found);
            return error;
        });
        return out;
    }

    // Each enumeration keeps one position per process: one reader at a time (the accounts' and the groups' apart).
    std::shared_ptr<const std::vector<Account>> accounts(const std::atomic<bool>* stop) const override
    {
        std::lock_guard lock(enumeratingAccounts_);
        auto out = std::make_shared<std::vector<Account>>();
        std::vector<char> entry;
        ::setpwent();
        while (!(stop && stop->load()) && withBuffer(entry, [&](std::vector<char>& buffer) {
            passwd pw {};
            passwd* found = nullptr;
            const int error = ::getpwent_r(&pw, buffer.data(), buffer.size(), &found);
            if (error == 0 && found)
                out->push_back(accountOf(*found));
            return error == 0 && !found ? ENOENT : error;
        })) {
        }
        ::endpwent();
        return out;
    }

    std::shared_ptr<const std::vector<GroupEntry>> groups(const std::atomic<bool>* stop) const override
    {
        std::lock_guard lock(enumeratingGroups_);
        auto out = std::make_shared<std::vector<GroupEntry>>();
        std::vector<char> entry;
        ::setgrent();
        while (!(stop && stop->load()) && withBuffer(entry, [&](std::vector<char>& buffer) {
            ::group gr {};
            ::group* found = nullptr;
            const int error = ::getgrent_r(&gr, buffer.data(), buffer.size(), &found);
            if (error == 0 && found)
                out->push_back(groupEntryOf(*found));
            return error == 0 && !found ? ENOENT : error;
        })) {
        }
        ::endgrent();
        return out;
    }

    // Each source a login reads asked alone, but those whose listing shows every member where the listing reads
    // them: systemd's answer for a group of the files adds the members its membership records give, which neither
    // the listing nor the first answer shows, and a directory that lists few groups or none tells the group's
    // members. One call per source and group, where asking each listed account's login would be one per account.
    std::vector<GroupEntry> entriesOf(gid_t gid) const override
    {
        const GroupSources sources = sources_.current();
        std::vector<GroupEntry> out;
        for (const std::string& source : sources.logins) {
            if (listsWhole(source) && std::find(sources.listing.begin(), sources.listing.end(), source) != sources.listing.end())
                continue;
            const auto lookup = reinterpret_cast<GroupById>(sources_.function(source, "getgrgid_r"));
            if (!lookup)
                continue;
            withBuffer([&](std::vector<char>& buffer) {
                ::group gr {};
                int error = 0;
                const enum nss_status status = lookup(gid, &gr, buffer.data(), buffer.size(), &error);
                if (status == NSS_STATUS_SUCCESS)
                    out.push_back(groupEntryOf(gr));
                return status == NSS_STATUS_TRYAGAIN && error == ERANGE ? ERANGE : 0;
            });
        }
        return out;
    }

private:
    mutable std::mutex enumeratingAccounts_, enumeratingGroups_;
    Sources sources_;
};

constexpr std::chrono::seconds keptFor{5};
// Who holds each group is kept for at least this many times what gathering it cost.
constexpr int keptForCosts = 10;

template <class T>
struct KeptAnswer {
    T value {};
    std::chrono::steady_clock::time_point at {};
    bool filled = false;
};

} // namespace

std::shared_ptr<const GroupHolders> NameService::holders() const
{
    return GroupHolders::of(*this);
}

std::shared_ptr<const GroupHolders> GroupHolders::of(const NameService& names, const std::atomic<bool>* stop)
{
    auto out = std::shared_ptr<GroupHolders>(new GroupHolders);
    // The groups are listed on a thread of their own while the accounts are listed here (in turn where no thread
    // can be had).
    std::future<std::shared_ptr<const std::vector<GroupEntry>>> groups;
    try {
        groups = std::async(std::launch::async, [&names, stop] { return names.groups(stop); });
    } catch (const std::system_error&) {
    }
    out->listedAccounts_ = names.accounts(stop);
    out->listedGroups_ = groups.valid() ? groups.get() : names.groups(stop);
    // Sorted pairs rather than a map of lists: a few allocations for tens of thousands of entries.
    std::vector<std::pair<gid_t, const GroupEntry*>> entries;
    entries.reserve(out->listedGroups_->size());
    for (const GroupEntry& e : *out->listedGroups_)
        entries.emplace_back(e.gid, &e);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<gid_t, uid_t>> held;
    held.reserve(out->listedAccounts_->size());
    for (const Account& a : *out->listedAccounts_)
        held.emplace_back(a.group, a.uid);
    std::sort(held.begin(), held.end());
    out->entryIds_.reserve(entries.size());
    out->entries_.reserve(entries.size());
    out->heldIds_.reserve(held.size());
    out->holders_.reserve(held.size());
    for (const auto& [gid, entry] : entries) {
        out->entryIds_.push_back(gid);
        out->entries_.push_back(entry);
    }
    for (const auto& [gid, uid] : held) {
        out->heldIds_.push_back(gid);
        out->holders_.push_back(uid);
    }
    return out;
}

std::span<const GroupEntry* const> GroupHolders::entries(gid_t gid) const
{
    const auto [from, to] = std::equal_range(entryIds_.begin(), entryIds_.end(), gid);
    return {entries_.data() + (from - entryIds_.begin()), static_cast<std::size_t>(to - from)};
}

std::span<const uid_t> GroupHolders::accounts(gid_t gid) const
{
    const auto [from, to] = std::equal_range(heldIds_.begin(), heldIds_.end(), gid);
    return {holders_.data() + (from - heldIds_.begin()), static_cast<std::size_t>(to - from)};
}

struct KeptNameService::Kept {
    std::mutex mutex;
    std::map<uid_t, KeptAnswer<std::optional<Account>>> accounts;
    std::map<gid_t, KeptAnswer<std::optional<GroupEntry>>> groups;
    std::map<gid_t, KeptAnswer<std::vector<GroupEntry>>> entries;
    std::shared_ptr<const GroupHolders> holders;
    std::chrono::steady_clock::time_point holdersAt {};
    std::chrono::steady_clock::duration holdersKeptFor {};
    bool gathering = false;
    // Counts the gatherings ended, so that a question waiting for one takes its answer.
    unsigned long gatherings = 0;
    std::condition_variable gathered;
    std::atomic<bool> stopping{false};
    std::thread gatherer;

    // The kept answer while it is fresh, else a new one from `ask`, asked under the lock.
    template <class T, class Ask>
    T answer(KeptAnswer<T>& slot, std::chrono::steady_clock::time_point now, Ask ask)
    {
        if (!slot.filled || now - slot.at >= keptFor) {
            slot.value = ask();
            slot.at = now;
            slot.filled = true;
        }
        return slot.value;
    }

    bool holdersFresh(std::chrono::steady_clock::time_point now) const { return holders && now - holdersAt < holdersKeptFor; }
};

namespace {

// Whether the items the user makes are group-writable (umask 002, as for user private groups): then the rule will
// ask who holds their group. Where the mask cannot be read, it is taken that it will.
bool newItemsGroupWritable()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return !(std::strtoul(line.c_str() + 6, nullptr, 8) & S_IWGRP);
    }
    return true;
}

} // namespace

KeptNameService::KeptNameService(std::shared_ptr<const NameService> source, Clock clock, Refresh refresh)
    : source_(std::move(source)), clock_(std::move(clock)), refresh_(std::move(refresh)), kept_(std::make_unique<Kept>())
{
}

KeptNameService::~KeptNameService()
{
    // A gathering under way stops between two entries; everything it uses is the service's own and still here.
    kept_->stopping = true;
    if (kept_->gatherer.joinable())
        kept_->gatherer.join();
}

std::optional<Account> KeptNameService::account(uid_t uid) const
{
    std::lock_guard lock(kept_->mutex);
    return kept_->answer(kept_->accounts[uid], clock_(), [&] { return source_->account(uid); });
}

std::optional<GroupEntry> KeptNameService::group(gid_t gid) const
{
    std::lock_guard lock(kept_->mutex);
    return kept_->answer(kept_->groups[gid], clock_(), [&] { return source_->group(gid); });
}

std::shared_ptr<const std::vector<Account>> KeptNameService::accounts(const std::atomic<bool>*) const
{
    return holders()->listedAccounts();
}

std::shared_ptr<const std::vector<GroupEntry>> KeptNameService::groups(const std::atomic<bool>*) const
{
    return holders()->listedGroups();
}

std::vector<GroupEntry> KeptNameService::entriesOf(gid_t gid) const
{
    std::lock_guard lock(kept_->mutex);
    return kept_->answer(kept_->entries[gid], clock_(), [&] { return source_->entriesOf(gid); });
}

void KeptNameService::gather() const
{
    const auto start = clock_();
    auto fresh = GroupHolders::of(*source_, &kept_->stopping);
    const auto end = clock_();
    std::lock_guard lock(kept_->mutex);
    kept_->gathering = false;
    ++kept_->gatherings;
    if (!kept_->stopping) {
        kept_->holders = std::move(fresh);
        kept_->holdersAt = end;
        kept_->holdersKeptFor = std::max<std::chrono::steady_clock::duration>(keptFor, keptForCosts * (end - start));
    }
    kept_->gathered.notify_all();
}

std::shared_ptr<const GroupHolders> KeptNameService::holders() const
{
    std::unique_lock lock(kept_->mutex);
    if (kept_->holdersFresh(clock_()))
        return kept_->holders;
    // Nothing fresh: the gathering under way is waited for, or one is made here.
    if (kept_->gathering) {
        const unsigned long ended = kept_->gatherings;
        kept_->gathered.wait(lock, [&] { return kept_->gatherings != ended; });
    } else {
        kept_->gathering = true;
        lock.unlock();
        gather();
        lock.lock();
    }
    return kept_->holders ? kept_->holders : std::shared_ptr<const GroupHolders>(GroupHolders::of(*source_));
}

void KeptNameService::prepare() const
{
    if (!newItemsGroupWritable())
        return;
    std::unique_lock lock(kept_->mutex);
    if (kept_->gathering || kept_->holdersFresh(clock_()))
        return;
    kept_->gathering = true;
    gatherApart(lock);
}

void KeptNameService::gatherApart(std::unique_lock<std::mutex>& lock) const
{
    if (refresh_) {
        lock.unlock();
        refresh_([this] { gather(); });
        return;
    }
    // The last gatherer has ended its work: it cleared `gathering` under the lock.
    if (kept_->gatherer.joinable())
        kept_->gatherer.join();
    try {
        kept_->gatherer = std::thread([this] { gather(); });
    } catch (const std::system_error&) {
        // No thread to be had (a task cap): gathered here instead.
        lock.unlock();
        gather();
    }
}

namespace {

std::mutex systemNamesMutex;

std::shared_ptr<const NameService>& currentNames()
{
    static std::shared_ptr<const NameService> names = std::make_shared<KeptNameService>(std::make_shared<SystemNames>());
    return names;
}

// The system's name service as the rule asks it; a stand-in put in its place is seen from the next question on.
class SystemGroups final : public NameService {
public:
    std::optional<Account> account(uid_t uid) const override { return current()->account(uid); }
    std::optional<GroupEntry> group(gid_t gid) const override { return current()->group(gid); }
    std::shared_ptr<const std::vector<Account>> accounts(const std::atomic<bool>* stop) const override { return current()->accounts(stop); }
    std::shared_ptr<const std::vector<GroupEntry>> groups(const std::atomic<bool>* stop) const override { return current()->groups(stop); }
    std::vector<GroupEntry> entriesOf(gid_t gid) const override { return current()->entriesOf(gid); }
    std::shared_ptr<const GroupHolders> holders() const override { return current()->holders(); }
    void prepare() const override { current()->prepare(); }

private:
    static std::shared_ptr<const NameService> current()
    {
        std::lock_guard lock(systemNamesMutex);
        return currentNames();
    }
};

} // namespace

const NameService& systemGroups()
{
    static const SystemGroups names;
    return names;
}

namespace testing {

void useNameService(std::shared_ptr<const NameService> names)
{
    std::lock_guard lock(systemNamesMutex);
    currentNames() = std::make_shared<KeptNameService>(names ? std::move(names) : systemNames());
}

std::shared_ptr<const NameService> systemNames()
{
    return std::make_shared<SystemNames>();
}

} // namespace testing

} // namespace mavrel::paths
