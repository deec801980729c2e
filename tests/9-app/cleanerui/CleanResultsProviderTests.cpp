/*
 * Turns fixed scan groups into the results tree and checks the tree's order, titles and check
 * states, then what is left of it after a deletion. The deletion test follows one path: a group is
 * checked, the entries to delete are taken from the tree, and a hand-made report is applied, which
 * prunes the tree in place. The last test builds single nodes without the provider, to separate
 * what a node takes from its source from what the provider adds.
 */
#include "mavrel/cleanui/CleanResultsProvider.h"

#include <gtest/gtest.h>

using namespace mavrel;
using cleanui::CleanResultsProvider;
using clean::CleanScanItem;
using filescan::FileNode;
using filescan::NodeType;
using uninstall::CheckState;
using uninstall::NodeRole;

namespace {

CleanScanItem::Ptr cleanTestFile(const QString& path, qint64 size)
{
    return CleanScanItem::make(FileNode::make(path, nullptr, size, NodeType::file));
}

// Nothing here touches the disk: the paths are names only.
clean::CleanGroups cleanTestGroups()
{
    clean::CleanGroups g;
    // Listed smallest first, so that the order the tests expect can only come from sorting.
    g[clean::CleanScanGroup::downloads] = {cleanTestFile("/t/d/small", 10), cleanTestFile("/t/d/big", 500)};
    // A bundle without a file of its own (copies of one name), one of whose children has children itself.
    auto nested = CleanScanItem::make(nullptr, {cleanTestFile("/t/c/n/a", 7), cleanTestFile("/t/c/n/b", 9)}, QStringLiteral("inner"));
    // Without a name, which is what leads to the title "Unknown". Its size is 1 + (7 + 9) = 17,
    // the same as the plain file beside it, so the two tie when sorted.
    auto bundle = CleanScanItem::make(nullptr, {cleanTestFile("/t/c/x", 1), nested}, std::nullopt);
    g[clean::CleanScanGroup::userCache] = {cleanTestFile("/t/c/file", 17), bundle};
    // Present in the map but without items: the group still has to appear in the tree, with size
    // 0.
    g[clean::CleanScanGroup::largeFiles] = {};
    return g;
}

} // namespace

TEST(CleanResultsProvider, GroupsAndEntriesAreSortedBySizeAndNothingIsChecked)
{
    const auto state = CleanResultsProvider::makeState(cleanTestGroups());
    ASSERT_EQ(state.groups.size(), 3u);
    EXPECT_EQ(state.groups[0]->identifier, clean::rawValue(clean::CleanScanGroup::downloads));
    EXPECT_EQ(state.groups[0]->size, 510u);
    EXPECT_EQ(state.groups[1]->size, 34u); // 17 + (1 + 7 + 9)
    EXPECT_EQ(state.groups[2]->size, 0u);  // an empty group stays, last
    // The highlight starts on the largest group, since that one is first after sorting.
    EXPECT_EQ(state.highlightedGroup(), state.groups[0]);

    EXPECT_EQ(state.groups[0]->children()[0]->path, "/t/d/big");
    EXPECT_EQ(state.groups[0]->children()[1]->path, "/t/d/small");

    const auto& cache = state.groups[1]->children();
    ASSERT_EQ(cache.size(), 2u);
    // The bundle (17 bytes) comes before the equal-sized file only by size order, which is stable: files first.
    EXPECT_EQ(cache[0]->role(), NodeRole::item);
    EXPECT_EQ(cache[0]->path, "/t/c/file");
    EXPECT_EQ(cache[1]->role(), NodeRole::subGroup);
    EXPECT_EQ(cache[1]->title(), "Unknown");
    EXPECT_TRUE(cache[1]->iconName.isEmpty()); // a bundle without a picture of its own (a mail account) has none
    EXPECT_EQ(cache[0]->iconName, "application-octet-stream");
    // A bundle has no path of its own; the deletion test below relies on this to tell files from
    // bundles.
    EXPECT_TRUE(cache[1]->path.isEmpty());
    EXPECT_TRUE(cache[1]->toolTip.isEmpty());
    // Below a bundle: the nested bundle (16) before the plain file (1); a child without children is a file entry.
    ASSERT_EQ(cache[1]->children().size(), 2u);
    EXPECT_EQ(cache[1]->children()[0]->role(), NodeRole::subGroup);
    EXPECT_EQ(cache[1]->children()[0]->title(), "inner");
    EXPECT_EQ(cache[1]->children()[1]->role(), NodeRole::item);
    // Sorting reaches the innermost level too: 9 bytes before 7, though they were given the other
    // way round.
    EXPECT_EQ(cache[1]->children()[0]->children()[0]->path, "/t/c/n/b");

    for (const auto& g : state.allGroups) {
        EXPECT_EQ(g->state, CheckState::off);
        for (const auto& n : g->descendants())
            EXPECT_EQ(n->state, CheckState::off);
    }
}

TEST(CleanResultsProvider, DeletionTakesTopFileEntriesAndKeepsWhatFailed)
{
    auto state = CleanResultsProvider::makeState(cleanTestGroups());
    auto cache = state.groups[1];
    // Checking the group checks everything below it, at any depth.
    cache->setChecked(true);
    // The checked bundle is not an entry itself: its files are.
    const auto entries = CleanResultsProvider::entriesToDelete(state);
    QStringList paths = CleanResultsProvider::pathsOf(entries);
    // The order is the sorted tree walked depth first: the file, then inside the bundle the nested
    // 9 and 7, then the 1.
    EXPECT_EQ(paths, (QStringList{"/t/c/file", "/t/c/n/b", "/t/c/n/a", "/t/c/x"}));
    EXPECT_EQ(CleanResultsProvider::deleteSheetTitle(entries), QStringLiteral("34 bytes selected"));

    struct Case {
        const char* name;
        QStringList deleted;
        size_t groupsLeft;
        // Counts file entries only; a bundle that stays because of a failed file is not a failure
        // itself.
        qint64 failed;
        // Compared only when the group stays, so the 0 of the first case is not looked at.
        quint64 cacheSize;
    };
    // In the second case /t/c/n/a is not reported as deleted: 34 - (17 + 9 + 1) leaves 7 bytes,
    // held by the nested bundle, its parent and the group.
    const Case cases[] = {
        {"all went: the group leaves", {"/t/c/file", "/t/c/n/b", "/t/c/n/a", "/t/c/x"}, 2, 0, 0},
        {"one failed inside the nested bundle: it and its parents stay", {"/t/c/file", "/t/c/n/b", "/t/c/x"}, 3, 1, 7},
        {"nothing went", {}, 3, 4, 34},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new tree, because applyDeletion changes the state it is given.
        auto s = CleanResultsProvider::makeState(cleanTestGroups());
        s.groups[1]->setChecked(true);
        const auto e = CleanResultsProvider::entriesToDelete(s);
        clean::DeletionReport report;
        // Only the deleted paths are filled in. An entry that was asked for and is missing here
        // counts as failed, so the empty list of the last case gives 4 failures.
        report.deleted = c.deleted;
        const auto outcome = CleanResultsProvider::applyDeletion(s, e, report);
        EXPECT_EQ(outcome.failed, c.failed);
        EXPECT_EQ(qint64(outcome.deleted.size()), qint64(e.size()) - c.failed);
        EXPECT_EQ(s.allGroups.size(), c.groupsLeft);
        if (c.groupsLeft == 3) {
            const auto& g = s.allGroups[1];
            EXPECT_EQ(g->size, c.cacheSize);
            // What failed stays checked, so it can be tried again without selecting it anew.
            EXPECT_EQ(g->state, CheckState::on);
            QStringList left;
            for (const auto& n : g->descendants())
                if (!n->path.isEmpty())
                    left << n->path;
            QStringList expected;
            for (const auto& p : paths)
                if (!c.deleted.contains(p))
                    expected << p;
            // Only which files are left matters here, not their order, so both lists are sorted
            // before they are compared.
            std::sort(left.begin(), left.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(left, expected);
        }
        // The untouched groups keep everything.
        EXPECT_EQ(s.allGroups[0]->size, 510u);
    }
}

TEST(CleanResultsProvider, NodesKeepWhatTheyWereMadeFrom)
{
    for (auto group : {clean::CleanScanGroup::downloads, clean::CleanScanGroup::userCache, clean::CleanScanGroup::largeFiles}) {
        // Built from the enum value alone: the texts and the icon depend on no scan result.
        const cleanui::CleanScanResultGroup node(group);
        SCOPED_TRACE(clean::rawValue(group).toStdString());
        EXPECT_EQ(node.group(), group);
        EXPECT_EQ(node.role(), NodeRole::group);
        EXPECT_EQ(node.title(), clean::localizedName(group));
        EXPECT_EQ(node.identifier, clean::rawValue(group));
        EXPECT_EQ(node.description, clean::localizedDescription(group));
        EXPECT_EQ(node.iconName, clean::groupIconName(group));
    }

    const auto file = cleanTestFile("/t/e/entry", 42);
    const cleanui::CleanScanResultItem entry(*file);
    EXPECT_EQ(entry.role(), NodeRole::item);
    EXPECT_EQ(entry.file(), file->file());
    EXPECT_EQ(entry.path, "/t/e/entry");
    EXPECT_EQ(entry.toolTip, "/t/e/entry");
    EXPECT_EQ(entry.size, 42u);

    const auto bundle = CleanScanItem::make(nullptr, {cleanTestFile("/t/e/a", 3), cleanTestFile("/t/e/b", 4)}, QStringLiteral("bundle"));
    const cleanui::CleanScanResultSubGroupItem sub(*bundle);
    EXPECT_EQ(sub.role(), NodeRole::subGroup);
    EXPECT_EQ(sub.title(), "bundle");
    EXPECT_TRUE(sub.path.isEmpty());
    EXPECT_TRUE(sub.toolTip.isEmpty());
    // 3 + 4, taken from the scan item: the node has no children yet from which to add it up.
    EXPECT_EQ(sub.size, 7u);
    EXPECT_TRUE(sub.children().empty()) << "the provider adds the children";
}
