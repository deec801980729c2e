#pragma once
// What the tests of who else may change an item share: a stand-in for the system's groups, and ACL bytes as the
// kernel stores them.
#include <mavrel/paths/Ownership.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <sys/xattr.h>

namespace mavreltest {

// Answers every look-up of a group's members from `table` while it lives (a group not in it is unknown), then the
// system's groups again.
class FakeGroups {
public:
    explicit FakeGroups(std::map<gid_t, std::vector<uid_t>> table)
    {
        mavrel::paths::testing::useGroupMembers([table = std::move(table)](gid_t gid) -> std::optional<std::vector<uid_t>> {
            const auto it = table.find(gid);
            if (it == table.end())
                return std::nullopt;
            return it->second;
        });
    }
    ~FakeGroups() { mavrel::paths::testing::useGroupMembers({}); }
    FakeGroups(const FakeGroups&) = delete;
    FakeGroups& operator=(const FakeGroups&) = delete;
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

// Lets `who` write the item through its access ACL, as `setfacl -m u:<who>:rwx` does. False when the file system
// keeps no ACLs.
inline bool grantWriteByAcl(const char* item, uid_t who)
{
    using mavrel::paths::AclEntry;
    const std::string bytes = aclBytes({{AclEntry::ownerEntry, 7, 0xffffffff},
                                        {AclEntry::namedUser, 7, static_cast<std::uint32_t>(who)},
                                        {AclEntry::owningGroup, 5, 0xffffffff},
                                        {AclEntry::mask, 7, 0xffffffff},
                                        {AclEntry::others, 5, 0xffffffff}});
    return ::setxattr(item, "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

} // namespace mavreltest
