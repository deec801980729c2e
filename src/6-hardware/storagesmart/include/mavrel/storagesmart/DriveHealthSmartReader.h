#pragma once
// The storage model's S.M.A.R.T. reader on this machine: the drive-health plug-ins over the kernel's disks.
#include "mavrel/storage/StorageServices.h"

#include <memory>

namespace mavrel {

std::shared_ptr<StorageSmartReader> makeDriveHealthSmartReader();

} // namespace mavrel
