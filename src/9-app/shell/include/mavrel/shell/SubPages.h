#pragma once
// The detail pages that look their subject up when they are built: a drive's health, a disk's page, a GPU's
// statistics and page. The lookups read the managers' current lists each time; nothing is cached.
#include "mavrel/shell/Router.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {
class Disk;
class GPUDevice;
} // namespace mavrel

namespace mavrel::shell {

// The text shown in place of a page whose subject is not there ("Drive not found", "Disk not found",
// "GPU not found"); nothing when it is there or the sub-route looks nothing up. A drive's health needs a whole
// drive, not a partition or a volume; of GPUs sharing an id the first in the list is meant.
std::optional<QString> missingSubject(const SubRoute& route, const std::map<QString, std::shared_ptr<Disk>>& allDisks,
                                      const std::vector<std::shared_ptr<const GPUDevice>>& gpus);

} // namespace mavrel::shell
