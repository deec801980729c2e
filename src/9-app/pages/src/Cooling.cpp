/*
 * Builds the sections of the cooling page, and a plainer list of sensor cards, from the machine's
 * sensors and their histories. The two sides are joined by id: the sensors tell what exists and
 * how it is grouped, the collector holds the readings, and an id without its counterpart is
 * skipped. Temperatures stay in Celsius for charts and colours and take the chosen unit only as
 * text. sensorCards and coolingSections walk the same groups independently, so a change to which
 * sensors are shown has to be made in both. The state's histories, their collector and the sensors
 * must be set before either is called.
 */
#include "mavrel/pages/Sections.h"

#include "mavrel/Helpers.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/ui/collection/SectionLayouts.h"

namespace mavrel::pages {

using namespace mavrel::ui;

namespace {

QString coolingTemperatureText(const std::optional<double>& celsius, TemperatureUnitFormat unit)
{
    return celsius ? TemperatureFormatter::string(*celsius, TemperatureUnit::celsius, 0, unit) : Localized::generalUnknown();
}

// A stopped fan reads "0"; only a missing speed reads as unknown.
QString rpmText(std::optional<int64_t> rpm) { return rpm ? QString::number(*rpm) : Localized::generalUnknown(); }

// The share of b is t: 0 gives a, 1 gives b. Keep t between 0 and 1, or the channels can leave the
// range QColor accepts.
QColor blendTowards(QColor a, QColor b, double t)
{
    return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t, a.blueF() * (1 - t) + b.blueF() * t);
}

} // namespace

int temperatureLevel(double c)
{
    // Written as a negated comparison for the sake of NaN, which fails every comparison: here it
    // lands on 0, while a test for c < 40 would let it fall through to 6. Each later bound belongs
    // to the step above it, so 47.9 is step 1 and 48 is step 2.
    if (!(c >= 40))
        return 0;
    if (c < 48)
        return 1;
    if (c < 60)
        return 2;
    if (c < 70)
        return 3;
    if (c < 80)
        return 4;
    if (c < 90)
        return 5;
    return 6;
}

ColorRef temperatureColor(double celsius)
{
    const QColor green(52, 199, 89), yellow(255, 204, 0), orange(255, 149, 0), red(255, 59, 48);
    switch (temperatureLevel(celsius)) {
    case 0: return ColorRef::fixedColor(QColor(90, 200, 250));    // cool, low
    case 1: return ColorRef::fixedColor(QColor(64, 156, 255));    // cool, high
    case 2: return ColorRef::fixedColor(green);
    case 3: return ColorRef::fixedColor(blendTowards(yellow, green, 0.1));
    case 4: return ColorRef::fixedColor(blendTowards(orange, yellow, 0.25));
    // Half red and half orange gives 255, 104, 24.
    case 5: return ColorRef::fixedColor(blendTowards(red, orange, 0.5));
    default: return ColorRef::fixedColor(red);
    }
}

std::vector<SensorCardModel> sensorCards(const MachineState& s)
{
    std::vector<SensorCardModel> out;
    const auto& readings = s.histories->sensorReportsCollector->temperatureReadings;
    for (const auto& [group, subgroups] : s.sensors->subGroupedTemperatureSensors) {
        // The subgroup map is ordered by the subgroup enum: a stable order between builds.
        for (const auto& [subgroup, ids] : subgroups) {
            // The title names the group only, so cards for two subgroups of one group share it and
            // differ by their subgroup field.
            SensorCardModel card{group, subgroup, sensorGroup::localizedName(group), {}};
            for (const QString& id : ids) {
                const auto it = readings.find(id);
                const auto sensor = s.sensors->temperatureSensors.find(id);
                // A sensor not read yet is left out alone; the sensors after it still show.
                if (it == readings.end() || !it->second.last() || sensor == s.sensors->temperatureSensors.end())
                    continue;
                card.readings.emplace_back(sensor->second.localizedName(), *it->second.last());
            }
            // Added even when no sensor of the subgroup had a reading, so a card's readings can be
            // empty.
            out.push_back(std::move(card));
        }
    }
    return out;
}

namespace {

DataSetupableViewModel sensorChart(const TemperatureSensor& sensor, const CappedCollection<double>& history, TemperatureUnitFormat unit)
{
    NSBlockChartView::Model chart;
    chart.values.reserve(history.elements.size());
    for (double t : history.elements)
        chart.values.push_back(checkedIntegral<int64_t>(t));
    const auto latest = history.last();
    // The newest reading colours the whole chart, older blocks included. The fallback of 0 gives
    // the coolest colour, but groupCard passes no empty history.
    chart.color = temperatureColor(latest.value_or(0));
    BlockChartWidgetView::Model m{sensor.localizedName(), coolingTemperatureText(latest, unit), std::nullopt, chart};
    return DataSetupableViewModel::make<BlockChartWidgetView>(sensor.id(), m);
}

CellModelPtr groupCard(const MachineState& s, SensorGroup group, const SubgroupedKeys& subgroups)
{
    const auto& collector = *s.histories->sensorReportsCollector;
    ModularBlockChartViewItem::Model m;
    m.title = sensorGroup::localizedName(group);
    // The average is the newest entry of the group's own history, not worked out from the charts
    // below, so it can be unknown while charts are shown, and the reverse.
    std::optional<double> average;
    if (auto it = collector.groupTemperatureReadings.find(group); it != collector.groupTemperatureReadings.end())
        average = it->second.last();
    m.average = coolingTemperatureText(average, s.temperatureUnit);
    // The subgroups are flattened into one card, with their charts in subgroup order and then in
    // the order of the ids.
    for (const auto& [subgroup, ids] : subgroups)
        for (const QString& id : ids) {
            const auto reading = collector.temperatureReadings.find(id);
            const auto sensor = s.sensors->temperatureSensors.find(id);
            if (reading == collector.temperatureReadings.end() || reading->second.elements.empty() || sensor == s.sensors->temperatureSensors.end())
                continue;
            m.chartModels.push_back(sensorChart(sensor->second, reading->second, s.temperatureUnit));
        }
    return CollectionViewCellModel::make<ModularBlockChartViewItem>(m, {.identifier = QStringLiteral("group ") + sensorGroup::localizedName(group)});
}

} // namespace

std::vector<SectionPtr> coolingSections(const MachineState& s, const std::map<QString, QPointer<FanView>>& fanViews)
{
    std::vector<SectionPtr> out;
    const auto& collector = *s.histories->sensorReportsCollector;
    std::vector<CellModelPtr> fans;
    for (const FanDevice& fan : s.sensors->fanDevices) {
        // A fan with no history entry gets no card. One with an entry but no current speed keeps
        // its card and reads as unknown.
        const auto it = collector.fanReadings.find(fan.id);
        if (it == collector.fanReadings.end())
            continue;
        const auto& history = it->second;
        NSBlockChartView::Model chart;
        // The chart is in percent: a fraction of 0.5 becomes a block of 50.
        for (float f : history.fraction.elements)
            chart.values.push_back(checkedIntegral<int64_t>(double(f) * 100));
        chart.color = ColorRef::accent();
        const auto current = history.current.last();
        BlockChartWidgetView::Model block{QStringLiteral("Max ") + rpmText(fan.maximumRpm), rpmText(current) + QStringLiteral(" RPM"),
                                          QStringLiteral("Min ") + rpmText(fan.minimumRpm), chart};
        // A QPointer turns null by itself when its widget is deleted, so a view that has gone is
        // treated like one that was not given. The map is only read, and the views stay with their
        // owner.
        QPointer<FanView> view;
        if (auto v = fanViews.find(fan.id); v != fanViews.end())
            view = v->second;
        fans.push_back(CollectionViewCellModel::make<FanViewItem>({view, fan.name, current, block}));
    }
    if (!fans.empty())
        out.push_back(std::make_shared<CollectionViewSection>(
            QStringLiteral("fans"), std::move(fans), std::make_shared<DashboardLayout>(true),
            CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, Localized::coolingFans())));
    std::vector<CellModelPtr> groups;
    for (const auto& [group, subgroups] : s.sensors->subGroupedTemperatureSensors)
        groups.push_back(groupCard(s, group, subgroups));
    // groupCard returns a card even for a group without charts, so this section is missing only
    // when there are no sensor groups at all.
    if (!groups.empty())
        out.push_back(std::make_shared<CollectionViewSection>(
            QStringLiteral("sensors"), std::move(groups), std::make_shared<DashboardLayout>(true),
            CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, Localized::coolingThermalSensors())));
    return out;
}

} // namespace mavrel::pages
