// The application rows: indentation, preferred frames, which check boxes follow the selection, click and hover
// reports, and what equality compares.
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/ApplicationRows.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEnterEvent>

using namespace mavrel::ui;

// Both row classes follow the same rule of 16 points a level: level 2 gives 32 and level 3 gives
// 48.
TEST(ApplicationRows, IndentationAndPreferredFrame)
{
    ApplicationFileViewItem file;
    ApplicationResourceGroupViewItem group;
    for (auto [level, inset] : {std::pair{0, 0.0}, {2, 32.0}, {3, 48.0}}) {
        file.setIndentationLevel(level);
        group.setIndentationLevel(level);
        EXPECT_EQ(file.indent(), inset);
        EXPECT_EQ(group.indent(), inset);
    }
    // The origin is kept while the size is not: a width of 500 comes back as 300, and the height
    // becomes 26 whatever the 80 passed in.
    EXPECT_EQ(applicationRowPreferredFrame(QRectF(10, 20, 500, 80)), QRectF(10, 20, 300, 26));
}

TEST(ApplicationRows, SelectionReachesOnlyGroupAndSettingBoxes)
{
    ApplicationFileViewItem file;
    ApplicationResourceGroupViewItem group;
    AppSettingViewItem setting;
    group.setSelected(true);
    setting.setSelected(true);
    EXPECT_TRUE(group.checkButton->isChecked());
    EXPECT_TRUE(setting.checkButton->isChecked());
    group.setSelected(false);
    setting.setSelected(false);
    EXPECT_FALSE(group.checkButton->isChecked());
    EXPECT_FALSE(setting.checkButton->isChecked());
    // The box is ticked by hand before setup(), so a setup that reset it would show here. A file
    // row's tick therefore survives a new model, unlike the group and setting boxes, which follow
    // setSelected().
    file.checkButton->setChecked(true);
    file.setup({"a", nullptr, "1 KB"});
    EXPECT_TRUE(file.checkButton->isChecked());   // a model never touches the box

    group.expansionChanged = [](bool) {};
    group.hasChildren = false;
    // hasChildren is assigned directly, so the test calls setSelected() after each change and
    // reads the disclosure button afterwards. The selection value stays true both times, which
    // means the refresh may not be skipped for an unchanged selection.
    group.setSelected(true);
    EXPECT_TRUE(group.disclosureButton->isHidden());
    group.hasChildren = true;
    group.setSelected(true);
    EXPECT_FALSE(group.disclosureButton->isHidden());
}

TEST(ApplicationRows, ClickHoverAndEquality)
{
    ApplicationResourceGroupViewItem group;
    group.selectPress();   // nothing stored: nothing called
    std::vector<bool> selections, expansions, hovers;
    group.selectionChanged = [&](bool v) { selections.push_back(v); };
    group.expansionChanged = [&](bool v) { expansions.push_back(v); };
    group.hoverChanged = [&](bool v, ApplicationResourceGroupViewItem* row) {
        EXPECT_EQ(row, &group);
        hovers.push_back(v);
    };
    // Changing the box from code must not report anything. The two entries in `selections` come
    // from the two selectPress() calls, which read the box's state at that moment.
    group.checkButton->setCheckState(Qt::Checked);
    group.selectPress();
    group.checkButton->setTristate(true);
    // A half-ticked box counts as not selected, so this press reports false and gives the second
    // entry.
    group.checkButton->setCheckState(Qt::PartiallyChecked);
    group.selectPress();
    // As with the check box, setting the button's state is silent and disclosurePress() sends the
    // one report, carrying the new state.
    group.disclosureButton->setChecked(true);
    group.disclosurePress();
    EXPECT_EQ(selections, (std::vector<bool>{true, false}));
    EXPECT_EQ(expansions, std::vector<bool>{true});
    // The tracking view reports the row's hover and lets every click through to the check box and the button.
    EXPECT_TRUE(group.trackingView->testAttribute(Qt::WA_TransparentForMouseEvents));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent() delivers before it returns, so `hovers` is complete without running the event
    // loop.
    QCoreApplication::sendEvent(&group, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&group, &leave);
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
    EXPECT_FALSE(group.disclosureButton->isHoverHighlighted());   // only the owner's answer highlights
    // Hover takes two steps: the row reports the pointer through hoverChanged, and the highlight
    // waits until setHovered() is called in reply.
    group.setHovered(true);
    EXPECT_TRUE(group.disclosureButton->isHoverHighlighted());

    // The size text is part of equality, so a row whose size alone changed counts as a different
    // model.
    EXPECT_NE((ApplicationFileViewItem::Model{"a", nullptr, "1 KB"}), (ApplicationFileViewItem::Model{"a", nullptr, "2 KB"}));
    // Equal models need equal hashes under the same seed, or hashed containers would lose them.
    EXPECT_EQ(qHash(ApplicationResourceGroupViewItem::Model{"a", "1"}, 4), qHash(ApplicationResourceGroupViewItem::Model{"a", "1"}, 4));
}
