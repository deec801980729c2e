// A name-service module of the tests' own (libnss_mavrelfix.so.2), standing for a directory: it answers a group by
// its id or name and a login's groups from the group file $MAVREL_NSS_FIXTURE names, each call taking
// $MAVREL_NSS_FIXTURE_DELAY_US microseconds, and lists its groups only where $MAVREL_NSS_FIXTURE_LISTS is set (a
// directory that does not enumerate lists none), each entry taking $MAVREL_NSS_FIXTURE_LIST_DELAY_US. Each call adds one letter to the file $MAVREL_NSS_FIXTURE_CALLS
// names, when set: 'g' a group by id or name, 'e' an entry of the listing, 'i' a login's groups.
#include <nss.h>
#include <grp.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Entry {
    std::string name;
    gid_t gid = 0;
    std::vector<std::string> members;
};

std::vector<Entry> entries()
{
    std::vector<Entry> out;
    const char* path = std::getenv("MAVREL_NSS_FIXTURE");
    if (!path)
        return out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        std::string field;
        while (std::getline(split, field, ':'))
            fields.push_back(field);
        if (fields.size() < 3)
            continue;
        Entry e{fields[0], static_cast<gid_t>(std::strtoul(fields[2].c_str(), nullptr, 10)), {}};
        if (fields.size() > 3) {
            std::istringstream names(fields[3]);
            std::string name;
            while (std::getline(names, name, ','))
                if (!name.empty())
                    e.members.push_back(name);
        }
        out.push_back(std::move(e));
    }
    return out;
}

void called(char what)
{
    if (const char* delay = std::getenv(what == 'e' ? "MAVREL_NSS_FIXTURE_LIST_DELAY_US" : "MAVREL_NSS_FIXTURE_DELAY_US"))
        ::usleep(static_cast<useconds_t>(std::strtoul(delay, nullptr, 10)));
    if (const char* path = std::getenv("MAVREL_NSS_FIXTURE_CALLS")) {
        const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!::write(fd, &what, 1);
            ::close(fd);
        }
    }
}

// The entry laid out in the caller's buffer as the C library's own modules lay it out.
enum nss_status fill(const Entry& e, struct group* out, char* buffer, size_t size, int* error)
{
    const std::size_t pointers = (e.members.size() + 1) * sizeof(char*);
    const std::size_t align = (alignof(char*) - reinterpret_cast<std::uintptr_t>(buffer) % alignof(char*)) % alignof(char*);
    std::size_t need = align + pointers + e.name.size() + 3;
    for (const auto& m : e.members)
        need += m.size() + 1;
    if (need > size) {
        *error = ERANGE;
        return NSS_STATUS_TRYAGAIN;
    }
    auto** list = reinterpret_cast<char**>(buffer + align);
    char* text = buffer + align + pointers;
    const auto put = [&](const std::string& s) {
        std::memcpy(text, s.c_str(), s.size() + 1);
        char* at = text;
        text += s.size() + 1;
        return at;
    };
    out->gr_name = put(e.name);
    out->gr_passwd = put("x");
    out->gr_gid = e.gid;
    for (std::size_t i = 0; i < e.members.size(); ++i)
        list[i] = put(e.members[i]);
    list[e.members.size()] = nullptr;
    out->gr_mem = list;
    return NSS_STATUS_SUCCESS;
}

// The listing as it was when it began; never destroyed, as a listing may still run while the process ends.
std::mutex listing;
auto* const listedEntries = new std::vector<Entry>;
std::size_t listed = 0;

} // namespace

extern "C" {

enum nss_status _nss_mavrelfix_getgrgid_r(gid_t gid, struct group* out, char* buffer, size_t size, int* error)
{
    called('g');
    for (const Entry& e : entries())
        if (e.gid == gid)
            return fill(e, out, buffer, size, error);
    *error = ENOENT;
    return NSS_STATUS_NOTFOUND;
}

enum nss_status _nss_mavrelfix_getgrnam_r(const char* name, struct group* out, char* buffer, size_t size, int* error)
{
    called('g');
    for (const Entry& e : entries())
        if (e.name == name)
            return fill(e, out, buffer, size, error);
    *error = ENOENT;
    return NSS_STATUS_NOTFOUND;
}

enum nss_status _nss_mavrelfix_setgrent(int)
{
    std::lock_guard lock(listing);
    *listedEntries = entries();
    listed = 0;
    return NSS_STATUS_SUCCESS;
}

enum nss_status _nss_mavrelfix_endgrent()
{
    return NSS_STATUS_SUCCESS;
}

enum nss_status _nss_mavrelfix_getgrent_r(struct group* out, char* buffer, size_t size, int* error)
{
    if (!std::getenv("MAVREL_NSS_FIXTURE_LISTS"))
        return NSS_STATUS_NOTFOUND;
    called('e');
    std::lock_guard lock(listing);
    if (listed >= listedEntries->size())
        return NSS_STATUS_NOTFOUND;
    const enum nss_status status = fill((*listedEntries)[listed], out, buffer, size, error);
    if (status == NSS_STATUS_SUCCESS)
        ++listed;
    return status;
}

enum nss_status _nss_mavrelfix_initgroups_dyn(const char* user, gid_t group, long* start, long* size, gid_t** groups, long limit,
                                              int* error)
{
    called('i');
    for (const Entry& e : entries()) {
        if (e.gid == group)
            continue;
        bool member = false;
        for (const auto& m : e.members)
            member = member || m == user;
        if (!member)
            continue;
        if (*start == *size) {
            if (limit > 0 && *size >= limit)
                return NSS_STATUS_SUCCESS;
            const long grown = *size * 2 + 1;
            auto* more = static_cast<gid_t*>(std::realloc(*groups, sizeof(gid_t) * static_cast<std::size_t>(grown)));
            if (!more) {
                *error = ENOMEM;
                return NSS_STATUS_TRYAGAIN;
            }
            *groups = more;
            *size = grown;
        }
        (*groups)[(*start)++] = e.gid;
    }
    return NSS_STATUS_SUCCESS;
}

} // extern "C"
