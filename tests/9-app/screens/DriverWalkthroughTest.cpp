#include "mavrel/screens/DriverWalkthrough.h"
#include "mavrel/support/TextMetrics.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace mavrel::screens;

TEST(DriverWalkthrough, SceneAtTheKeyTimes)
{
    const auto start = DriverPermissionWalkthrough::evaluate(0);
    EXPECT_DOUBLE_EQ(start.screenOpacity, 0);
    EXPECT_DOUBLE_EQ(start.screenScale, 0.8);
    EXPECT_EQ(start.cursor, QPointF(381, 261));
    EXPECT_FALSE(start.preferencesWindow || start.securityWindow || start.menu || start.menuItem || start.selectedMenubar
                 || start.securityItemSelected || start.allowSelected || start.hiddenButtonArea);

    const auto menu = DriverPermissionWalkthrough::evaluate(3.6);
    EXPECT_NEAR(menu.screenScale, 1.6, 1e-3);
    EXPECT_DOUBLE_EQ(menu.screenTx, 0);
    EXPECT_DOUBLE_EQ(menu.screenTy, 0);
    EXPECT_TRUE(menu.menu && menu.menuItem && menu.selectedMenubar);
    EXPECT_NEAR(menu.cursor.x(), 77, 1e-6);
    EXPECT_NEAR(menu.cursor.y(), 38, 1e-6);

    const auto bounced = DriverPermissionWalkthrough::evaluate(6.25);
    EXPECT_DOUBLE_EQ(bounced.settingsIconY, 11.5);
    EXPECT_DOUBLE_EQ(bounced.settingsIconScaleY, 1);
    EXPECT_TRUE(bounced.indicatorShown);
    EXPECT_NEAR(bounced.indicatorOpacity, 1, 1e-9);
    EXPECT_TRUE(bounced.preferencesWindow);
    EXPECT_FALSE(bounced.menu);
    EXPECT_NEAR(bounced.screenScale, 0.8, 1e-3); // zoomed back out from 5.596419

    const auto security = DriverPermissionWalkthrough::evaluate(9.0);
    EXPECT_TRUE(security.securityWindow);
    EXPECT_DOUBLE_EQ(security.securityLift, -30);
    EXPECT_NEAR(security.securityOpacity, 1, 1e-9);
    EXPECT_TRUE(security.preferencesWindow); // goes away from 9.1
    EXPECT_NEAR(security.screenScale, 2, 1e-3);
    EXPECT_NEAR(security.screenTx, -560, 0.5);
    EXPECT_NEAR(security.screenTy, -40, 0.1);

    // From the end of the last move until the fade-out the pointer rests on the Allow button.
    for (double t : {11.677184, 12.5, 15.9, 17.0}) {
        const auto s = DriverPermissionWalkthrough::evaluate(t);
        EXPECT_NEAR(s.cursor.x(), 488, 1e-6) << t;
        EXPECT_NEAR(s.cursor.y(), 295, 1e-6) << t;
    }
    const auto approved = DriverPermissionWalkthrough::evaluate(15);
    EXPECT_TRUE(approved.hiddenButtonArea);
    EXPECT_FALSE(approved.allowSelected);
    EXPECT_NEAR(approved.screenScale, 1.6, 1e-3);
    EXPECT_NEAR(approved.screenTx, -296, 0.5);
    EXPECT_NEAR(approved.screenTy, -320, 0.5);
    EXPECT_TRUE(approved.securityWindow);
    EXPECT_DOUBLE_EQ(approved.securityLift, -30);

    const auto fading = DriverPermissionWalkthrough::evaluate(16.85);
    EXPECT_GT(fading.screenOpacity, 0);
    EXPECT_LT(fading.screenOpacity, 1);
    // The loop starts over with a fresh scene.
    EXPECT_DOUBLE_EQ(DriverPermissionWalkthrough::evaluate(DriverPermissionWalkthrough::loopDuration).screenOpacity, 0);
    EXPECT_EQ(DriverPermissionWalkthrough::evaluate(DriverPermissionWalkthrough::loopDuration).cursor, QPointF(381, 261));
}

TEST(DriverWalkthrough, StepsBounceAndPointerJumps)
{
    // The pointer steps from the end of its short move to the start of the path to the security item.
    EXPECT_EQ(DriverPermissionWalkthrough::evaluate(6.132487).cursor, QPointF(71, 60));
    // Three hops of 33 points: the tops at each second value.
    for (double top : {4.25 + 1.0 / 3, 4.25 + 1.0, 4.25 + 5.0 / 3})
        EXPECT_NEAR(DriverPermissionWalkthrough::evaluate(top).settingsIconY, -21.5, 1e-6) << top;
    EXPECT_NEAR(DriverPermissionWalkthrough::evaluate(4.25 + 1.0 / 3).settingsIconScaleY, 1.05, 1e-6);
    // The flash of the item: shown from 2.75, hidden again from 4.025, while the menu lasts until 4.55.
    const auto flash = DriverPermissionWalkthrough::evaluate(4.3);
    EXPECT_FALSE(flash.menuItem);
    EXPECT_TRUE(flash.menu);
    // The pressed Allow button shows for about half a second.
    EXPECT_TRUE(DriverPermissionWalkthrough::evaluate(13.0).allowSelected);
    EXPECT_FALSE(DriverPermissionWalkthrough::evaluate(13.3).allowSelected);
}

TEST(DriverWalkthrough, ViewShowsNothingUntilStartedAndPanelRunsIt)
{
    DriverPermissionAnimationView view;
    EXPECT_EQ(view.size(), DriverPermissionWalkthrough::size);
    EXPECT_FALSE(view.isRunning());
    QImage blank(view.size(), QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    view.render(&blank, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(blank.pixel(296, 178), 0u);
    view.freezeAt(12);
    QImage shown(view.size(), QImage::Format_ARGB32);
    shown.fill(Qt::transparent);
    view.render(&shown, {}, {}, QWidget::DrawChildren);
    EXPECT_NE(shown.pixel(296, 178), 0u);

    DriverInstallationApprovalView panel;
    EXPECT_TRUE(panel.walkthrough()->isRunning());
    int calls = 0;
    panel.donePress(); // no callback: nothing happens
    panel.donePressCallback = [&] { calls += 1; };
    panel.doneButton()->click();
    panel.doneButton()->click();
    EXPECT_EQ(calls, 2);
    panel.donePressCallback = [&] { calls += 10; };
    panel.donePress();
    EXPECT_EQ(calls, 12);
    EXPECT_TRUE(panel.walkthrough()->isRunning());
    panel.setup({});
    panel.resize(900, 1000);
    // 412 with a title line of 16 and a description line of 14 (fonts of 14 and 12 pixels), more where the font
    // needs it.
    QFont title = QApplication::font(), description = QApplication::font();
    title.setPixelSize(14);
    description.setPixelSize(12);
    EXPECT_EQ(panel.height(), 412 - 30 + mavrel::lineHeight(title, 16) + mavrel::lineHeight(description, 14) + panel.doneButton()->sizeHint().height());
}
