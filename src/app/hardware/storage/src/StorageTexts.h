#pragma once
// Texts of the storage model: the catalogue's when it is linked, else the English defaults.
#include <QString>

#include <cstdint>

#ifdef MAVREL_STORAGE_HAVE_STRINGS
#include "mavrel/strings/Localized.h"
#define STORAGE_TEXT(accessor, englishDefault) (::mavrel::Localized::accessor())
#else
#define STORAGE_TEXT(accessor, englishDefault) (QStringLiteral(englishDefault))
#endif

namespace mavrel::storage_detail {
// Byte count in the file style (decimal units), as the platform's byte-count formatter writes it.
QString byteString(int64_t count);
// value × 100 rounded half away from zero, then U+2008 and "%".
QString roundedFractionPercentageString(double fraction);
} // namespace mavrel::storage_detail
