// Snapshots applied in order, identity by identifier, reuse, selection, outlines, supplementary views, the state
// coordinator and the entity screen.
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/Screens.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/collection/SupplementaryViews.h"

#include <gtest/gtest.h>

#include "mavrel/ui/items/CardItems.h"
#include "mavrel/support/ViewScheme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace mavrel::ui;

namespace {

// Both counters are program-wide and count TextCell only. Fixture sets them back to zero for its
// tests; a plain TEST does not, so its readings would include cells made earlier.
int madeCells = 0;
int setupCalls = 0;

class TextCell : public QLabel, public IndentableViewItem, public ExpandableOutlineItem {
    Q_OBJECT
public:
    // The defaulted comparison lets two models be told apart by their data. The in-place update
    // test relies on it: a new model holding an equal Data must not lead to another setup call.
    struct Data {
        QString text;
        bool operator==(const Data&) const = default;
    };
    TextCell() { ++madeCells; }
    void setup(const Data& d)
    {
        ++setupCalls;
        setText(d.text);
    }
    // The same 30 as the row height that section() gives its layout, so the estimate and the
    // laid-out height agree in these tests.
    static constexpr double height = 30;
    void setIndentationLevel(int level) override { indentation = level; }
    void setHasChildren(bool h) override { hasChildren = h; }
    // Starts at a value that the outline test does not expect, so its check for level 1 passes
    // only if setIndentationLevel really ran on the cell.
    int indentation = -1;
    bool hasChildren = false;
};

// Has no static height, so a model of it falls through to the default estimate of 100. The
// isSpacer constant is what its model reports as isSpacer, and it keeps the item from being
// selected.
class SpacerCell : public QWidget {
    Q_OBJECT
public:
    struct Data {
        bool operator==(const Data&) const = default;
    };
    static constexpr bool isSpacer = true;
    void setup(const Data&) {}
};

// The id serves both as the item's identity and as the text shown, so a test can read from a label
// which item it stands for. The options are taken by value: one CellOptions can be passed for
// several cells, and an identifier already in it is overwritten in the copy only.
CellModelPtr cell(const QString& id, CellOptions<TextCell> o = {})
{
    o.identifier = id;
    return CollectionViewCellModel::make<TextCell>({id}, std::move(o));
}

// Each call makes a new section and a new layout object, so whatever survives between two updates
// does so through identifiers, not pointers. With empty insets and a last layout argument of zero,
// rows touch: row n begins at y = 30 * n, so row 1 has its top at 30.
SectionPtr section(const QString& id, std::vector<CellModelPtr> items, HeaderFooterPtr header = {}, HeaderFooterPtr footer = {})
{
    return std::make_shared<CollectionViewSection>(id, std::move(items), std::make_shared<FullWidthLayout>(30.0, false, DirectionalInsets{}, 0.0),
                                                   std::move(header), std::move(footer));
}

struct Fixture : ::testing::Test {
    // The counters are cleared before any cell can exist. A view 300 high shows ten rows of 30,
    // which the reuse test counts on. The data source gets a plain pointer to the view, so updates
    // may be sent as soon as the constructor is done.
    Fixture()
    {
        madeCells = 0;
        setupCalls = 0;
        view.resize(400, 300);
        view.show();
        dataSource.setup(&view);
    }
    // Updates are applied from the event loop, not within updateSections, so a test must call this
    // before it looks at the result. One round can post events that need another, hence several.
    // It does not wait for time to pass.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // Declared before the data source, so it is destroyed after it: the data source, which was
    // given this view's address, never outlives the view within the fixture.
    CollectionView view;
    CollectionViewDataSource dataSource;
};

} // namespace

TEST(CellModels, IdentityIsTheIdentifierAlone)
{
    // The two models share the identifier "x" but carry different data. The diff still counts one
    // kept item and no insertion, so a change of data alone does not show up as a removal and an
    // insertion.
    auto a = cell(QStringLiteral("x"));
    auto b = CollectionViewCellModel::make<TextCell>({QStringLiteral("other data")}, {.identifier = QStringLiteral("x")});
    const Snapshot one = Snapshot::build({section(QStringLiteral("s"), {a})});
    const Snapshot two = Snapshot::build({section(QStringLiteral("s"), {b})});
    const SnapshotDiff d = diffSnapshots(one, two);
    EXPECT_EQ(d.kept, 1);
    EXPECT_TRUE(d.inserted.empty());
    // Models made without an identifier are new items every time.
    auto fresh1 = CollectionViewCellModel::make<TextCell>({QStringLiteral("t")});
    auto fresh2 = CollectionViewCellModel::make<TextCell>({QStringLiteral("t")});
    EXPECT_NE(fresh1->identifier, fresh2->identifier);
    // A generated identifier has no lower-case letters, so upper-casing it changes nothing.
    EXPECT_EQ(fresh1->identifier, fresh1->identifier.toUpper());
}

TEST(CellModels, HeightEstimateFallsBackToStaticHeightThen100)
{
    // The width of 500 has no effect here: TextCell declares a static height of 30 and no estimate
    // of its own was given, so 30 is returned.
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("a"))->estimatedHeight(500), 30);
    auto spacer = CollectionViewCellModel::make<SpacerCell>({});
    EXPECT_DOUBLE_EQ(spacer->estimatedHeight(500), 100);
    EXPECT_TRUE(spacer->isSpacer);
}

TEST(DataSetupableViewModels, EqualityIgnoresIdentifierAndUsesCreationData)
{
    // a and b differ only in identifier and are equal; a and c share the identifier but differ in
    // data and are not. This is the reverse of snapshot identity, where the identifier alone
    // decides.
    auto a = DataSetupableViewModel::make<TextCell>(QStringLiteral("one"), TextCell::Data{QStringLiteral("d")});
    auto b = DataSetupableViewModel::make<TextCell>(QStringLiteral("two"), TextCell::Data{QStringLiteral("d")});
    auto c = DataSetupableViewModel::make<TextCell>(QStringLiteral("one"), TextCell::Data{QStringLiteral("e")});
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // Replacing the data changes equality but not what the view is set up with.
    c.data = a.data;
    EXPECT_TRUE(a == c);
    TextCell v;
    std::vector<QString> order;
    // The configurator records the text it finds and then writes "conf". It finds an empty label,
    // and the label ends up as "data", so the configurator runs first and setup, coming after it,
    // overwrites what it wrote.
    auto withConfigurator = DataSetupableViewModel::make<TextCell>(QStringLiteral("k"), TextCell::Data{QStringLiteral("data")},
                                                                   [&order](TextCell& t) { order.push_back(t.text()); t.setText(QStringLiteral("conf")); });
    withConfigurator.viewConfigurator(v, withConfigurator);
    EXPECT_EQ(order, std::vector<QString>{QString()});
    EXPECT_EQ(v.text(), QStringLiteral("data"));
    auto noData = DataSetupableViewModel::make<SpacerCell>(QStringLiteral("n"));
    EXPECT_DOUBLE_EQ(noData.estimatedHeight(100), 100);
}

TEST_F(Fixture, UpdatesApplyInCallOrderWithCompletionsInOrder)
{
    std::vector<int> done;
    // The second update is queued before the first has been applied. Both completions must still
    // run, first 1 and then 2, and the state left behind is that of the later call: one item, "c".
    // The lambdas hold a reference to the local vector, so the test has to settle before it ends.
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("a")), cell(QStringLiteral("b"))})}, false, [&] { done.push_back(1); });
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("c"))})}, true, [&] { done.push_back(2); });
    EXPECT_EQ(dataSource.currentSnapshot(), nullptr);   // nothing is applied within the call
    settle();
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    ASSERT_TRUE(dataSource.currentSnapshot());
    EXPECT_EQ(dataSource.currentSnapshot()->itemCount(), 1);
    EXPECT_EQ(dataSource.currentSnapshot()->item({0, 0})->identifier, QStringLiteral("c"));
    EXPECT_EQ(dataSource.sections().size(), 1u);
}

TEST_F(Fixture, SameIdentifiersAreNotMadeOrConfiguredAgain)
{
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("a")), cell(QStringLiteral("b"))})});
    settle();
    EXPECT_EQ(madeCells, 2);
    EXPECT_EQ(setupCalls, 2);
    // Kept to compare addresses later: after the reorder the same widget has to be found in row 1.
    QWidget* a = view.itemAt({0, 0});
    ASSERT_NE(a, nullptr);
    // New model objects with the same identifiers, in another order.
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("b")), cell(QStringLiteral("a"))})});
    settle();
    EXPECT_EQ(madeCells, 2);
    EXPECT_EQ(setupCalls, 2);
    EXPECT_EQ(view.itemAt({0, 1}), a);
    // The widget was moved, not just renumbered: row 1 begins at 1 * 30.
    EXPECT_EQ(a->geometry().top(), 30);
}

// With in-place updates on, a kept item follows its new model on the widget it has; an equal model, a
// header with the same data and an unchanged layout leave every widget as it was.
TEST_F(Fixture, KeptItemsAreConfiguredInPlaceOnlyWhenTheirModelChanged)
{
    dataSource.reconfiguresKeptItems = true;
    // Unlike cell(), this keeps identifier and text apart, so a kept item can be given new data.
    auto labelled = [](const QString& id, const QString& text) {
        return CollectionViewCellModel::make<TextCell>({text}, {.identifier = id});
    };
    // Section, layout and header model are new objects on each call but hold equal values. The
    // header widget can therefore survive an update only if the models are compared by value and
    // identifier, not by address.
    auto headed = [](std::vector<CellModelPtr> items) {
        return std::make_shared<CollectionViewSection>(
            QStringLiteral("s"), std::move(items), std::make_shared<FullWidthLayout>(30.0, true),
            CollectionHeaderFooterViewModel::make<CollectionHeaderView>({QStringLiteral("Title")}, QStringLiteral("h")));
    };
    dataSource.updateSections({headed({labelled(QStringLiteral("a"), QStringLiteral("1")), cell(QStringLiteral("b"))})});
    settle();
    auto* a = dynamic_cast<TextCell*>(view.itemAt({0, 0}));
    QWidget* b = view.itemAt({0, 1});
    auto* title = view.findChild<CollectionHeaderView*>();
    ASSERT_TRUE(a && b && title);
    // Updating in place must leave the frame alone as well; a row that was laid out anew under the
    // header could move.
    const QRect frame = a->geometry();
    // Two cells, one setup each. The header is not a TextCell and does not count.
    ASSERT_EQ(setupCalls, 2);

    dataSource.updateSections({headed({labelled(QStringLiteral("a"), QStringLiteral("2")), cell(QStringLiteral("b"))})});
    settle();
    EXPECT_EQ(view.itemAt({0, 0}), a);
    EXPECT_EQ(view.itemAt({0, 1}), b);
    EXPECT_EQ(a->text(), QStringLiteral("2"));
    EXPECT_EQ(setupCalls, 3);   // b's model is equal: not configured again
    EXPECT_EQ(madeCells, 2);
    EXPECT_EQ(a->geometry(), frame);
    EXPECT_EQ(view.findChild<CollectionHeaderView*>(), title);   // the header is not made anew

    // Another cell type under a kept identifier gets a widget of that type.
    dataSource.updateSections({section(QStringLiteral("s"), {CollectionViewCellModel::make<SpacerCell>({}, {.identifier = QStringLiteral("a")}),
                                                             cell(QStringLiteral("b"))})});
    settle();
    // A widget cannot be reconfigured into another class, so "a" gets a new one although its
    // identifier is kept. Row "b" keeps its widget even though the section has lost its header and
    // changed its layout.
    EXPECT_NE(dynamic_cast<SpacerCell*>(view.itemAt({0, 0})), nullptr);
    EXPECT_EQ(view.itemAt({0, 1}), b);

    // Off (the default), a kept item keeps what it showed.
    dataSource.reconfiguresKeptItems = false;
    dataSource.updateSections({section(QStringLiteral("s"), {labelled(QStringLiteral("a"), QStringLiteral("1")), labelled(QStringLiteral("b"), QStringLiteral("x"))})});
    settle();
    // The new model for "b" carries the text "x", but the identifier is the same and kept items
    // are not reconfigured, so the label still reads "b".
    EXPECT_EQ(dynamic_cast<TextCell*>(view.itemAt({0, 1}))->text(), QStringLiteral("b"));
}

TEST_F(Fixture, ReleasedDataSourceAppliesNothing)
{
    bool called = false;
    // Made on the heap so that it can be destroyed between queuing the update and the event loop
    // applying it. The pending work must notice this: neither the view nor the completion may be
    // touched afterwards.
    auto* ds = new CollectionViewDataSource;
    ds->setup(&view);
    ds->updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("a"))})}, false, [&] { called = true; });
    delete ds;
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(view.itemAt({0, 0}), nullptr);
}

TEST_F(Fixture, LookupsAreBoundsChecked)
{
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("a"))})});
    settle();
    const auto snap = dataSource.currentSnapshot();
    // With one section of one item, only {0, 0} exists. The three lookups step past the last item,
    // past the last section and below zero; each yields null instead of reading outside the lists.
    EXPECT_EQ(snap->item({0, 1}), nullptr);
    EXPECT_EQ(snap->item({1, 0}), nullptr);
    EXPECT_EQ(snap->item({-1, 0}), nullptr);
    EXPECT_EQ(view.itemAt({0, 5}), nullptr);
    view.selectItem({3, 3});   // nothing there: no crash, nothing selected
    EXPECT_TRUE(view.selectionIndexPaths().empty());
}

TEST_F(Fixture, SelectionRunsHandlersAndHonoursSpacersAndSelectability)
{
    std::vector<IndexPath> selected, deselected;
    CellOptions<TextCell> o;
    // The handlers capture the local vectors by reference and are copied into the models, so no
    // selection may happen after these vectors are gone.
    o.selectionHandler = [&](CollectionView&, IndexPath p, TextCell&) { selected.push_back(p); };
    o.deselectionHandler = [&](CollectionView&, IndexPath p, TextCell&) { deselected.push_back(p); };
    CellOptions<TextCell> locked;
    locked.itemIsSelectable = false;
    locked.selectionHandler = [&](CollectionView&, IndexPath p, TextCell&) { selected.push_back(p); };
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("a"), o), cell(QStringLiteral("b"), o), cell(QStringLiteral("c"), locked),
                                                              CollectionViewCellModel::make<SpacerCell>({})})});
    settle();
    view.selectItem({0, 0});
    EXPECT_EQ(selected, (std::vector<IndexPath>{IndexPath{0, 0}}));
    EXPECT_TRUE(view.selectionIndexPaths().empty());   // momentary: deselected without the handler
    EXPECT_TRUE(deselected.empty());
    // Item 2 has a selection handler but is marked as not selectable; item 3 is a spacer. Neither
    // call may add to the list, so it still holds the single entry from item 0.
    view.selectItem({0, 2});
    view.selectItem({0, 3});
    EXPECT_EQ(selected.size(), 1u);

    // Switched on the running data source without a new update: the next selection already follows
    // it. From here a selected item stays selected until another takes its place.
    dataSource.momentarySelection = false;
    view.selectItem({0, 0});
    view.selectItem({0, 1});   // single selection: the first is deselected through its handler
    EXPECT_EQ(view.selectionIndexPaths(), (std::set<IndexPath>{IndexPath{0, 1}}));
    EXPECT_EQ(deselected, (std::vector<IndexPath>{IndexPath{0, 0}}));
}

TEST_F(Fixture, OutlineRowsFollowTheirParentAndStayAligned)
{
    // The children are attached and the parent is marked expanded before the update, so the first
    // snapshot already contains them. The section is given two items, but the flattened rows are
    // p, c1, c2 and after: four in all, with "after" at index 3.
    auto parent = OutlineViewCellModel::make<TextCell>({QStringLiteral("p")}, {.identifier = QStringLiteral("p")});
    OutlineViewCellModel::addChild(parent, OutlineViewCellModel::make<TextCell>({QStringLiteral("c1")}, {.identifier = QStringLiteral("c1")}));
    OutlineViewCellModel::addChild(parent, OutlineViewCellModel::make<TextCell>({QStringLiteral("c2")}, {.identifier = QStringLiteral("c2")}));
    std::vector<QString> clicked;
    CellOptions<TextCell> o;
    o.identifier = QStringLiteral("after");
    o.selectionHandler = [&](CollectionView&, IndexPath, TextCell& c) { clicked.push_back(c.text()); };
    parent->isExpanded = true;
    dataSource.updateSections({section(QStringLiteral("s"), {parent, CollectionViewCellModel::make<TextCell>({QStringLiteral("after")}, o)})});
    settle();
    const auto snap = dataSource.currentSnapshot();
    ASSERT_EQ(snap->itemCount(), 4);
    EXPECT_EQ(snap->item({0, 1})->identifier, QStringLiteral("c1"));
    EXPECT_EQ(snap->item({0, 3})->identifier, QStringLiteral("after"));
    // The row after the expanded children is found through the snapshot, not the section's own list.
    view.selectItem({0, 3});
    EXPECT_EQ(clicked, std::vector<QString>{QStringLiteral("after")});
    auto* child = dynamic_cast<TextCell*>(view.itemAt({0, 2}));
    ASSERT_NE(child, nullptr);
    // A direct child of a top-level row is at level 1.
    EXPECT_EQ(child->indentation, 1);
    EXPECT_TRUE(dynamic_cast<TextCell*>(view.itemAt({0, 0}))->hasChildren);
    // Collapsing takes c1 and c2 out of the snapshot, which leaves p and after. Like an update, it
    // shows only after the event loop has run.
    dataSource.expandItem(parent, false, false);
    settle();
    EXPECT_EQ(dataSource.currentSnapshot()->itemCount(), 2);
}

TEST_F(Fixture, ReuseOffKeepsOneWidgetPerIdentifier)
{
    // Without reuse a widget belongs to its identifier for good. "a" leaves with the second update
    // and comes back with the third to the very same widget, so no third cell is made.
    dataSource.reuseEnabled = false;
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("a")), cell(QStringLiteral("b"))})});
    settle();
    QWidget* a = view.itemAt({0, 0});
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("b"))})});
    settle();
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("b")), cell(QStringLiteral("a"))})});
    settle();
    EXPECT_EQ(view.itemAt({0, 1}), a);
    EXPECT_EQ(madeCells, 2);
    // Asks the next update to discard the kept widgets. That update shows only "a", which has to
    // be made again: 2 + 1 = 3. The flag clears itself once it has been used, so later updates
    // keep their widgets.
    dataSource.flushStaticCache = true;
    dataSource.updateSections({section(QStringLiteral("s"), {cell(QStringLiteral("a"))})});
    settle();
    EXPECT_EQ(madeCells, 3);
    EXPECT_FALSE(dataSource.flushStaticCache);
}

TEST_F(Fixture, ReuseKeepsWidgetsBoundedByWhatIsVisible)
{
    std::vector<CellModelPtr> items;
    for (int i = 0; i < 10000; ++i)
        items.push_back(cell(QString::number(i)));
    dataSource.updateSections({section(QStringLiteral("s"), items)});
    settle();
    const int visibleRows = 300 / 30;
    // 300 / 30 gives ten full rows; the two extra allow for rows cut off at the top and bottom
    // edges.
    EXPECT_LE(view.itemWidgetCount(), visibleRows + 2);
    // 997 is not a multiple of 30, so most stops fall in the middle of a row. The 31 stops run
    // from 0 to 29910 and pass almost a thousand rows, far more than the widgets allowed below.
    for (int y = 0; y < 30000; y += 997)
        view.scrollToY(y);
    // Twice the visible allowance, 2 * 12 = 24, leaves room for widgets that wait for reuse while
    // still ruling out growth with the distance scrolled.
    EXPECT_LE(view.itemWidgetCount(), 2 * (visibleRows + 2));
    EXPECT_DOUBLE_EQ(view.geometry().height, 10000 * 30);
    // Puts row 5000 at the top edge, at y = 150000. The text check then shows that a widget taken
    // over from another row was set up again for this one.
    view.scrollToY(30 * 5000);
    auto* shown = dynamic_cast<QLabel*>(view.itemAt({0, 5000}));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("5000"));
}

TEST_F(Fixture, HeadersAndFootersComeFromTheSectionModels)
{
    // Neither 0 nor 1, so the check fails both when the configurator is not run and when it is
    // given the wrong section.
    int configuredSection = -1;
    auto header = CollectionHeaderFooterViewModel::make<CollectionHeaderView>({QStringLiteral("Title")}, QStringLiteral("h"),
                                                                             [&](CollectionHeaderView&, int s) { configuredSection = s; });
    auto first = std::make_shared<CollectionViewSection>(QStringLiteral("first"), std::vector<CellModelPtr>{cell(QStringLiteral("a"))},
                                                         std::make_shared<FullWidthLayout>(30.0));
    auto second = std::make_shared<CollectionViewSection>(QStringLiteral("second"), std::vector<CellModelPtr>{cell(QStringLiteral("b"))},
                                                          std::make_shared<FullWidthLayout>(30.0, true), header);
    dataSource.updateSections({first, second});
    settle();
    EXPECT_EQ(configuredSection, 1);
    auto* made = view.findChild<CollectionHeaderView*>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->titleLabel->text(), QStringLiteral("Title"));
    // Plain text means that markup in a title is shown as typed instead of being interpreted.
    EXPECT_EQ(made->titleLabel->textFormat(), Qt::PlainText);
}

TEST(SupplementaryViews, StyledHeadersHideTheSeparatorOnTheFirstSection)
{
    using Style = CollectionHeaderFooterViewModel::Style;
    // The separator appears only if it is asked for and the section is not the first: section 0
    // hides it even with show set to true, section 1 follows the flag.
    for (auto [section, show, visible] : {std::tuple{0, true, false}, std::tuple{1, true, true}, std::tuple{1, false, false}}) {
        auto model = CollectionHeaderFooterViewModel::make(Style::standardHeader, std::nullopt, show);
        CollectionHeaderView v;
        // isVisible() is false for a child of a hidden parent, so without this the case that
        // expects a visible separator would fail.
        v.show();
        model->configurator(v, section);
        EXPECT_EQ(v.separatorView->isVisible(), visible);
        EXPECT_EQ(v.titleLabel->text(), QString());
    }
    auto footer = CollectionHeaderFooterViewModel::make(Style::smallFooter, QStringLiteral("Footnote"));
    SmallFooterView f;
    footer->configurator(f, 0);
    // A short footnote keeps the footer its designed height.
    ASSERT_TRUE(footer->fittedHeight);
    EXPECT_EQ(footer->fittedHeight(400), SmallFooterView::designHeight);
    EXPECT_EQ(f.titleLabel->text(), QStringLiteral("Footnote"));
    // A missing title and an empty one are different models, even though a header without a title
    // also ends up with no text.
    EXPECT_NE(TitleModel{std::nullopt}, TitleModel{QString()});
}

TEST(StateCoordinator, SwitchesOverlaysOnRealChangesOnly)
{
    CollectionView view;
    view.resize(300, 200);
    // The coordinator starts out as loading, so setting loading again below is no change and must
    // not reach the callback.
    CollectionDataSourceCoordinator c(&view, CollectionDataSourceCoordinator::State::loading());
    std::vector<CollectionDataSourceCoordinator::State::Kind> changes;
    int failedViews = 0;
    c.callbacks.stateDidChange = [&](const auto& s) { changes.push_back(s.kind); };
    c.callbacks.emptyView = [] { return new QLabel(QStringLiteral("Empty")); };
    c.callbacks.failedView = [&](std::exception_ptr) {
        ++failedViews;
        return new QLabel(QStringLiteral("Failed"));
    };
    c.setState(CollectionDataSourceCoordinator::State::loading());
    EXPECT_TRUE(changes.empty());
    c.setState(CollectionDataSourceCoordinator::State::empty());
    ASSERT_NE(view.overlayView(), nullptr);
    EXPECT_EQ(view.overlayView()->geometry(), view.rect());
    // Both failures are of the same kind although they carry different exceptions. The second one
    // keeps the overlay already shown, does not call failedView again and adds nothing to the
    // recorded changes.
    c.setState(CollectionDataSourceCoordinator::State::failed(std::make_exception_ptr(std::runtime_error("one"))));
    QWidget* failed = view.overlayView();
    c.setState(CollectionDataSourceCoordinator::State::failed(std::make_exception_ptr(std::runtime_error("two"))));
    EXPECT_EQ(view.overlayView(), failed);
    EXPECT_EQ(failedViews, 1);
    c.setState(CollectionDataSourceCoordinator::State::normal());
    EXPECT_EQ(view.overlayView(), nullptr);
    using K = CollectionDataSourceCoordinator::State::Kind;
    EXPECT_EQ(changes, (std::vector<K>{K::empty, K::failed, K::normal}));
    // Without a factory there is nothing to show, but the state still changes and is reported: the
    // fourth entry after empty, failed and normal.
    c.callbacks.emptyView = {};
    c.setState(CollectionDataSourceCoordinator::State::empty());
    EXPECT_EQ(view.overlayView(), nullptr);
    EXPECT_EQ(changes.size(), 4u);
}

namespace {

class PageProvider : public CollectionEntitiesProvider {
public:
    // No value and an empty list are different answers. With no value nothing is handed to the
    // data source and its snapshot stays null; an empty list is applied and gives a snapshot with
    // zero items. The screen is covered in both cases.
    std::optional<std::vector<SectionPtr>> sections;
    int refreshed = 0;
    std::optional<std::vector<SectionPtr>> collectionViewSections() override { return sections; }
    void refreshData() override { ++refreshed; }
};

} // namespace

TEST(EntitiesScreen, EmptyProviderCoversTheScreenAndStopsScrolling)
{
    auto provider = std::make_shared<PageProvider>();
    CollectionEntitiesScreen screen;
    screen.resize(400, 300);
    screen.setEntitiesProvider(provider);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    ASSERT_NE(screen.overlayView(), nullptr);
    EXPECT_FALSE(screen.collectionView()->scrollEnabled());
    EXPECT_EQ(screen.dataSource().currentSnapshot(), nullptr);   // no sections: nothing handed over

    provider->sections = std::vector<SectionPtr>{section(QStringLiteral("s"), {cell(QStringLiteral("a"))})};
    // Setting the member is not enough: the provider has to announce the change for the screen to
    // ask for its sections again.
    provider->reload(false);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(screen.overlayView(), nullptr);
    EXPECT_TRUE(screen.collectionView()->scrollEnabled());
    EXPECT_EQ(screen.dataSource().currentSnapshot()->itemCount(), 1);

    provider->sections = std::vector<SectionPtr>{};
    provider->reload(false);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(screen.dataSource().currentSnapshot()->itemCount(), 0);
    EXPECT_NE(screen.overlayView(), nullptr);
    screen.show();
    // Setting the provider, two reloads and showing the screen add up to one refresh; reload asks
    // for the sections again without going through refreshData each time.
    EXPECT_EQ(provider->refreshed, 1);
}

TEST(EntitiesScreen, SelectionStyleConfiguresTheCollection)
{
    using S = CollectionEntitiesProvider::SelectionStyle;
    // No events are processed in the loop, so the style has to take effect within
    // setEntitiesProvider. Momentary and single differ only in the data source's flag; the view
    // itself is set up alike for both.
    for (auto [style, selectable, multiple, momentary] :
         {std::tuple{S::momentary, true, false, true}, std::tuple{S::single, true, false, false}, std::tuple{S::multiple, true, true, false}}) {
        auto provider = std::make_shared<PageProvider>();
        provider->selectionStyle = style;
        CollectionEntitiesScreen screen;
        screen.setEntitiesProvider(provider);
        EXPECT_EQ(screen.collectionView()->isSelectable(), selectable);
        EXPECT_EQ(screen.collectionView()->allowsMultipleSelection(), multiple);
        EXPECT_EQ(screen.dataSource().momentarySelection, momentary);
    }
    // Two separate objects compare equal as long as their settings match. PageProvider adds no
    // comparison of its own, so its sections and refresh count play no part.
    auto a = std::make_shared<PageProvider>(), b = std::make_shared<PageProvider>();
    EXPECT_TRUE(*a == *b);
    a->identifier = QStringLiteral("x");
    EXPECT_FALSE(*a == *b);
}

#include "CollectionViewTests.moc"

// One click selects once wherever it lands on an item: a release its label, picture or background leaves unhandled
// goes on to every parent up to the item, and each of them is watched by the view. (A second call would open the
// page behind the item twice, so the first step back would seem to do nothing.)
TEST_F(Fixture, OneClickAnywhereOnAnItemSelectsItOnce)
{
    int opened = 0;
    CellOptions<LargeThumbnailViewItem> o;
    o.identifier = QStringLiteral("tile");
    o.selectionHandler = [&](CollectionView&, IndexPath, LargeThumbnailViewItem&) { ++opened; };
    QImage picture(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it is filled before use.
    picture.fill(Qt::gray);
    dataSource.updateSections({std::make_shared<CollectionViewSection>(
        QStringLiteral("s"),
        std::vector<CellModelPtr>{CollectionViewCellModel::make<LargeThumbnailViewItem>(
            {QStringLiteral("Health"), QStringLiteral("The drive's own record of its wear."), makeImage(picture)}, std::move(o))},
        std::make_shared<FullWidthLayout>(200.0, false, DirectionalInsets{}, 0.0))});
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* tile = dynamic_cast<LargeThumbnailViewItem*>(view.itemAt({0, 0}));
    ASSERT_NE(tile, nullptr);
    // The tile itself is clicked near its corner, at (4, 4), as its centre may be covered by one
    // of its children. The name of the place is printed with a failed check.
    const struct {
        const char* where;
        QWidget* widget;
    } places[] = {{"title", tile->titleLabel}, {"subtitle", tile->subtitleLabel}, {"tile", tile}};
    for (const auto& place : places) {
        ASSERT_TRUE(place.widget->isVisible()) << place.where;
        opened = 0;
        QTest::mouseClick(place.widget, Qt::LeftButton, Qt::NoModifier, place.widget == tile ? QPoint(4, 4) : place.widget->rect().center());
        EXPECT_EQ(opened, 1) << place.where;
    }
    // Two clicks are two selections.
    opened = 0;
    // Selection is momentary by default, so the item is deselected after the first click and the
    // second one on the same spot counts again.
    QTest::mouseClick(tile->titleLabel, Qt::LeftButton);
    QTest::mouseClick(tile->titleLabel, Qt::LeftButton);
    EXPECT_EQ(opened, 2);
}

// A header's separator and a footer's text take the colours of the palette in use, also after it changes.
TEST(SupplementaryViewsTest, SeparatorAndFooterFollowThePalette)
{
    // The palette belongs to the whole application, so it is put back at the end. The checks below
    // use EXPECT, which does not leave the function, so a failed one still gets there.
    const QPalette before = QApplication::palette();
    // Light is in place before the widgets are made, and the loop begins with dark, so both of its
    // rounds are real changes of palette for widgets that already exist.
    QApplication::setPalette(mavrel::palette(mavrel::ColorScheme::light, before));
    QWidget host;
    auto* header = new CollectionHeaderView(&host);
    auto* footer = new SmallFooterView(&host);
    header->setup({QStringLiteral("Features")});
    footer->setup({QStringLiteral("What the section holds.")});
    header->setGeometry(0, 0, 300, int(CollectionHeaderView::height));
    footer->setGeometry(0, 60, 300, 40);
    host.resize(300, 120);
    host.show();
    for (const bool dark : {true, false}) {
        // Derived from the saved palette each time, not from the current one, so the second round
        // is not affected by the first.
        QApplication::setPalette(mavrel::palette(dark ? mavrel::ColorScheme::dark : mavrel::ColorScheme::light, before));
        QApplication::processEvents();
        const QPalette now = QApplication::palette();
        EXPECT_EQ(footer->titleLabel->palette().color(footer->titleLabel->foregroundRole()), now.color(QPalette::PlaceholderText)) << dark;
        // The separator is rendered and one pixel in the middle of its top row is read, which
        // tests the colour actually drawn and not just the one in its palette.
        const QImage line = header->separatorView->grab().toImage();
        const QColor drawn = line.pixelColor(line.width() / 2, 0);
        // Over the window's colour, the line leans toward the text: lighter in dark, darker in light.
        const int window = now.color(QPalette::Window).lightness();
        EXPECT_EQ(drawn.lightness() > window, dark) << qPrintable(drawn.name()) << " on " << qPrintable(now.color(QPalette::Window).name());
        // In the light round the check above would also pass for a line of exactly the window's
        // lightness, which could not be seen; this rules that out.
        EXPECT_NE(drawn.lightness(), window);
    }
    QApplication::setPalette(before);
}
