#include "mavrel/uninstallui/UninstallerResultsProvider.h"

#include "mavrel/uninstallui/ApplicationCells.h"

#include <mavrel/resultsui/GroupedResultsBrowser.h>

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
    // Every row of a kind shows one of a few pictures: each is drawn once.
    const QString key = name + QLatin1Char('\n') + fallback;
    if (const auto known = images_.constFind(key); known != images_.constEnd())
        return *known;
    QIcon icon = iconCache_.icon(name, fallback);
    // Without an icon theme the catalogue's drawing stands for every application.
    if (icon.isNull() && fallback == QLatin1String("application-x-executable"))
        icon = iconCache_.icon(QStringLiteral("apps-icon"), {});
    ui::ImageRef image = icon.isNull() ? ui::ImageRef() : ui::makeImage(icon.pixmap(64, 64).toImage());
    images_.insert(key, image);
    return image;
}

QWidget* UninstallerResultsProvider::makeCell(GroupedResultNode& node, QWidget* parent)
{
    const auto report = [this, &node](bool on) {
        if (selectionChanged)
            selectionChanged(node, on);
    };
    const auto open = [this, &node](bool on) {
        if (expansionChanged)
            expansionChanged(node, on);
    };
    if (node.isGroup()) {
        auto* cell = new ApplicationItemCellView(parent);
        cell->callbacks = {report, open, [](bool over, ApplicationItemCellView* c) { c->setHoverHighlighted(over); }};
        return cell;
    }
    if (node.isSubGroup()) {
        auto* cell = new ApplicationResourceGroupCellView(parent);
        cell->callbacks = {report, open, [](bool over, ApplicationResourceGroupCellView* c) { c->setHoverHighlighted(over); }};
        return cell;
    }
    auto* cell = new ApplicationFileCellView(parent);
    cell->callbacks = {report};
    return cell;
}

void UninstallerResultsProvider::setup(QWidget* cell, const GroupedResultNode& node, bool expanded)
{
    const QString size = resultsui::resultsBytes(node.size);
    // The cells indent themselves by their level below the application.
    int level = 0;
    for (const GroupedResultNode* p = &node; p && !p->isGroup(); p = p->parent())
        ++level;
    const bool expandable = !node.children().empty();
    if (auto* item = qobject_cast<ApplicationItemCellView*>(cell)) {
        item->setup({node.title(), size, icon(node.iconName, QStringLiteral("application-x-executable")), expandable, node.state, expanded});
    } else if (auto* group = qobject_cast<ApplicationResourceGroupCellView*>(cell)) {
        group->setup({node.title(), size, expandable, node.state, expanded});
        group->setIndentationLevel(level);
    } else if (auto* file = qobject_cast<ApplicationFileCellView*>(cell)) {
        file->setup({node.title(), size, icon(node.iconName, QStringLiteral("text-x-generic")), node.state});
        file->setToolTip(node.toolTip);
        file->setIndentationLevel(level);
    }
}

int UninstallerResultsProvider::rowHeight(const GroupedResultNode& node) const
{
    if (node.isGroup())
        return int(ApplicationItemCellView::height);
    if (node.isSubGroup())
        return int(ApplicationResourceGroupCellView::height);
    return int(ApplicationFileCellView::height);
}

} // namespace mavrel::uninstallui
