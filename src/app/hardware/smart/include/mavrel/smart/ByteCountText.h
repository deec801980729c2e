#pragma once
// Byte-count text in the platform formatter's manner ("Zero KB", "512 bytes", "500 KB", "1.5 MB", "107.37 GB").
// Stand-in for the foundation's byte-count formatting until the shared one exists.
#include <QString>

#include <cstdint>

namespace mavrel::smart {

enum class ByteCountStyle { file, memory, decimal, binary };

// Counts below 0 read as zero bytes.
QString byteCountText(std::int64_t bytes, ByteCountStyle style);

} // namespace mavrel::smart
