/*
 * Checks the tree behind the grouped results: how ticks and sizes travel between nodes and their
 * parents, what is left after deleted items are dropped, and where the highlight goes when groups
 * vanish. Most tests start from one small tree with known sizes, and the last builds its tree from
 * leftovers. Deletion is played through by dropping chosen nodes, so no file is touched.
 */
#include "mavrel/uninstall/GroupedResults.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mavrel::uninstall;
using N = GroupedResultNode;

namespace {

// Returns the new node so a test can keep hold of it after the tree has let it go. The sizes above
// it are brought up to date separately, by updateSize().
N::Ptr leaf(const N::Ptr& parent, const char* title, quint64 size)
{
    auto n = N::make(NodeRole::item, QString::fromLatin1(title));
    n->size = size;
    parent->append(n);
    return n;
}

// group → sub-group "cat" (a 10, b 20, c 30) and plain item d 5.
struct Tree {
    N::Ptr group = N::make(NodeRole::group, QStringLiteral("App"));
    N::Ptr cat = N::make(NodeRole::subGroup, QStringLiteral("Caches"));
    N::Ptr a, b, c, d;
    Tree()
    {
        group->append(cat);
        a = leaf(cat, "a", 10);
        b = leaf(cat, "b", 20);
        c = leaf(cat, "c", 30);
        d = leaf(group, "d", 5);
        // From the bottom up: cat gets 10 + 20 + 30 = 60, and the group then 60 + 5 = 65.
        cat->updateSize();
        group->updateSize();
    }
};

} // namespace

TEST(GroupedResults, SelectionOfParentsFollowsChildren)
{
    Tree t;
    EXPECT_EQ(t.group->size, 65u);
    // A tick also changes the parents. One of three leaves makes cat mixed; all three turn cat on,
    // but the group stays mixed until d is ticked as well.
    t.a->setChecked(true);
    EXPECT_EQ(t.cat->state, CheckState::mixed);
    EXPECT_EQ(t.group->state, CheckState::mixed);
    t.b->setChecked(true);
    t.c->setChecked(true);
    EXPECT_EQ(t.cat->state, CheckState::on);
    EXPECT_EQ(t.group->state, CheckState::mixed);
    t.d->setChecked(true);
    EXPECT_EQ(t.group->state, CheckState::on);
    // In the other direction, a change on a parent reaches every node below it.
    t.group->setChecked(false);
    for (const auto& n : t.group->descendants())
        EXPECT_EQ(n->state, CheckState::off);
    // A node without children is never recomputed.
    t.d->state = CheckState::on;
    EXPECT_FALSE(t.d->updateSelection());
    EXPECT_EQ(t.d->state, CheckState::on);
}

TEST(GroupedResults, ShallowSelectionListsSubGroupChildrenAndCountsItems)
{
    Tree t;
    t.cat->setChecked(true);
    // With the last argument false the checked sub-group is represented by its three leaves, 10 +
    // 20 + 30 = 60; with true, further down, cat itself is listed ahead of them.
    const auto sel = selectedItems({t.group}, true, false, false);
    ASSERT_EQ(sel.size(), 3u);
    EXPECT_EQ(sel[0], t.a);
    EXPECT_EQ(totalSize(sel), 60u);
    EXPECT_EQ(totalItems({t.group}), 5);
    const auto withSub = selectedItems({t.group}, true, false, true);
    EXPECT_EQ(withSub.front(), t.cat);
}

TEST(GroupedResults, DroppingDeletedItemsRemovesExactlyThem)
{
    Tree t;
    t.a->setChecked(true);
    t.c->setChecked(true);
    // Drops 10 + 30, so cat goes from 60 to 20 and the group from 65 to 25. The only leaf left is
    // unticked, which turns both parents from mixed to off.
    const auto changes = dropFromParents({t.a, t.c});
    EXPECT_TRUE(changes.removedGroups.empty());
    ASSERT_EQ(t.cat->children().size(), 1u);
    EXPECT_EQ(t.cat->children()[0], t.b);
    EXPECT_EQ(t.cat->size, 20u);
    EXPECT_EQ(t.group->size, 25u);
    EXPECT_EQ(t.cat->state, CheckState::off);
    EXPECT_EQ(t.group->state, CheckState::off);
    ASSERT_EQ(changes.removedItems.count(t.group.get()), 1u);
    // Keyed first by the top group and then by the direct parent; the value holds the nodes taken
    // from that parent.
    EXPECT_EQ(changes.removedItems.at(t.group.get()).at(t.cat.get()).size(), 2u);
    EXPECT_TRUE(changes.updatedItems.at(t.group.get()).count(t.cat.get()));
    EXPECT_TRUE(changes.updatedGroups.count(t.group.get()));
    // The fixture's own pointer keeps the node alive after the drop, so its cleared parent can
    // still be read.
    EXPECT_EQ(t.a->parent(), nullptr);
}

TEST(GroupedResults, WhollyCheckedGroupGoesOnlyWhenEverythingWasDeleted)
{
    {
        Tree t;
        t.group->setChecked(true);
        const auto all = selectedItems({t.group}, true, false, false);
        const auto changes = dropFromParents(all);
        // When nothing is left the group is reported as a whole, and its items are not listed
        // separately.
        EXPECT_TRUE(changes.removedGroups.count(t.group.get()));
        EXPECT_TRUE(changes.removedItems.empty());
    }
    {
        // One child failed: it and its parents stay, everything else goes.
        Tree t;
        t.group->setChecked(true);
        const auto changes = dropFromParents({t.a, t.c, t.d});
        EXPECT_TRUE(changes.removedGroups.empty());
        ASSERT_EQ(t.group->children().size(), 1u);
        EXPECT_EQ(t.group->children()[0], t.cat);
        ASSERT_EQ(t.cat->children().size(), 1u);
        EXPECT_EQ(t.cat->children()[0], t.b);
        EXPECT_EQ(t.group->size, 20u);
        // The leaf that stayed is still ticked, so the state follows it and remains on.
        EXPECT_EQ(t.group->state, CheckState::on);
    }
    {
        // The whole sub-group was deleted but another item of the checked group failed.
        Tree t;
        t.group->setChecked(true);
        const auto changes = dropFromParents({t.a, t.b, t.c});
        EXPECT_TRUE(changes.removedGroups.empty());
        ASSERT_EQ(t.group->children().size(), 1u);
        EXPECT_EQ(t.group->children()[0], t.d);
        // An emptied sub-group goes too and is reported as a child taken from the group, which is
        // why the group is both the outer and the inner key here.
        EXPECT_EQ(changes.removedItems.at(t.group.get()).at(t.group.get()).count(t.cat.get()), 1u);
    }
}

TEST(GroupedResults, EmptyAndOrphanInputsChangeNothing)
{
    EXPECT_TRUE(dropFromParents({}).isEmpty());
    auto orphan = N::make(NodeRole::item);
    // A node without a parent has nothing to be dropped from and is passed over.
    EXPECT_TRUE(dropFromParents({orphan}).isEmpty());
    Tree t;
    const auto r = t.cat->dropChildren({});
    EXPECT_EQ(r.first, nullptr);
}

TEST(GroupedResults, StateHighlightStaysInRange)
{
    Tree t1, t2;
    // Row 0 is the search row, so group number n sits at row n: row 2 is the second group.
    GroupedResultsState s({t1.group, t2.group});
    EXPECT_EQ(s.highlightedGroupIndex, 0);
    EXPECT_EQ(s.highlightedGroup(), nullptr); // the search row
    s.highlightedGroupIndex = 2;
    EXPECT_EQ(s.highlightedGroup(), t2.group);
    // The highlighted group itself goes, and the highlight moves up one row. Once the last group
    // has gone as well, there is no highlight at all, not even on the search row.
    s.removeGroups({t2.group.get()});
    EXPECT_EQ(s.highlightedGroup(), t1.group);
    s.removeGroups({t1.group.get()});
    EXPECT_FALSE(s.highlightedGroupIndex.has_value());
    EXPECT_EQ(s.highlightedGroup(), nullptr);
    EXPECT_TRUE(GroupedResultsState().groups.empty());
}

TEST(GroupedResults, RemovingGroupsKeepsTheHighlightOnItsGroup)
{
    // Groups [A, B, C] with B highlighted (row 2).
    struct Case { const char* removed; std::optional<int> before; std::optional<int> after; const char* highlighted; };
    // Each group removed above the highlight moves it up by one: without A and B, row 3 becomes
    // row 1, still C. Removing B while it is highlighted leads to A. Having no highlight before
    // ends on the search row as long as groups remain.
    const Case cases[] = {
        {"C", 2, 2, "B"},  {"A", 2, 1, "B"},   {"B", 2, 1, "A"},  {"ABC", 2, std::nullopt, ""},
        {"AB", 3, 1, "C"}, {"A", 0, 0, ""},    {"A", std::nullopt, 0, ""}, {"C", 3, 2, "B"},
    };
    for (const auto& c : cases) {
        std::vector<N::Ptr> g = {N::make(NodeRole::group, QStringLiteral("A")), N::make(NodeRole::group, QStringLiteral("B")),
                                 N::make(NodeRole::group, QStringLiteral("C"))};
        GroupedResultsState s(g);
        s.highlightedGroupIndex = c.before;
        NodeSet removed;
        for (const auto& n : g)
            if (QString::fromLatin1(c.removed).contains(n->title()))
                removed.insert(n.get());
        s.removeGroups(removed);
        EXPECT_EQ(s.highlightedGroupIndex, c.after) << c.removed;
        const auto h = s.highlightedGroup();
        // No group gives a null QString, which Qt treats as equal to the empty string in the
        // table.
        EXPECT_EQ(h ? h->title() : QString(), QString::fromLatin1(c.highlighted)) << c.removed;
        // Titles are one letter each, so the length of the string is the number of groups removed.
        EXPECT_EQ(s.allGroups.size(), 3 - std::strlen(c.removed));
    }
}

#include "mavrel/uninstall/UninstallerTree.h"

namespace {

InstalledApplication treeApp(const QString& id, const QString& name)
{
    InstalledApplication a;
    a.identifier = id;
    a.name = name;
    return a;
}

} // namespace

TEST(UninstallerTree, GroupsByApplicationAndCategoryLargestFirst)
{
    ApplicationLeftovers a{treeApp(QStringLiteral("org.a.One"), QStringLiteral("One")), {}};
    a.leftovers = {{QStringLiteral("/h/.cache/org.a.One"), ResourceCategory::caches, false, 5},
                   {QStringLiteral("/h/.config/org.a.One"), ResourceCategory::preferences, false, 50},
                   {QStringLiteral("/h/.config/org.a.One.conf"), ResourceCategory::preferences, false, 70}};
    ApplicationLeftovers b{treeApp(QStringLiteral("org.b.Two"), QStringLiteral("Two")), {}};
    b.leftovers = {{QStringLiteral("/h/.cache/org.b.Two"), ResourceCategory::caches, false, 500}};
    ApplicationLeftovers none{treeApp(QStringLiteral("org.c.None"), QStringLiteral("None")), {}};
    // Given as 125, 500 and 0, and expected as Two, One, None. An application without leftovers
    // keeps its node, unlike an empty category.
    const auto groups = buildUninstallerTree({a, b, none});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2]->identifier, QStringLiteral("org.c.None"));
    EXPECT_TRUE(groups[2]->children().empty());
    EXPECT_EQ(groups[0]->identifier, QStringLiteral("org.b.Two"));
    EXPECT_EQ(groups[1]->size, 125u);
    EXPECT_EQ(groups[1]->children()[0]->title(), QStringLiteral("Preferences"));
    EXPECT_EQ(groups[1]->children()[0]->children()[0]->size, 70u);
    EXPECT_EQ(filterGroups(groups, QStringLiteral("one")).size(), 2u); // "One" and "None"
    EXPECT_EQ(filterGroups(groups, QStringLiteral("TWO")).size(), 1u);
    EXPECT_TRUE(filterGroups(groups, QStringLiteral("org.a")).empty()); // the name, not the identifier
    // A filter of nothing but blanks counts as no filter.
    EXPECT_EQ(filterGroups(groups, QStringLiteral("  ")).size(), 3u);
    // A wholly checked group where one deletion failed keeps that item.
    groups[1]->setChecked(true);
    QStringList paths = selectedPaths({groups[1]});
    ASSERT_EQ(paths.size(), 3);
    // Taking the path out of the list plays the failed deletion: only the items of 70 and 5 are
    // dropped, which leaves 50.
    paths.removeAll(QStringLiteral("/h/.config/org.a.One"));
    const auto changes = dropFromParents(nodesForPaths(groups, paths));
    EXPECT_TRUE(changes.removedGroups.empty());
    EXPECT_EQ(groups[1]->size, 50u);
    // The Preferences sub-group and its one remaining item; Caches lost its only item and went
    // with it.
    EXPECT_EQ(groups[1]->descendants().size(), 2u);
}
