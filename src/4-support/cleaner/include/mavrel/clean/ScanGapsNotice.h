#pragma once
// The one line a results page shows when its scan could not read everything or set a folder setting aside.
#include <mavrel/filescan/FileNode.h>

#include <QString>

namespace mavrel::clean {

// "Some items could not be read: 12 folders without permission, 3 names that are not valid text. ...", then each
// folder setting set aside, then each folder of which only the user's own entries were offered, then each mount point
// left out; empty when the scan read everything, set nothing aside and left nothing out.
QString scanGapsNotice(const filescan::ScanGaps& gaps);

} // namespace mavrel::clean
