#pragma once
// The uninstaller's results as the browser shows them: the applications' groups (largest first), the search over
// their names, and the three cells of the outline (the application's own row above its groups of files, which
// hold the files), each a kind of cell of the browser's outline.
#include <mavrel/resultsui/ResultCellViews.h>
#include <mavrel/resultsui/ResultCells.h>
#include <mavrel/ui/views/ViewSupport.h>
#include <mavrel/uninstall/UninstallerTree.h>

namespace mavrel::uninstallui {

class UninstallerResultsProvider {
public:
    static uninstall::GroupedResultsState makeState(const std::vector<uninstall::ApplicationItem>& applications);
    // Keeps the groups whose title contains the text, ignoring case (all of them for an empty text); the
    // highlight follows its group while the search keeps it and is cleared when it hides it.
    static void filterDidChange(uninstall::GroupedResultsState& state, const QString& filter);

    // The application's row (the group itself), its groups of files and the files, for addCellKind on a browser
    // that shows the group's row. They draw their icons through this object, which outlives the browser.
    std::vector<resultsui::GroupedResultsCellKind> cellKinds();

private:
    ui::ImageRef icon(const QString& name, const QString& fallback);
    resultsui::ResultsIconCache iconCache_;
};

} // namespace mavrel::uninstallui
