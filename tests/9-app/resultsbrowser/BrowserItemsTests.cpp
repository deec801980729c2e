// The browser as the user meets it: the kit's search row, group rows and delete panel, and the entries drawn with
// item cells, driven by real key and mouse events.
#include "mavrel/resultsui/GroupedResultsViewController.h"
#include "mavrel/resultsui/ResultCellViews.h"

#include <mavrel/strings/Localized.h>
#include <mavrel/support/PlainText.h>

#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/views/PanelViews.h"
#include "mavrel/ui/views/TitleViews.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace mavrel;
using resultsui::GroupedResultsViewController;
using uninstall::CheckState;
using uninstall::GroupedResultNode;
using uninstall::NodeRole;

namespace {

// A group of `files` files of 10 bytes each, directly below it.
GroupedResultNode::Ptr itemsTestGroup(const QString& name, int files)
{
    // The files hang straight from the group, with no category between, so the group's children
    // are the outline's top rows. Titles carry the group's name, as in "Alpha-file0", which tells
    // the entries of two groups apart.
    auto group = GroupedResultNode::make(NodeRole::group, name);
    group->identifier = name;
    for (int i = 0; i < files; ++i) {
        auto f = GroupedResultNode::make(NodeRole::item, QStringLiteral("%1-file%2").arg(name).arg(i));
        f->path = QStringLiteral("/nonexistent/%1/file%2").arg(name).arg(i);
        f->size = 10;
        f->iconName = QStringLiteral("caches-icon"); // one of the application's own pictures
        group->append(f);
    }
    group->updateSize();
    return group;
}

// Lets the browser come to rest after a change. Handling one event may post others, such as a
// layout or a repaint, so several rounds are run instead of one.
void itemsTestSettle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Gives the group rows on screen from top to bottom, so that index 0 is the first group shown. The
// list owns the rows and may set them up again on a refresh, so callers fetch them anew
// afterwards. The window must be shown, or no row counts as visible.
std::vector<ui::GroupResultViewItem*> itemsTestGroupRows(const GroupedResultsViewController& browser)
{
    std::vector<ui::GroupResultViewItem*> rows;
    for (auto* r : browser.groupList()->findChildren<ui::GroupResultViewItem*>())
        if (r->isVisible())
            rows.push_back(r);
    // findChildren follows the order of the child objects, which need not be the order on screen,
    // hence the sort by position.
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return rows;
}

// A left click on `widget` at `at`, as the window system delivers it.
void itemsTestClick(QWidget* widget, QPoint at)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    // The last two button arguments are the button that caused the event and those held down after
    // it: left is held after the press, none after the release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent goes straight to the given widget and does not look for a child under the point,
    // so a caller names the widget that handles the click, for example the outline's viewport for
    // an entry.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Holds a shown browser together with the state it works on. The state is declared first, so it is
// built before the browser and destroyed after it. The browser's function captures this object's
// address, so the object has to stay where it was built.
struct ItemsTestBrowser {
    uninstall::GroupedResultsState state;
    GroupedResultsViewController browser;
    explicit ItemsTestBrowser(std::vector<GroupedResultNode::Ptr> groups)
        : state(std::move(groups)), browser([this]() -> uninstall::GroupedResultsState& { return state; })
    {
        // The browser already exists at this point, so the refresh that follows is what makes it
        // take up the highlighted group.
        state.highlightedGroupIndex = 1;
        browser.refresh();
        browser.resize(1100, 700);
        browser.show();
        itemsTestSettle();
    }
};

} // namespace

TEST(BrowserItems, GroupListIsTheSearchRowThenOneGroupRowPerGroup)
{
    ItemsTestBrowser b({itemsTestGroup("Alpha", 3), itemsTestGroup("Beta", 2)});
    const auto search = b.browser.groupList()->findChildren<ui::SearchViewItem*>();
    ASSERT_EQ(search.size(), 1);
    EXPECT_EQ(search[0]->field(), b.browser.searchField());
    EXPECT_TRUE(search[0]->isAncestorOf(b.browser.searchField()));
    const auto rows = itemsTestGroupRows(b.browser);
    // Besides the count itself, this keeps the loop below within the two expected entries.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_LT(search[0]->y(), rows[0]->y());
    const std::tuple<QString, qint64, QString> expected[] = {{"Alpha", 3, "30 bytes"}, {"Beta", 2, "20 bytes"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [title, count, size] = expected[i];
        EXPECT_EQ(rows[i]->titleLabel->text(), title);
        // The subtitle goes through the catalogue with the number of files, while the value is
        // spelled out: three files of 10 bytes make "30 bytes".
        EXPECT_EQ(rows[i]->subtitleLabel->text(), Localized::groupedItems(count));
        EXPECT_EQ(rows[i]->valueLabel->text(), size);
        EXPECT_EQ(rows[i]->checkButton->checkState(), Qt::Unchecked);
    }
    // The highlighted group's row shows the collection view's selection; the others do not.
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_FALSE(rows[1]->isSelected());
    // isHidden() speaks of the panel's own setting, whatever the state of the widgets around it.
    EXPECT_TRUE(b.browser.deleteView()->isHidden());
}

TEST(BrowserItems, ClickingAGroupRowHighlightsItAndTheSelectionFollows)
{
    ItemsTestBrowser b({itemsTestGroup("Alpha", 3), itemsTestGroup("Beta", 2)});
    auto rows = itemsTestGroupRows(b.browser);
    ASSERT_EQ(rows.size(), 2u);
    // The middle of the row is used to keep clear of the check box. QWidget::height() asks for the
    // widget's actual height, whatever the row class itself calls height.
    itemsTestClick(rows[1], QPoint(rows[1]->width() / 2, rows[1]->QWidget::height() / 2));
    itemsTestSettle();
    // Counted from one, so the second row gives 2.
    EXPECT_EQ(b.state.highlightedGroupIndex, std::optional<int>(2));
    EXPECT_FALSE(rows[0]->isSelected());
    EXPECT_TRUE(rows[1]->isSelected());
    auto* header = b.browser.findChild<ui::GroupResultHeaderView*>();
    ASSERT_TRUE(header);
    // The header above the entries must change along with the row, or the two halves would speak
    // of different groups.
    EXPECT_EQ(header->titleLabel->text(), QStringLiteral("Beta"));
    // A refresh (checks changed) sets the rows up again; the selection stays on the highlighted row.
    b.state.groups[0]->setChecked(true);
    b.browser.refresh(false);
    itemsTestSettle();
    // The refresh may have replaced the row widgets, so the earlier pointers are not used again.
    rows = itemsTestGroupRows(b.browser);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]->isSelected());
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_EQ(rows[0]->checkButton->checkState(), Qt::Checked);
}

TEST(BrowserItems, TypingInTheSearchRowFilters)
{
    ItemsTestBrowser b({itemsTestGroup("Alpha", 1), itemsTestGroup("Beta", 1), itemsTestGroup("Alphabet", 1)});
    // What a feature's filter does with the text: keep the groups whose title holds it.
    QObject::connect(&b.browser, &GroupedResultsViewController::filterChanged, [&](const QString& text) {
        // The shown groups are built again from allGroups, which stays untouched. That is what
        // lets a shorter text bring groups back after a longer one has filtered them out.
        b.state.groups.clear();
        for (const auto& g : b.state.allGroups)
            if (g->title().contains(text, Qt::CaseInsensitive))
                b.state.groups.push_back(g);
        b.browser.refresh();
    });
    QLineEdit* field = b.browser.searchField();
    ASSERT_TRUE(field->isVisible());
    for (const QChar c : QStringLiteral("alp")) {
        // The line edit inserts the text the event carries, so the key code can be 0. One event
        // per character sends the filter through "a", "al" and "alp".
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    itemsTestSettle();
    EXPECT_EQ(field->text(), QStringLiteral("alp"));
    auto rows = itemsTestGroupRows(b.browser);
    // Without regard to case "alp" is in Alpha and Alphabet but not in Beta, and the two keep
    // their order.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->titleLabel->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(rows[1]->titleLabel->text(), QStringLiteral("Alphabet"));
    // The field stays in its row through the refreshes, also when nothing matches (the section is made anew).
    EXPECT_TRUE(b.browser.groupList()->isAncestorOf(field));
    // Becomes null if the field is destroyed, so the asserts on it fail before the raw pointer is
    // used on a dead widget.
    QPointer<QLineEdit> kept(field);
    QKeyEvent nothing(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(field, &nothing);
    itemsTestSettle();
    ASSERT_TRUE(kept);
    // The text is now "alpz", which no title holds. The group rows go, but the search row and its
    // field must remain, or the user could not correct the text.
    EXPECT_TRUE(itemsTestGroupRows(b.browser).empty());
    EXPECT_TRUE(b.browser.groupList()->isAncestorOf(field));
    EXPECT_TRUE(field->isVisible());
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &back);
    itemsTestSettle();
    ASSERT_TRUE(kept);
    // Back to "alp": the same two groups return, typed into the very field that lived through the
    // empty list.
    EXPECT_EQ(itemsTestGroupRows(b.browser).size(), 2u);
}

TEST(BrowserItems, AListWithoutSearchingKeepsItsSearchRowWithTheFieldHiddenAndOff)
{
    ItemsTestBrowser b({itemsTestGroup("Alpha", 1)});
    b.browser.setSearchEnabled(false);
    itemsTestSettle();
    const auto search = b.browser.groupList()->findChildren<ui::SearchViewItem*>();
    ASSERT_EQ(search.size(), 1);
    // This is a member variable of the search row, not a call to QWidget::isEnabled().
    EXPECT_FALSE(search[0]->isEnabled);
    EXPECT_FALSE(b.browser.searchField()->isVisible());
    EXPECT_FALSE(b.browser.searchField()->isEnabled());
    // The row is not taken out of the list but shrinks to a height of 2.
    EXPECT_EQ(search[0]->height(), 2);
}

TEST(BrowserItems, CheckingRowsUpdatesTheDeletePanelsCountAndSize)
{
    ItemsTestBrowser b({itemsTestGroup("Alpha", 3), itemsTestGroup("Beta", 9)});
    auto* outline = b.browser.findChild<QTreeView*>();
    ASSERT_TRUE(outline);
    const auto first = b.state.groups[0]->children()[0];
    // The index is needed for the row's place in the outline, and it is checked since an invalid
    // one has an empty rectangle and the click would go astray.
    const QModelIndex index = b.browser.entryIndex(first.get());
    ASSERT_TRUE(index.isValid());
    // The click lands on the item cell's check box, where the row's cell draws it.
    auto* row = b.browser.entryRowView(first.get());
    ASSERT_TRUE(row);
    // cell() gives a plain widget, since other kinds of cell can be plugged in; the cast also
    // proves that a file gets the item cell.
    auto* cell = dynamic_cast<resultsui::GroupedResultsItemCellView*>(row->cell());
    ASSERT_TRUE(cell);
    const QRect rect = outline->visualRect(index);
    // visualRect is in viewport coordinates and the check box's geometry in those of its cell, so
    // adding the two gives the point in the viewport, which is where the outline takes its mouse
    // events.
    itemsTestClick(outline->viewport(), rect.topLeft() + cell->checkButton->geometry().center());
    itemsTestSettle();
    EXPECT_EQ(first->state, CheckState::on);
    // One of Alpha's three files is checked, so the group is neither on nor off.
    EXPECT_EQ(b.state.groups[0]->state, CheckState::mixed);
    auto* panel = b.browser.deleteView();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->titleLabel->text(), Localized::generalSizeSelected(QStringLiteral("10 bytes")));
    EXPECT_EQ(panel->iconCount(), 1);
    EXPECT_TRUE(panel->exceedingIconCountLabel->isHidden());
    EXPECT_EQ(itemsTestGroupRows(b.browser)[0]->checkButton->checkState(), Qt::PartiallyChecked);

    // The other group's row check box: all nine files join; seven icons show, then "+3".
    itemsTestGroupRows(b.browser)[1]->checkButton->click();
    itemsTestSettle();
    // One file of Alpha and nine of Beta make ten files of 10 bytes each, so 100 bytes.
    EXPECT_EQ(panel->titleLabel->text(), Localized::generalSizeSelected(QStringLiteral("100 bytes")));
    EXPECT_EQ(panel->iconCount(), ui::LoginItemDeleteView::maxIconCount);
    EXPECT_EQ(panel->exceedingIconCountLabel->text(), QStringLiteral("+3"));

    // Cancel on the panel clears every check and hides it.
    panel->cancelButton->click();
    itemsTestSettle();
    // Both ways of checking are undone: the single file clicked in the outline and the group
    // checked from its row.
    EXPECT_EQ(first->state, CheckState::off);
    EXPECT_EQ(b.state.groups[1]->state, CheckState::off);
    EXPECT_FALSE(panel->isVisible());
}

TEST(BrowserItems, EntriesAreDrawnWithItemCellsAndOtherKindsPlugIn)
{
    auto group = itemsTestGroup("Alpha", 1);
    auto bundle = GroupedResultNode::make(NodeRole::subGroup, QStringLiteral("Bundle"));
    auto inner = GroupedResultNode::make(NodeRole::item, QStringLiteral("inner"));
    inner->size = 5;
    bundle->append(inner);
    // The bundle gets its size from its child before it joins the group, whose own size is then
    // brought up to date last.
    bundle->updateSize();
    group->append(bundle);
    group->updateSize();
    ItemsTestBrowser b({group});
    auto* outline = b.browser.findChild<QTreeView*>();
    ASSERT_TRUE(outline);

    auto* fileRow = b.browser.entryRowView(group->children()[0].get());
    ASSERT_TRUE(fileRow);
    auto* fileCell = dynamic_cast<resultsui::GroupedResultsItemCellView*>(fileRow->cell());
    ASSERT_TRUE(fileCell);
    EXPECT_EQ(fileCell->textField->text(), QStringLiteral("Alpha-file0"));
    EXPECT_EQ(fileCell->sizeLabel->text(), QStringLiteral("10 bytes"));
    // A file's row has the full height, while the bundle's row below is expected to have the
    // compact one; the outline asks for the height entry by entry.
    EXPECT_EQ(outline->visualRect(b.browser.entryIndex(group->children()[0].get())).height(), resultsui::GroupedResultsItemCellView::height);
    auto* bundleRow = b.browser.entryRowView(bundle.get());
    ASSERT_TRUE(bundleRow);
    EXPECT_TRUE(static_cast<resultsui::GroupedResultsItemCellView*>(bundleRow->cell())->tracksHover());
    EXPECT_EQ(outline->visualRect(b.browser.entryIndex(bundle.get())).height(), resultsui::GroupedResultsItemCellView::compactHeight);
    // The disclosure button of an open bundle closes it, in the tree and in the outline, and opens it again.
    const QModelIndex bundleIndex = b.browser.entryIndex(bundle.get());
    // The bundle has to start open, since the loop first expects a click to close it and then
    // another to open it.
    ASSERT_TRUE(outline->isExpanded(bundleIndex));
    for (const bool open : {false, true}) {
        // The cell is fetched again on each round, as opening or closing may have given the row a
        // new one.
        auto* cell = static_cast<resultsui::GroupedResultsItemCellView*>(b.browser.entryRowView(bundle.get())->cell());
        ASSERT_TRUE(cell->disclosureButton->isVisibleTo(cell));
        itemsTestClick(outline->viewport(), outline->visualRect(bundleIndex).topLeft() + cell->disclosureButton->geometry().center());
        itemsTestSettle();
        EXPECT_EQ(outline->isExpanded(bundleIndex), open);
        // The node keeps the state as well as the view, so the two have to agree after each click.
        EXPECT_EQ(bundle->isExpanded, open);
    }

    // A kind of its own for bundles: its cell draws them at its height; a click on its button reaches the browser.
    class BundleCell final : public QWidget, public resultsui::HoverHighlightCellView {
    public:
        // The box covers 4 to 23 in both directions, so the click at (14, 14) further down lands
        // inside it. Its parent, the cell, deletes it.
        BundleCell() : box(new QCheckBox(this)) { box->setGeometry(4, 4, 20, 20); }
        void setHoverHighlighted(bool on) override { hovered = on; }
        QCheckBox* box;
        QString shown;
        bool hovered = false;
    };
    resultsui::GroupedResultsCellKind kind;
    // Claims just the subgroups, which leaves the files to the item cell that is already there.
    kind.accepts = [](const GroupedResultNode& n) { return n.isSubGroup(); };
    kind.make = [] { return new BundleCell; };
    kind.setup = [](QWidget& cell, const GroupedResultNode& n, const resultsui::GroupedResultsCellCallbacks& callbacks) {
        auto& c = static_cast<BundleCell&>(cell);
        c.shown = n.title();
        // A cell may be set up more than once. Without dropping the old connections one click
        // would be reported several times, possibly for an entry the cell no longer shows.
        QObject::disconnect(c.box, nullptr, nullptr, nullptr);
        // The callback is copied into the lambda because the callbacks reference is good only
        // during setup. The clicked signal is used since it comes from clicks and not from
        // setChecked().
        QObject::connect(c.box, &QCheckBox::clicked, [report = callbacks.selectionChanged](bool on) { report(on); });
    };
    kind.height = [](const GroupedResultNode&) { return 30; };
    kind.tracksHover = [](const GroupedResultNode&) { return false; };
    // The browser is already on screen with the bundle drawn by an item cell, so adding the kind
    // has to replace that cell and the row's height without a refresh from here.
    b.browser.addCellKind(std::move(kind));
    itemsTestSettle();
    // The pointer is fetched again, since the row seen earlier may have gone with its item cell.
    bundleRow = b.browser.entryRowView(bundle.get());
    ASSERT_TRUE(bundleRow);
    auto* bundleCell = dynamic_cast<BundleCell*>(bundleRow->cell());
    ASSERT_TRUE(bundleCell);
    EXPECT_EQ(bundleCell->shown, QStringLiteral("Bundle"));
    const QRect bundleRect = outline->visualRect(b.browser.entryIndex(bundle.get()));
    EXPECT_EQ(bundleRect.height(), 30);
    // Files keep the item cell.
    EXPECT_TRUE(dynamic_cast<resultsui::GroupedResultsItemCellView*>(b.browser.entryRowView(group->children()[0].get())->cell()));
    // The click goes to the viewport and not to the cell, so the browser has to pass it on to the
    // cell's own check box, whose report then checks the bundle and the file in it.
    itemsTestClick(outline->viewport(), bundleRect.topLeft() + QPoint(14, 14));
    itemsTestSettle();
    EXPECT_EQ(bundle->state, CheckState::on);
    EXPECT_EQ(inner->state, CheckState::on);
}

TEST(BrowserItems, ItemCellShowsItsModelAndReportsItsButtons)
{
    // The cell stands alone here, with no browser or outline: the model goes in through setup()
    // and clicks come out through the callbacks recorded below.
    resultsui::GroupedResultsItemCellView cell;
    cell.resize(400, resultsui::GroupedResultsItemCellView::height);
    std::vector<std::pair<const char*, bool>> reports;
    cell.callbacks.selectionChanged = [&](bool on) { reports.push_back({"check", on}); };
    cell.callbacks.expansionChanged = [&](bool open) { reports.push_back({"disclosure", open}); };
    int hovers = 0;
    cell.callbacks.hoverChanged = [&](bool, resultsui::HoverHighlightCellView& c) {
        // The callback hands over the cell itself, so a receiver can highlight the right one.
        EXPECT_EQ(&c, &cell);
        ++hovers;
    };
    struct Case {
        const char* name;
        resultsui::ItemCellModel model;
        Qt::CheckState box;
        bool disclosureShown;
        bool tracks;
        QString toolTip;
        // The value the check box reports after one click: mixed and off both turn on, on turns
        // off.
        bool afterClickOn;
    };
    const Case cases[] = {
        {"folder, mixed, open", {"Folder", "3 KB", QStringLiteral("/a/Folder"), QStringLiteral("folder"), true, CheckState::mixed, true, false},
         Qt::PartiallyChecked, true, true, "/a/Folder", true},
        {"file without tool tip or icon", {"file", "1 KB", std::nullopt, std::nullopt, false, CheckState::on, false, false},
         Qt::Checked, false, false, "", false},
        {"clear file", {"other", "", std::nullopt, std::nullopt, false, CheckState::off, false, false}, Qt::Unchecked, false, false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One cell serves all the cases in turn, so setup() has to undo what the former model
        // left: the second case has no icon and no tooltip, right after one that had both.
        cell.setup(c.model);
        EXPECT_EQ(cell.checkButton->checkState(), c.box);
        // The cell is never shown, so isVisible() would be false throughout. isVisibleTo() asks
        // whether the button would show if the cell did.
        EXPECT_EQ(cell.disclosureButton->isVisibleTo(&cell), c.disclosureShown);
        EXPECT_EQ(cell.tracksHover(), c.tracks);
        EXPECT_EQ(cell.titleToDisclosureConstraint(), c.disclosureShown);
        // The title's place depends on its neighbours: this one holds when the model names an
        // icon, the one before it when the disclosure button is shown.
        EXPECT_EQ(cell.titleToImageViewConstraint(), c.model.iconName.has_value());
        EXPECT_EQ(cell.toolTip(), c.toolTip.isEmpty() ? QString() : plainToolTip(c.toolTip));
        EXPECT_EQ(cell.sizeLabel->text(), c.model.size);
        reports.clear();
        cell.checkButton->click();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], std::make_pair("check", c.afterClickOn));
        // The counter runs on over all the cases, so the difference is taken. A cell that does not
        // track hovering must leave it as it was.
        const int before = hovers;
        cell.pointerOver(true);
        EXPECT_EQ(hovers - before, c.tracks ? 1 : 0);
    }
    // This folder is closed, so a click on its disclosure button has to ask for it to be opened,
    // which is reported as true.
    cell.setup({"Folder", "3 KB", std::nullopt, std::nullopt, true, CheckState::off, false, false});
    reports.clear();
    cell.disclosureButton->click();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair("disclosure", true));
    // The highlight set on the cell is passed on to its disclosure button.
    cell.setHoverHighlighted(true);
    EXPECT_TRUE(cell.disclosureButton->isHoverHighlighted());
    cell.setHoverHighlighted(false);
    EXPECT_FALSE(cell.disclosureButton->isHoverHighlighted());

    resultsui::GroupedResultsItemRowView row;
    row.resize(400, resultsui::GroupedResultsItemRowView::height);
    // The fill is optional: no value means that nothing is painted behind the row, and deselecting
    // has to return to that and not to some other colour.
    EXPECT_FALSE(row.backgroundView->fillColor().has_value());
    row.setSelected(true);
    EXPECT_TRUE(row.backgroundView->fillColor().has_value());
    EXPECT_EQ(row.backgroundView->cornerRadius, 8);
    row.setSelected(false);
    EXPECT_FALSE(row.backgroundView->fillColor().has_value());
}

// On request the highlighted group's own row tops the outline, open, with its entries below it; the outline then
// draws no branches or indentation of its own, and the group's row checks the whole group. Without it the entries
// start at the top again, indented by the outline.
TEST(BrowserItems, TheGroupsOwnRowTopsTheOutlineOnRequest)
{
    ItemsTestBrowser b({itemsTestGroup("Alpha", 2), itemsTestGroup("Beta", 1)});
    auto* outline = b.browser.findChild<QTreeView*>();
    ASSERT_TRUE(outline);
    // The outline's own value is remembered, as it may depend on the style, and has to come back
    // once the group row is switched off.
    const int indentation = outline->indentation();
    // If it were 0 to begin with, finding 0 with the group row on would prove nothing.
    ASSERT_GT(indentation, 0);
    const auto& alpha = b.state.groups[0];

    b.browser.setShowsGroupRow(true);
    itemsTestSettle();
    const QModelIndex top = outline->model()->index(0, 0);
    // rowCount() without a parent counts the top level alone: here just Alpha, with its files as
    // children.
    EXPECT_EQ(outline->model()->rowCount(), 1);
    EXPECT_EQ(b.browser.entryIndex(alpha.get()), top);
    EXPECT_TRUE(outline->isExpanded(top));
    // indexBelow() gives the next row on view, so this holds only while the group's row is open.
    EXPECT_EQ(outline->indexBelow(top), b.browser.entryIndex(alpha->children()[0].get()));
    EXPECT_EQ(outline->indentation(), 0);
    EXPECT_FALSE(outline->rootIsDecorated());
    // A click on the group row's check box checks the group and its entries.
    auto* cell = dynamic_cast<resultsui::GroupedResultsItemCellView*>(b.browser.entryRowView(alpha.get())->cell());
    ASSERT_TRUE(cell);
    // The index taken above still serves here, since checking entries adds and removes no rows.
    itemsTestClick(outline->viewport(), outline->visualRect(top).topLeft() + cell->checkButton->geometry().center());
    itemsTestSettle();
    EXPECT_EQ(alpha->state, CheckState::on);
    EXPECT_EQ(alpha->children()[1]->state, CheckState::on);
    EXPECT_EQ(b.state.groups[1]->state, CheckState::off);

    b.browser.setShowsGroupRow(false);
    itemsTestSettle();
    // Alpha's two files are the top level again, and the group itself has no index any more.
    EXPECT_EQ(outline->model()->rowCount(), 2);
    EXPECT_FALSE(b.browser.entryIndex(alpha.get()).isValid());
    EXPECT_EQ(b.browser.entryIndex(alpha->children()[0].get()), outline->model()->index(0, 0));
    EXPECT_EQ(outline->indentation(), indentation);
    EXPECT_TRUE(outline->rootIsDecorated());
}
