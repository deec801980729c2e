#pragma once
// What the attribute presets and the attribute formatting share.
#include "mavrel/smart/ATASmartProcessing.h"

namespace mavrel::smart::detail {

enum Format : ata_attr_raw_format {
    fRaw8 = 1, fRaw16, fRaw48, fHex48, fRaw56, fHex56, fRaw64, fHex64, fRaw16Raw16, fRaw16Avg16, fRaw24Raw8,
    fRaw24Raw24, fRaw24Raw32, fSec2Hour, fMin2Hour, fHalfMin2Hour, fMsec24Hour32, fTempMinMax, fTemp10x,
};

// A compiled-in table that breaks its own rules: the program cannot go on.
[[noreturn]] void tableFault(const char* what);

} // namespace mavrel::smart::detail
