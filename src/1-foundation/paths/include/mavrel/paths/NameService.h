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
    virtual std::shared_ptr<const std::vector<Account>> accounts() const = 0;
    virtual std::shared_ptr<const std::vector<GroupEntry>> groups() const = 0;
    // The groups an account holds when it logs in, its primary group among them (getgrouplist).
    virtual std::vector<gid_t> groupsOf(const Account& account) const = 0;
    // The entries of `gid` that the service's sources give when each is asked for it, listed or not: a source
    // asked alone also tells the members only login would show (systemd's membership records).
    virtual std::vector<GroupEntry> entriesOf(gid_t gid) const = 0;
    // Whether every group an account holds at login is its primary group, a listed entry or one entriesOf gives
    // that names it: then no account's login need be asked.
    virtual bool listingShowsLogins() const = 0;
    // The groups an account holds at login that the listing may not show, its primary group among them: unless a
    // service knows better, all of them (groupsOf).
    virtual std::vector<gid_t> groupsBeyondListing(const Account& account) const { return groupsOf(account); }
    // Who holds each group by what the service lists (a pass over it each time, unless kept).
    virtual std::shared_ptr<const GroupHolders> holders() const;
    // Begins gathering who holds each group, where answers are kept and none is yet, so that the first item that
    // asks waits for what is left of it, not for all of it.
    virtual void prepare() const {}
};

// Who holds each group, from one pass over what a name service lists: the listed entries of each id, and the listed
// accounts holding it as their primary group or, where the listing does not show every login's groups, at login.
// The cost is that of the listing, plus one groupsBeyondListing per listed account only where the listing cannot
// answer.
class GroupHolders {
public:
    // `stop`, when set, ends the pass early; what it gives is then not to be used.
    static std::shared_ptr<const GroupHolders> of(const NameService& names, const std::atomic<bool>* stop = nullptr);
    std::span<const GroupEntry* const> entries(gid_t gid) const;
    std::span<const uid_t> accounts(gid_t gid) const;
    const std::shared_ptr<const std::vector<Account>>& listedAccounts() const { return listedAccounts_; }
    const std::shared_ptr<const std::vector<GroupEntry>>& listedGroups() const { return listedGroups_; }
    std::size_t loginsAsked() const { return loginsAsked_; }

private:
    std::shared_ptr<const std::vector<Account>> listedAccounts_;
    std::shared_ptr<const std::vector<GroupEntry>> listedGroups_;
    // By group id, in order: the listed entries, and the accounts holding each.
    std::vector<gid_t> entryIds_, heldIds_;
    std::vector<const GroupEntry*> entries_;
    std::vector<uid_t> holders_;
    std::size_t loginsAsked_ = 0;
};

// The answers of `source`, each kept while it is fresh as `clock` tells: a scan asks of the same few groups over
// and over, and an account added to one is seen within seconds. Who holds each group is kept at least five
// seconds and at least ten times what gathering it cost, so that the service is never asked more often than that
// allows; once it is stale the kept answer is still given while a new one is gathered apart (by `refresh`: a
// thread of its own unless a test runs it), and only the first is waited for.
class KeptNameService final : public NameService {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Refresh = std::function<void(std::function<void()> gather)>;
    explicit KeptNameService(std::shared_ptr<const NameService> source, Clock clock = std::chrono::steady_clock::now,
                             Refresh refresh = {});
    ~KeptNameService() override;
    std::optional<Account> account(uid_t uid) const override;
    std::optional<GroupEntry> group(gid_t gid) const override;
    std::shared_ptr<const std::vector<Account>> accounts() const override;
    std::shared_ptr<const std::vector<GroupEntry>> groups() const override;
    std::vector<gid_t> groupsOf(const Account& account) const override;
    std::vector<GroupEntry> entriesOf(gid_t gid) const override;
    bool listingShowsLogins() const override;
    std::vector<gid_t> groupsBeyondListing(const Account& account) const override;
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
