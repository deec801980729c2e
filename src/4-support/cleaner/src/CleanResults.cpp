/*
 * Holds the groups a run found as checkable entries and keeps them in step with deletions. The
 * constructor sorts once by size, largest first; the setters then address groups and entries by
 * position, which holds until apply removes entries. checkedPaths gives what to delete, and apply
 * takes the report of a deletion.
 */
#include "mavrel/clean/CleanResults.h"

#include <algorithm>

namespace mavrel::clean {

namespace {

// Removes the deleted paths from an item; true when nothing of it is left.
bool cleanResultsPrune(const CleanScanItem::Ptr& item, const QSet<QString>& deleted)
{
    // An item with a file goes only when its own path was deleted; one without a file goes with
    // the last of its children.
    if (item->file())
        return deleted.contains(item->file()->path());
    auto& children = item->children();
    const size_t before = children.size();
    std::erase_if(children, [&](const CleanScanItem::Ptr& c) { return cleanResultsPrune(c, deleted); });
    if (children.size() != before) {
        quint64 size = 0;
        for (const auto& c : children)
            size += c->size();
        item->setSize(size);
    }
    return children.empty();
}

} // namespace

quint64 CleanResults::Group::size() const
{
    quint64 s = 0;
    for (const auto& e : entries)
        s += e.item->size();
    return s;
}

quint64 CleanResults::Group::checkedSize() const
{
    quint64 s = 0;
    for (const auto& e : entries)
        s += e.checked ? e.item->size() : 0;
    return s;
}

int CleanResults::Group::checkedCount() const
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.checked; }));
}

// Gives 0 for none, 1 for some and 2 for all: two checked of three give 1. Zero is tested first,
// so an empty group is 0 and not 2.
int CleanResults::Group::checkState() const
{
    const int n = checkedCount();
    if (n == 0)
        return 0;
    return n == static_cast<int>(entries.size()) ? 2 : 1;
}

CleanResults::CleanResults(const CleanGroups& groups)
{
    for (auto g : allCleanScanGroups()) {
        Group group{g, {}};
        if (auto it = groups.find(g); it != groups.end()) {
            for (const auto& item : it->second)
                group.entries.push_back({item, false});
        }
        std::stable_sort(group.entries.begin(), group.entries.end(), [](const Entry& a, const Entry& b) { return a.item->size() > b.item->size(); });
        groups_.push_back(std::move(group));
    }
    // The groups come last because their sizes are summed from their entries. Equal sizes keep the
    // order of allCleanScanGroups, and a group without entries stays in the list.
    std::stable_sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) { return a.size() > b.size(); });
}

bool CleanResults::isEmpty() const
{
    return std::all_of(groups_.begin(), groups_.end(), [](const Group& g) { return g.entries.empty(); });
}

quint64 CleanResults::totalSize() const
{
    quint64 s = 0;
    for (const auto& g : groups_)
        s += g.size();
    return s;
}

void CleanResults::setChecked(size_t group, size_t entry, bool checked)
{
    if (group < groups_.size() && entry < groups_[group].entries.size())
        groups_[group].entries[entry].checked = checked;
}

void CleanResults::setGroupChecked(size_t group, bool checked)
{
    if (group >= groups_.size())
        return;
    for (auto& e : groups_[group].entries)
        e.checked = checked;
}

int CleanResults::checkedCount() const
{
    int n = 0;
    for (const auto& g : groups_)
        n += g.checkedCount();
    return n;
}

quint64 CleanResults::checkedSize() const
{
    quint64 s = 0;
    for (const auto& g : groups_)
        s += g.checkedSize();
    return s;
}

QStringList CleanResults::checkedPaths() const
{
    QStringList out;
    for (const auto& g : groups_) {
        for (const auto& e : g.entries) {
            if (e.checked)
                out += e.item->deletionPaths();
        }
    }
    // Where two checked items give the same path, it is kept once, at its first place.
    out.removeDuplicates();
    return out;
}

// A path that failed keeps its entry and check mark. Nothing is sorted again, so what remains
// keeps its order, and the failures replace those of the call before.
void CleanResults::apply(const DeletionReport& report)
{
    const QSet<QString> deleted(report.deleted.begin(), report.deleted.end());
    for (auto& g : groups_)
        std::erase_if(g.entries, [&](const Entry& e) { return cleanResultsPrune(e.item, deleted); });
    lastFailures_ = report.failed;
}

} // namespace mavrel::clean
