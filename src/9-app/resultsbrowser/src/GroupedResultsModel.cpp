/*
 * Presents one group of results as a two-column Qt tree, name with check mark and picture, then
 * size. An index carries a raw node pointer, so lookups go straight from index to node and the
 * nodes must outlive the indexes handed out. A check passes through setData to the node, and the
 * model then compares the tree with the states it last announced and signals the rows that differ.
 * Replacing the group or switching the group row resets the model.
 */
#include "mavrel/resultsui/GroupedResultsViewController.h"
#include "mavrel/resultsui/ResultCells.h"

#include "BrowserPictures.h"

namespace mavrel::resultsui {

using uninstall::CheckState;
using uninstall::GroupedResultNode;

Qt::CheckState browserQtState(CheckState s)
{
    return s == CheckState::on ? Qt::Checked : s == CheckState::mixed ? Qt::PartiallyChecked : Qt::Unchecked;
}

QString browserEntryFallback(const GroupedResultNode& n)
{
    return n.isSubGroup() ? QStringLiteral("folder") : QStringLiteral("text-x-generic");
}

// The picture of an entry, in the outline and in the delete bar alike.
QIcon browserEntryIcon(const GroupedResultNode& n, ResultsIconCache& icons)
{
    return icons.icon(n.iconName, browserEntryFallback(n));
}

QIcon GroupedResultsModel::entryIcon(const GroupedResultNode& node) const
{
    return browserEntryIcon(node, icons_);
}

// The remembered states are keyed by node address, so they are dropped with the old group and
// filled again from the new one. Without that filling, the first announceChecks would report every
// row as changed.
void GroupedResultsModel::setGroup(GroupedResultNode::Ptr group)
{
    beginResetModel();
    group_ = std::move(group);
    announced_.clear();
    if (group_) {
        announced_[group_.get()] = group_->state;
        rememberChecks(*group_);
    }
    endResetModel();
}

// A full reset is needed because the switch moves every entry one level down or up, which changes
// the parent of existing indexes.
void GroupedResultsModel::setShowsGroupRow(bool shows)
{
    beginResetModel();
    showsGroupRow_ = shows;
    endResetModel();
}

void GroupedResultsModel::rememberChecks(const GroupedResultNode& holder)
{
    for (const auto& child : holder.children()) {
        announced_[child.get()] = child->state;
        rememberChecks(*child);
    }
}

GroupedResultNode* GroupedResultsModel::nodeAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<GroupedResultNode*>(index.internalPointer()) : nullptr;
}

// An invalid parent stands for the group itself, so with the group row hidden its children are the
// top-level rows. The result is null when no group is set.
GroupedResultNode* GroupedResultsModel::holder(const QModelIndex& parent) const
{
    return parent.isValid() ? nodeAt(parent) : group_.get();
}

QModelIndex GroupedResultsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (showsGroupRow_ && !parent.isValid())
        return row == 0 && group_ ? createIndex(0, column, group_.get()) : QModelIndex();
    const GroupedResultNode* h = holder(parent);
    if (!h || row < 0 || size_t(row) >= h->children().size())
        return {};
    return createIndex(row, column, h->children()[size_t(row)].get());
}

// Must mirror index(). An entry directly under the group has the group row as parent when that row
// is shown, and none otherwise. Deeper down, the parent's row is found by a linear search among
// its siblings.
QModelIndex GroupedResultsModel::parent(const QModelIndex& child) const
{
    GroupedResultNode* n = nodeAt(child);
    GroupedResultNode* p = n ? n->parent() : nullptr;
    if (showsGroupRow_ && p && p == group_.get())
        return createIndex(0, 0, p);
    if (!p || p == group_.get() || !p->parent())
        return {};
    const auto& siblings = p->parent()->children();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == p)
            return createIndex(int(i), 0, p);
    return {};
}

int GroupedResultsModel::rowCount(const QModelIndex& parent) const
{
    // By Qt convention only column 0 has children, so the size column reports none.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    if (showsGroupRow_ && !parent.isValid())
        return group_ ? 1 : 0;
    const GroupedResultNode* h = holder(parent);
    return h ? int(h->children().size()) : 0;
}

QVariant GroupedResultsModel::data(const QModelIndex& index, int role) const
{
    const GroupedResultNode* n = nodeAt(index);
    if (!n)
        return {};
    if (index.column() == 1)
        return role == Qt::DisplayRole ? QVariant(resultsBytes(n->size)) : role == Qt::TextAlignmentRole ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    switch (role) {
    case Qt::DisplayRole: return n->title();
    case Qt::ToolTipRole: return plainToolTip(n->toolTip);
    case Qt::CheckStateRole: return browserQtState(n->state);
    case Qt::DecorationRole: return entryIcon(*n);
    default: return {};
    }
}

bool GroupedResultsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    GroupedResultNode* n = nodeAt(index);
    if (!n || role != Qt::CheckStateRole)
        return false;
    // An entry that is already on is cleared even if the incoming value is Checked; a mixed one
    // given Checked becomes wholly checked.
    n->setChecked(value.toInt() != Qt::Unchecked && n->state != CheckState::on);
    announceChecks();
    Q_EMIT checksChanged();
    return true;
}

// Walks the whole group, since one check can alter entries above and below it, and joins
// neighbouring changed rows into one signal. If rows 2, 3 and 4 of 6 changed, row 5 closes the run
// and a single dataChanged covers 2 to 4.
void GroupedResultsModel::announceChecks()
{
    // Only the marks change here, never a row's height: the view need not measure anything again.
    const QList<int> roles{Qt::CheckStateRole};
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        if (showsGroupRow_ && !parent.isValid()) {
            if (!group_)
                return;
            auto [it, fresh] = announced_.try_emplace(group_.get(), group_->state);
            if (fresh || it->second != group_->state)
                Q_EMIT dataChanged(index(0, 0), index(0, 0), roles);
            it->second = group_->state;
            walk(index(0, 0));
            return;
        }
        const GroupedResultNode* h = holder(parent);
        if (!h)
            return;
        const auto& children = h->children();
        int runStart = -1;
        auto closeRun = [&](int end) {
            if (runStart >= 0)
                Q_EMIT dataChanged(index(runStart, 0, parent), index(end, 0, parent), roles);
            runStart = -1;
        };
        for (size_t r = 0; r < children.size(); ++r) {
            const GroupedResultNode* n = children[r].get();
            // A node not seen before is inserted with its current state and counts as changed.
            auto [it, fresh] = announced_.try_emplace(n, n->state);
            const bool changed = fresh || it->second != n->state;
            it->second = n->state;
            if (changed && runStart < 0)
                runStart = int(r);
            else if (!changed)
                closeRun(int(r) - 1);
            // Descends even when this row's mark is unchanged: a mixed entry can stay mixed while
            // its children change.
            if (!n->children().empty())
                walk(index(int(r), 0, parent));
        }
        // Closes a run that reaches the last row; does nothing if none is open.
        closeRun(int(children.size()) - 1);
    };
    walk({});
}

Qt::ItemFlags GroupedResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant GroupedResultsModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Name") : QStringLiteral("Size");
}

} // namespace mavrel::resultsui
