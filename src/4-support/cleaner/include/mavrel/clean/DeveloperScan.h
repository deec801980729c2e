#pragma once
// What software development leaves in the home folder: the tools' download and build caches and core dumps.
#include "mavrel/clean/CleanItems.h"
#include "mavrel/clean/CleanPaths.h"
#include "mavrel/clean/CleanProcedures.h"

#include <mavrel/filescan/ScanProcedures.h>

namespace mavrel::clean {

// One top-level item per cache folder that exists (a real folder, not a link), named "<tool> Caches", whose
// finds are the folder's entries; one "Core Dumps" item for the core files at the top of the home folder.
// Every find is measured once and a top-level item's size is the sum of its finds. Runs its steps one at a
// time; cancelled, its output stays pending.
class DeveloperCleanScanProcedure : public ops::OutputGroup<CleanItemSet, ops::GroupProcedure>, public CleanStepGaps {
public:
    static std::shared_ptr<DeveloperCleanScanProcedure> make(const CleanPaths& paths, filescan::DiskScanner::ProgressHandler progress = {});

private:
    void insert(CleanScanItem::Ptr item);
    void calculateSizes();

    std::mutex itemsMutex_;
    CleanItemSet topLevelItems_;
};

// "core" or "core.<digits>": what the kernel's default core pattern writes into the working folder.
bool isCoreDumpName(const QString& name);

} // namespace mavrel::clean
