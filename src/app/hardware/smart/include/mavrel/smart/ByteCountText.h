#pragma once
// Byte-count text of the shared formatter ("Zero KB", "512 bytes", "500 KB", "1.5 MB", "107.37 GB") in the count
// styles the drive-health texts use.
#include <QString>

#include <cstdint>

namespace mavrel::smart {

enum class ByteCountStyle { file, memory, decimal, binary };

// Counts below 0 read as zero bytes.
QString byteCountText(std::int64_t bytes, ByteCountStyle style);

} // namespace mavrel::smart
