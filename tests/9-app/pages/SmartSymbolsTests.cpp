/*
 * Checks how SMART statuses and attribute kinds become pictures and colours, first by calling the
 * lookup functions directly and then through the rows of the disk health page. The second test
 * starts from a sample machine, swaps in copied histories holding one hand-made report, and reads
 * the section models back. A changed mapping can therefore fail in the lookup, in the rows, or in
 * both.
 */
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/pages/Sections.h"
#include "mavrel/pages/SmartSymbols.h"

#include "mavrel/support/Assets.h"
#include "mavrel/ui/items/RowItems.h"

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::pages;

// The pictures and colours of the three statuses and two kinds, in both appearances.
TEST(SmartSymbols, PicturesAndColours)
{
    using S = smart::SmartStatus;
    EXPECT_EQ(smartIcon(smart::SmartAttributeType::preFail).name(), "bolt-icon-small");
    EXPECT_EQ(smartIcon(smart::SmartAttributeType::oldAge).name(), "heart-icon-small");
    struct Row {
        S status;
        const char* icon;
        QColor light, dark;
    };
    // The comparison with these pairs is exact, light for aqua and dark for darkAqua, so a shade
    // that is off by one in a single channel fails.
    const Row rows[] = {{S::ok, "checkmark-circle", QColor(52, 199, 89), QColor(48, 209, 88)},
                        {S::failed, "error-indicator", QColor(255, 59, 48), QColor(255, 69, 58)},
                        {S::warning, "warning-indicator", QColor(255, 204, 0), QColor(255, 214, 10)}};
    for (const Row& r : rows) {
        EXPECT_EQ(smartIcon(r.status).name(), r.icon);
        EXPECT_FALSE(smartIcon(r.status).image().isNull()); // the catalog has it
        EXPECT_EQ(smartColor(r.status).resolved(AppearanceName::aqua), r.light);
        EXPECT_EQ(smartColor(r.status).resolved(AppearanceName::darkAqua), r.dark);
    }
    EXPECT_FALSE(smartIcon(smart::SmartAttributeType::preFail).image().isNull());
    EXPECT_FALSE(smartIcon(smart::SmartAttributeType::oldAge).image().isNull());
}

// The health page draws each value with its kind's picture and its status's picture and colour: a
// pre-failure attribute that failed gets the bolt, the error picture and red.
TEST(SmartSymbols, HealthRowsCarryTheSymbols)
{
    MachineState s = samples::desktop(20);
    const QString id = s.drives.front()->id();
    // Two values are the fewest that give separate first and last rows, which the top and bottom
    // styles below rely on. Their kinds and statuses differ too, so pictures swapped between rows
    // would be noticed.
    std::vector<smart::SmartValue> values(2);
    values[0].name = QStringLiteral("Reallocated Sectors");
    values[0].formattedValue = QStringLiteral("12");
    values[0].attributeType = smart::SmartAttributeType::preFail;
    values[0].state = smart::SmartStatus::failed;
    values[1].name = QStringLiteral("Power-On Hours");
    values[1].formattedValue = QStringLiteral("1200");
    values[1].attributeType = smart::SmartAttributeType::oldAge;
    values[1].state = smart::SmartStatus::ok;
    // The report is passed ok although its first value failed, so the error picture expected below
    // has to come from the value's own state.
    const smart::SmartReport report(values, 90, smart::SmartStatus::ok, smart::SmartReport::Kind::ata, std::nullopt, std::nullopt, {}, std::nullopt);
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    auto collector = std::make_shared<StorageReportCollector>(*histories->storageReportsCollector);
    tolvane::Json j;
    smart::to_json(j, report);
    // Reports are kept as JSON, so the rows below also depend on what to_json wrote being read
    // back correctly by the page.
    collector->reports[id].smartReports.append(j);
    histories->storageReportsCollector = collector;
    s.histories = histories;

    const auto sections = diskHealthSections(s, id);
    ASSERT_EQ(sections.size(), 2u);
    ASSERT_EQ(sections[1]->identifier, "smart values");
    ASSERT_EQ(sections[1]->items.size(), 2u);
    const auto* firstRow = ui::unboxed<ui::SmartValueViewItem::Model>(sections[1]->items[0]->data);
    const auto* secondRow = ui::unboxed<ui::SmartValueViewItem::Model>(sections[1]->items[1]->data);
    // A null pointer ends the test here, before the dereferences that follow.
    ASSERT_TRUE(firstRow && secondRow);
    const auto& first = *firstRow;
    EXPECT_EQ(first.title, "Reallocated Sectors");
    EXPECT_EQ(first.leftImage, ui::assetImage(Asset::Icons::boltIconSmall, QSize(22, 22)));
    EXPECT_EQ(first.rightImage, ui::assetImage(Asset::Icons::errorIndicator, QSize(20, 20)));
    // Both sides resolve against the current appearance, so this holds in light and dark alike.
    EXPECT_EQ(first.rightImageColor.resolved(), smartColor(smart::SmartStatus::failed).current());
    EXPECT_EQ(first.style, ui::SmartValueViewItem::Model::Style::top);
    const auto& second = *secondRow;
    EXPECT_EQ(second.leftImage, ui::assetImage(Asset::Icons::heartIconSmall, QSize(22, 22)));
    EXPECT_EQ(second.rightImage, ui::assetImage(Asset::Icons::checkmarkCircle, QSize(20, 20)));
    EXPECT_EQ(second.style, ui::SmartValueViewItem::Model::Style::bottom);
    EXPECT_TRUE(second.alternativeBackground);
}
