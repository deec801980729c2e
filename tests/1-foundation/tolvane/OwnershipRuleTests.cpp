// The one rule of whether anyone but the user (or root) may change an item, as a table over an item's facts.
#include "OwnershipSupport.h"

#include <mavrel/paths/Ownership.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

// A namespace of its own: these short names stay out of the other tests built in one unit with them.
namespace ownership_rule_tests {

using namespace mavrel::paths;

constexpr uid_t user = 1000, other = 1001;
constexpr gid_t usersGroup = 1000, othersGroup = 1001, sharedGroup = 100, emptyGroup = 50, unknownGroup = 777;

// gid 1000 is the user's private group; 100 ("users") is shared with another account; 50 has no account at all.
const GroupMembers groups = [](gid_t gid) -> std::optional<std::vector<uid_t>> {
    static const std::map<gid_t, std::vector<uid_t>> table = {
        {usersGroup, {user}}, {othersGroup, {other}}, {sharedGroup, {user, other}}, {emptyGroup, {}}, {0, {0}}};
    const auto it = table.find(gid);
    if (it == table.end())
        return std::nullopt;
    return it->second;
};

ItemFacts item(mode_t type, mode_t mode, uid_t owner, gid_t group, std::vector<AclEntry> acl = {})
{
    return {owner, group, type | mode, std::move(acl), false};
}
ItemFacts folder(mode_t mode, uid_t owner, gid_t group = usersGroup, std::vector<AclEntry> acl = {})
{
    return item(S_IFDIR, mode, owner, group, std::move(acl));
}
ItemFacts file(mode_t mode, uid_t owner, gid_t group = usersGroup)
{
    return item(S_IFREG, mode, owner, group);
}
ItemFacts link(uid_t owner)
{
    return item(S_IFLNK, 0777, owner, owner);
}

// An ACL as setfacl writes it: owner rwx, the named entries, the owning group, the mask, others r-x.
std::vector<AclEntry> acl(std::vector<AclEntry> named, unsigned short owningGroup, unsigned short mask)
{
    std::vector<AclEntry> out{{AclEntry::ownerEntry, 7, 0}};
    out.insert(out.end(), named.begin(), named.end());
    out.push_back({AclEntry::owningGroup, owningGroup, 0});
    out.push_back({AclEntry::mask, mask, 0});
    out.push_back({AclEntry::others, 5, 0});
    return out;
}

TEST(OwnershipRule, WhoElseMayWriteAnItem)
{
    struct Case {
        const char* name;
        ItemFacts item;
        bool othersWrite; // othersMayWrite
        bool alone;       // isUsersAlone
        bool ownTarget;   // usersOwnTarget
    };
    ItemFacts unreadAcl = folder(0775, user);
    unreadAcl.aclUnknown = true;
    ItemFacts unreadAclNoGroupWrite = folder(0755, user);
    unreadAclNoGroupWrite.aclUnknown = true;
    const Case cases[] = {
        {"the user's folder", folder(0755, user), false, true, true},
        {"the user's private folder", folder(0700, user), false, true, true},
        {"the user's file", file(0644, user), false, true, true},
        {"root's folder", folder(0755, 0, 0), false, true, false},
        {"root's file", file(0644, 0, 0), false, true, false},
        {"another user's folder", folder(0700, other, othersGroup), false, false, false},
        {"umask 002: the user's folder its private group may write", folder(0775, user, usersGroup), false, true, true},
        {"umask 002: the user's file its private group may write", file(0664, user, usersGroup), false, true, true},
        {"the group may write and another account shares it", folder(0775, user, sharedGroup), true, false, false},
        {"the group may write and no account has it", folder(0775, user, emptyGroup), true, false, false},
        {"the group may write and it is unknown", folder(0775, user, unknownGroup), true, false, false},
        {"another user's private group may write", folder(0775, user, othersGroup), true, false, false},
        {"others may write", folder(0757, user), true, false, false},
        {"others may write a file", file(0646, user), true, false, false},
        {"root's sticky folder all may write", folder(01777, 0, 0), true, false, false},
        {"the user's sticky folder all may write", folder(01777, user), true, false, false},
        {"root's folder a shared group may write", folder(02775, 0, sharedGroup), true, false, false},
        {"an ACL gives another user write", folder(0775, user, usersGroup, acl({{AclEntry::namedUser, 7, other}}, 5, 7)), true, false, false},
        {"an ACL's mask takes another user's write away", folder(0755, user, usersGroup, acl({{AclEntry::namedUser, 7, other}}, 5, 5)), false,
         true, true},
        {"an ACL gives another user read only", folder(0775, user, usersGroup, acl({{AclEntry::namedUser, 5, other}}, 5, 7)), false, true, true},
        {"an ACL names the user", folder(0775, user, usersGroup, acl({{AclEntry::namedUser, 7, user}}, 5, 7)), false, true, true},
        {"an ACL names root", folder(0775, user, usersGroup, acl({{AclEntry::namedUser, 7, 0}}, 5, 7)), false, true, true},
        {"an ACL gives a shared group write", folder(0775, user, usersGroup, acl({{AclEntry::namedGroup, 7, sharedGroup}}, 5, 7)), true, false,
         false},
        {"an ACL gives the user's private group write", folder(0775, user, usersGroup, acl({{AclEntry::namedGroup, 7, usersGroup}}, 5, 7)),
         false, true, true},
        // With an ACL the mode's group bits are its mask: the owning group's own entry decides.
        {"an ACL: the shared owning group may only read", folder(0775, user, sharedGroup, acl({{AclEntry::namedUser, 5, other}}, 5, 7)), false,
         true, true},
        {"an ACL: the shared owning group may write", folder(0775, user, sharedGroup, acl({{AclEntry::namedUser, 5, other}}, 7, 7)), true,
         false, false},
        {"an ACL that could not be read, the group bits allowing write", unreadAcl, true, false, false},
        {"an ACL that could not be read, no group write", unreadAclNoGroupWrite, false, true, true},
        {"the user's link (its mode means nothing)", link(user), false, true, true},
        {"another user's link", link(other), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(othersMayWrite(c.item, user, groups), c.othersWrite) << c.name;
        EXPECT_EQ(isUsersAlone(c.item, user, groups), c.alone) << c.name;
        EXPECT_EQ(usersOwnTarget(c.item, user, groups), c.ownTarget) << c.name;
    }
}

TEST(OwnershipRule, APrivateGroupIsOneOnlyTheUserHas)
{
    EXPECT_TRUE(isPrivateGroup(usersGroup, user, groups));
    EXPECT_FALSE(isPrivateGroup(sharedGroup, user, groups));
    EXPECT_FALSE(isPrivateGroup(othersGroup, user, groups));
    EXPECT_FALSE(isPrivateGroup(emptyGroup, user, groups));
    EXPECT_FALSE(isPrivateGroup(unknownGroup, user, groups));
    EXPECT_TRUE(isPrivateGroup(0, 0, groups));
}

// Whether a folder keeps an entry from anyone but the user or root: a sticky folder others may write keeps the
// user's and root's entries, never another user's, and only when it is the user's or root's.
TEST(OwnershipRule, AFolderKeepsAnEntry)
{
    struct Case {
        const char* name;
        ItemFacts folder;
        ItemFacts entry;
        bool keeps;
    };
    const Case cases[] = {
        {"the user's folder, the user's entry", folder(0755, user), folder(0700, user), true},
        {"root's folder, the user's entry", folder(0755, 0, 0), folder(0700, user), true},
        {"the user's private-group folder", folder(0775, user, usersGroup), file(0644, user), true},
        {"a shared-group folder", folder(0775, user, sharedGroup), file(0644, user), false},
        {"a folder an ACL lets another user write", folder(0775, user, usersGroup, acl({{AclEntry::namedUser, 7, other}}, 5, 7)),
         file(0644, user), false},
        {"root's sticky folder, the user's entry", folder(01777, 0, 0), folder(0700, user), true},
        {"root's sticky folder, root's entry", folder(01777, 0, 0), folder(0755, 0, 0), true},
        {"root's sticky folder, another user's entry", folder(01777, 0, 0), folder(0700, other, othersGroup), false},
        {"the user's sticky folder, the user's entry", folder(01777, user), file(0644, user), true},
        {"another user's sticky folder, the user's entry", folder(01777, other, othersGroup), file(0644, user), false},
        {"root's folder all may write, not sticky", folder(0777, 0, 0), folder(0700, user), false},
        {"a user's 0777 mount", folder(0777, user), folder(0777, user), false},
        {"another user's folder", folder(0755, other, othersGroup), folder(0700, user), false},
        {"not a folder", file(0644, user), file(0644, user), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keepsEntry(c.folder, c.entry, user, groups), c.keeps) << c.name;
}

// Which links are followed: the system's as any program follows them, the user's only as the user's.
TEST(OwnershipRule, WhoseLinkItIs)
{
    struct Case {
        const char* name;
        ItemFacts link;
        ItemFacts folder;
        bool trusted; // trustedLink: followed to a target of the user's
        bool system;  // systemLink: followed wherever it leads
    };
    const Case cases[] = {
        {"own link in own folder", link(user), folder(0755, user), true, false},
        {"own link in own private-group folder", link(user), folder(0775, user, usersGroup), true, false},
        {"own link in root's folder", link(user), folder(0755, 0, 0), true, false},
        {"own link in a shared sticky folder", link(user), folder(01777, 0, 0), true, false},
        {"root's link in root's folder (/home -> var/home)", link(0), folder(0755, 0, 0), true, true},
        {"root's link in a shared sticky folder", link(0), folder(01777, 0, 0), true, false},
        {"root's link in the user's folder", link(0), folder(0755, user), true, false},
        {"root's link in a folder a shared group may write", link(0), folder(02775, 0, sharedGroup), false, false},
        {"another user's link", link(other), folder(0755, user), false, false},
        {"another user's link in a sticky folder", link(other), folder(01777, 0, 0), false, false},
        {"own link in another user's folder", link(user), folder(0755, other, othersGroup), false, false},
        {"own link in a folder others may write", link(user), folder(0757, user), false, false},
        {"own link in a folder a shared group may write", link(user), folder(0775, user, sharedGroup), false, false},
        {"not a link", folder(0755, user), folder(0755, user), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trustedLink(c.link, c.folder, user, groups), c.trusted) << c.name;
        EXPECT_EQ(systemLink(c.link, c.folder, groups), c.system) << c.name;
    }
}

TEST(OwnershipRule, AclBytesAreReadAsTheKernelStoresThem)
{
    const std::string whole = mavreltest::aclBytes({{AclEntry::ownerEntry, 7, 0xffffffff},
                                                     {AclEntry::namedUser, 6, 1001},
                                                     {AclEntry::owningGroup, 5, 0xffffffff},
                                                     {AclEntry::mask, 7, 0xffffffff},
                                                     {AclEntry::others, 5, 0xffffffff}});
    // The header and the named entry as the kernel lays them out: little-endian version 2, tag, permissions, id.
    ASSERT_EQ(whole.size(), 4u + 5 * 8);
    EXPECT_EQ(whole.substr(0, 4), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(whole.substr(12, 8), std::string("\x02\x00\x06\x00\xe9\x03\x00\x00", 8));
    const auto acl = decodeAcl(whole);
    ASSERT_TRUE(acl.has_value());
    ASSERT_EQ(acl->size(), 5u);
    EXPECT_EQ((*acl)[1].tag, AclEntry::namedUser);
    EXPECT_EQ((*acl)[1].permissions, 6);
    EXPECT_EQ((*acl)[1].id, 1001u);
    EXPECT_EQ((*acl)[3].tag, AclEntry::mask);
    std::string otherVersion = whole;
    otherVersion[0] = '\x01';
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"another version", otherVersion},
        {"a cut entry", whole.substr(0, whole.size() - 3)},
        {"an unknown tag", mavreltest::aclBytes({{static_cast<AclEntry::Tag>(0x40), 7, 0}})},
    };
    for (const auto& [name, bytes] : broken)
        EXPECT_FALSE(decodeAcl(bytes).has_value()) << name;
}

} // namespace ownership_rule_tests
