#include "OptimizerTestSupport.h"

#include "mavrel/optimizerui/OptimizerPages.h"

#include <mavrel/ui/controls/Controls.h>
#include <mavrel/ui/items/SettingItems.h>
#include <mavrel/ui/views/TitleViews.h>
#include <mavrel/ui/presentation/Overlays.h>

#include <QCheckBox>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::optimizerui;
using namespace optimizeruitest;

namespace {

class PageOptimizerServices : public OptimizerServices {
public:
    SwitchOutcome answer{true, {}};
    std::vector<LoginAppItem> loadLoginItems() override
    {
        LoginAppItem i;
        i.name = QStringLiteral("Chat");
        i.identifier = QStringLiteral("org.example.Chat");
        i.isEnabled = true;
        return {i};
    }
    std::vector<LaunchItem> loadLaunchItems() override
    {
        if (!withJob)
            return {};
        LaunchItem j;
        j.label = QStringLiteral("org.example.sync");
        j.type = LaunchItem::JobType::userAgent;
        j.fileName = j.label + QStringLiteral(".service");
        j.path = QStringLiteral("/units/") + j.fileName;
        j.program = LaunchItem::Program::fromPath(QStringLiteral("/usr/bin/sync-agent"));
        return {j};
    }
    bool withJob = false;
    SwitchOutcome setLoginItem(const LoginAppItem&, bool) override { return answer; }
    SwitchOutcome setLaunchItem(const LaunchItem&, bool) override { return answer; }
};

} // namespace

// A switch done off the GUI thread confirms with the overlay; a failed one shows the system's reason instead.
TEST(OptimizerPage, ConfirmsOrAlerts)
{
    auto services = std::make_shared<PageOptimizerServices>();
    OptimizerController controller(services, poolRunner());
    OptimizerPage page(controller);
    QStringList alerts;
    page.alert = [&](QWidget*, const QString&, const QString& message) { alerts << message; };
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return controller.hasLoaded(); }));
    const QString id = controller.sections().at(0).cards.at(0).identifier;
    ASSERT_TRUE(controller.setCard(id, false));
    ASSERT_TRUE(waitUntil([&] { return ui::overlays::presentedOverlay(&page) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !controller.isSwitching(); }));
    services->answer = {false, QStringLiteral("Permission denied")};
    ASSERT_TRUE(controller.setCard(controller.sections().at(0).cards.at(0).identifier, true));
    ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts[0], "Permission denied");
}

// A switch that failed leaves the system as it was, so the card is not set up again: its switch goes back at once
// instead of showing the position the user asked for until the page is opened again.
TEST(OptimizerPage, AFailedSwitchPutsTheCardBack)
{
    auto services = std::make_shared<PageOptimizerServices>();
    services->answer = {false, QStringLiteral("Permission denied")};
    OptimizerController controller(services, poolRunner());
    OptimizerPage page(controller);
    int alerts = 0;
    page.alert = [&](QWidget*, const QString&, const QString&) { ++alerts; };
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return controller.hasLoaded() && !page.findChildren<ui::SettingCardViewItem*>().isEmpty(); }));
    QPointer<ui::SettingCardViewItem> card = page.findChildren<ui::SettingCardViewItem*>().first();
    ASSERT_TRUE(card->switchButton->isOn);
    card->switchButton->setOn(false, false); // the user's flip
    card->switchButtonPress();
    ASSERT_TRUE(waitUntil([&] { return alerts == 1; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(card); // the same card: nothing about it changed
    EXPECT_TRUE(card->switchButton->isOn);
}

// A launch job's card asks for the check box and hides and disables it when shown, so its picture sits after the
// box's place; a login item's card has none.
TEST(OptimizerPage, ALaunchJobCardKeepsItsCheckBoxPlaceHidden)
{
    auto services = std::make_shared<PageOptimizerServices>();
    services->withJob = true;
    OptimizerController controller(services, poolRunner());
    OptimizerPage page(controller);
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return controller.hasLoaded() && page.findChildren<ui::SettingCardViewItem*>().size() == 2; }));
    int jobs = 0, logins = 0;
    for (auto* card : page.findChildren<ui::SettingCardViewItem*>()) {
        ASSERT_TRUE(card->data());
        if (card->data()->hasCheckbox) {
            ++jobs;
            EXPECT_TRUE(card->checkButton->isHidden());
            EXPECT_FALSE(card->checkButton->isEnabled());
            EXPECT_GT(card->imageLeading(), ui::SettingCardViewItem::imageLeadingWithoutCheckbox);
        } else {
            ++logins;
            EXPECT_EQ(card->titleLabel->text(), "Chat");
            EXPECT_EQ(card->imageLeading(), ui::SettingCardViewItem::imageLeadingWithoutCheckbox);
        }
    }
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(logins, 1);
}
