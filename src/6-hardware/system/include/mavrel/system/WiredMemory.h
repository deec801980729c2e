#pragma once
// Wired memory on Linux, for every reader of /proc/meminfo.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace mavrel::wiredmemory {

// Linux keeps no wired count: what the kernel can neither reclaim nor page out stands for it.
inline constexpr std::array<std::string_view, 4> meminfoKeys{"Unevictable", "SUnreclaim", "KernelStack", "PageTables"};

// The sum of those counters (kB) as `kbOf` gives them by key; a counter it has not counts as none, and the sum
// stops at the largest value instead of wrapping.
uint64_t kilobytes(const std::function<std::optional<uint64_t>(std::string_view key)>& kbOf);

} // namespace mavrel::wiredmemory
