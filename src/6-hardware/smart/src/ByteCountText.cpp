/*
 * Formats byte counts as text, treating negative counts as zero and allowing every unit.
 */
#include "mavrel/smart/ByteCountText.h"

#include "mavrel/NumberFormatting.h"

namespace mavrel::smart {

QString byteCountText(std::int64_t bytes, ByteCountStyle style)
{
    return byteString(qint64(bytes < 0 ? 0 : bytes), tolvane::ByteCountFormatter::useAll, style);
}

} // namespace mavrel::smart
