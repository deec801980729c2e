#pragma once
// What the rule of who else may change an item asks of the system's accounts and groups: the name service behind
// an interface a test can stand in for, who holds each group from one pass over what the service lists, and the
// service's answers kept while they are fresh.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include <sys/types.h>

namespace mavrel::paths {

// An account and a group entry as the name service tells them.
struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t group = 0; // its primary group
};
struct GroupEntry {
    std::string name;
    gid_t gid = 0;
    std::vector<std::string> members; // the names its member list gives
};

class GroupHolders;

// What the rule asks of the system's accounts and groups.
class NameService {
public:
    virtual ~NameService() = default;
    // An account or group entry by its id, also one the service does not list (getpwuid, getgrgid).
    virtual std::optional<Account> account(uid_t uid) const = 0;
    virtual std::optional<GroupEntry> group(gid_t gid) const = 0;
    // Every account and group entry the service lists (getpwent, getgrent); a directory may list few or none.
    // `stop`, when set, ends the listing between two entries.
    virtual std::shared_ptr<const std::vector<Account>> accounts(const std::atomic<bool>* stop = nullptr) const = 0;
    virtual std::shared_ptr<const std::vector<GroupEntry>> groups(const std::atomic<bool>* stop = nullptr) const = 0;
    // The entries of `gid` that the sources a login reads give when each is asked alone for it, where their
    // listing may not show them: systemd's membership records, a directory that lists few groups or none. A
    // membership that neither a listing nor such an entry shows, only a login, is not seen.
    virtual std::vector<GroupEntry> entriesOf(gid_t gid) const = 0;
    // Who holds each group by what the service lists (a pass over it each time, unless kept).
    virtual std::shared_ptr<const GroupHolders> holders() const;
    // Begins gathering who holds each group where answers are kept, none is fresh and the rule will ask (the
    // user's new items are group-writable), so that the first item that asks waits for what is left of it.
    virtual void prepare() const {}
};

// Who holds each group, from one pass over what a name service lists: the listed entries of each id, and the listed
// accounts holding it as their primary group. The cost is that of the listing; no login is asked.
class GroupHolders {
public:
    // `stop`, when set, ends the pass early; what it gives is then not to be used.
    static std::shared_ptr<const GroupHolders> of(const NameService& names, const std::atomic<bool>* stop = nullptr);
    std::span<const GroupEntry* const> entries(gid_t gid) const;
    std::span<const uid_t> accounts(gid_t gid) const;
    const std::shared_ptr<const std::vector<Account>>& listedAccounts() const { return listedAccounts_; }
    const std::shared_ptr<const std::vector<GroupEntry>>& listedGroups() const { return listedGroups_; }

private:
    std::shared_ptr<const std::vector<Account>> listedAccounts_;
    std::shared_ptr<const std::vector<GroupEntry>> listedGroups_;
    // By group id, in order: the listed entries, and the accounts holding each.
    std::vector<gid_t> entryIds_, heldIds_;
    std::vector<const GroupEntry*> entries_;
    std::vector<uid_t> holders_;
};

// The answers of `source`, each kept while it is fresh as `clock` tells: a scan asks of the same few groups over
// and over, and an account added to one is seen within seconds. An answer by id or of the sources alone is kept
// five seconds; who holds each group at least five seconds and at least ten times what gathering it cost, so that
// the service is never asked more often than that allows. No answer older than that is given: a question then
// waits for a new gathering, which prepare() begins apart (by `refresh`: a thread of the service's own unless a
// test runs it). Destroying the service stops a gathering under way between two entries and waits for it.
class KeptNameService final : public NameService {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Refresh = std::function<void(std::function<void()> gather)>;
    explicit KeptNameService(std::shared_ptr<const NameService> source, Clock clock = std::chrono::steady_clock::now,
                             Refresh refresh = {});
    ~KeptNameService() override;
    std::optional<Account> account(uid_t uid) const override;
    std::optional<GroupEntry> group(gid_t gid) const override;
    std::shared_ptr<const std::vector<Account>> accounts(const std::atomic<bool>* stop = nullptr) const override;
    std::shared_ptr<const std::vector<GroupEntry>> groups(const std::atomic<bool>* stop = nullptr) const override;
    std::vector<GroupEntry> entriesOf(gid_t gid) const override;
    std::shared_ptr<const GroupHolders> holders() const override;
    void prepare() const override;

private:
    void gather() const;
    // Starts a gathering apart, `gathering` set and `lock` held on the kept answers' mutex.
    void gatherApart(std::unique_lock<std::mutex>& lock) const;
    struct Kept;
    std::shared_ptr<const NameService> source_;
    Clock clock_;
    Refresh refresh_;
    std::unique_ptr<Kept> kept_;
};

// The system's name service, its answers kept.
const NameService& systemGroups();

namespace testing {
// Answers the system's name service from `names`, kept as the system's answers are (nothing: the system's again).
void useNameService(std::shared_ptr<const NameService> names);
// The system's own name service, its answers not kept.
std::shared_ptr<const NameService> systemNames();
} // namespace testing

} // namespace mavrel::paths
