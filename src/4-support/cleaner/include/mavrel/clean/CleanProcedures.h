#pragma once
// The cleaner's own scan steps: the entries of a cache or log folder named after the applications they belong
// to, and the rotated files of the system log folder.
#include "mavrel/clean/Applications.h"
#include "mavrel/clean/CleanItems.h"

#include <mavrel/filescan/ScanProcedures.h>

#include <functional>

namespace mavrel::clean {

// What a step's folder scans left out, added up as each one ends; final once the step's output is ready. Scans
// of the home folder's visible part are kept apart: the walk of the home folder reads those places again.
class CleanStepGaps : public filescan::KeptScanGaps {
public:
    filescan::ScanGaps visibleHomeGaps() const { return visibleHome_.gaps(); }
    void addVisibleHomeGaps(const filescan::ScanGaps& more) { visibleHome_.addGaps(more); }

private:
    filescan::KeptScanGaps visibleHome_;
};

// Lists a folder one level deep; every entry becomes an item, named "%@ Caches" after the application it belongs
// to, with that application's icon.
class CleanMatchingScanProcedure : public ops::OutputGroup<CleanItemSet, ops::GroupProcedure>, public CleanStepGaps {
public:
    static std::shared_ptr<CleanMatchingScanProcedure> make(const QString& folder, std::vector<ApplicationBundle> applications,
                                                            filescan::DiskScanner::ProgressHandler progress = {});
};

CleanScanItem::Ptr matchedItem(const filescan::FileNode::Ptr& node, const std::vector<ApplicationBundle>& applications);

// The logs of the state folder (isOfferedUserLog), where the applications keep them beside their state: one lying
// there is matched to its application as the folder's entries are; one in an application's folder is named by its
// path there ("editor/log").
class UserLogScanProcedure : public ops::OutputGroup<CleanItemSet, ops::GroupProcedure>, public CleanStepGaps {
public:
    static std::shared_ptr<UserLogScanProcedure> make(const QString& folder, std::vector<ApplicationBundle> applications,
                                                      filescan::DiskScanner::ProgressHandler progress = {});
};

// The rotated logs of the system log folder, three levels deep, the journal never entered.
class SystemLogScanProcedure : public ops::OutputGroup<CleanItemSet, ops::GroupProcedure>, public CleanStepGaps {
public:
    static std::shared_ptr<SystemLogScanProcedure> make(const QString& folder, filescan::DiskScanner::ProgressHandler progress = {});
};

} // namespace mavrel::clean
