#include "mavrel/paths/Ownership.h"

#include "mavrel/paths/Resolve.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <pwd.h>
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

// The name service's reentrant calls, each retried with a larger buffer while the entry does not fit.
template <class Call>
bool withBuffer(Call call)
{
    std::vector<char> buffer(16384);
    for (;;) {
        const int error = call(buffer);
        if (error != ERANGE || buffer.size() >= (1u << 22))
            return error == 0;
        buffer.resize(buffer.size() * 2);
    }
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

    // The enumerations keep one position per process: one reader at a time.
    std::shared_ptr<const std::vector<Account>> accounts() const override
    {
        std::lock_guard lock(enumerating_);
        auto out = std::make_shared<std::vector<Account>>();
        ::setpwent();
        while (withBuffer([&](std::vector<char>& buffer) {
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
        std::lock_guard lock(enumerating_);
        auto out = std::make_shared<std::vector<GroupEntry>>();
        ::setgrent();
        while (withBuffer([&](std::vector<char>& buffer) {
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

private:
    mutable std::mutex enumerating_;
};

constexpr std::chrono::seconds keptFor{5};

template <class T>
struct KeptAnswer {
    T value {};
    std::chrono::steady_clock::time_point at {};
    bool filled = false;
};

} // namespace

struct KeptNameService::Kept {
    std::mutex mutex;
    std::map<uid_t, KeptAnswer<std::optional<Account>>> accounts;
    std::map<gid_t, KeptAnswer<std::optional<GroupEntry>>> groups;
    KeptAnswer<std::shared_ptr<const std::vector<Account>>> listedAccounts;
    KeptAnswer<std::shared_ptr<const std::vector<GroupEntry>>> listedGroups;
    std::map<std::pair<std::string, gid_t>, KeptAnswer<std::vector<gid_t>>> held;

    // The kept answer while it is fresh, else a new one from `ask`; the source is asked under the lock, so the
    // system's enumerations are read one at a time.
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

KeptNameService::KeptNameService(std::shared_ptr<const NameService> source, Clock clock)
    : source_(std::move(source)), clock_(std::move(clock)), kept_(std::make_unique<Kept>())
{
}

KeptNameService::~KeptNameService() = default;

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
    std::lock_guard lock(kept_->mutex);
    return kept_->answer(kept_->listedAccounts, clock_(), [&] { return source_->accounts(); });
}

std::shared_ptr<const std::vector<GroupEntry>> KeptNameService::groups() const
{
    std::lock_guard lock(kept_->mutex);
    return kept_->answer(kept_->listedGroups, clock_(), [&] { return source_->groups(); });
}

std::vector<gid_t> KeptNameService::groupsOf(const Account& account) const
{
    std::lock_guard lock(kept_->mutex);
    return kept_->answer(kept_->held[{account.name, account.group}], clock_(), [&] { return source_->groupsOf(account); });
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

private:
    static std::shared_ptr<const NameService> current()
    {
        std::lock_guard lock(systemNamesMutex);
        return currentNames();
    }
};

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

// The whole value of an item's attribute, read through its entry in /proc (an O_PATH descriptor takes no xattr
// call of its own): one call where it fits the first buffer, else its size asked and the value read whole.
AttributeRead readAttribute(const std::string& at, const char* name)
{
    std::string value(4096, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t n = ::getxattr(at.c_str(), name, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return {std::move(value), 0};
        }
        if (errno != ERANGE)
            return {std::nullopt, errno};
        const ssize_t size = ::getxattr(at.c_str(), name, nullptr, 0);
        if (size < 0)
            return {std::nullopt, errno};
        value.resize(static_cast<std::size_t>(size) + 1);
    }
    return {std::nullopt, ERANGE};
}

} // namespace

const NameService& systemGroups()
{
    static const SystemGroups names;
    return names;
}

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
    // A second entry with the same id (groupadd -o) gives its members the group at login.
    const auto listedGroups = names.groups();
    for (const GroupEntry& e : *listedGroups)
        if (e.gid == group && (e.name != entry->name || !onlyUserOrRootListed(e)))
            return false;
    const auto listedAccounts = names.accounts();
    for (const Account& a : *listedAccounts) {
        if (usersOrRoots(a.uid, user))
            continue;
        // Its groups at login: its primary group and every entry that lists it, listed by the service or not.
        const auto held = names.groupsOf(a);
        if (std::find(held.begin(), held.end(), group) != held.end())
            return false;
    }
    return true;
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

namespace testing {

void useNameService(std::shared_ptr<const NameService> names)
{
    std::lock_guard lock(systemNamesMutex);
    currentNames() = std::make_shared<KeptNameService>(names ? std::move(names) : std::make_shared<SystemNames>());
}

} // namespace testing

} // namespace mavrel::paths
