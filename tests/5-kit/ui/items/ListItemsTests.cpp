// The list rows: the group row's check box and highlight, the menu row's selection background, dimming and
// spinner, and the search row's height and field.
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/views/PanelViews.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

using namespace mavrel::ui;

TEST(GroupRow, SubtitleValueAndMixedState)
{
    GroupResultViewItem row;
    // The subtitle and the value treat an absent text differently: without a subtitle its label is
    // hidden, while the value label stays shown and is only emptied.
    row.setup({"Caches", std::nullopt, std::nullopt, nullptr, Qt::PartiallyChecked});
    // isHidden() reads the widget's own hidden flag, so it gives an answer here although the row
    // itself is never shown; isVisible() would be false for both labels.
    EXPECT_TRUE(row.subtitleLabel->isHidden());
    EXPECT_FALSE(row.valueLabel->isHidden());
    EXPECT_TRUE(row.valueLabel->text().isEmpty());
    EXPECT_EQ(row.checkButton->checkState(), Qt::PartiallyChecked);
    // An empty subtitle that is present still counts as given, so its label comes back; only
    // nullopt hides it.
    row.setup({"Caches", QString(""), "1 GB", nullptr, Qt::Checked});
    EXPECT_FALSE(row.subtitleLabel->isHidden());
    EXPECT_EQ(row.valueLabel->text(), "1 GB");
}

TEST(GroupRow, ClicksReportOnOnlyAndTheHighlightFollowsSelection)
{
    GroupResultViewItem row;
    row.setup({"t", {}, {}, nullptr, Qt::Unchecked});
    row.checkButtonPress();   // no closure: nothing
    std::vector<bool> seen;
    row.callbacks.checkSelectionChanged = [&](bool v) { seen.push_back(v); };
    for (auto s : {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked}) {
        // Setting the state from code must not report. Three presses leave exactly three entries
        // in seen, so an extra report from this line would fail the comparison below.
        row.checkButton->setCheckState(s);
        row.checkButtonPress();
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
    // A user's click never leaves the box mixed: mixed and off become on, on becomes off.
    seen.clear();
    for (auto [before, after] : {std::pair{Qt::PartiallyChecked, Qt::Checked}, {Qt::Unchecked, Qt::Checked}, {Qt::Checked, Qt::Unchecked}}) {
        row.checkButton->setCheckState(before);
        row.checkButton->click();
        EXPECT_EQ(row.checkButton->checkState(), after) << int(before);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));

    EXPECT_FALSE(row.backgroundView->fillColor());
    row.setSelected(true);
    EXPECT_TRUE(row.backgroundView->fillColor());
    row.setSelected(false);
    // The order matters: forDeselection comes straight after forSelection, so it has to clear a
    // fill that is really there.
    for (auto [state, lit] : {std::pair{HighlightState::forSelection, true}, {HighlightState::forDeselection, false},
                              {HighlightState::asDropTarget, false}, {HighlightState::none, false}}) {
        row.setHighlightState(state);
        EXPECT_EQ(row.backgroundView->fillColor().has_value(), lit) << int(state);
    }
    const ImageRef img = makeImage(QImage(2, 2, QImage::Format_ARGB32));
    // Both models share one image, which leaves the check state as their only difference; it has
    // to enter both the comparison and the hash.
    const GroupResultViewItem::Model a{"t", "s", "v", img, Qt::Checked}, b{"t", "s", "v", img, Qt::Unchecked};
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a, 0), qHash(b, 0));
    EXPECT_EQ(qHash(a, 0), qHash(GroupResultViewItem::Model{"t", "s", "v", img, Qt::Checked}, 0));
}

TEST(MenuRow, SelectionBackgroundDimmingAndSpinner)
{
    auto row = std::make_unique<MenuViewItem>();
    QWidget* background = row->backgroundView;
    EXPECT_NE(background->parentWidget(), row.get());
    row->setSelected(true);
    // Selecting twice must not add the background twice; the count of direct children below stays
    // 1.
    row->setSelected(true);
    EXPECT_EQ(background->parentWidget(), row.get());
    EXPECT_EQ(row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).count(background), 1);
    row->setSelected(false);
    // Without a parent the background is outside Qt's parent and child deletion, so the row has to
    // free it itself when it is destroyed unselected.
    EXPECT_EQ(background->parentWidget(), nullptr);

    row->setup({"Dashboard", nullptr, false, true});
    EXPECT_EQ(row->titleOpacity(), 0.5);
    EXPECT_FALSE(row->iconEnabled());
    EXPECT_TRUE(row->loadingIndicator->isSpinning());
    row->setup({"Dashboard", nullptr, true, false});
    EXPECT_EQ(row->titleOpacity(), 1);
    EXPECT_FALSE(row->loadingIndicator->isSpinning());
    EXPECT_NE((MenuViewItem::Model{"a", nullptr, true, true}), (MenuViewItem::Model{"a", nullptr, true, false}));
    row.reset();   // an unselected row frees its background too (checked by the sanitizer builds)
}

TEST(SearchRow, HeightAndField)
{
    EXPECT_EQ(SearchViewItem::estimatedHeight(10, {false}), 2.0);
    EXPECT_EQ(SearchViewItem::estimatedHeight(900, {true}), 32.0);
    SearchViewItem row;
    row.resize(300, 32);
    QWidget elsewhere;
    // The field starts under another parent, so setField has to move it. From then on the row
    // deletes it, and elsewhere, destroyed first, no longer does.
    auto* field = new QLineEdit(&elsewhere);
    row.setField(field);
    row.setField(field);
    EXPECT_EQ(field->parentWidget(), &row);
    EXPECT_EQ(field->geometry().left(), 0);
    EXPECT_EQ(field->geometry().width(), 300);
    // QRect::bottom() is top + height - 1, hence the + 1: the field ends at 27 of 32, leaving 5
    // free below it.
    EXPECT_EQ(field->geometry().bottom() + 1, 32 - 5);
}
