#include "tolvane/ProcessStat.h"

#include <charconv>
#include <cstring>

#include <string.h> // memrchr

namespace tolvane {

namespace {
// A whole field as a number of type T; a sign, trailing text or overflow fail.
template<typename T>
bool processStatNumber(const char* begin, const char* end, T& out)
{
    const auto r = std::from_chars(begin, end, out);
    return r.ec == std::errc() && r.ptr == end;
}
} // namespace

std::optional<ProcessStatLine> parseProcessStatLine(std::string_view line)
{
    // memchr and memrchr run a word at a time; the name sits near the start and the fields fill the rest.
    const auto* first = static_cast<const char*>(std::memchr(line.data(), '(', line.size()));
    const auto* last = static_cast<const char*>(::memrchr(line.data(), ')', line.size()));
    if (!first || !last || last < first)
        return std::nullopt;
    const size_t open = size_t(first - line.data());
    const size_t close = size_t(last - line.data());
    ProcessStatLine out;
    out.comm = line.substr(open + 1, close - open - 1);
    ProcessStat& s = out.stat;
    const char* p = line.data() + close + 1;
    const char* const end = line.data() + line.size();
    for (int field = 3; field <= 24; ++field) {
        while (p < end && *p == ' ')
            ++p;
        const char* const begin = p;
        while (p < end && *p != ' ' && *p != '\n')
            ++p;
        if (p == begin)
            return std::nullopt;
        bool ok = true;
        switch (field) {
        case 3:
            s.state = *begin;
            ok = p - begin == 1;
            break;
        case 4: ok = processStatNumber(begin, p, s.ppid) && s.ppid >= 0; break;
        case 9: ok = processStatNumber(begin, p, s.flags); break;
        case 12: ok = processStatNumber(begin, p, s.majflt); break;
        case 14: ok = processStatNumber(begin, p, s.utime); break;
        case 15: ok = processStatNumber(begin, p, s.stime); break;
        case 20: ok = processStatNumber(begin, p, s.threads); break;
        case 22: ok = processStatNumber(begin, p, s.starttime); break;
        case 24: ok = processStatNumber(begin, p, s.rss); break;
        default: break;
        }
        if (!ok)
            return std::nullopt;
    }
    return out;
}

} // namespace tolvane
