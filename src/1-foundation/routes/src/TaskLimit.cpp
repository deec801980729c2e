#include "mavrel/routes/TaskLimit.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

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

std::optional<std::string> fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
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
    long long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 0)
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

std::optional<long long> tasksLeft(const std::string& procSelf, const std::string& cgroupRoot)
{
    const auto cgroup = fileText(procSelf + "/cgroup");
    std::optional<std::string> folder = cgroup ? taskGroupFolder(*cgroup) : std::nullopt;
    if (!folder)
        return std::nullopt;
    std::optional<long long> ownThreads;
    if (const auto status = fileText(procSelf + "/status"))
        ownThreads = statusThreads(*status);
    std::optional<long long> least;
    // The group itself, then each one above it, up to the root of the hierarchy (which has no cap of its own).
    for (std::string at = *folder;;) {
        const std::string dir = at.empty() ? cgroupRoot : cgroupRoot + "/" + at;
        const auto maxText = fileText(dir + "/pids.max");
        if (const auto cap = maxText ? cgroupCount(*maxText) : std::nullopt) {
            const auto currentText = fileText(dir + "/pids.current");
            std::optional<long long> inGroup = currentText ? cgroupCount(*currentText) : std::nullopt;
            if (!inGroup)
                inGroup = ownThreads.value_or(0);
            const long long left = std::max(0LL, *cap - *inGroup);
            least = least ? std::min(*least, left) : left;
        }
        if (at.empty())
            break;
        const std::size_t slash = at.rfind('/');
        at = slash == std::string::npos ? std::string() : at.substr(0, slash);
    }
    return least;
}

} // namespace mavrel::routes
