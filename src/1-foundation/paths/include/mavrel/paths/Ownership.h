#pragma once
// The one rule of whether anyone but a user (or root) may change an item: asked by the path resolver for the user's
// links, by the writers of a destination the user chose, and by the uninstaller for what it counts as the user's
// or the system's. The rule is a pure function of an item's facts (owner, group, mode, ACL) and of what the name
// service tells of the system's accounts and groups; the facts of an open item and the answers of the system's
// name service are read here too.
//
// An item is the user's alone when its owner is the user or root and no one else may write it: no write for
// others; write for the owning group only where that group is the user's private group (or a group only root
// holds); no entry of its ACL that gives write to another user or to such another group. A group is the user's
// private group as the system makes one for umask 002 desktops: the user's primary group, bearing the user's name,
// no other group entry with its id, no one but the user (or root) in its member list, and no account the name
// service lists but the user (or root) holding it. On a network file system, whose ACLs are kept apart from the
// mode, its NFSv4 ACL decides where one can be read; where none can, any group write counts as others'. A folder
// on the way is held to the same rule, except that a sticky folder others may write is no danger to an entry in it
// that the user or root owns: no one else may rename or remove that entry.
#include "mavrel/paths/NameService.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// An entry of an NFSv4 ACL, as a network file system gives it ("system.nfs4_acl").
struct Nfs4Ace {
    enum Type : std::uint32_t { allow = 0, deny = 1, audit = 2, alarm = 3 };
    enum Flag : std::uint32_t { inheritOnly = 0x8, identifierGroup = 0x40 };
    // What may change an item or its entries: write, append (add-file, add-subdirectory), delete-child, delete,
    // and the ACL or owner, which give the rest.
    static constexpr std::uint32_t changes = 0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000;
    std::uint32_t type = allow;
    std::uint32_t flags = 0;
    std::uint32_t access = 0;
    std::string who; // "OWNER@", "GROUP@", "EVERYONE@", "name@domain" or a numeric id
};

// What decides who may change an item.
struct ItemFacts {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;             // with the item's type
    std::vector<AclEntry> acl;   // its POSIX access ACL; empty when it has none beyond the mode
    bool aclUnknown = false;     // the ACL could not be read: anyone the group bits allow may write
    std::optional<std::vector<Nfs4Ace>> nfs4Acl; // its NFSv4 ACL, which decides instead of the group bits
    long fileSystem = 0;         // the statfs magic of its file system, which says where its ACL is kept
};

// Whether `group` is `user`'s private group: the user's primary group, bearing the user's name; no other entry the
// service lists or one of its sources gives has its id; its member list names no one but the user; and no account
// the service lists but the user holds it, as its primary group or at login. Root in it changes nothing.
bool isPrivateGroup(gid_t group, uid_t user, const NameService& names);
// Whether anyone but `user` and root may write the item by its permissions (its owner aside): others' write bit, the
// owning group's write where the group is neither the user's private group nor root's, or an ACL entry giving
// write to another user or such a group (a POSIX ACL's mask applied). A link's permissions are none.
bool othersMayWrite(const ItemFacts& item, uid_t user, const NameService& names);
// Whether an item's owner is another account: neither the user nor root. Such an account may change what it owns,
// whatever its mode says.
constexpr bool ownedByAnother(uid_t owner, uid_t user) { return owner != user && owner != 0; }
// Whether a folder gives a walk on `user`'s behalf (one that sizes, offers or removes) only the user's own entries:
// another account owns it, or others may write it (othersMayWrite), so any entry but the user's may be another
// account's, put there by it. Below each entry taken, its own folders are judged again by the same rule.
bool givesOnlyOwnEntries(const ItemFacts& folder, uid_t user, const NameService& names);
// Whether such a walk takes an entry owned by `entryOwner` from a folder of which `onlyOwn` says that.
constexpr bool walkTakesEntry(bool onlyOwn, uid_t entryOwner, uid_t user) { return !onlyOwn || entryOwner == user; }
// Whether the item is the user's alone: owned by the user or root, and no one else may write it.
bool isUsersAlone(const ItemFacts& item, uid_t user, const NameService& names);
// Whether no one but the user or root can rename, remove or replace `entry` in `folder`: the folder is owned by the
// user or root, and no one else may write it, or it is sticky and the entry is the user's or root's.
bool keepsEntry(const ItemFacts& folder, const ItemFacts& entry, uid_t user, const NameService& names);
// Whether a link met on the way may be followed as the user's: owned by the user or root, in a folder that keeps it.
bool trustedLink(const ItemFacts& link, const ItemFacts& folder, uid_t user, const NameService& names);
// Whether a link is the system's: root's, in a folder that is root's alone. It is followed as any program follows
// it, wherever it leads.
bool systemLink(const ItemFacts& link, const ItemFacts& folder, const NameService& names);
// Whether the item a user's link leads to is the user's own: owned by the user, and no one else may write it.
bool usersOwnTarget(const ItemFacts& item, uid_t user, const NameService& names);

// Whether a file system of this statfs magic keeps its ACLs apart from the mode (NFS, SMB, AFS, Ceph and other
// network file systems): its group bits tell nothing of who else may write.
bool keepsAclsApart(long fileSystemMagic);

// What reading an extended attribute of an item gave: its whole value, or the errno.
struct AttributeRead {
    std::optional<std::string> value;
    int error = 0;
};
using AttributeReader = std::function<AttributeRead(const char* name)>;
// The whole value of an attribute of the item at `at` (an open one through "/proc/self/fd/N", which needs no xattr
// call of a descriptor's own), its last component followed unless `followLast` is false: one call where it fits the
// first buffer, else its size asked and the value read whole.
AttributeRead readAttribute(const std::string& at, const char* name, bool followLast = true);
// The same of the item open at `fd` (not an O_PATH descriptor), with no path looked up.
AttributeRead readAttribute(int fd, const char* name);

// The facts of an open item (an O_PATH descriptor will do). Its POSIX ACL is read only where the mode lets a group
// write (without that bit, the ACL's mask gives no one write); on a network file system its NFSv4 ACL is read, or
// else its POSIX ACL, and where neither can be the ACL is unknown. Nothing when it cannot be looked at.
std::optional<ItemFacts> factsOf(int fd);
// The same from a stat already made of that descriptor.
ItemFacts factsOf(int fd, const struct stat& st);
// The same from a stat, the statfs magic of its file system and a reader of its attributes.
ItemFacts factsOf(const struct stat& st, long fileSystemMagic, const AttributeReader& read);
// Whether an entry's stat, made through its folder, tells all its facts: a link, or an item on the folder's own file
// system, which keeps no ACL apart, that no group may write (no ACL then gives anyone write). Otherwise the item is
// read for itself: its ACL, or the file system mounted on it.
bool statTellsAllOf(const struct stat& entry, dev_t folderDevice, long folderFileSystem);
// The entries of an ACL as the kernel stores it ("system.posix_acl_access"); nothing when the bytes are not one.
std::optional<std::vector<AclEntry>> decodeAcl(std::string_view bytes);
// The entries of an NFSv4 ACL in its XDR form ("system.nfs4_acl"); nothing when the bytes are not one.
std::optional<std::vector<Nfs4Ace>> decodeNfs4Acl(std::string_view bytes);

// Whether anyone but `user` or root could change the item at the absolute `path` or put another in its place:
// every step of its way from "/" is held to the rule (a link on the way followed only as the resolver's
// usersOwnLinks follows it, the last component never), and the item must be the user's alone. An item that cannot
// be reached counts as one others may change.
bool othersMayChange(std::string_view path, uid_t user);

// othersMayChange for many paths that lie in a few folders (the files a scan found): the way to each folder is walked
// once, by the same rule, and the folder kept open; each item in it is then judged from there in one step, as the
// walk judges its last step (the folder keeps it, and it is the user's alone). The answers are othersMayChange's
// but for a change to the way to a kept folder since it was reached, which only the user or root could make. The
// last few folders are kept. For one thread at a time.
class ChangeJudge {
public:
    explicit ChangeJudge(uid_t user);
    ~ChangeJudge();
    ChangeJudge(const ChangeJudge&) = delete;
    ChangeJudge& operator=(const ChangeJudge&) = delete;

    bool othersMayChange(std::string_view path);

private:
    struct Held {
        std::string path;
        int fd = -1; // -1: the folder cannot be reached under the rule
        ItemFacts facts;
        dev_t device = 0;
    };
    const Held& holding(std::string_view folder);

    uid_t user_;
    std::vector<Held> held_; // the newest last
};

} // namespace mavrel::paths
