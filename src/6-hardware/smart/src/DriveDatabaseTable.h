/*
 * Declares the drive database array and its length, which the unsized declaration lacks.
 */
#pragma once
#include "mavrel/smart/ATASmartProcessing.h"

#include <cstddef>

namespace mavrel::smart::detail {
extern const drive_settings kDriveDatabaseEntries[];
extern const std::size_t kDriveDatabaseEntryCount;
} // namespace mavrel::smart::detail
