// The state-driven sidebar menu: when it rebuilds, what it reports, and how a click selects.
#include "mavrel/shell/MenuViewController.h"
#include "mavrel/ui/collection/SupplementaryViews.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/views/PanelViews.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using mavrel::shell::MenuViewController;
using Item = MenuViewController::MenuItem;
using Section = MenuViewController::MenuSection;

namespace {

Item item(const QString& title, Item::State state = Item::State::normal, bool enabled = true, bool accept = true)
{
    return Item(std::nullopt, title, state, QIcon(), enabled, [accept](const std::optional<Item>&, const Item&) { return accept; });
}

MenuViewController::State menu(std::vector<Item> items, std::vector<Item> bottom = {})
{
    MenuViewController::State s;
    s.menuSections.emplace_back(std::nullopt, QStringLiteral("Main"), std::move(items), true);
    if (!bottom.empty())
        s.bottomSections.emplace_back(std::nullopt, QStringLiteral("Bottom"), std::move(bottom), false);
    return s;
}

struct Counting {
    MenuViewController c;
    int changes = 0;
    int updates = 0;
    Counting()
    {
        c.callbacks.stateDidChange = [this](const MenuViewController::State&) { ++changes; };
        c.callbacks.dataSourceDidUpdate = [this] { ++updates; };
    }
};

} // namespace

TEST(MenuViewController, IdentityDefaultsToTheTitleAndIgnoresIconAndEnabled)
{
    const Item a(std::nullopt, "Storage");
    EXPECT_EQ(a.identifier, "Storage");
    Item b = item("Storage", Item::State::normal, false);
    b.icon = QIcon::fromTheme("drive-harddisk");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == item("Storage", Item::State::loading));
    EXPECT_EQ(Section(std::nullopt, "Hardware", {}, true).identifier, "Hardware");
}

TEST(MenuViewController, StateBeforeTheViewLoadsIsKeptButNotShown)
{
    Counting t;
    t.c.setState(menu({item("A"), item("B")}));
    EXPECT_EQ(t.c.rowCount(), 0);
    EXPECT_EQ(t.changes, 0);
    t.c.loadView();
    t.c.setState(menu({item("A"), item("B")})); // equal: nothing, still not shown
    EXPECT_EQ(t.c.rowCount(), 0);
    t.c.setState(menu({item("A"), item("B"), item("C")}));
    EXPECT_EQ(t.c.rowCount(), 3);
    EXPECT_TRUE(t.c.lastReloadAnimated()); // the stored sections were not empty
    EXPECT_EQ(t.changes, 1);
}

TEST(MenuViewController, RebuildsOnlyWhenSectionsChange)
{
    Counting t;
    t.c.loadView();
    t.c.setState(menu({item("A"), item("B")}, {item("Settings")}));
    EXPECT_FALSE(t.c.lastReloadAnimated()); // filling an empty menu
    EXPECT_EQ(t.c.rowCount(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.updates, 1);
    const int reloads = t.c.reloads();

    // Only the icon or the enabled flag: no change at all.
    auto same = menu({item("A", Item::State::normal, false), item("B")}, {item("Settings")});
    t.c.setState(same);
    EXPECT_EQ(t.c.reloads(), reloads);
    EXPECT_EQ(t.changes, 1);

    // A click whose handler accepts changes only the selection: reported, not rebuilt.
    t.c.clickRow(1);
    ASSERT_TRUE(t.c.state().selectedMenuItem);
    EXPECT_EQ(t.c.state().selectedMenuItem->title, "B");
    EXPECT_EQ(t.c.reloads(), reloads);
    EXPECT_EQ(t.changes, 2);
    t.c.clickRow(1); // the same item again: equal state, nothing
    EXPECT_EQ(t.changes, 2);

    // Loading rebuilds, animated, and the selected position comes back after the update callback.
    t.c.setState([&] {
        auto s = menu({item("A"), item("B", Item::State::loading)}, {item("Settings")});
        s.selectedMenuItem = t.c.state().selectedMenuItem;
        return s;
    }());
    EXPECT_EQ(t.c.reloads(), reloads + 1);
    EXPECT_TRUE(t.c.lastReloadAnimated());
    QCoreApplication::processEvents();
    EXPECT_EQ(t.updates, 2);
    EXPECT_EQ(t.c.selectedRow(), 1);

    // Fewer rows than the selected position: nothing selected after the rebuild.
    t.c.setState(menu({item("A")}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(t.c.selectedRow());
}

TEST(MenuViewController, ClicksFollowTheHandlerAndSkipDisabledRows)
{
    Counting t;
    t.c.loadView();
    t.c.setState(menu({item("A"), item("Off", Item::State::normal, false), item("No", Item::State::normal, true, false)}));
    const int changes = t.changes;
    t.c.clickRow(1); // disabled: nothing selected, no handler
    EXPECT_FALSE(t.c.selectedRow());
    EXPECT_EQ(t.changes, changes);
    t.c.clickRow(2); // the handler refuses: the list marks the row, the state stays
    EXPECT_EQ(t.c.selectedRow(), 2);
    EXPECT_FALSE(t.c.state().selectedMenuItem);
    EXPECT_EQ(t.changes, changes);
    // selectIndex marks a row of the first section without asking anyone.
    t.c.selectIndex(0);
    EXPECT_EQ(t.c.selectedRow(), 0);
    EXPECT_FALSE(t.c.state().selectedMenuItem);
    t.c.selectIndex(7); // out of range: ignored
    EXPECT_EQ(t.c.selectedRow(), 0);
}

// The rows are the kit's menu rows under the kit's caption header: titles, a loading row's indicator running, a
// disabled row dimmed; a click shows the selection on the clicked row alone.
TEST(MenuViewController, RowsAreTheKitsMenuRows)
{
    Counting t;
    t.c.loadView();
    t.c.setState(menu({item("A"), item("B", Item::State::loading), item("C", Item::State::normal, false)}, {item("D")}));
    QCoreApplication::processEvents();
    const auto rows = t.c.findChildren<mavrel::ui::MenuViewItem*>();
    ASSERT_EQ(rows.size(), 4);
    QStringList titles;
    for (auto* row : rows)
        titles << row->titleLabel->text();
    EXPECT_EQ(titles, (QStringList{"A", "B", "C", "D"}));
    EXPECT_FALSE(rows[0]->loadingIndicator->isSpinning());
    EXPECT_TRUE(rows[1]->loadingIndicator->isSpinning());
    EXPECT_EQ(rows[2]->titleOpacity(), 0.5);
    EXPECT_FALSE(rows[2]->iconEnabled());
    const auto headers = t.c.findChildren<mavrel::ui::SidebarMenuHeaderView*>();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0]->titleLabel->text(), "Main");

    t.c.clickRow(1);
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->isSelected(), i == 1) << i;
        EXPECT_EQ(rows[i]->backgroundView->parentWidget() == rows[i], i == 1) << i;
    }
    t.c.clickRow(2); // disabled: the selection stays
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_FALSE(rows[2]->isSelected());
}
