#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST(WidgetSettingsTest, ControlsWriteThroughTheModelsSetters)
{
    auto widget = MonitorWidget::create(std::make_unique<ProcessUsageWidget>());
    std::unique_ptr<QWidget> pane(makeWidgetSettings(widget));
    auto combos = pane->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2) << "type and count in a panel";
    combos[1]->activated(2); // three processes
    const auto& model = static_cast<const ProcessUsageWidget&>(widget->model());
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.statistics().entries.at(WidgetStatistic::processCPUUsage), (std::set<int>{0, 1, 2}));

    widget->apply(WidgetContext::status);
    settle();
    EXPECT_EQ(pane->findChildren<QComboBox*>().size(), 1) << "no count in a status item";
}

TEST(WidgetSettingsTest, TemperatureControlsFollowContextAndFilter)
{
    auto widget = MonitorWidget::create(std::make_unique<TemperatureSensorWidget>());
    std::unique_ptr<QWidget> pane(makeWidgetSettings(widget));
    EXPECT_EQ(pane->findChildren<QComboBox*>().size(), 1);
    auto* filter = pane->findChild<QCheckBox*>();
    ASSERT_NE(filter, nullptr);
    filter->setChecked(true);
    settle();
    EXPECT_EQ(pane->findChildren<QComboBox*>().size(), 2) << "the group picker appears with the filter";

    widget->apply(WidgetContext::status);
    settle();
    for (auto* c : pane->findChildren<QComboBox*>())
        if (c->accessibleName() == QStringLiteral("Track"))
            EXPECT_FALSE(c->isEnabled());
    EXPECT_FALSE(pane->findChild<QCheckBox*>()->isEnabled());

    // Kinds without settings of their own give an empty pane.
    std::unique_ptr<QWidget> none(makeWidgetSettings(MonitorWidget::create(std::make_unique<CPUUsageWidget>())));
    EXPECT_TRUE(none->findChildren<QCheckBox*>().isEmpty());
    EXPECT_TRUE(none->findChildren<QComboBox*>().isEmpty());
}
