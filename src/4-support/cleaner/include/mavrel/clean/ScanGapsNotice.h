#pragma once
// The one line a results page shows when its scan could not read everything.
#include <mavrel/filescan/FileNode.h>

#include <QString>

namespace mavrel::clean {

// "Some items could not be read: 12 folders without permission, 3 names that are not valid text. ..."; empty when
// the scan read everything.
QString scanGapsNotice(const filescan::ScanGaps& gaps);

} // namespace mavrel::clean
