#include "mavrel/paths/Ownership.h"

#include "mavrel/paths/Resolve.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace mavrel::paths {

namespace {

constexpr unsigned short writeBit = 2;

bool usersOrRoots(uid_t owner, uid_t user)
{
    return owner == user || owner == 0;
}

std::mutex groupsMutex;
GroupMembers groupsOverride;

struct KeptMembers {
    std::optional<std::vector<uid_t>> members;
    std::chrono::steady_clock::time_point at;
};

// The name service's enumeration keeps one position per process: one reader at a time.
std::optional<std::vector<uid_t>> lookUpMembers(gid_t gid)
{
    std::vector<char> buffer(16384);
    group gr {};
    group* found = nullptr;
    while (::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 22))
        buffer.resize(buffer.size() * 2);
    if (!found)
        return std::nullopt;
    std::vector<uid_t> members;
    for (char** name = gr.gr_mem; name && *name; ++name) {
        std::vector<char> pwBuffer(16384);
        passwd pw {};
        passwd* account = nullptr;
        while (::getpwnam_r(*name, &pw, pwBuffer.data(), pwBuffer.size(), &account) == ERANGE && pwBuffer.size() < (1u << 22))
            pwBuffer.resize(pwBuffer.size() * 2);
        members.push_back(account ? account->pw_uid : static_cast<uid_t>(-1));
    }
    ::setpwent();
    std::vector<char> pwBuffer(16384);
    for (;;) {
        passwd pw {};
        passwd* account = nullptr;
        const int error = ::getpwent_r(&pw, pwBuffer.data(), pwBuffer.size(), &account);
        if (error == ERANGE && pwBuffer.size() < (1u << 22)) {
            pwBuffer.resize(pwBuffer.size() * 2);
            continue;
        }
        if (error != 0 || !account)
            break;
        if (account->pw_gid == gid)
            members.push_back(account->pw_uid);
    }
    ::endpwent();
    return members;
}

std::optional<std::vector<uid_t>> systemMembers(gid_t gid)
{
    std::lock_guard lock(groupsMutex);
    if (groupsOverride)
        return groupsOverride(gid);
    // A scan asks of the same few groups over and over; an account added to one is seen within seconds.
    static std::map<gid_t, KeptMembers> kept;
    const auto now = std::chrono::steady_clock::now();
    if (const auto it = kept.find(gid); it != kept.end() && now - it->second.at < std::chrono::seconds(5))
        return it->second.members;
    auto members = lookUpMembers(gid);
    kept[gid] = {members, now};
    return members;
}

} // namespace

const GroupMembers& systemGroups()
{
    static const GroupMembers members = systemMembers;
    return members;
}

bool isPrivateGroup(gid_t group, uid_t user, const GroupMembers& members)
{
    const auto all = members(group);
    if (!all || all->empty())
        return false;
    for (const uid_t member : *all)
        if (member != user)
            return false;
    return true;
}

bool othersMayWrite(const ItemFacts& item, uid_t user, const GroupMembers& members)
{
    if (S_ISLNK(item.mode))
        return false;
    if (item.mode & S_IWOTH)
        return true;
    // Where there is an ACL the group bits are its mask, which bounds every entry below: without write there, no
    // entry may write, and with it an entry's own bit decides.
    if (!(item.mode & S_IWGRP))
        return false;
    if (item.aclUnknown)
        return true;
    if (item.acl.empty())
        return !isPrivateGroup(item.group, user, members);
    for (const AclEntry& e : item.acl) {
        if (!(e.permissions & writeBit))
            continue;
        switch (e.tag) {
        case AclEntry::namedUser:
            if (!usersOrRoots(e.id, user))
                return true;
            break;
        case AclEntry::namedGroup:
            if (!isPrivateGroup(e.id, user, members))
                return true;
            break;
        case AclEntry::owningGroup:
            if (!isPrivateGroup(item.group, user, members))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool isUsersAlone(const ItemFacts& item, uid_t user, const GroupMembers& members)
{
    return usersOrRoots(item.owner, user) && !othersMayWrite(item, user, members);
}

bool keepsEntry(const ItemFacts& folder, const ItemFacts& entry, uid_t user, const GroupMembers& members)
{
    if (!S_ISDIR(folder.mode) || !usersOrRoots(folder.owner, user))
        return false;
    // In a sticky folder only an entry's owner, the folder's owner or root may rename or remove the entry.
    if ((folder.mode & S_ISVTX) && usersOrRoots(entry.owner, user))
        return true;
    return !othersMayWrite(folder, user, members);
}

bool trustedLink(const ItemFacts& link, const ItemFacts& folder, uid_t user, const GroupMembers& members)
{
    return S_ISLNK(link.mode) && usersOrRoots(link.owner, user) && keepsEntry(folder, link, user, members);
}

bool systemLink(const ItemFacts& link, const ItemFacts& folder, const GroupMembers& members)
{
    return S_ISLNK(link.mode) && link.owner == 0 && S_ISDIR(folder.mode) && isUsersAlone(folder, 0, members);
}

bool usersOwnTarget(const ItemFacts& item, uid_t user, const GroupMembers& members)
{
    return item.owner == user && !othersMayWrite(item, user, members);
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

ItemFacts factsOf(int fd, const struct stat& st)
{
    ItemFacts facts;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.mode = st.st_mode;
    if (S_ISLNK(st.st_mode) || !(st.st_mode & S_IWGRP))
        return facts;
    // An O_PATH descriptor takes no xattr call of its own; its entry in /proc is the same item.
    const std::string at = "/proc/self/fd/" + std::to_string(fd);
    char buffer[4096];
    const ssize_t n = ::getxattr(at.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    if (n >= 0) {
        if (auto acl = decodeAcl(std::string_view(buffer, static_cast<std::size_t>(n))))
            facts.acl = std::move(*acl);
        else
            facts.aclUnknown = true;
    } else if (errno != ENODATA && errno != ENOTSUP) {
        facts.aclUnknown = true;
    }
    return facts;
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

void useGroupMembers(GroupMembers members)
{
    std::lock_guard lock(groupsMutex);
    groupsOverride = std::move(members);
}

} // namespace testing

} // namespace mavrel::paths
