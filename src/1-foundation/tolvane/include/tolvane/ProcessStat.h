#pragma once
// The one reader of a /proc/<pid>/stat line: pure, no allocation, no Qt.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvane {

// The fields of a stat line past the command name that the programs read (field numbers as in proc(5)).
struct ProcessStat {
    char state = 0;          // 3
    int32_t ppid = 0;        // 4
    uint32_t flags = 0;      // 9
    uint64_t majflt = 0;     // 12
    uint64_t utime = 0;      // 14, clock ticks
    uint64_t stime = 0;      // 15, clock ticks
    uint64_t threads = 0;    // 20
    uint64_t starttime = 0;  // 22, clock ticks after boot
    uint64_t rss = 0;        // 24, resident pages
};

struct ProcessStatLine {
    std::string_view comm; // between the first '(' and the last ')': a view into the parsed text
    ProcessStat stat;
};

// Parses "pid (comm) state ppid …" up to field 24. The name may hold blanks and parentheses, so the fields are
// counted from the last ')'. Nothing when a field up to 24 is missing, is not wholly a number or does not fit
// its type.
std::optional<ProcessStatLine> parseProcessStatLine(std::string_view line);

} // namespace tolvane
