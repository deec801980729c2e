#pragma once
// What the tests of who else may change an item share: a stand-in for the system's name service, ACL bytes as the
// kernel stores them, and a table of paths judged both ways.
#include <mavrel/paths/Ownership.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>
#include <sys/xattr.h>

namespace mavreltest {

// A name service from tables of accounts and group entries. An entry it does not list is still found by its id,
// as a directory's are, and given again when its sources are asked alone for the id (entriesOf). It counts what it
// is asked.
class FakeNames final : public mavrel::paths::NameService {
public:
    // An account (and, with `listed` false, one the service does not enumerate).
    FakeNames& account(std::string name, uid_t uid, gid_t group, bool listed = true)
    {
        accounts_.push_back({{std::move(name), uid, group}, listed});
        return *this;
    }
    FakeNames& group(std::string name, gid_t gid, std::vector<std::string> members = {}, bool listed = true)
    {
        groups_.push_back({{std::move(name), gid, std::move(members)}, listed});
        return *this;
    }
    // An account and its private group, of the same name and of the given id, as useradd -U makes them.
    FakeNames& user(const std::string& name, uid_t uid, gid_t gid, bool listed = true)
    {
        return account(name, uid, gid, listed).group(name, gid, {}, listed);
    }

    std::optional<mavrel::paths::Account> account(uid_t uid) const override
    {
        for (const auto& a : accounts_)
            if (a.entry.uid == uid)
                return a.entry;
        return std::nullopt;
    }
    std::optional<mavrel::paths::GroupEntry> group(gid_t gid) const override
    {
        for (const auto& g : groups_)
            if (g.entry.gid == gid)
                return g.entry;
        return std::nullopt;
    }
    std::shared_ptr<const std::vector<mavrel::paths::Account>> accounts(const std::atomic<bool>* = nullptr) const override
    {
        ++asked.listings;
        auto out = std::make_shared<std::vector<mavrel::paths::Account>>();
        for (const auto& a : accounts_)
            if (a.listed)
                out->push_back(a.entry);
        return out;
    }
    std::shared_ptr<const std::vector<mavrel::paths::GroupEntry>> groups(const std::atomic<bool>* = nullptr) const override
    {
        auto out = std::make_shared<std::vector<mavrel::paths::GroupEntry>>();
        for (const auto& g : groups_)
            if (g.listed)
                out->push_back(g.entry);
        return out;
    }
    std::vector<mavrel::paths::GroupEntry> entriesOf(gid_t gid) const override
    {
        ++asked.entries;
        std::vector<mavrel::paths::GroupEntry> out;
        for (const auto& g : groups_)
            if (g.entry.gid == gid && !g.listed)
                out.push_back(g.entry);
        return out;
    }

    // What it was asked: its listings of accounts, the entries of an id. A copy counts afresh.
    struct Asked {
        std::atomic<int> listings{0}, entries{0};
        Asked() = default;
        Asked(const Asked&) {}
        Asked& operator=(const Asked&) { return *this; }
    };
    mutable Asked asked;

private:
    template <class T>
    struct Listed {
        T entry;
        bool listed;
    };
    std::vector<Listed<mavrel::paths::Account>> accounts_;
    std::vector<Listed<mavrel::paths::GroupEntry>> groups_;
};

// Answers the system's name service from `names` while it lives, then from the system again.
class UseNames {
public:
    explicit UseNames(FakeNames names) { mavrel::paths::testing::useNameService(std::make_shared<FakeNames>(std::move(names))); }
    ~UseNames() { mavrel::paths::testing::useNameService(nullptr); }
    UseNames(const UseNames&) = delete;
    UseNames& operator=(const UseNames&) = delete;
};

// The bytes of "system.posix_acl_access" for these entries.
inline std::string aclBytes(const std::vector<mavrel::paths::AclEntry>& entries)
{
    std::string bytes("\x02\x00\x00\x00", 4);
    for (const auto& e : entries) {
        for (unsigned v : {unsigned(e.tag) & 0xff, unsigned(e.tag) >> 8, unsigned(e.permissions) & 0xff, unsigned(e.permissions) >> 8})
            bytes += char(v);
        for (int i = 0; i < 4; ++i)
            bytes += char((e.id >> (8 * i)) & 0xff);
    }
    return bytes;
}

// The access ACL `setfacl -m u:<who>:rwx` gives a folder whose group may read and search it and whose others have
// `others`: `who` may write it, the group may not, the mask rwx.
inline std::string writeByAclBytes(uid_t who, unsigned short others)
{
    using mavrel::paths::AclEntry;
    return aclBytes({{AclEntry::ownerEntry, 7, 0xffffffff},
                     {AclEntry::namedUser, 7, static_cast<std::uint32_t>(who)},
                     {AclEntry::owningGroup, 5, 0xffffffff},
                     {AclEntry::mask, 7, 0xffffffff},
                     {AclEntry::others, others, 0xffffffff}});
}

// Lets `who` write the item through its access ACL, as `setfacl -m u:<who>:rwx` does. False when the file system
// keeps no ACLs.
inline bool grantWriteByAcl(const char* item, uid_t who)
{
    const std::string bytes = writeByAclBytes(who, 5);
    return ::setxattr(item, "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

// Each case (a path below `base`, and whether anyone but `user` may change it) judged by the rule asked afresh and
// by one ChangeJudge, twice: the second time from the folders the judge kept.
inline void expectJudgedBothWays(const std::string& base, std::span<const std::pair<const char*, bool>> cases, uid_t user)
{
    mavrel::paths::ChangeJudge judge(user);
    for (int round = 0; round < 2; ++round) {
        for (const auto& [relative, changes] : cases) {
            const std::string path = base + "/" + relative;
            EXPECT_EQ(mavrel::paths::othersMayChange(path, user), changes) << relative;
            EXPECT_EQ(judge.othersMayChange(path), changes) << relative << ", round " << round;
        }
    }
}

// Each path a deletion left, with why: a line each, for a failed check's message.
template <class Report> std::string failuresOf(const Report& report)
{
    std::string out;
    for (const auto& [path, why] : report.failed)
        out += path.toStdString() + ": " + why.toStdString() + "\n";
    return out;
}

} // namespace mavreltest
