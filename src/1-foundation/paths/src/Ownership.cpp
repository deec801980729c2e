#include "mavrel/paths/Ownership.h"

#include "mavrel/paths/Resolve.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace mavrel::paths {

namespace {

constexpr unsigned short writeBit = 2;

bool usersOrRoots(uid_t owner, uid_t user)
{
    return owner == user || owner == 0;
}

// Whether a group gives no one but the user or root anything: the user's private group, or root's.
bool onlyUserOrRootHolds(gid_t group, uid_t user, const NameService& names)
{
    return isPrivateGroup(group, user, names) || (user != 0 && isPrivateGroup(group, 0, names));
}

// Whether an NFSv4 principal other than OWNER@ and GROUP@ is the user or root, or a group only they hold: by its
// numeric id, or by the name before its domain. "EVERYONE@" and the other special principals are no one's own.
bool nfs4PrincipalIsUsersOrRoots(const Nfs4Ace& ace, uid_t user, const NameService& names)
{
    const std::string_view who = ace.who;
    const std::size_t at = who.find('@');
    if (at != std::string_view::npos && at + 1 == who.size())
        return false;
    const std::string_view name = who.substr(0, at);
    if (name.empty())
        return false;
    const bool isGroup = ace.flags & Nfs4Ace::identifierGroup;
    std::uint32_t id = 0;
    if (at == std::string_view::npos) {
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (error == std::errc() && end == name.data() + name.size())
            return isGroup ? onlyUserOrRootHolds(id, user, names) : usersOrRoots(id, user);
    }
    for (const uid_t own : {user, uid_t(0)}) {
        const auto account = names.account(own);
        if (!account)
            continue;
        if (!isGroup && account->name == name)
            return true;
        // A private group bears its user's name.
        if (isGroup) {
            const auto entry = names.group(account->group);
            if (entry && entry->name == name && onlyUserOrRootHolds(account->group, user, names))
                return true;
        }
    }
    return false;
}

bool nfs4OthersMayWrite(const ItemFacts& item, uid_t user, const NameService& names)
{
    for (const Nfs4Ace& ace : *item.nfs4Acl) {
        // A deny entry is not relied on: an allow entry's grant counts wherever it stands.
        if (ace.type != Nfs4Ace::allow || (ace.flags & Nfs4Ace::inheritOnly) || !(ace.access & Nfs4Ace::changes))
            continue;
        if (ace.who == "OWNER@")
            continue;
        if (ace.who == "GROUP@") {
            if (!onlyUserOrRootHolds(item.group, user, names))
                return true;
            continue;
        }
        if (!nfs4PrincipalIsUsersOrRoots(ace, user, names))
            return true;
    }
    return false;
}


} // namespace

bool isPrivateGroup(gid_t group, uid_t user, const NameService& names)
{
    // The convention of the system's own umask 002 (user private groups): the user's primary group, bearing the
    // user's name, with no one else in it.
    const auto account = names.account(user);
    if (!account || account->group != group)
        return false;
    const auto entry = names.group(group);
    if (!entry || entry->name != account->name)
        return false;
    const auto root = user == 0 ? account : names.account(0);
    const auto onlyUserOrRootListed = [&](const GroupEntry& e) {
        return std::all_of(e.members.begin(), e.members.end(),
                           [&](const std::string& m) { return m == account->name || (root && m == root->name); });
    };
    if (!onlyUserOrRootListed(*entry))
        return false;
    // A second entry with the same id (groupadd -o), listed or given by a source asked alone, gives its members the
    // group at login.
    const auto anotherEntry = [&](const GroupEntry& e) { return e.name != entry->name || !onlyUserOrRootListed(e); };
    const auto holders = names.holders();
    for (const GroupEntry* e : holders->entries(group))
        if (anotherEntry(*e))
            return false;
    for (const GroupEntry& e : names.entriesOf(group))
        if (anotherEntry(e))
            return false;
    // A listed account holding it as its primary group.
    const auto& accounts = holders->accounts(group);
    return std::all_of(accounts.begin(), accounts.end(), [&](uid_t uid) { return usersOrRoots(uid, user); });
}

bool othersMayWrite(const ItemFacts& item, uid_t user, const NameService& names)
{
    if (S_ISLNK(item.mode))
        return false;
    if (item.mode & S_IWOTH)
        return true;
    // An NFSv4 ACL is kept apart from the mode: its entries decide, whatever the group bits say.
    if (item.nfs4Acl)
        return nfs4OthersMayWrite(item, user, names);
    // An NFSv4 ACL that could not be read or decoded may grant write whatever the mode says.
    if (item.aclUnknown && keepsAclsApart(item.fileSystem))
        return true;
    // Where there is an ACL the group bits are its mask, which bounds every entry below: without write there, no
    // entry may write, and with it an entry's own bit decides.
    if (!(item.mode & S_IWGRP))
        return false;
    if (item.aclUnknown)
        return true;
    if (item.acl.empty())
        return !onlyUserOrRootHolds(item.group, user, names);
    for (const AclEntry& e : item.acl) {
        if (!(e.permissions & writeBit))
            continue;
        switch (e.tag) {
        case AclEntry::namedUser:
            if (!usersOrRoots(e.id, user))
                return true;
            break;
        case AclEntry::namedGroup:
            if (!onlyUserOrRootHolds(e.id, user, names))
                return true;
            break;
        case AclEntry::owningGroup:
            if (!onlyUserOrRootHolds(item.group, user, names))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool givesOnlyOwnEntries(const ItemFacts& folder, uid_t user, const NameService& names)
{
    return S_ISDIR(folder.mode) && (ownedByAnother(folder.owner, user) || othersMayWrite(folder, user, names));
}

bool isUsersAlone(const ItemFacts& item, uid_t user, const NameService& names)
{
    return usersOrRoots(item.owner, user) && !othersMayWrite(item, user, names);
}

bool keepsEntry(const ItemFacts& folder, const ItemFacts& entry, uid_t user, const NameService& names)
{
    if (!S_ISDIR(folder.mode) || !usersOrRoots(folder.owner, user))
        return false;
    // In a sticky folder only an entry's owner, the folder's owner or root may rename or remove the entry.
    if ((folder.mode & S_ISVTX) && usersOrRoots(entry.owner, user))
        return true;
    return !othersMayWrite(folder, user, names);
}

bool trustedLink(const ItemFacts& link, const ItemFacts& folder, uid_t user, const NameService& names)
{
    return S_ISLNK(link.mode) && usersOrRoots(link.owner, user) && keepsEntry(folder, link, user, names);
}

bool systemLink(const ItemFacts& link, const ItemFacts& folder, const NameService& names)
{
    return S_ISLNK(link.mode) && link.owner == 0 && S_ISDIR(folder.mode) && isUsersAlone(folder, 0, names);
}

bool usersOwnTarget(const ItemFacts& item, uid_t user, const NameService& names)
{
    return item.owner == user && !othersMayWrite(item, user, names);
}

bool keepsAclsApart(long fileSystemMagic)
{
    switch (static_cast<std::uint32_t>(fileSystemMagic)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case NCP_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

std::optional<std::vector<AclEntry>> decodeAcl(std::string_view bytes)
{
    // A 4-byte version (2), then entries of a 2-byte tag, 2-byte permissions and a 4-byte id, all little-endian.
    constexpr std::size_t header = 4, entrySize = 8;
    const auto u16 = [&](std::size_t at) { return static_cast<unsigned short>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8)); };
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    if (bytes.size() < header || (bytes.size() - header) % entrySize != 0 || u32(0) != 2)
        return std::nullopt;
    std::vector<AclEntry> out;
    for (std::size_t at = header; at < bytes.size(); at += entrySize) {
        const unsigned short tag = u16(at);
        switch (tag) {
        case AclEntry::ownerEntry:
        case AclEntry::namedUser:
        case AclEntry::owningGroup:
        case AclEntry::namedGroup:
        case AclEntry::mask:
        case AclEntry::others:
            break;
        default:
            return std::nullopt;
        }
        out.push_back({static_cast<AclEntry::Tag>(tag), static_cast<unsigned short>(u16(at + 2) & 7), u32(at + 4)});
    }
    return out;
}

std::optional<std::vector<Nfs4Ace>> decodeNfs4Acl(std::string_view bytes)
{
    // XDR, big-endian: the number of entries, then each entry's type, flags, access mask and principal, the last
    // a 4-byte length and its bytes padded to a multiple of four.
    std::size_t at = 0;
    const auto u32 = [&](std::uint32_t& out) {
        if (bytes.size() - at < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i)
            out = (out << 8) | static_cast<unsigned char>(bytes[at + i]);
        at += 4;
        return true;
    };
    constexpr std::size_t smallestEntry = 16;
    std::uint32_t count = 0;
    if (!u32(count) || count > (bytes.size() - at) / smallestEntry)
        return std::nullopt;
    std::vector<Nfs4Ace> out(count);
    for (Nfs4Ace& ace : out) {
        std::uint32_t length = 0;
        if (!u32(ace.type) || !u32(ace.flags) || !u32(ace.access) || !u32(length) || ace.type > Nfs4Ace::alarm)
            return std::nullopt;
        const std::size_t padded = (std::size_t{length} + 3) / 4 * 4;
        if (padded > bytes.size() - at)
            return std::nullopt;
        ace.who.assign(bytes.substr(at, length));
        at += padded;
    }
    if (at != bytes.size())
        return std::nullopt;
    return out;
}

ItemFacts factsOf(const struct stat& st, long fileSystemMagic, const AttributeReader& read)
{
    ItemFacts facts;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.mode = st.st_mode;
    facts.fileSystem = fileSystemMagic;
    if (S_ISLNK(st.st_mode))
        return facts;
    // A network file system keeps its ACL apart from the mode: an NFSv4 ACL may grant write the group bits do not
    // show, and where the file system offers no ACL at all the group bits tell nothing of who is in the group.
    const bool apart = keepsAclsApart(fileSystemMagic);
    if (apart) {
        const AttributeRead nfs4 = read("system.nfs4_acl");
        if (nfs4.value) {
            if (auto acl = decodeNfs4Acl(*nfs4.value))
                facts.nfs4Acl = std::move(*acl);
            else
                facts.aclUnknown = true;
            return facts;
        }
        if (nfs4.error != ENODATA && nfs4.error != ENOTSUP) {
            facts.aclUnknown = true;
            return facts;
        }
    }
    if (!(st.st_mode & S_IWGRP))
        return facts;
    const AttributeRead posix = read("system.posix_acl_access");
    if (posix.value) {
        if (auto acl = decodeAcl(*posix.value))
            facts.acl = std::move(*acl);
        else
            facts.aclUnknown = true;
    } else if (posix.error != ENODATA && (apart || posix.error != ENOTSUP)) {
        facts.aclUnknown = true;
    }
    return facts;
}

namespace {

// One call where the value fits the first buffer, else its size asked and the value read whole.
template <class Get>
AttributeRead readWhole(const Get& get)
{
    std::string value(4096, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t n = get(value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return {std::move(value), 0};
        }
        if (errno != ERANGE)
            return {std::nullopt, errno};
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return {std::nullopt, errno};
        value.resize(static_cast<std::size_t>(size) + 1);
    }
    return {std::nullopt, ERANGE};
}

} // namespace

AttributeRead readAttribute(const std::string& at, const char* name, bool followLast)
{
    const auto get = followLast ? ::getxattr : ::lgetxattr;
    return readWhole([&](char* buffer, std::size_t size) { return get(at.c_str(), name, buffer, size); });
}

AttributeRead readAttribute(int fd, const char* name)
{
    return readWhole([&](char* buffer, std::size_t size) { return ::fgetxattr(fd, name, buffer, size); });
}

bool statTellsAllOf(const struct stat& entry, dev_t folderDevice, long folderFileSystem)
{
    return S_ISLNK(entry.st_mode) || (entry.st_dev == folderDevice && !keepsAclsApart(folderFileSystem) && !(entry.st_mode & S_IWGRP));
}

ItemFacts factsOf(int fd, const struct stat& st)
{
    struct statfs fs {};
    const long magic = ::fstatfs(fd, &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
    const std::string at = "/proc/self/fd/" + std::to_string(fd);
    return factsOf(st, magic, [&](const char* name) { return readAttribute(at, name); });
}

std::optional<ItemFacts> factsOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return factsOf(fd, st);
}

bool othersMayChange(std::string_view path, uid_t user)
{
    if (path.empty() || path.front() != '/')
        return true;
    const int fd = resolveOpen(AT_FDCWD, path, O_PATH | O_NOFOLLOW, usersOwnLinks | everyStep, user);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

ChangeJudge::ChangeJudge(uid_t user) : user_(user) {}

ChangeJudge::~ChangeJudge()
{
    for (const Held& h : held_)
        if (h.fd >= 0)
            ::close(h.fd);
}

const ChangeJudge::Held& ChangeJudge::holding(std::string_view folder)
{
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        if (it->path == folder)
            return *it;
    constexpr std::size_t kept = 8;
    if (held_.size() >= kept) {
        if (held_.front().fd >= 0)
            ::close(held_.front().fd);
        held_.erase(held_.begin());
    }
    Held& h = held_.emplace_back();
    h.path = folder;
    // A sticky folder of the user's or root's is a way to the user's own entries, as it is on the whole walk.
    h.fd = resolveOpen(AT_FDCWD, folder, O_PATH | O_DIRECTORY, usersOwnLinks | everyStep | orStickyEnd, user_);
    struct stat st {};
    if (h.fd >= 0 && ::fstat(h.fd, &st) != 0) {
        ::close(h.fd);
        h.fd = -1;
    }
    if (h.fd >= 0) {
        h.facts = factsOf(h.fd, st);
        h.device = st.st_dev;
    }
    return h;
}

bool ChangeJudge::othersMayChange(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return true;
    const std::size_t slash = path.rfind('/');
    const std::string name(path.substr(slash + 1));
    // A last step that is no plain name is walked whole.
    if (name.empty() || name == "." || name == ".." || path.find('\0') != std::string_view::npos)
        return paths::othersMayChange(path, user_);
    const Held& folder = holding(slash == 0 ? std::string_view("/") : path.substr(0, slash));
    if (folder.fd < 0)
        return true;
    struct stat st {};
    if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    ItemFacts item;
    if (statTellsAllOf(st, folder.device, folder.facts.fileSystem)) {
        item = factsOf(st, folder.facts.fileSystem, [](const char*) { return AttributeRead{std::nullopt, ENODATA}; });
    } else {
        // Its ACL, or another file system mounted on it: read from the item itself.
        const int fd = ::openat(folder.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return true;
        const auto facts = factsOf(fd);
        ::close(fd);
        if (!facts)
            return true;
        item = *facts;
    }
    return !keepsEntry(folder.facts, item, user_, systemGroups()) || !isUsersAlone(item, user_, systemGroups());
}

} // namespace mavrel::paths
