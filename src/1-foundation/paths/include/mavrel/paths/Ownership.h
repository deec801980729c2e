#pragma once
// The one rule of whether anyone but a user (or root) may change an item: asked by the path resolver for the user's
// links, by the writers of a destination the user chose, and by the uninstaller for what it counts as the user's
// or the system's. The rule is a pure function of an item's facts (owner, group, mode, access ACL) and of who has
// its group; the facts of an open item and the members of the system's groups are read here too.
//
// An item is the user's alone when its owner is the user or root and no one else may write it: no write for
// others; write for the owning group only where that group is the user's private group (every account that has
// it, as its primary group or as a listed member, is the user, and there is one); no entry of its access ACL that
// gives write to another user or to a group that is not the user's private group. A folder on the way is held to
// the same rule, except that a sticky folder others may write is no danger to an entry in it that the user or root
// owns: no one else may rename or remove that entry.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace mavrel::paths {

// An entry of a POSIX access ACL, as the kernel stores it.
struct AclEntry {
    enum Tag : unsigned short { ownerEntry = 0x01, namedUser = 0x02, owningGroup = 0x04, namedGroup = 0x08, mask = 0x10, others = 0x20 };
    Tag tag = others;
    unsigned short permissions = 0; // 4 read, 2 write, 1 search
    std::uint32_t id = 0;           // the user or group of a named entry
};

// What decides who may change an item.
struct ItemFacts {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;             // with the item's type
    std::vector<AclEntry> acl;   // its access ACL; empty when it has none beyond the mode
    bool aclUnknown = false;     // the ACL could not be read: anyone the group bits allow may write
};

// Every account that has a group, as its primary group or as a listed member; nothing when the group is unknown.
// A listed name no account has counts as an account of its own (uid_t(-1)).
using GroupMembers = std::function<std::optional<std::vector<uid_t>>(gid_t)>;

// The members of the system's groups (the name service), looked up when first asked and kept a few seconds.
const GroupMembers& systemGroups();

// Whether `group` is `user`'s private group: at least one account has it, and every one is the user.
bool isPrivateGroup(gid_t group, uid_t user, const GroupMembers& members);
// Whether anyone but `user` and root may write the item by its permissions (its owner aside): others' write bit, the
// owning group's write where the group is not the user's private group, or an ACL entry giving write to another
// user or such a group (the ACL's mask applied). A link's permissions are none.
bool othersMayWrite(const ItemFacts& item, uid_t user, const GroupMembers& members);
// Whether the item is the user's alone: owned by the user or root, and no one else may write it.
bool isUsersAlone(const ItemFacts& item, uid_t user, const GroupMembers& members);
// Whether no one but the user or root can rename, remove or replace `entry` in `folder`: the folder is owned by the
// user or root, and no one else may write it, or it is sticky and the entry is the user's or root's.
bool keepsEntry(const ItemFacts& folder, const ItemFacts& entry, uid_t user, const GroupMembers& members);
// Whether a link met on the way may be followed as the user's: owned by the user or root, in a folder that keeps it.
bool trustedLink(const ItemFacts& link, const ItemFacts& folder, uid_t user, const GroupMembers& members);
// Whether a link is the system's: root's, in a folder that is root's alone. It is followed as any program follows
// it, wherever it leads.
bool systemLink(const ItemFacts& link, const ItemFacts& folder, const GroupMembers& members);
// Whether the item a user's link leads to is the user's own: owned by the user, and no one else may write it.
bool usersOwnTarget(const ItemFacts& item, uid_t user, const GroupMembers& members);

// The facts of an open item (an O_PATH descriptor will do), its ACL read only where the mode lets a group write
// (without that bit, the ACL's mask gives no one write). Nothing when it cannot be looked at.
std::optional<ItemFacts> factsOf(int fd);
// The same from a stat already made of that descriptor.
ItemFacts factsOf(int fd, const struct stat& st);
// The entries of an ACL as the kernel stores it ("system.posix_acl_access"); nothing when the bytes are not one.
std::optional<std::vector<AclEntry>> decodeAcl(std::string_view bytes);

// Whether anyone but `user` or root could change the item at the absolute `path` or put another in its place:
// every step of its way from "/" is held to the rule (a link on the way followed only as the resolver's
// usersOwnLinks follows it, the last component never), and the item must be the user's alone. An item that cannot
// be reached counts as one others may change.
bool othersMayChange(std::string_view path, uid_t user);

namespace testing {
// Answers every look-up of a group's members with `members` (nothing: the system's again).
void useGroupMembers(GroupMembers members);
} // namespace testing

} // namespace mavrel::paths
