#pragma once
// What the machine's memory holds, read from /proc/meminfo by the one rule the memory monitor and the system report
// share, so that both give the same figures and those agree with `free`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace mavrel::memoryuse {

// The value (kB) of the /proc/meminfo line with this key, or none where the file has no such line.
using KilobytesOf = std::function<std::optional<uint64_t>(std::string_view key)>;

// The counters the figures come from, in kB.
struct Counters {
    uint64_t totalKb = 0;     // what the kernel manages, a little below the installed memory
    uint64_t availableKb = 0; // what it could hand out without swapping
    uint64_t wiredKb = 0;     // what it can neither reclaim nor page out (WiredMemory.h)
    std::optional<uint64_t> compressedKb; // the zswap pool, where zswap is on
};

// The counters as `kbOf` gives them: MemTotal, or the installed memory where it has none; MemAvailable, or on
// kernels before 3.14 free plus inactive, the nearest they give (none without either); the zswap pool where zswap
// is on or holds pages.
std::optional<Counters> counters(const KilobytesOf& kbOf, uint64_t installedBytes, bool zswapOn);

// In bytes. Used is what is not available, as `free` counts it; its parts are wired and compressed as the kernel
// counts them and active the rest, so they add up to used. App memory is what programs hold, wired and active:
// never more than used, and never the file cache (the kernel's own Active count holds that too).
struct Figures {
    uint64_t total = 0;
    uint64_t available = 0;
    uint64_t used = 0;
    uint64_t wired = 0;
    uint64_t compressed = 0;
    bool compressedKnown = false; // false where nothing compresses memory
    uint64_t active = 0;
    uint64_t appMemory = 0;
};
Figures figures(const Counters& c);

} // namespace mavrel::memoryuse
