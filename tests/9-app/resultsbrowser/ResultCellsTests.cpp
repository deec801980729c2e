/*
 * Checks the geometry and the data of result rows: heights per kind, the layout of check box,
 * icon, title and disclosure, and the comparison of cell models. Most tests work on plain values
 * through free functions. The last one sets up a real cell from a model and measures its button
 * with the font in use, so its limits follow the font instead of fixed numbers.
 */
#include "mavrel/resultsui/ResultCellViews.h"
#include "mavrel/resultsui/ResultCells.h"

#include <mavrel/strings/Localized.h>
#include <mavrel/ui/controls/Controls.h>

#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::resultsui;
using uninstall::CheckState;
using uninstall::GroupedResultNode;
using uninstall::NodeRole;

TEST(ResultCells, RowHeightsByKind)
{
    const std::pair<ResultRowKind, int> cases[] = {
        {ResultRowKind::single, 40},      {ResultRowKind::subGroup, 46},      {ResultRowKind::compactSubGroup, 34},
        {ResultRowKind::application, 46}, {ResultRowKind::resourceGroup, 30}, {ResultRowKind::applicationFile, 26},
    };
    for (const auto& [kind, height] : cases)
        EXPECT_EQ(resultRowHeight(kind), height) << int(kind);

    auto file = GroupedResultNode::make(NodeRole::item, "f");
    auto bundle = GroupedResultNode::make(NodeRole::subGroup, "b");
    EXPECT_EQ(browserRowKind(*file), ResultRowKind::single);
    EXPECT_EQ(browserRowKind(*bundle), ResultRowKind::compactSubGroup);
    bundle->iconName = "folder";
    // The icon name alone decides between the two bundle kinds: naming one turns the compact row
    // of 34 into the full one of 46.
    EXPECT_EQ(browserRowKind(*bundle), ResultRowKind::subGroup);
}

TEST(ResultCells, LayoutFollowsIconAndDisclosure)
{
    // QRect::right() is left + width - 1, so the bare title ends at 399, not 400. With a
    // disclosure 60 wide ending at 395, the button starts at 336, and the gap of 8 leaves 327 for
    // the title. The check box is centred: (40 - 16) / 2 = 12.
    const QRect bounds(0, 0, 400, 40);
    struct Case {
        const char* name;
        bool icon;
        bool expandable;
        bool titleToImage;
        bool titleToDisclosure;
        int titleLeft;
        int titleRight;
    };
    // check box 4..19, gap 8: icon 28..51, gap 8; disclosure 60 wide ends at 395, gap 8 before it.
    const Case cases[] = {
        {"neither icon nor children", false, false, false, false, 28, 399},
        {"icon only", true, false, true, false, 60, 399},
        {"children only", false, true, false, true, 28, 327},
        {"both", true, true, true, true, 60, 327},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemCellModel m;
        m.title = "t";
        if (c.icon)
            m.iconName = "folder";
        m.expandable = c.expandable;
        const auto l = layoutItemCell(m, bounds, 60);
        EXPECT_EQ(l.check, QRect(4, 12, 16, 16));
        EXPECT_EQ(l.titleToImage, c.titleToImage);
        EXPECT_EQ(l.titleToDisclosure, c.titleToDisclosure);
        EXPECT_EQ(l.tracksHover, c.expandable); // only rows that can open report hover
        EXPECT_EQ(l.disclosure.isEmpty(), !c.expandable);
        EXPECT_EQ(l.icon.isEmpty(), !c.icon);
        EXPECT_EQ(l.title.left(), c.titleLeft);
        EXPECT_EQ(l.title.right(), c.titleRight);
    }
    // A row narrower than its parts never gets a title of negative width.
    ItemCellModel tight;
    tight.iconName = "x";
    tight.expandable = true;
    // The disclosure alone, at 60, is wider than this row of 50, so plain subtraction would go
    // below zero.
    EXPECT_GE(layoutItemCell(tight, QRect(0, 0, 50, 40), 60).title.width(), 0);
}

TEST(ResultCells, ModelsCompareEveryFieldAndClicksReportTheEndState)
{
    auto node = GroupedResultNode::make(NodeRole::item, "a");
    node->toolTip = "/p/a";
    const ItemCellModel base = itemCellModel(*node, "1 KB");
    EXPECT_EQ(base.toolTip, std::optional<QString>("/p/a"));
    // A node without an icon name gives an unset optional, not an empty string; the layout
    // reserves icon room by that difference.
    EXPECT_FALSE(base.iconName.has_value());
    // Each change must set a value that differs from base, or the inequality below fails for a
    // field that is in fact compared. A new model field needs its own entry here.
    const std::function<void(ItemCellModel&)> changes[] = {
        [](ItemCellModel& m) { m.title = "b"; },        [](ItemCellModel& m) { m.size = "2 KB"; },
        [](ItemCellModel& m) { m.toolTip.reset(); },     [](ItemCellModel& m) { m.iconName = "x"; },
        [](ItemCellModel& m) { m.expandable = true; },   [](ItemCellModel& m) { m.selectionState = CheckState::mixed; },
        [](ItemCellModel& m) { m.isExpanded = true; },   [](ItemCellModel& m) { m.isHovered = true; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        ItemCellModel other = base;
        changes[i](other);
        EXPECT_NE(other, base) << i;
    }
    // A click on a mixed box checks it; only a box that is fully on gets cleared.
    EXPECT_TRUE(checkClickResult(CheckState::off));
    EXPECT_TRUE(checkClickResult(CheckState::mixed));
    EXPECT_FALSE(checkClickResult(CheckState::on));
}

// A bundle's row gives its disclosure button the room the button asks for: "Show" and "Hide" end before the arrow.
TEST(ResultCells, TheDisclosureTitleEndsBeforeItsArrow)
{
    for (const int rowWidth : {400, 560}) {
        GroupedResultsItemCellView cell;
        cell.resize(rowWidth, GroupedResultsItemCellView::subgroupHeight);
        ItemCellModel m;
        m.title = QStringLiteral("org.example.Editor");
        m.size = QStringLiteral("734 MB");
        m.iconName = QStringLiteral("folder");
        m.expandable = true;
        cell.setup(m);
        ui::DisclosureButton* button = cell.disclosureButton;
        // The cell is never shown, so isVisible() would be false for the button regardless;
        // isVisibleTo() ignores the hidden parent.
        ASSERT_TRUE(button->isVisibleTo(&cell));
        const QFontMetricsF fm(button->font());
        for (const bool open : {false, true}) {
            button->setChecked(open);
            const QString shown = open ? Localized::disclosureButtonHide() : Localized::disclosureButtonShow();
            // The title rectangle is computed from the "Show" width in both states. The text
            // actually shown is then measured from that same left edge, so a longer "Hide" would
            // be caught running into the arrow.
            const QRectF title = ui::disclosureTitleRect(button->size(), QSizeF(fm.horizontalAdvance(Localized::disclosureButtonShow()), fm.height()));
            const QRectF arrow = ui::disclosureImageRect(button->size(), QSizeF(10, 10));
            EXPECT_LE(title.x() + fm.horizontalAdvance(shown), arrow.left()) << shown.toStdString() << " in a button " << button->width() << " wide";
        }
        // And the button lies inside the row, clear of the title.
        EXPECT_TRUE(cell.rect().contains(button->geometry())) << rowWidth;
        // Both edges are in the cell's coordinates, since the label and the button are compared
        // directly.
        EXPECT_LE(cell.textField->geometry().right(), button->geometry().left()) << rowWidth;
    }
}
