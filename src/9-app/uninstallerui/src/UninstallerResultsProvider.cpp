#include "mavrel/uninstallui/UninstallerResultsProvider.h"

#include "mavrel/uninstallui/ApplicationCells.h"

#include <mavrel/resultsui/GroupedResultsViewController.h>

#include <algorithm>

namespace mavrel::uninstallui {

using uninstall::GroupedResultNode;

uninstall::GroupedResultsState UninstallerResultsProvider::makeState(const std::vector<uninstall::ApplicationItem>& applications)
{
    return uninstall::GroupedResultsState(uninstall::buildUninstallerTree(applications));
}

void UninstallerResultsProvider::filterDidChange(uninstall::GroupedResultsState& state, const QString& filter)
{
    const auto highlighted = state.highlightedGroup();
    state.groups = uninstall::filterGroups(state.allGroups, filter);
    const auto at = std::find(state.groups.begin(), state.groups.end(), highlighted);
    if (highlighted && at != state.groups.end())
        state.highlightedGroupIndex = int(at - state.groups.begin()) + 1;
    else
        state.highlightedGroupIndex = std::nullopt;
}

ui::ImageRef UninstallerResultsProvider::icon(const QString& name, const QString& fallback)
{
    // Every row of a kind shows one of a few pictures: each is drawn once per appearance.
    return iconCache_.image(name, fallback);
}

namespace {

// The cells indent themselves by their level below the application.
int providerCellLevel(const GroupedResultNode& node)
{
    int level = 0;
    for (const GroupedResultNode* p = &node; p && !p->isGroup(); p = p->parent())
        ++level;
    return level;
}

} // namespace

std::vector<resultsui::GroupedResultsCellKind> UninstallerResultsProvider::cellKinds()
{
    using resultsui::GroupedResultsCellCallbacks;
    const auto opens = [](const GroupedResultNode& node) { return !node.children().empty(); };
    std::vector<resultsui::GroupedResultsCellKind> kinds(3);

    auto& file = kinds[0];
    file.accepts = [](const GroupedResultNode& node) { return !node.isGroup() && !node.isSubGroup(); };
    file.make = [] { return new ApplicationFileCellView; };
    file.setup = [this](QWidget& w, const GroupedResultNode& node, const GroupedResultsCellCallbacks& callbacks) {
        auto& cell = static_cast<ApplicationFileCellView&>(w);
        cell.setup({node.title(), resultsui::resultsBytes(node.size), icon(node.iconName, QStringLiteral("text-x-generic")), node.state});
        cell.setToolTip(node.toolTip);
        cell.setIndentationLevel(providerCellLevel(node));
        cell.callbacks = {callbacks.selectionChanged};
    };
    file.height = [](const GroupedResultNode&) { return int(ApplicationFileCellView::height); };
    file.tracksHover = [](const GroupedResultNode&) { return false; };

    auto& group = kinds[1];
    group.accepts = [](const GroupedResultNode& node) { return node.isSubGroup(); };
    group.make = [] { return new ApplicationResourceGroupCellView; };
    group.setup = [opens](QWidget& w, const GroupedResultNode& node, const GroupedResultsCellCallbacks& callbacks) {
        auto& cell = static_cast<ApplicationResourceGroupCellView&>(w);
        cell.setup({node.title(), resultsui::resultsBytes(node.size), opens(node), node.state, node.isExpanded});
        cell.setIndentationLevel(providerCellLevel(node));
        cell.callbacks = callbacks;
    };
    group.height = [](const GroupedResultNode&) { return int(ApplicationResourceGroupCellView::height); };
    // Hover is reported for every row of the two upper kinds, also those that cannot open.
    group.tracksHover = [](const GroupedResultNode&) { return true; };

    auto& application = kinds[2];
    application.accepts = [](const GroupedResultNode& node) { return node.isGroup(); };
    application.make = [] { return new ApplicationItemCellView; };
    application.setup = [this, opens](QWidget& w, const GroupedResultNode& node, const GroupedResultsCellCallbacks& callbacks) {
        auto& cell = static_cast<ApplicationItemCellView&>(w);
        cell.setup({node.title(), resultsui::resultsBytes(node.size), icon(node.iconName, QStringLiteral("application-x-executable")), opens(node),
                    node.state, node.isExpanded});
        cell.callbacks = callbacks;
    };
    application.height = [](const GroupedResultNode&) { return int(ApplicationItemCellView::height); };
    application.tracksHover = [](const GroupedResultNode&) { return true; };
    return kinds;
}

} // namespace mavrel::uninstallui
