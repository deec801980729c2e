#include "mavrel/paths/NameService.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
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

// The same, read again only once the file has changed: a gathering asks it of every listed account.
GroupSources groupSources()
{
    static std::mutex mutex;
    static GroupSources kept;
    static struct stat keptStat {};
    static bool read = false;
    struct stat st {};
    const bool there = ::stat("/etc/nsswitch.conf", &st) == 0;
    std::lock_guard lock(mutex);
    if (!read || !there || st.st_ino != keptStat.st_ino || st.st_dev != keptStat.st_dev || st.st_size != keptStat.st_size
        || st.st_mtim.tv_sec != keptStat.st_mtim.tv_sec || st.st_mtim.tv_nsec != keptStat.st_mtim.tv_nsec) {
        kept = readGroupSources();
        keptStat = st;
        read = there;
    }
    return kept;
}

// A function of a source's own module (libnss_<source>.so.2), loaded once; none where the module or the function is
// not there.
void* sourceFunction(const std::string& source, const char* function)
{
    static std::mutex mutex;
    static std::map<std::string, void*> modules;
    if (source.empty() || !std::all_of(source.begin(), source.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
        return nullptr;
    std::lock_guard lock(mutex);
    auto found = modules.find(source);
    // Never closed: the system's own lookups keep the module loaded too.
    if (found == modules.end())
        found = modules.emplace(source, ::dlopen(("libnss_" + source + ".so.2").c_str(), RTLD_LAZY)).first;
    return found->second ? ::dlsym(found->second, ("_nss_" + source + "_" + function).c_str()) : nullptr;
}

// A source's lookup of a group by its id, and its groups of a login (the calls its module gives the C library).
using GroupById = enum nss_status (*)(gid_t, struct group*, char*, size_t, int*);
using LoginGroups = enum nss_status (*)(const char*, gid_t, long*, long*, gid_t**, long, int*);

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
    std::shared_ptr<const std::vector<Account>> accounts() const override
    {
        std::lock_guard lock(enumeratingAccounts_);
        auto out = std::make_shared<std::vector<Account>>();
        std::vector<char> entry;
        ::setpwent();
        while (withBuffer(entry, [&](std::vector<char>& buffer) {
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

    std::shared_ptr<const std::vector<GroupEntry>> groups() const override
    {
        std::lock_guard lock(enumeratingGroups_);
        auto out = std::make_shared<std::vector<GroupEntry>>();
        std::vector<char> entry;
        ::setgrent();
        while (withBuffer(entry, [&](std::vector<char>& buffer) {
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

    std::vector<gid_t> groupsOf(const Account& account) const override
    {
        std::vector<gid_t> out(64);
        for (;;) {
            int count = static_cast<int>(out.size());
            if (::getgrouplist(account.name.c_str(), account.group, out.data(), &count) >= 0) {
                out.resize(static_cast<std::size_t>(count));
                return out;
            }
            if (count <= static_cast<int>(out.size()) || count > (1 << 20))
                return {account.group};
            out.resize(static_cast<std::size_t>(count));
        }
    }

    // Each source but the files, whose every entry the enumeration lists, asked alone: systemd's answer for a
    // group of the files adds the members its membership records give, which neither the enumeration nor the
    // first answer shows.
    std::vector<GroupEntry> entriesOf(gid_t gid) const override
    {
        std::vector<GroupEntry> out;
        for (const std::string& source : groupSources().logins) {
            if (source == "files")
                continue;
            const auto lookup = reinterpret_cast<GroupById>(sourceFunction(source, "getgrgid_r"));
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

    // The files list every entry a login reads of them, and systemd's memberships are told by entriesOf; any other
    // source (a directory that does not enumerate) may give a login groups that nothing but the login shows.
    bool listingShowsLogins() const override
    {
        const GroupSources sources = groupSources();
        return !sources.ownInitgroupsLine && !sources.listing.empty()
               && std::all_of(sources.listing.begin(), sources.listing.end(), [](const std::string& s) { return s == "files" || s == "systemd"; });
    }

    // Each source but the files asked alone for the login's groups, as the C library asks it (also one the C
    // library would skip after an earlier source's answer): a source without its own call is read by the C library
    // through its enumeration, which the listing holds where the source lists the groups; where it does not, the
    // whole login is asked.
    std::vector<gid_t> groupsBeyondListing(const Account& account) const override
    {
        const GroupSources sources = groupSources();
        const auto listed = [&](const std::string& source) {
            return std::find(sources.listing.begin(), sources.listing.end(), source) != sources.listing.end();
        };
        std::vector<gid_t> out{account.group};
        for (const std::string& source : sources.logins) {
            // The files' groups are all listed where the listing reads the files.
            if (source == "files") {
                if (listed(source))
                    continue;
                return groupsOf(account);
            }
            const auto logins = reinterpret_cast<LoginGroups>(sourceFunction(source, "initgroups_dyn"));
            if (!logins) {
                if (sourceFunction(source, "getgrent_r") && !listed(source))
                    return groupsOf(account);
                continue;
            }
            long start = 0, size = 16;
            auto* groups = static_cast<gid_t*>(std::malloc(sizeof(gid_t) * size));
            if (!groups)
                return groupsOf(account);
            int error = 0;
            if (logins(account.name.c_str(), account.group, &start, &size, &groups, -1, &error) == NSS_STATUS_SUCCESS)
                out.insert(out.end(), groups, groups + start);
            std::free(groups);
        }
        return out;
    }

private:
    mutable std::mutex enumeratingAccounts_, enumeratingGroups_;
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
        groups = std::async(std::launch::async, [&names] { return names.groups(); });
    } catch (const std::system_error&) {
    }
    out->listedAccounts_ = names.accounts();
    out->listedGroups_ = groups.valid() ? groups.get() : names.groups();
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
    if (!names.listingShowsLogins()) {
        for (const Account& a : *out->listedAccounts_) {
            if (stop && stop->load())
                break;
            ++out->loginsAsked_;
            for (const gid_t g : names.groupsBeyondListing(a))
                if (g != a.group)
                    held.emplace_back(g, a.uid);
        }
    }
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
    std::map<std::pair<std::string, gid_t>, KeptAnswer<std::vector<gid_t>>> held;
    std::shared_ptr<const GroupHolders> holders;
    std::chrono::steady_clock::time_point holdersAt {};
    std::chrono::steady_clock::duration holdersKeptFor {};
    bool gathering = false;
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
};

KeptNameService::KeptNameService(std::shared_ptr<const NameService> source, Clock clock, Refresh refresh)
    : source_(std::move(source)), clock_(std::move(clock)), refresh_(std::move(refresh)), kept_(std::make_unique<Kept>())
{
}

KeptNameService::~KeptNameService()
{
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

std::shared_ptr<const std::vector<Account>> KeptNameService::accounts() const
{
    return holders()->listedAccounts();
}

std::shared_ptr<const std::vector<GroupEntry>> KeptNameService::groups() const
{
    return holders()->listedGroups();
}

std::vector<gid_t> KeptNameService::groupsOf(const Account& account) const
{
    std::lock_guard lock(kept_->mutex);
    return kept_->answer(kept_->held[{account.name, account.group}], clock_(), [&] { return source_->groupsOf(account); });
}

std::vector<GroupEntry> KeptNameService::entriesOf(gid_t gid) const
{
    std::lock_guard lock(kept_->mutex);
    return kept_->answer(kept_->entries[gid], clock_(), [&] { return source_->entriesOf(gid); });
}

bool KeptNameService::listingShowsLogins() const
{
    return source_->listingShowsLogins();
}

std::vector<gid_t> KeptNameService::groupsBeyondListing(const Account& account) const
{
    return source_->groupsBeyondListing(account);
}

void KeptNameService::gather() const
{
    const auto start = clock_();
    auto fresh = GroupHolders::of(*source_, &kept_->stopping);
    const auto end = clock_();
    std::lock_guard lock(kept_->mutex);
    kept_->gathering = false;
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
    if (!kept_->holders) {
        // The first answer: gathered here, or waited for while another caller gathers it.
        if (kept_->gathering) {
            kept_->gathered.wait(lock, [&] { return !kept_->gathering; });
        } else {
            kept_->gathering = true;
            lock.unlock();
            gather();
            lock.lock();
        }
        return kept_->holders ? kept_->holders : std::shared_ptr<const GroupHolders>(GroupHolders::of(*source_));
    }
    auto kept = kept_->holders;
    if (kept_->gathering || clock_() - kept_->holdersAt < kept_->holdersKeptFor)
        return kept;
    kept_->gathering = true;
    gatherApart(lock);
    return kept;
}

void KeptNameService::prepare() const
{
    std::unique_lock lock(kept_->mutex);
    if (kept_->holders || kept_->gathering)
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
    std::shared_ptr<const std::vector<Account>> accounts() const override { return current()->accounts(); }
    std::shared_ptr<const std::vector<GroupEntry>> groups() const override { return current()->groups(); }
    std::vector<gid_t> groupsOf(const Account& account) const override { return current()->groupsOf(account); }
    std::vector<GroupEntry> entriesOf(gid_t gid) const override { return current()->entriesOf(gid); }
    bool listingShowsLogins() const override { return current()->listingShowsLogins(); }
    std::vector<gid_t> groupsBeyondListing(const Account& account) const override { return current()->groupsBeyondListing(account); }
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
