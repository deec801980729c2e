/*
 * Drives a GroupedResultsViewController through its delete bar, list width, keys, tooltips and
 * preview, and checks what its widgets then show. Apart from the plain width calculation, a test
 * builds a GroupedResultsState first and gives the browser a function returning a reference to it,
 * so both share one tree and the state has to outlive the browser. Checks set directly on nodes
 * are followed by refresh(false) before the bar is looked at. Layout, tooltips and the decoded
 * picture also need events to run before they can be examined.
 */
#include "mavrel/resultsui/GroupedResultsViewController.h"

#include <mavrel/strings/Localized.h>
#include <mavrel/support/PlainText.h>

#include <tolvane/Dispatch.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLabel>
#include <mavrel/ui/items/ListItems.h>
#include <QPushButton>
#include <QSplitter>
#include <QTextDocumentFragment>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace mavrel;
using uninstall::CheckState;
using uninstall::GroupedResultNode;
using uninstall::NodeRole;

namespace {

// An application with a category of `files` leftovers, each with a path that exists nowhere.
GroupedResultNode::Ptr barTestGroup(const QString& name, int files)
{
    auto group = GroupedResultNode::make(NodeRole::group, name);
    // The identifier differs from the title by this suffix, so a test can tell which of the two a
    // widget shows: the row's tooltip is expected to hold the identifier, its title label the bare
    // name.
    group->identifier = name + QStringLiteral(" & co");
    auto category = GroupedResultNode::make(NodeRole::subGroup, QStringLiteral("Caches"));
    for (int i = 0; i < files; ++i) {
        auto f = GroupedResultNode::make(NodeRole::item, QStringLiteral("file%1").arg(i));
        f->path = QStringLiteral("/nonexistent/%1/file%2").arg(name).arg(i);
        f->size = 10;
        f->iconName = QStringLiteral("caches-icon"); // one of the application's own pictures
        category->append(f);
    }
    // Sizes are brought up to date from the bottom, the category before the group. With two files
    // of 10 bytes, a wholly checked group is expected to read as 20 bytes in the bar.
    category->updateSize();
    group->append(category);
    group->updateSize();
    return group;
}

// Makes a tooltip comparable with the literal name whichever form it took. A raw "R&D
// <i>notes</i>" would count as markup and come out as "R&D notes", so the comparison would fail.
QString barTestShownText(const QString& toolTip)
{
    // What the tooltip shows: Qt takes it as rich text when it looks like markup, else literally.
    return Qt::mightBeRichText(toolTip) ? QTextDocumentFragment::fromHtml(toolTip).toPlainText() : toolTip;
}

} // namespace

TEST(GroupedResultsViewController, CancelUnchecksEverythingAndTheBarShowsTheCheckedIcons)
{
    uninstall::GroupedResultsState state({barTestGroup("A", 9), barTestGroup("B", 2)});
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return state; });
    int changed = 0;
    QObject::connect(&browser, &resultsui::GroupedResultsViewController::checksChanged, [&] { ++changed; });
    EXPECT_FALSE(browser.cancelButton()->isEnabled());
    EXPECT_EQ(browser.deleteBarIconCount(), 0);
    EXPECT_FALSE(browser.isDeleteBarShown());

    // The bar shows the checked files (a wholly checked category stands for its files), seven at most, then "+N".
    state.groups[0]->children()[0]->children()[0]->setChecked(true);
    state.groups[1]->children()[0]->children()[0]->setChecked(true);
    browser.refresh(false);
    EXPECT_TRUE(browser.isDeleteBarShown());
    EXPECT_TRUE(browser.cancelButton()->isEnabled());
    EXPECT_EQ(browser.deleteBarIconCount(), 2);
    // A null and an empty QString compare equal, so either will do here.
    EXPECT_EQ(browser.deleteBarOverflowText(), QString());
    // Nine files in A and the one still checked in B make ten. Seven get an icon and the other
    // three become "+3".
    state.groups[0]->setChecked(true);
    browser.refresh(false);
    EXPECT_EQ(browser.deleteBarIconCount(), 7);
    EXPECT_EQ(browser.deleteBarOverflowText(), QStringLiteral("+3"));

    browser.cancelButton()->click();
    // The whole tree is walked, since checking group A also changed the nodes below it and
    // checking one file in B changed the nodes above.
    for (const auto& g : state.groups) {
        EXPECT_EQ(g->state, CheckState::off);
        for (const auto& d : g->descendants())
            EXPECT_EQ(d->state, CheckState::off);
    }
    // Checks set on the nodes and the refreshes must not raise the signal, and Cancel raises it
    // once for all ten files, not once per node.
    EXPECT_EQ(changed, 1);
    // No refresh comes between the click and these lines: the browser has to bring its own bar up
    // to date after Cancel.
    EXPECT_FALSE(browser.isDeleteBarShown());
    EXPECT_FALSE(browser.cancelButton()->isEnabled());
    EXPECT_FALSE(browser.deleteButton()->isEnabled());
    EXPECT_EQ(browser.deleteBarIconCount(), 0);
}

TEST(GroupedResultsViewController, DeleteBarFollowsTheChecksAndItsButtonsAreCatalogueTexts)
{
    uninstall::GroupedResultsState state({barTestGroup("A", 2)});
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return state; });
    EXPECT_EQ(browser.deleteButton()->text(), Localized::generalActionDelete());
    EXPECT_EQ(browser.cancelButton()->text(), Localized::generalActionCancel());
    EXPECT_FALSE(browser.isDeleteBarShown());
    const auto file = state.groups[0]->children()[0]->children()[0];
    file->setChecked(true);
    browser.refresh(false);
    EXPECT_TRUE(browser.isDeleteBarShown());
    // Unlike the button texts, which are compared with the catalogue, the titles are spelled out
    // here and so need the English texts.
    EXPECT_EQ(browser.deleteBarTitle(), QStringLiteral("10 bytes selected"));
    state.groups[0]->setChecked(true);
    browser.refresh(false);
    EXPECT_EQ(browser.deleteBarTitle(), QStringLiteral("20 bytes selected"));
    // Clearing the group first leaves this one file as the whole selection, so that unchecking it
    // takes away the last check.
    state.groups[0]->setChecked(false);
    file->setChecked(true);
    browser.refresh(false);
    file->setChecked(false);
    browser.refresh(false);
    EXPECT_FALSE(browser.isDeleteBarShown());

    // A page that writes its own text hides the bar the same way.
    browser.selectionText = [](const std::vector<GroupedResultNode::Ptr>& top) { return QString::number(top.size()); };
    state.groups[0]->setChecked(true);
    browser.refresh(false);
    EXPECT_TRUE(browser.isDeleteBarShown());
    // For an empty list the function above gives "0", which is not an empty text, so the bar has
    // to hide because nothing is checked and not because there is nothing to write.
    state.groups[0]->setChecked(false);
    browser.refresh(false);
    EXPECT_FALSE(browser.isDeleteBarShown());
}

TEST(GroupedResultsViewController, GroupListWidthRangeKeepsTheEntriesWider)
{
    using Range = resultsui::GroupedResultsViewController::WidthRange;
    // total width -> allowed list width: entries >= 1.2 x list, within 340..500, the minimum winning when narrow.
    const std::pair<int, Range> cases[] = {
        {0, {340, 340}},    {-5, {340, 340}},   {600, {340, 340}},  {748, {340, 340}},  {749, {340, 340}},
        {770, {340, 350}},  {880, {340, 400}},  {1099, {340, 499}}, {1100, {340, 500}}, {4000, {340, 500}},
    };
    // Entries of 1.2 times the list mean a total of 2.2 times the list, so the maximum is 5/11 of
    // the total, rounded down: 770 gives 350, 1099 gives 499 and 1100 reaches the cap of 500. At
    // 748 the result is exactly 340, and below that, zero and negative totals included, the
    // minimum holds.
    for (const auto& [total, expected] : cases) {
        const Range r = resultsui::GroupedResultsViewController::groupListWidthRange(total);
        EXPECT_EQ(r, expected) << total << ": " << r.min << ".." << r.max;
        if (r.max > 340) { // where the ratio binds, the entries really get 1.2 times the list
            // The ratio is multiplied out to whole numbers to avoid rounding: for 1099 it compares
            // 5 x 600 = 3000 with 6 x 499 = 2994. A total of 600 would fail, 1300 against 2040,
            // which is why ranges stuck at the minimum are left out.
            EXPECT_GE(5 * (total - r.max), 6 * r.max) << total;
        }
    }
}

TEST(GroupedResultsViewController, GroupListWidthStaysInItsRange)
{
    uninstall::GroupedResultsState state({barTestGroup("A", 1)});
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return state; });
    auto* split = browser.findChild<QSplitter*>();
    ASSERT_TRUE(split);
    EXPECT_EQ(split->widget(0)->minimumWidth(), 340);
    EXPECT_EQ(split->widget(0)->maximumWidth(), 500);
    // At this width the ratio would allow a list of about 818, so the fixed limits of 340 and 500
    // are what bind in the cases below.
    browser.resize(1800, 700);
    browser.show();
    QCoreApplication::processEvents();
    const std::pair<QList<int>, int> cases[] = {{{100, 1500}, 340}, {{1200, 400}, 500}, {{420, 1200}, 420}};
    for (const auto& [asked, expected] : cases) {
        split->setSizes(asked);
        QCoreApplication::processEvents();
        EXPECT_EQ(split->widget(0)->width(), expected) << asked.value(0);
    }
    // A window made narrower: the list gives way so that the entries stay 1.2 times as wide, with no gap.
    split->setSizes({500, split->width() - split->handleWidth() - 500});
    QCoreApplication::processEvents();
    // The list has to stand at its maximum before the window shrinks, or finding it below 500
    // afterwards would prove nothing.
    ASSERT_EQ(split->widget(0)->width(), 500);
    // 5/11 of 1000 is about 454, so a list of 500 can no longer stay.
    browser.resize(1000, 700);
    QCoreApplication::processEvents();
    const int list = split->widget(0)->width();
    EXPECT_LT(list, 500);
    EXPECT_GE(5 * split->widget(1)->width(), 6 * list);
    EXPECT_EQ(split->widget(1)->geometry().left(), list + split->handleWidth());
}

TEST(GroupedResultsViewController, CtrlReturnChecksACategory)
{
    uninstall::GroupedResultsState state({barTestGroup("A", 2)});
    // The index counts from one, so 1 means state.groups[0]. It is set before the browser is
    // built, and no refresh follows.
    state.highlightedGroupIndex = 1;
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return state; });
    QStringList shown;
    browser.showInFolder = [&](const QString& p) {
        shown << p;
        return true;
    };
    const auto category = state.groups[0]->children()[0];
    browser.setCurrentEntry(category.get());
    ASSERT_EQ(browser.currentEntry(), category.get());
    auto* outline = browser.findChild<QTreeView*>();
    ASSERT_TRUE(outline);

    // The current entry is a category, which was given no path, so this key press must not reach
    // showInFolder.
    QKeyEvent finder(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("F"));
    QCoreApplication::sendEvent(outline, &finder);
    EXPECT_TRUE(shown.isEmpty());

    QKeyEvent toggle(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    // sendEvent delivers at once and does not take the event over, so it can live on the stack and
    // be sent again below to undo the check.
    QCoreApplication::sendEvent(outline, &toggle);
    EXPECT_EQ(category->state, CheckState::on);
    EXPECT_EQ(category->children()[1]->state, CheckState::on);
    // The category is the group's only child, so the group goes fully on and not to mixed.
    EXPECT_EQ(state.groups[0]->state, CheckState::on);
    EXPECT_TRUE(browser.deleteButton()->isEnabled());
    QCoreApplication::sendEvent(outline, &toggle);
    EXPECT_EQ(category->state, CheckState::off);
    EXPECT_EQ(state.groups[0]->state, CheckState::off);
}

TEST(GroupedResultsViewController, ToolTipsShowNamesLiterally)
{
    auto group = barTestGroup("Tom & Jerry <b>", 1);
    group->children()[0]->toolTip = QStringLiteral("R&D <i>notes</i>");
    uninstall::GroupedResultsState state({group});
    state.highlightedGroupIndex = 1;
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return state; });

    // The group list makes rows for what is on screen.
    browser.resize(1000, 600);
    browser.show();
    QCoreApplication::processEvents();
    const auto rows = browser.findChildren<ui::GroupResultViewItem*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(barTestShownText(rows[0]->toolTip()), QStringLiteral("Tom & Jerry <b> & co"));
    EXPECT_EQ(rows[0]->titleLabel->text(), QStringLiteral("Tom & Jerry <b>"));

    auto* outline = browser.findChild<QTreeView*>();
    ASSERT_TRUE(outline);
    // The outline starts with the highlighted group's children, so its first row is the category
    // whose tooltip was set above.
    const QModelIndex row = outline->model()->index(0, 0);
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(barTestShownText(row.data(Qt::ToolTipRole).toString()), QStringLiteral("R&D <i>notes</i>"));
    // The check before this one would accept any form that reads right; this one ties the model to
    // plainToolTip itself.
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), plainToolTip(QStringLiteral("R&D <i>notes</i>")));
}

// The preview of a large picture: the request returns at once with the entry's line shown, the GUI thread goes on
// with its events, and the decoded picture arrives afterwards; a picture still decoding for an entry no longer
// previewed never replaces the newer one.
TEST(GroupedResultsViewController, APreviewIsDecodedOffTheGuiThread)
{
    // Declared first and so destroyed last: the files stay on disk until the browser is gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath("large.png");
    {
        // Six million pixels give the decoder real work, and the picture is far larger than the
        // 400 x 200 the preview has to keep within.
        QImage image(3000, 2000, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(picture, "PNG"));
    }
    const QString text = dir.filePath("notes.txt");
    {
        // Leaving the block closes the file, so its text is written out before the preview reads
        // it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain notes");
    }
    auto group = GroupedResultNode::make(NodeRole::group, QStringLiteral("A"));
    auto category = GroupedResultNode::make(NodeRole::subGroup, QStringLiteral("Caches"));
    GroupedResultNode::Ptr entries[2];
    const QString paths[2] = {picture, text};
    for (int i = 0; i < 2; ++i) {
        entries[i] = GroupedResultNode::make(NodeRole::item, QFileInfo(paths[i]).fileName());
        entries[i]->path = paths[i];
        entries[i]->size = 10;
        category->append(entries[i]);
    }
    category->updateSize();
    group->append(category);
    group->updateSize();
    uninstall::GroupedResultsState state({group});
    state.highlightedGroupIndex = 1;
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return state; });
    int ready = 0;
    QObject::connect(&browser, &resultsui::GroupedResultsViewController::previewReady, [&] { ++ready; });

    browser.setCurrentEntry(entries[0].get());
    ASSERT_EQ(browser.currentEntry(), entries[0].get());
    browser.previewItem();
    EXPECT_TRUE(browser.isPreviewShown());
    // No events have run since the request, so the panel must still hold the text line and no
    // picture.
    EXPECT_TRUE(browser.previewPanel()->pixmap().isNull());
    EXPECT_EQ(browser.previewPanel()->text(), resultsui::entryPreviewLine(*entries[0]));
    bool eventsRanBeforeThePicture = false;
    // Queued now and run by the wait below. Had the picture been decoded inside previewItem(),
    // ready would already be 1 here and the flag would stay false.
    QMetaObject::invokeMethod(qApp, [&] { eventsRanBeforeThePicture = ready == 0; }, Qt::QueuedConnection);
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return ready == 1; }, std::chrono::seconds(20)));
    EXPECT_TRUE(eventsRanBeforeThePicture);
    const QPixmap shown = browser.previewPanel()->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(shown.width(), 400);
    EXPECT_LE(shown.height(), 200);

    // The picture is asked for again, then the cursor moves to the text file at once (the open preview follows
    // it): only the text is shown.
    browser.previewItem(); // closes
    browser.previewItem(); // the picture again
    browser.setCurrentEntry(entries[1].get());
    ASSERT_EQ(browser.currentEntry(), entries[1].get());
    EXPECT_TRUE(browser.isPreviewShown());
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return ready == 2; }, std::chrono::seconds(20)));
    // The condition is never true, so this simply runs events for 50 ms, giving a late picture
    // time to turn up. Running out of time is expected and the result is not looked at.
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    // A third signal would mean that the abandoned picture was delivered after all.
    EXPECT_EQ(ready, 2);
    EXPECT_EQ(browser.previewPanel()->text(), QStringLiteral("plain notes"));
}
