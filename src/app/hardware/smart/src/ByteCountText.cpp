/*
 * Translates the drive-health count style into the shared formatter's style of the same name and
 * formats with every unit allowed; negative counts are raised to 0 first, so -5 reads as 0 does.
 */
#include "mavrel/smart/ByteCountText.h"

#include "tolvane/Formatters.h"

namespace mavrel::smart {

QString byteCountText(std::int64_t bytes, ByteCountStyle style)
{
    using F = tolvane::ByteCountFormatter;
    F::CountStyle s = F::CountStyle::file;
    switch (style) {
    case ByteCountStyle::file: s = F::CountStyle::file; break;
    case ByteCountStyle::memory: s = F::CountStyle::memory; break;
    case ByteCountStyle::decimal: s = F::CountStyle::decimal; break;
    case ByteCountStyle::binary: s = F::CountStyle::binary; break;
    }
    return F(F::useAll, s).string(bytes < 0 ? 0 : bytes);
}

} // namespace mavrel::smart
