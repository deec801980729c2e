#pragma once
// Byte-count text of the drive-health texts ("Zero KB", "512 bytes", "500 KB", "1.5 MB", "107.37 GB"), through
// the shared byte formatter (mavrel::byteString).
#include "tolvane/Formatters.h"

#include <QString>

#include <cstdint>

namespace mavrel::smart {

using ByteCountStyle = tolvane::ByteCountFormatter::CountStyle;

// Counts below 0 read as zero bytes.
QString byteCountText(std::int64_t bytes, ByteCountStyle style);

} // namespace mavrel::smart
