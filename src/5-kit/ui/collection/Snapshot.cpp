/*
 * Flattens sections into an indexed snapshot, compares two snapshots, and works out where items
 * lie and where a drop would land. Snapshot::build comes first: it fixes the section and item
 * indices that layoutSnapshot carries over into the geometry and that dropTarget returns as paths.
 * Its unique keys are what diffSnapshots compares.
 */
#include "mavrel/ui/collection/CollectionView.h"

#include <algorithm>
#include <unordered_set>

namespace mavrel::ui {

// ----- Snapshot -----

namespace {

// Adds an item before its children, so rows appear in reading order, and a collapsed item hides
// its whole subtree. The depth limit ends the recursion if children form a loop.
void appendOutline(const std::shared_ptr<OutlineViewCellModel>& m, std::vector<CellModelPtr>& out, int depth)
{
    out.push_back(m);
    if (!m->isExpanded || depth > 1000)
        return;
    for (const auto& child : m->children)
        appendOutline(child, out, depth + 1);
}

} // namespace

// Null sections and items are dropped, so indices in the snapshot can be lower than those in the
// input. Keys run parallel to the flattened items, section by section.
Snapshot Snapshot::build(const std::vector<SectionPtr>& sections)
{
    Snapshot s;
    s.sections.reserve(sections.size());
    s.keys.reserve(sections.size());
    std::unordered_map<QString, int> seen;
    for (const SectionPtr& section : sections) {
        if (!section)
            continue;
        Entry e{section, {}};
        e.items.reserve(section->items.size());
        for (const CellModelPtr& item : section->items) {
            if (!item)
                continue;
            if (auto outline = std::dynamic_pointer_cast<OutlineViewCellModel>(item))
                appendOutline(outline, e.items, 0);
            else
                e.items.push_back(item);
        }
        std::vector<QString> keys;
        keys.reserve(e.items.size());
        for (const CellModelPtr& item : e.items) {
            // The counter spans the sections, which makes repeated identifiers distinct across the
            // whole snapshot. A second "a" becomes "a", the separator and 1, while the first keeps
            // its plain identifier.
            const int n = seen[item->identifier]++;
            keys.push_back(n == 0 ? item->identifier : item->identifier + QStringLiteral("\x1f") + QString::number(n));
        }
        s.sections.push_back(std::move(e));
        s.keys.push_back(std::move(keys));
    }
    return s;
}

int Snapshot::itemCount() const
{
    int n = 0;
    for (const Entry& e : sections)
        n += static_cast<int>(e.items.size());
    return n;
}

const CollectionViewSection* Snapshot::section(int index) const
{
    if (index < 0 || index >= sectionCount())
        return nullptr;
    return sections[static_cast<std::size_t>(index)].section.get();
}

// The plain pointer stays valid because the snapshot still holds the shared one, so it must not be
// kept longer than the snapshot.
const CollectionViewCellModel* Snapshot::item(IndexPath path) const
{
    return itemPtr(path).get();
}

// A path out of range gives null, so a path from an older snapshot can be looked up without
// checking it first.
CellModelPtr Snapshot::itemPtr(IndexPath path) const
{
    if (path.section < 0 || path.section >= sectionCount())
        return nullptr;
    const auto& items = sections[static_cast<std::size_t>(path.section)].items;
    if (path.item < 0 || path.item >= static_cast<int>(items.size()))
        return nullptr;
    return items[static_cast<std::size_t>(path.item)];
}

// Compares keys alone: a moved item counts as kept, and changed content does not show. Going from
// a, b, c to c, b, d keeps 2, inserts d and removes a. Insertions follow the new order and
// removals the old one.
SnapshotDiff diffSnapshots(const Snapshot& from, const Snapshot& to)
{
    SnapshotDiff d;
    std::unordered_set<QString> old;
    for (const auto& keys : from.keys)
        old.insert(keys.begin(), keys.end());
    std::unordered_set<QString> now;
    for (const auto& keys : to.keys)
        for (const QString& k : keys) {
            now.insert(k);
            if (old.count(k))
                ++d.kept;
            else
                d.inserted.push_back(k);
        }
    // This pass needs the complete set of new keys, so it cannot be merged into the loop above.
    for (const auto& keys : from.keys)
        for (const QString& k : keys)
            if (!now.count(k))
                d.removed.push_back(k);
    return d;
}

// Stacks the sections from top to bottom, each starting where the previous one ended: after
// heights of 100 and 50, a third section starts at 150. A section without a layout uses the empty
// layout but still gets an entry, which keeps the indices aligned with the snapshot.
CollectionGeometry layoutSnapshot(const Snapshot& snapshot, QSizeF container)
{
    CollectionGeometry g;
    g.sections.reserve(snapshot.sections.size());
    const LayoutEnvironment env{container, container};
    double y = 0;
    for (int i = 0; i < snapshot.sectionCount(); ++i) {
        const auto& entry = snapshot.sections[static_cast<std::size_t>(i)];
        const LayoutSection section = entry.section->sectionLayout ? entry.section->sectionLayout->layout(env, i, snapshot) : LayoutSection::empty();
        SectionGeometry geo = layoutSection(section, static_cast<int>(entry.items.size()), container, y);
        y += geo.height;
        g.sections.push_back(std::move(geo));
    }
    g.height = y;
    return g;
}

// The middle half of an item means a drop onto it, and the outer quarters mean before it or before
// its successor. In a row 40 high, 5 is before, 20 is on and 35 is before the next.
std::optional<std::pair<IndexPath, DropOperation>> dropTarget(const CollectionGeometry& geometry, QPointF point)
{
    if (geometry.sections.empty())
        return std::nullopt;
    for (int s = 0; s < static_cast<int>(geometry.sections.size()); ++s) {
        const auto& items = geometry.sections[static_cast<std::size_t>(s)].items;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const QRectF& f = items[static_cast<std::size_t>(i)];
            if (!f.contains(point))
                continue;
            // Along the longer side: rows split by height, cards by width.
            const bool vertical = f.height() <= f.width();
            const double at = vertical ? point.y() - f.top() : point.x() - f.left();
            const double length = vertical ? f.height() : f.width();
            if (!(length > 0) || (at >= length / 4 && at <= length * 3 / 4))
                return std::pair{IndexPath{s, i}, DropOperation::on};
            if (at < length / 4)
                return std::pair{IndexPath{s, i}, DropOperation::before};
            // After the last item this index equals the item count, which means the end of the
            // section.
            return std::pair{IndexPath{s, i + 1}, DropOperation::before};
        }
    }
    // A point outside the items, such as a gap or the space below, appends to the last section.
    const int last = static_cast<int>(geometry.sections.size()) - 1;
    return std::pair{IndexPath{last, static_cast<int>(geometry.sections.back().items.size())}, DropOperation::before};
}

} // namespace mavrel::ui
