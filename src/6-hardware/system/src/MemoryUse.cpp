/*
 * Derives memory figures in two steps: counters picks kilobyte values through a lookup function,
 * with fallbacks for missing ones, and figures turns them into byte counts clamped so that the
 * parts never exceed the whole.
 */
#include "mavrel/system/MemoryUse.h"

#include "mavrel/Helpers.h"
#include "mavrel/system/WiredMemory.h"

#include <algorithm>

namespace mavrel::memoryuse {

std::optional<Counters> counters(const KilobytesOf& kbOf, uint64_t installedBytes, bool zswapOn)
{
    Counters c;
    c.totalKb = kbOf("MemTotal").value_or(installedBytes / 1024);
    if (const auto available = kbOf("MemAvailable")) {
        c.availableKb = *available;
    } else {
        const auto memFree = kbOf("MemFree");
        if (!memFree)
            return std::nullopt;
        c.availableKb = saturatingAdd(*memFree, kbOf("Inactive").value_or(0));
    }
    c.wiredKb = wiredmemory::kilobytes(kbOf);
    const uint64_t zswap = kbOf("Zswap").value_or(0);
    // An empty compressedKb means unknown, unlike a known zero.
    if (zswapOn || zswap > 0)
        c.compressedKb = zswap;
    return c;
}

namespace {
uint64_t bytesOfKb(uint64_t kb) { return saturatingMultiply<uint64_t>(kb, 1024); }
} // namespace

Figures figures(const Counters& c)
{
    Figures f;
    f.total = bytesOfKb(c.totalKb);
    // Clamped to the total, so the unsigned subtraction below cannot wrap.
    f.available = std::min(bytesOfKb(c.availableKb), f.total);
    f.used = f.total - f.available;
    f.wired = std::min(bytesOfKb(c.wiredKb), f.used);
    f.compressedKnown = c.compressedKb.has_value();
    // Wired is served first and compressed gets at most the rest: with 10 used, 7 wired and 5
    // compressed, compressed becomes 3 and active 0.
    f.compressed = std::min(bytesOfKb(c.compressedKb.value_or(0)), f.used - f.wired);
    f.active = f.used - f.wired - f.compressed;
    f.appMemory = f.wired + f.active;
    return f;
}

} // namespace mavrel::memoryuse
