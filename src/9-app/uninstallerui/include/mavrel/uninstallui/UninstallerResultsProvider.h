#pragma once
// The uninstaller's results as the browser shows them: the applications' groups (largest first), the search over
// their names, and the three cells of the outline (the application's own row above its groups of files, which
// hold the files). The cells' hover is answered here: the row under the pointer shows its disclosure button.
#include <mavrel/resultsui/ResultCells.h>
#include <mavrel/resultsui/ResultRowCells.h>
#include <mavrel/ui/views/ViewSupport.h>
#include <mavrel/uninstall/UninstallerTree.h>

#include <QHash>

namespace mavrel::uninstallui {

class UninstallerResultsProvider : public resultsui::ResultRowCells {
public:
    static uninstall::GroupedResultsState makeState(const std::vector<uninstall::ApplicationItem>& applications);
    // Keeps the groups whose title contains the text, ignoring case (all of them for an empty text); the
    // highlight follows its group while the search keeps it and is cleared when it hides it.
    static void filterDidChange(uninstall::GroupedResultsState& state, const QString& filter);

    QWidget* makeCell(uninstall::GroupedResultNode& node, QWidget* parent) override;
    void setup(QWidget* cell, const uninstall::GroupedResultNode& node, bool expanded) override;
    int rowHeight(const uninstall::GroupedResultNode& node) const override;
    bool showsGroupRow() const override { return true; }

private:
    ui::ImageRef icon(const QString& name, const QString& fallback);
    resultsui::ResultsIconCache iconCache_;
    QHash<QString, ui::ImageRef> images_;
};

} // namespace mavrel::uninstallui
