#pragma once
#include "tolvane/Json.h"

namespace mavrel::monitordetail {
// Seconds since 1970, the timestamp of every report.
inline double now1970() { return tolvane::Date::now().timeIntervalSince1970(); }
} // namespace mavrel::monitordetail
