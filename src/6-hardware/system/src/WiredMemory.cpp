/*
 * Totals the kilobyte values that the caller's lookup returns for meminfoKeys, counting an absent
 * one as zero.
 */
#include "mavrel/system/WiredMemory.h"

#include "mavrel/Helpers.h"

namespace mavrel::wiredmemory {

uint64_t kilobytes(const std::function<std::optional<uint64_t>(std::string_view key)>& kbOf)
{
    uint64_t sum = 0;
    for (std::string_view key : meminfoKeys)
        sum = saturatingAdd(sum, kbOf(key).value_or(0));
    return sum;
}

} // namespace mavrel::wiredmemory
