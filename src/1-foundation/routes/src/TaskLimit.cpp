#include "mavrel/routes/TaskLimit.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <fcntl.h>
#include <unistd.h>

namespace mavrel::routes {

namespace {

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// "/a/b" as "a/b"; nothing when a component is ".." (the group lies outside what this namespace sees).
std::optional<std::string> relativeGroupPath(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    std::string out;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '/';
            out += part;
        }
        at = end + 1;
    }
    return out;
}

} // namespace

std::optional<std::string> taskGroupFolder(std::string_view procCgroup)
{
    std::optional<std::string_view> unified;
    while (!procCgroup.empty()) {
        const std::size_t eol = procCgroup.find('\n');
        const std::string_view line = procCgroup.substr(0, eol);
        procCgroup.remove_prefix(eol == std::string_view::npos ? procCgroup.size() : eol + 1);
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::string_view id = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            unified = path;
            continue;
        }
        // A controller is on one hierarchy only: where pids has its own, the unified one does not count tasks.
        for (std::string_view rest = controllers; !rest.empty();) {
            const std::size_t comma = rest.find(',');
            if (rest.substr(0, comma) == "pids") {
                const auto relative = relativeGroupPath(path);
                if (!relative)
                    return std::nullopt;
                return relative->empty() ? std::string("pids") : "pids/" + *relative;
            }
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        }
    }
    if (!unified)
        return std::nullopt;
    return relativeGroupPath(*unified);
}

std::optional<long long> cgroupCount(std::string_view text)
{
    text = trimmed(text);
    // from_chars takes a sign: "-0" would count as 0.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    long long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

std::optional<long long> statusThreads(std::string_view status)
{
    constexpr std::string_view key = "Threads:";
    for (std::size_t at = 0; at < status.size();) {
        const std::size_t eol = std::min(status.find('\n', at), status.size());
        const std::string_view line = status.substr(at, eol - at);
        if (line.substr(0, key.size()) == key)
            return cgroupCount(line.substr(key.size()));
        at = eol + 1;
    }
    return std::nullopt;
}

std::string moreTasks(long long left)
{
    if (left <= 0)
        return "no more tasks";
    return left == 1 ? "1 more task" : std::to_string(left) + " more tasks";
}

bool TaskRoom::Kept::read(std::string& buffer)
{
    if (fd < 0) {
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return false;
    }
    // Read from the start each time: the kernel writes such a file anew for each reading at offset 0.
    constexpr std::size_t most = 1 << 16;
    buffer.resize(std::max<std::size_t>(buffer.capacity(), 4096));
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            if (buffer.size() >= most)
                break;
            buffer.resize(std::min(most, buffer.size() * 2));
        }
        const ssize_t n = ::pread(fd, buffer.data() + used, buffer.size() - used, static_cast<off_t>(used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // A group's file that went with its controller: looked for again at the next reading.
            close();
            buffer.clear();
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    buffer.resize(used);
    return true;
}

void TaskRoom::Kept::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

TaskRoom::TaskRoom(std::string procSelf, std::string cgroupRoot)
    : cgroupRoot_(std::move(cgroupRoot))
{
    cgroup_.path = procSelf + "/cgroup";
    status_.path = procSelf + "/status";
}

TaskRoom::~TaskRoom()
{
    cgroup_.close();
    status_.close();
    for (Group& g : groups_) {
        g.max.close();
        g.current.close();
    }
}

std::optional<long long> TaskRoom::left()
{
    if (!cgroup_.read(buffer_))
        return std::nullopt;
    if (buffer_ != groupText_) {
        // Another group (or the first reading): its files, and those of each group above it, up to the root of
        // the hierarchy (which has a cap only where it is a namespace's root).
        groupText_ = buffer_;
        for (Group& g : groups_) {
            g.max.close();
            g.current.close();
        }
        groups_.clear();
        if (const auto folder = taskGroupFolder(groupText_)) {
            for (std::string at = *folder;;) {
                const std::string dir = at.empty() ? cgroupRoot_ : cgroupRoot_ + "/" + at;
                Group& g = groups_.emplace_back();
                g.max.path = dir + "/pids.max";
                g.current.path = dir + "/pids.current";
                if (at.empty())
                    break;
                const std::size_t slash = at.rfind('/');
                at = slash == std::string::npos ? std::string() : at.substr(0, slash);
            }
        }
    }
    std::optional<long long> least, ownThreads;
    for (Group& g : groups_) {
        const auto cap = g.max.read(buffer_) ? cgroupCount(buffer_) : std::nullopt;
        if (!cap)
            continue;
        std::optional<long long> inGroup = g.current.read(buffer_) ? cgroupCount(buffer_) : std::nullopt;
        if (!inGroup) {
            if (!ownThreads)
                ownThreads = status_.read(buffer_) ? statusThreads(buffer_) : std::nullopt;
            inGroup = ownThreads.value_or(0);
        }
        const long long left = std::max(0LL, *cap - *inGroup);
        least = least ? std::min(*least, left) : left;
    }
    return least;
}

} // namespace mavrel::routes
