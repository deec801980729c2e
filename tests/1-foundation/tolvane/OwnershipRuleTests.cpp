// The one rule of whether anyone but the user (or root) may change an item, as a table over an item's facts.
#include "ChildTest.h"
#include "OwnershipSupport.h"

#include <mavrel/paths/Ownership.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// A namespace of its own: these short names stay out of the other tests built in one unit with them.
namespace ownership_rule_tests {

using namespace mavrel::paths;

constexpr uid_t user = 1000, other = 1001;
constexpr gid_t usersGroup = 1000, othersGroup = 1001, sharedGroup = 100, emptyGroup = 50, unknownGroup = 777;

// The accounts and groups the rule is asked of: alice (the user) and bob with their private groups, "users" shared
// by both, gid 50 held by no account, root's own group; and the set-ups the name service makes hard to see.
mavreltest::FakeNames world()
{
    mavreltest::FakeNames names;
    names.user("root", 0, 0).user("alice", user, usersGroup).user("bob", other, othersGroup);
    names.group("users", sharedGroup, {"alice", "bob"}).group("nobody-has", emptyGroup);
    // A group whose member list names only alice, the primary group of a directory account the service does not list.
    names.group("staff", 5000, {"alice"}).account("carol", 1002, 5000, false);
    // A directory user's own private group: neither the account nor the group is listed, its member list empty.
    names.user("dave", 1003, 1003, false);
    // groupadd -o -g 1004 alias; gpasswd -a bob alias.
    names.user("erin", 1004, 1004).group("alias", 1004, {"bob"});
    // Another account whose primary group is frank's.
    names.user("frank", 1005, 1005).account("gina", 1006, 1005);
    // A member list naming an account the service does not list; one naming root.
    names.account("hank", 1007, 1007).group("hank", 1007, {"hank", "carol"}, false);
    names.user("ivy", 1008, 1008).group("ivy", 1008, {"ivy", "root"});
    // A second entry for jay's id that the service does not list, naming bob: bob holds it at login.
    names.user("jay", 1009, 1009).group("jay-team", 1009, {"bob"}, false);
    // A primary group bearing another name; a user whose primary group is the shared one.
    names.account("kim", 1010, 1010).group("kimgroup", 1010);
    names.account("lee", 1011, sharedGroup).group("lee", 1011);
    // Root under another name holds mia's group.
    names.user("mia", 1012, 1012).account("toor", 0, 1012);
    // A second entry of nora's id that names no one (a directory may give it to its accounts); pat's group listed
    // twice, the second time naming an account the service does not list.
    names.user("nora", 1013, 1013).group("nora-alias", 1013);
    names.user("pat", 1014, 1014).group("pat", 1014, {"carol"});
    names.user("quinn", 1015, 1015);
    return names;
}
const mavreltest::FakeNames groups = world();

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
        {"root's folder its own group may write (root:root 0775)", folder(0775, 0, 0), false, true, false},
        {"the group may write, a directory account's primary group listing only the user", folder(0775, user, 5000), true, false, false},
        {"the group may write, a second entry of its id lists another account", folder(0775, user, 1004), true, false, false},
        {"an ACL gives root's own group write", folder(0775, user, usersGroup, acl({{AclEntry::namedGroup, 7, 0}}, 5, 7)), false, true, true},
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

// A private group as the system makes one for umask 002 (useradd -U, pam_umask's usergroups): the user's primary
// group, bearing the user's name, that no one else holds by any entry or account the name service tells of.
TEST(OwnershipRule, APrivateGroupIsTheUsersOwnAsTheSystemKnowsIt)
{
    struct Case {
        const char* name;
        gid_t group;
        uid_t user;
        bool isPrivate;
    };
    const Case cases[] = {
        {"the user's private group", usersGroup, user, true},
        {"root's own group, for root", 0, 0, true},
        {"a group the user shares with another account", sharedGroup, user, false},
        {"another user's private group", othersGroup, user, false},
        {"a group no account holds", emptyGroup, user, false},
        {"an unknown group", unknownGroup, user, false},
        {"root's own group, for the user", 0, user, false},
        {"an unknown user", usersGroup, 4321, false},
        {"a group listing only the user, a directory account's primary group", 5000, user, false},
        {"a directory user's own private group, neither listed", 1003, 1003, true},
        {"a second entry with the user's group id lists another account", 1004, 1004, false},
        {"another account's primary group too", 1005, 1005, false},
        {"its member list names an account the service does not list", 1007, 1007, false},
        {"its member list names root", 1008, 1008, true},
        {"another account holds it at login through an entry the service does not list", 1009, 1009, false},
        {"the primary group bears another name", 1010, 1010, false},
        {"the user's primary group is the shared one", sharedGroup, 1011, false},
        {"a group of the user's name that is not the user's primary group", 1011, 1011, false},
        {"root under another name holds it", 1012, 1012, true},
        {"a second entry of its id, naming no one", 1013, 1013, false},
        {"its entry listed again names an account the service does not list", 1014, 1014, false},
        // No login is asked (one call per listed account): a membership only a login shows is not seen.
        {"a private group no entry or listed account gives another", 1015, 1015, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPrivateGroup(c.group, c.user, groups), c.isPrivate) << c.name;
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

// Which folders give a walk on the user's behalf only the user's own entries: one others may write, and one another
// account owns whatever its mode says (it may change what it owns). The user's and root's own folders no one else
// may write give every entry.
TEST(OwnershipRule, AFolderGivesOnlyTheUsersOwnEntries)
{
    struct Case {
        const char* name;
        ItemFacts folder;
        bool onlyOwn;
    };
    const Case cases[] = {
        {"the user's folder", folder(0755, user), false},
        {"the user's private folder", folder(0700, user), false},
        {"umask 002: the user's folder of its private group", folder(02775, user, usersGroup), false},
        {"the user's folder whose ACL names root", folder(0775, user, usersGroup, acl({{AclEntry::namedUser, 7, 0}}, 5, 7)), false},
        {"root's folder", folder(0755, 0, 0), false},
        {"root's folder whose ACL lets the user write", folder(0770, 0, 0, acl({{AclEntry::namedUser, 7, user}}, 5, 7)), false},
        {"the user's sticky folder all may write", folder(01777, user), true},
        {"root's sticky folder all may write", folder(01777, 0, 0), true},
        {"the user's folder a shared group may write", folder(02775, user, sharedGroup), true},
        {"another user's private folder", folder(0700, other, othersGroup), true},
        {"another user's folder no one else may write", folder(0755, other, othersGroup), true},
        {"another user's folder whose ACL lets the user write", folder(0770, other, othersGroup, acl({{AclEntry::namedUser, 7, user}}, 5, 7)), true},
        {"another user's folder of the user's private group", folder(02775, other, usersGroup), true},
        {"another user's file", file(0644, other, othersGroup), false},
        {"another user's link", link(other), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(givesOnlyOwnEntries(c.folder, user, groups), c.onlyOwn) << c.name;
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

// NFSv4 ACLs as the NFS client gives them in "system.nfs4_acl": the XDR of the ACL attribute, every number a
// big-endian 4-byte word: the number of entries, then per entry its type (0 allow, 1 deny), flags (0x8 inherit
// only, 0x40 the principal is a group), access mask and principal, the principal a length and its bytes padded
// with zeros to a multiple of four.
namespace nfs4 {
using namespace std::string_literals;
const std::string one = "\x00\x00\x00\x01"s, two = "\x00\x00\x00\x02"s, three = "\x00\x00\x00\x03"s;
const std::string allow = "\x00\x00\x00\x00"s, deny = "\x00\x00\x00\x01"s;
// Flags: none; the principal is a group; inherit only, for new files and folders (0x1 | 0x2 | 0x8).
const std::string noFlags = "\x00\x00\x00\x00"s, groupFlag = "\x00\x00\x00\x40"s, inheritOnlyFlags = "\x00\x00\x00\x0b"s;
// Access masks: the owner's full one; write, append and delete-child with read and search (a group's rwx on a
// folder); read, search and the reading of attributes and ACL (r-x).
const std::string ownerFull = "\x00\x1f\x01\xff"s, rwx = "\x00\x12\x00\xef"s, rx = "\x00\x12\x00\xa9"s;
const std::string ownerAt = "\x00\x00\x00\x06" "OWNER@\0\0"s;
const std::string groupAt = "\x00\x00\x00\x06" "GROUP@\0\0"s;
const std::string everyoneAt = "\x00\x00\x00\x09" "EVERYONE@\0\0\0"s;

// A folder of mode 0775 as the server gives it: OWNER@ all, GROUP@ rwx, EVERYONE@ r-x.
const std::string mode0775 = three + allow + noFlags + ownerFull + ownerAt + allow + groupFlag + rwx + groupAt + allow + noFlags + rx + everyoneAt;
// Mode 0755 with everyone allowed to add files and folders (the group bits do not show it).
const std::string everyoneWrites = three + allow + noFlags + ownerFull + ownerAt + allow + groupFlag + rx + groupAt + allow + noFlags + rwx + everyoneAt;
// The owner's entry and then `entry`.
std::string ownerAnd(const std::string& entry)
{
    return two + allow + noFlags + ownerFull + ownerAt + entry;
}
const std::string bobWrites = ownerAnd(allow + noFlags + rwx + "\x00\x00\x00\x0f" "bob@example.com\0"s);
const std::string aliceWrites = ownerAnd(allow + noFlags + rwx + "\x00\x00\x00\x11" "alice@example.com\0\0\0"s);
const std::string aliceGroupWrites = ownerAnd(allow + groupFlag + rwx + "\x00\x00\x00\x11" "alice@example.com\0\0\0"s);
const std::string usersGroupWrites = ownerAnd(allow + groupFlag + rwx + "\x00\x00\x00\x11" "users@example.com\0\0\0"s);
const std::string leeWrites = ownerAnd(allow + noFlags + rwx + "\x00\x00\x00\x0f" "lee@example.com\0"s);
const std::string leeGroupWrites = ownerAnd(allow + groupFlag + rwx + "\x00\x00\x00\x0f" "lee@example.com\0"s);
const std::string uid1001Writes = ownerAnd(allow + noFlags + rwx + "\x00\x00\x00\x04" "1001"s);
const std::string uid1000Writes = ownerAnd(allow + noFlags + rwx + "\x00\x00\x00\x04" "1000"s);
const std::string gid1011Writes = ownerAnd(allow + groupFlag + rwx + "\x00\x00\x00\x04" "1011"s);
const std::string gid1000Writes = ownerAnd(allow + groupFlag + rwx + "\x00\x00\x00\x04" "1000"s);
const std::string frankGroupWrites = ownerAnd(allow + groupFlag + rwx + "\x00\x00\x00\x11" "frank@example.com\0\0\0"s);
// A principal whose digits are followed by more: no number, and no account of that name.
const std::string uid1000xWrites = ownerAnd(allow + noFlags + rwx + "\x00\x00\x00\x05" "1000x\0\0\0"s);
const std::string rootByNameWrites = ownerAnd(allow + noFlags + rwx + "\x00\x00\x00\x10" "root@example.com"s);
const std::string rootsGroupByNameWrites = ownerAnd(allow + groupFlag + rwx + "\x00\x00\x00\x10" "root@example.com"s);
// More entries counted than four billion could fill: refused before anything is made of the count.
const std::string countBeyondItsBytes = "\xff\xff\xff\xff"s + mode0775.substr(4);
// Everyone may write what is made in the folder later, not the folder itself.
const std::string inheritOnly = ownerAnd(allow + inheritOnlyFlags + rwx + everyoneAt);
// Everyone is denied write: an allow entry is what counts, a deny entry is no grant.
const std::string everyoneDenied = ownerAnd(deny + noFlags + rwx + everyoneAt);
} // namespace nfs4

TEST(OwnershipRule, Nfs4AclBytesAreReadAsTheClientGivesThem)
{
    const auto acl = decodeNfs4Acl(nfs4::mode0775);
    ASSERT_TRUE(acl.has_value());
    ASSERT_EQ(acl->size(), 3u);
    EXPECT_EQ((*acl)[0].who, "OWNER@");
    EXPECT_EQ((*acl)[0].access, 0x001f01ffu);
    EXPECT_EQ((*acl)[1].who, "GROUP@");
    EXPECT_EQ((*acl)[1].flags, std::uint32_t(Nfs4Ace::identifierGroup));
    EXPECT_EQ((*acl)[1].access, 0x001200efu);
    EXPECT_EQ((*acl)[2].who, "EVERYONE@");
    EXPECT_EQ((*acl)[2].type, std::uint32_t(Nfs4Ace::allow));
    const auto named = decodeNfs4Acl(nfs4::bobWrites);
    ASSERT_TRUE(named.has_value());
    ASSERT_EQ(named->size(), 2u);
    EXPECT_EQ((*named)[1].who, "bob@example.com");
    const auto denied = decodeNfs4Acl(nfs4::everyoneDenied);
    ASSERT_TRUE(denied.has_value());
    EXPECT_EQ((*denied)[1].type, std::uint32_t(Nfs4Ace::deny));

    using namespace std::string_literals;
    EXPECT_EQ(nfs4::mode0775.size(), 4u + 24 + 24 + 28);
    std::string unknownType = nfs4::everyoneDenied;
    unknownType[4 + 24 + 3] = '\x04'; // the second entry's type, after the count and the owner's entry
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"a count with no entries", "\x00\x00\x00\x01"s},
        {"more entries counted than given", "\x00\x00\x00\x04"s + nfs4::mode0775.substr(4)},
        {"more entries counted than the bytes could hold", nfs4::countBeyondItsBytes},
        {"a cut principal", nfs4::mode0775.substr(0, nfs4::mode0775.size() - 5)},
        {"a principal's padding missing", nfs4::mode0775.substr(0, nfs4::mode0775.size() - 3)},
        {"bytes after the last entry", nfs4::mode0775 + "\0\0\0\0"s},
        {"a principal longer than the bytes", "\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\xff\xff\xff\xfc"s},
        {"an unknown entry type", unknownType},
    };
    for (const auto& [name, bytes] : broken)
        EXPECT_FALSE(decodeNfs4Acl(bytes).has_value()) << name;
    // A principal's length past the end of the bytes, rounded up to its padding beyond four bytes' range.
    EXPECT_FALSE(decodeNfs4Acl("\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\xff\xff\xff\xff"s).has_value());
    // Cut short anywhere: in a number, in a principal or in its padding.
    for (const std::string& whole : {nfs4::mode0775, nfs4::bobWrites, nfs4::aliceWrites})
        for (std::size_t size = 0; size < whole.size(); ++size)
            EXPECT_FALSE(decodeNfs4Acl(whole.substr(0, size)).has_value()) << size << " of " << whole.size();
    // Bytes ending in a principal's padding, another entry counted after it: nothing past their end is read (here a
    // whole second entry lies there).
    const std::string firstCut = nfs4::two + nfs4::allow + nfs4::noFlags + nfs4::rwx + "\x00\x00\x00\x1e"s + std::string(30, 'a');
    const std::string beyond = firstCut + "\0\0"s + nfs4::allow + nfs4::noFlags + nfs4::rwx + "\x00\x00\x00\x04" "1001"s;
    EXPECT_FALSE(decodeNfs4Acl(std::string_view(beyond).substr(0, firstCut.size())).has_value());
    // A principal of no bytes at the very end.
    const auto empty = decodeNfs4Acl(nfs4::ownerAnd(nfs4::allow + nfs4::noFlags + nfs4::rwx + "\x00\x00\x00\x00"s));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->back().who, "");
}

// Which file systems keep their ACLs apart from the mode, by the magic number fstatfs gives.
TEST(OwnershipRule, NetworkFileSystemsKeepTheirAclsApart)
{
    const std::pair<long, bool> cases[] = {
        {0x6969, true},      // NFS
        {0xFE534D42, true},  // SMB2/SMB3
        {0xFF534D42, true},  // CIFS
        {0x517B, true},      // SMB
        {0x00c36400, true},  // Ceph
        {0x01021997, true},  // 9p
        {0x5346414F, true},  // AFS
        {0x6B414653, true},  // kAFS
        {0x73757245, true},  // Coda
        {0x564c, true},      // NCP
        {0xEF53, false},     // ext4
        {0x01021994, false}, // tmpfs
        {0x9123683E, false}, // btrfs
        {0x58465342, false}, // XFS
        {0x65735546, false}, // FUSE
    };
    for (const auto& [magic, apart] : cases)
        EXPECT_EQ(keepsAclsApart(magic), apart) << std::hex << magic;
}

// The facts read of an item, from its file system's kind and what reading its ACL attributes gives, and whether
// anyone else may then write it: the user is alice, the item her folder of her private group or the shared one.
TEST(OwnershipRule, AnItemsAclIsReadAsItsFileSystemKeepsIt)
{
    using namespace std::string_literals;
    constexpr long ext4 = 0xEF53, nfs = 0x6969, smb2 = 0xFE534D42;
    const AttributeRead none{std::nullopt, ENODATA}, unsupported{std::nullopt, ENOTSUP}, failed{std::nullopt, EIO};
    const auto bytes = [](std::string b) { return AttributeRead{std::move(b), 0}; };
    const std::string posixFor66536 = mavreltest::aclBytes(acl({{AclEntry::namedUser, 7, 66536}}, 5, 7));
    const std::string posixReadOnly = mavreltest::aclBytes(acl({{AclEntry::namedUser, 5, other}}, 5, 7));
    struct Case {
        const char* name;
        long fileSystem;
        mode_t mode;
        gid_t group;
        AttributeRead nfs4Acl, posixAcl;
        bool othersWrite;
        uid_t reader = user;
    };
    const Case cases[] = {
        {"a local folder of the private group, no ACL", ext4, 0775, usersGroup, unsupported, none, false},
        {"a local file system without ACLs", ext4, 0775, usersGroup, unsupported, unsupported, false},
        {"a local ACL giving read only", ext4, 0775, usersGroup, unsupported, bytes(posixReadOnly), false},
        {"a local ACL giving uid 66536 write", ext4, 0775, usersGroup, unsupported, bytes(posixFor66536), true},
        {"a local ACL the decoder refuses", ext4, 0775, usersGroup, unsupported, bytes("\x02\x00\x00\x00\x01"s), true},
        {"a local ACL that cannot be read", ext4, 0775, usersGroup, unsupported, failed, true},
        {"NFSv4: the mode's own ACL, the private group's write", nfs, 0775, usersGroup, bytes(nfs4::mode0775), unsupported, false},
        {"NFSv4: the mode's own ACL, a shared group's write", nfs, 0775, sharedGroup, bytes(nfs4::mode0775), unsupported, true},
        {"NFSv4: everyone may add files, the mode 0755", nfs, 0755, usersGroup, bytes(nfs4::everyoneWrites), unsupported, true},
        {"NFSv4: another user named", nfs, 0755, usersGroup, bytes(nfs4::bobWrites), unsupported, true},
        {"NFSv4: the user named", nfs, 0755, usersGroup, bytes(nfs4::aliceWrites), unsupported, false},
        {"NFSv4: the user's private group named", nfs, 0755, usersGroup, bytes(nfs4::aliceGroupWrites), unsupported, false},
        {"NFSv4: a shared group named", nfs, 0755, usersGroup, bytes(nfs4::usersGroupWrites), unsupported, true},
        {"NFSv4: another uid by number", nfs, 0755, usersGroup, bytes(nfs4::uid1001Writes), unsupported, true},
        {"NFSv4: the user's uid by number", nfs, 0755, usersGroup, bytes(nfs4::uid1000Writes), unsupported, false},
        {"NFSv4: the user named, for a user whose primary group is shared", nfs, 0755, sharedGroup, bytes(nfs4::leeWrites), unsupported, false,
         1011},
        {"NFSv4: a group of the user's name that is not hers", nfs, 0755, sharedGroup, bytes(nfs4::leeGroupWrites), unsupported, true, 1011},
        {"NFSv4: group 1011 by number, for user 1011 whose group it is not", nfs, 0755, sharedGroup, bytes(nfs4::gid1011Writes), unsupported, true,
         1011},
        {"NFSv4: the user's private group by number", nfs, 0755, usersGroup, bytes(nfs4::gid1000Writes), unsupported, false},
        {"NFSv4: the user's primary group by name, another account's primary group too", nfs, 0755, 1005, bytes(nfs4::frankGroupWrites),
         unsupported, true, 1005},
        {"NFSv4: everyone may write only what is made later", nfs, 0755, usersGroup, bytes(nfs4::inheritOnly), unsupported, false},
        {"NFSv4: everyone denied write", nfs, 0755, usersGroup, bytes(nfs4::everyoneDenied), unsupported, false},
        {"NFSv4: an ACL the decoder refuses", nfs, 0775, usersGroup, bytes(nfs4::one), unsupported, true},
        // The mode tells nothing of an NFSv4 ACL's grants: one that cannot be known may give anyone write.
        {"NFSv4: an ACL the decoder refuses, the mode 0755", nfs, 0755, usersGroup, bytes(nfs4::one), unsupported, true},
        {"NFSv4: an entry count beyond its bytes, the mode 0755", nfs, 0755, usersGroup, bytes(nfs4::countBeyondItsBytes), unsupported, true},
        {"NFSv4: the ACL cannot be read, the mode 0755", nfs, 0755, usersGroup, failed, none, true},
        {"NFSv4: a principal 1000x is not uid 1000", nfs, 0755, usersGroup, bytes(nfs4::uid1000xWrites), unsupported, true},
        {"NFSv4: root by name and domain", nfs, 0755, usersGroup, bytes(nfs4::rootByNameWrites), unsupported, false},
        {"NFSv4: root's own group by name and domain", nfs, 0755, usersGroup, bytes(nfs4::rootsGroupByNameWrites), unsupported, false},
        {"NFSv4: the ACL cannot be read", nfs, 0775, usersGroup, failed, none, true},
        {"NFSv3: a POSIX ACL giving another user write", nfs, 0775, usersGroup, unsupported, bytes(mavreltest::aclBytes(acl({{AclEntry::namedUser, 7, other}}, 5, 7))), true},
        {"NFSv3: no ACL beyond the mode", nfs, 0775, usersGroup, unsupported, none, false},
        {"NFS without ACLs: the group may write", nfs, 0775, usersGroup, unsupported, unsupported, true},
        {"NFS without ACLs: no group write", nfs, 0755, usersGroup, unsupported, unsupported, false},
        {"SMB: the group may write", smb2, 0775, usersGroup, unsupported, unsupported, true},
    };
    for (const auto& c : cases) {
        struct stat st {};
        st.st_mode = S_IFDIR | c.mode;
        st.st_uid = c.reader;
        st.st_gid = c.group;
        const ItemFacts facts = factsOf(st, c.fileSystem, [&](const char* name) {
            return std::string_view(name) == "system.nfs4_acl" ? c.nfs4Acl : c.posixAcl;
        });
        EXPECT_EQ(othersMayWrite(facts, c.reader, groups), c.othersWrite) << c.name;
    }
}

// Every kind of change an NFSv4 entry may give counts, and only those.
TEST(OwnershipRule, EveryNfs4GrantThatChangesAnItemCounts)
{
    const std::pair<std::uint32_t, bool> bits[] = {
        {0x2, true},       // write data, add file
        {0x4, true},       // append, add subfolder
        {0x40, true},      // delete child
        {0x10000, true},   // delete
        {0x40000, true},   // write the ACL
        {0x80000, true},   // take ownership
        {0x1, false},      // read, list
        {0x20, false},     // execute, search
        {0x20000, false},  // read the ACL
        {0x100000, false}, // synchronize
    };
    for (const auto& [bit, changes] : bits) {
        ItemFacts item = folder(0755, user, usersGroup);
        item.nfs4Acl = std::vector<Nfs4Ace>{{Nfs4Ace::allow, 0, 0x001f01ff, "OWNER@"}, {Nfs4Ace::allow, 0, bit, "EVERYONE@"}};
        EXPECT_EQ(othersMayWrite(item, user, groups), changes) << std::hex << bit;
    }
}

// An ACL too large for a first read's buffer is read whole, not counted as one that cannot be read (as root, on a
// tmpfs in the test's own mount namespace, which keeps ACLs of any size).
TEST(OwnershipRule, AnAclOfManyEntriesIsReadWhole)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string at = QFile::encodeName(dir.path()).toStdString();
    ASSERT_EQ(::mount("tmpfs", at.c_str(), "tmpfs", 0, "mode=0755"), 0) << std::strerror(errno);
    const std::string folder = at + "/shared";
    ASSERT_EQ(::mkdir(folder.c_str(), 0775), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    // 600 other users may read it, none write: 4,836 bytes.
    std::vector<AclEntry> named;
    for (std::uint32_t i = 0; i < 600; ++i)
        named.push_back({AclEntry::namedUser, 5, 20000 + i});
    const std::string bytes = mavreltest::aclBytes(acl(named, 5, 7));
    ASSERT_GT(bytes.size(), 4096u);
    if (::setxattr(folder.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) != 0)
        GTEST_SKIP() << "no ACLs on tmpfs: " << std::strerror(errno);
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const auto facts = factsOf(fd);
    ::close(fd);
    ASSERT_TRUE(facts.has_value());
    EXPECT_FALSE(facts->aclUnknown);
    EXPECT_EQ(facts->acl.size(), 604u);
    EXPECT_EQ(facts->fileSystem, TMPFS_MAGIC);
    EXPECT_FALSE(othersMayWrite(*facts, 0, groups));
}

// The kind of an open item's file system is read from it, as fstatfs tells it.
TEST(OwnershipRule, AnItemsFileSystemIsReadFromIt)
{
    for (const auto& [path, magic] : {std::pair<const char*, long>{"/proc", PROC_SUPER_MAGIC}, {"/proc/self/status", PROC_SUPER_MAGIC},
                                      {"/sys/kernel", SYSFS_MAGIC}}) {
        const int fd = ::open(path, O_PATH);
        if (fd < 0)
            GTEST_SKIP() << path << ": " << std::strerror(errno);
        const auto facts = factsOf(fd);
        ::close(fd);
        ASSERT_TRUE(facts.has_value()) << path;
        EXPECT_EQ(facts->fileSystem, magic) << path;
    }
}

} // namespace ownership_rule_tests
