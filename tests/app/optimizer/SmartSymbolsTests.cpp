/*
 * Checks the picture and tint chosen for SMART attribute kinds and statuses against a small table,
 * then looks each picture's name up in the asset catalog.
 */
#include "mavrel/optimizer/SmartSymbols.h"

#include <gtest/gtest.h>

using namespace mavrel;

TEST(SmartSymbols, PicturesAndTintsPerKindAndStatus)
{
    struct Case {
        smart::SmartAttributeType type;
        smart::SmartStatus status;
        const char* kindIcon;
        const char* statusIcon;
        QColor color;
    } cases[] = {
        {smart::SmartAttributeType::preFail, smart::SmartStatus::failed, "bolt-icon-small", "error-indicator", QColor(255, 59, 48)},
        {smart::SmartAttributeType::oldAge, smart::SmartStatus::ok, "heart-icon-small", "checkmark-circle", QColor(52, 199, 89)},
        {smart::SmartAttributeType::oldAge, smart::SmartStatus::warning, "heart-icon-small", "warning-indicator", QColor(255, 204, 0)},
    };
    for (const auto& c : cases) {
        // Kind and status are looked up separately: both oldAge rows expect heart-icon-small,
        // while the status picture and colour change from checkmark-circle in green to
        // warning-indicator in yellow.
        EXPECT_EQ(smartAttributeIcon(c.type).name(), c.kindIcon);
        EXPECT_EQ(smartStatusIcon(c.status).name(), c.statusIcon);
        EXPECT_EQ(smartStatusColor(c.status), c.color);
        // Every picture is in the catalog (a missing one ends the program when drawn).
        EXPECT_TRUE(assets::imageNamed(smartStatusIcon(c.status).name()).has_value()) << c.statusIcon;
        EXPECT_TRUE(assets::imageNamed(smartAttributeIcon(c.type).name()).has_value()) << c.kindIcon;
    }
}
