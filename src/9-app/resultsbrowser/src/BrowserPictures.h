#pragma once
// What the group list, the entries outline and the delete bar show alike of a node: its check state and picture.
#include <mavrel/uninstall/GroupedResults.h>

#include <QIcon>

namespace mavrel::resultsui {

Qt::CheckState browserQtState(uninstall::CheckState s);
class ResultsIconCache;
// The picture an entry shows when its own is missing: a folder's for a sub-group, a file's otherwise.
QString browserEntryFallback(const uninstall::GroupedResultNode& n);
QIcon browserEntryIcon(const uninstall::GroupedResultNode& n, ResultsIconCache& icons);

} // namespace mavrel::resultsui
