#pragma once
// Texts of the storage model.
#include "mavrel/strings/Localized.h"

#include <QString>

#include <cstdint>

namespace mavrel::storage_detail {
// Byte count in the file style (decimal units), as the platform's byte-count formatter writes it.
QString byteString(int64_t count);
// value × 100 rounded half away from zero, then U+2008 and "%".
QString roundedFractionPercentageString(double fraction);
} // namespace mavrel::storage_detail
