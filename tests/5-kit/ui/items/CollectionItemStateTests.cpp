// The kit's rows inside a collection view: the view's selection and outline reach the rows themselves.
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/items/ApplicationRows.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/items/SettingItems.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>

using namespace mavrel::ui;

namespace {

// The section's identifier is the same on each call, so a later updateSections() changes the rows
// of one section instead of bringing in another.
SectionPtr itemStateSection(std::vector<CellModelPtr> items)
{
    return std::make_shared<CollectionViewSection>(QStringLiteral("s"), std::move(items),
                                                   std::make_shared<FullWidthLayout>(30.0, false, DirectionalInsets{}, 0.0));
}

void itemStateSettle()
{
    // Handling an event can post new ones, such as a layout request that leads to another layout,
    // so several rounds run before the rows are looked up.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A left click through the window system's path: press and release on the row.
void clickRow(QWidget* row)
{
    const QPointF at(row->width() - 2, row->height() / 2.0);
    const QPointF global = row->mapToGlobal(at);
    // The last two enum arguments before the modifiers are the button that changed and the buttons
    // held down. On release the left button is the one that changed but is no longer held, hence
    // NoButton.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(row, &press);
    QApplication::sendEvent(row, &release);
}

// One kind of row in the table below: `make` builds a row model from an identifier, and
// `shownSelected` reads the selection from the widget. Rows show it in different ways, so each
// brings its own reader.
struct SelectableCase {
    const char* name;
    std::function<CellModelPtr(const QString& id)> make;
    std::function<bool(QWidget*)> shownSelected;
};

// A row titled `id` of the given kind (a setting card with its check box).
template <class Item>
CellModelPtr titledRow(const QString& id)
{
    typename Item::Model m;
    m.title = id;
    // `if constexpr` drops the assignment for the other kinds, whose Model need not have this
    // field. The setting card needs its box because its case reads checkButton.
    if constexpr (std::is_same_v<Item, SettingCardViewItem>)
        m.hasCheckbox = true;
    return CollectionViewCellModel::make<Item>(m, {.identifier = id});
}

// Wraps a typed reader so that the table can hold it for a plain QWidget*. If the view handed out
// a widget of another class, the test records a failure and the answer is false, instead of
// reading through a null pointer.
template <class Item>
std::function<bool(QWidget*)> selectedBy(std::function<bool(const Item&)> read)
{
    return [read](QWidget* w) {
        auto* item = dynamic_cast<Item*>(w);
        EXPECT_NE(item, nullptr);
        return item && read(*item);
    };
}

} // namespace

TEST(CollectionItems, SelectionShowsOnTheRowAndFollowsAReusedRow)
{
    // Some readers ask isSelected() and others the check box, and the setting card asks both, so
    // its box and its own state have to agree.
    const std::vector<SelectableCase> cases{
        {"group result row", titledRow<GroupResultViewItem>,
         selectedBy<GroupResultViewItem>([](const GroupResultViewItem& i) { return i.isSelected(); })},
        {"menu row", titledRow<MenuViewItem>,
         selectedBy<MenuViewItem>([](const MenuViewItem& i) { return i.isSelected(); })},
        {"setting card", titledRow<SettingCardViewItem>,
         selectedBy<SettingCardViewItem>([](const SettingCardViewItem& i) { return i.isSelected() && i.checkButton->isChecked(); })},
        {"resource group row",
         titledRow<ApplicationResourceGroupViewItem>,
         selectedBy<ApplicationResourceGroupViewItem>([](const ApplicationResourceGroupViewItem& i) { return i.checkButton->isChecked(); })},
        {"application setting row", titledRow<AppSettingViewItem>,
         selectedBy<AppSettingViewItem>([](const AppSettingViewItem& i) { return i.checkButton->isChecked(); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own view and source, so no widget or selection carries over. The view
        // is declared first and therefore outlives the source that was set up with its address.
        CollectionView view;
        view.resize(400, 300);
        view.show();
        CollectionViewDataSource source;
        source.setup(&view);
        // The checks below look at the selection after the click has ended, so it has to last
        // beyond the click.
        source.momentarySelection = false;
        source.updateSections({itemStateSection({c.make(QStringLiteral("a")), c.make(QStringLiteral("b"))})});
        // The rows must be laid out before itemAt() can return their widgets.
        itemStateSettle();
        QWidget* a = view.itemAt({0, 0});
        QWidget* b = view.itemAt({0, 1});
        ASSERT_TRUE(a && b);
        EXPECT_FALSE(c.shownSelected(a));

        clickRow(a);
        EXPECT_EQ(view.selectionIndexPaths(), (std::set<IndexPath>{IndexPath{0, 0}}));
        EXPECT_TRUE(c.shownSelected(a));
        EXPECT_FALSE(c.shownSelected(b));
        // Single selection: the other row takes it over, and the first shows it no more.
        view.selectItem({0, 1});
        EXPECT_FALSE(c.shownSelected(a));
        EXPECT_TRUE(c.shownSelected(b));

        // The selected row leaves; its widget comes back for a new row, which is not selected.
        view.deselectItems({IndexPath{0, 1}}, false);
        view.selectItem({0, 0});
        // "c" matches neither of the old identifiers, so it is a new row and may not inherit the
        // selection from "a", even if it gets that row's widget.
        source.updateSections({itemStateSection({c.make(QStringLiteral("c"))})});
        itemStateSettle();
        QWidget* fresh = view.itemAt({0, 0});
        ASSERT_NE(fresh, nullptr);
        EXPECT_FALSE(c.shownSelected(fresh));
    }
}

// The view itself has to tell outline rows their depth and whether they have children; the test
// sets neither on the widgets.
TEST(CollectionItems, ApplicationRowsTakeTheirPlaceInAnOutline)
{
    CollectionView view;
    view.resize(400, 300);
    view.show();
    CollectionViewDataSource source;
    source.setup(&view);
    auto group = OutlineViewCellModel::make<ApplicationResourceGroupViewItem>({QStringLiteral("Caches"), QStringLiteral("2 KB")},
                                                                               {.identifier = QStringLiteral("g")});
    auto empty = OutlineViewCellModel::make<ApplicationResourceGroupViewItem>({QStringLiteral("Logs"), QStringLiteral("0 KB")},
                                                                               {.identifier = QStringLiteral("e")});
    // Both files go under "Caches", while "Logs" stays without children for comparison.
    for (const char* name : {"a", "b"})
        OutlineViewCellModel::addChild(group, OutlineViewCellModel::make<ApplicationFileViewItem>({QString::fromLatin1(name), nullptr, QStringLiteral("1 KB")},
                                                                                                   {.identifier = QString::fromLatin1(name)}));
    // Collapsed children are not rows. The group is expanded before the update so that the order
    // becomes Caches, a, b, Logs.
    group->isExpanded = true;
    source.updateSections({itemStateSection({group, empty})});
    itemStateSettle();

    auto* parent = dynamic_cast<ApplicationResourceGroupViewItem*>(view.itemAt({0, 0}));
    auto* child = dynamic_cast<ApplicationFileViewItem*>(view.itemAt({0, 1}));
    // "Logs" is the second entry but sits at row 3, because the two visible children take rows 1
    // and 2.
    auto* lone = dynamic_cast<ApplicationResourceGroupViewItem*>(view.itemAt({0, 3}));
    // The casts give null for a missing row or one of another class, so the test stops here before
    // using them.
    ASSERT_TRUE(parent && child && lone);
    EXPECT_TRUE(parent->hasChildren);
    EXPECT_FALSE(parent->disclosureButton->isHidden());
    EXPECT_FALSE(lone->hasChildren);
    EXPECT_TRUE(lone->disclosureButton->isHidden());
    EXPECT_DOUBLE_EQ(parent->indent(), 0);
    EXPECT_DOUBLE_EQ(child->indent(), ApplicationFileViewItem::indentationInset);
    // The check box moves in with the indent.
    EXPECT_GE(child->checkButton->x(), int(ApplicationFileViewItem::indentationInset));
}
