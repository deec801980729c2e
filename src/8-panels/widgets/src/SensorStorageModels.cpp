/*
 * Holds the models of the storage widget and the temperature widget, each with its stored form.
 * The storage flags affect display fields alone, and its statistics start from the kind's default
 * set. The temperature model derives its statistics from group, filter and tracking type through
 * statisticsFor(), which its constructor and setters share. Both decoders take the stored
 * statistics unchanged rather than deriving them.
 */
#include "KindModelCoding.h"

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;
using namespace kindcoding;

StorageUsageWidget::StorageUsageWidget(bool showVolumes) : showVolumes(showVolumes)
{
    statistics_ = defaultStatistics(WidgetKind::storageUsage);
}

std::unique_ptr<WidgetModel> StorageUsageWidget::decode(const Json& j)
{
    auto m = std::make_unique<StorageUsageWidget>();
    requireObject(j);
    m->statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
    // An absent flag takes the default given here, and encode() omits a flag at that same value.
    // The two must change together, or widgets stored without the flag would read back
    // differently.
    m->compactStyle = decodeDefaultedBool(j, "compactStyle", false);
    m->showVolumes = decodeDefaultedBool(j, "showVolumes", true);
    m->showValue = decodeDefaultedBool(j, "showValue", true);
    m->context_ = requiredMember(j, "context").get<WidgetContext>();
    m->keepUnknown(j, {"compactStyle", "showVolumes", "showValue"});
    return m;
}

Json StorageUsageWidget::encode() const
{
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["statistics"] = statistics_;
    if (compactStyle)
        j["compactStyle"] = true;
    if (!showVolumes)
        j["showVolumes"] = false;
    if (!showValue)
        j["showValue"] = false;
    j["context"] = context_;
    return j;
}

bool StorageUsageWidget::sameFields(const KindWidgetModel& other) const
{
    const auto& o = static_cast<const StorageUsageWidget&>(other);
    return compactStyle == o.compactStyle && showVolumes == o.showVolumes && showValue == o.showValue;
}

// ---- Temperature sensor ----

TemperatureSensorWidget::TemperatureSensorWidget(std::optional<SensorGroup> group, TrackingType tracking)
{
    tracking_ = tracking;
    // Without a group the first one is remembered but the filter is off, so it has no effect until
    // a filter is switched on.
    group_ = group.value_or(sensorGroup::allCases().front());
    filter_ = group.has_value();
    // Comes last because it reads the three fields set above.
    statistics_ = statisticsFor(group_, filter_, tracking_);
}

// With the filter on, the result is the one statistic of `group`. With it off, `group` is ignored
// and every group adds its own. The tracking type picks between a group's average and its
// individual sensors.
WidgetStatisticsSet TemperatureSensorWidget::statisticsFor(SensorGroup group, bool filter, TrackingType tracking)
{
    std::set<WidgetStatistic> statistics;
    const auto add = [&](SensorGroup g) {
        statistics.insert(tracking == TrackingType::group ? groupTemperatureStatistic(g) : temperatureStatistic(g));
    };
    if (filter)
        add(group);
    else
        for (SensorGroup g : sensorGroup::allCases())
            add(g);
    return WidgetStatisticsSet::of(statistics);
}

QString TemperatureSensorWidget::rawValue(TrackingType t)
{
    return t == TrackingType::individual ? QStringLiteral("individual") : QStringLiteral("group");
}

QString TemperatureSensorWidget::localizedName(TrackingType t)
{
    return t == TrackingType::individual ? QStringLiteral("Individual sensors") : QStringLiteral("Group averages");
}

std::unique_ptr<WidgetModel> TemperatureSensorWidget::decode(const Json& j)
{
    auto m = std::make_unique<TemperatureSensorWidget>();
    requireObject(j);
    // encode() omits the group when it is cpu, so an absent member must mean cpu here, whatever
    // group the constructor chose.
    m->group_ = SensorGroup::cpu;
    if (const Json* g = optionalMember(j, "group"))
        m->group_ = g->get<SensorGroup>();
    m->statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
    m->filter_ = decodeDefaultedBool(j, "filter", false);
    // Group tracking is likewise the omitted default. A text other than the two known ones fails
    // the widget instead of falling back.
    m->tracking_ = TrackingType::group;
    if (const Json* t = optionalMember(j, "trackingType")) {
        const std::string raw = textMember(*t, "trackingType");
        if (raw == "individual")
            m->tracking_ = TrackingType::individual;
        else if (raw != "group")
            throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize TrackingType from invalid String value " + raw);
    }
    m->context_ = requiredMember(j, "context").get<WidgetContext>();
    m->keepUnknown(j, {"group", "filter", "trackingType"});
    return m;
}

Json TemperatureSensorWidget::encode() const
{
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    if (group_ != SensorGroup::cpu)
        j["group"] = group_;
    j["statistics"] = statistics_;
    if (filter_)
        j["filter"] = true;
    if (tracking_ != TrackingType::group)
        j["trackingType"] = rawValue(tracking_).toStdString();
    j["context"] = context_;
    return j;
}

std::optional<QString> TemperatureSensorWidget::title() const
{
    if (!filter_)
        return context_ == WidgetContext::panel ? QStringLiteral("Sensors") : QStringLiteral("SEN");
    // The name comes from the individual statistic of the group even while averages are tracked,
    // so the title does not depend on the tracking type.
    const WidgetStatistic s = temperatureStatistic(group_);
    if (context_ == WidgetContext::panel)
        return widgetStatistic::localizedName(s);
    return widgetStatistic::shortTitle(s);
}

// With the filter off the statistics come out the same, but the group is remembered for when it is
// switched on.
void TemperatureSensorWidget::setGroup(SensorGroup group)
{
    statistics_ = statisticsFor(group, filter_, tracking_);
    group_ = group;
}

void TemperatureSensorWidget::setFilter(bool filter)
{
    statistics_ = statisticsFor(group_, filter, tracking_);
    filter_ = filter;
}

void TemperatureSensorWidget::setTrackingType(TrackingType tracking)
{
    // Setting the current type again leaves the statistics alone, including ones read from
    // storage.
    if (tracking != tracking_)
        statistics_ = statisticsFor(group_, filter_, tracking);
    tracking_ = tracking;
}

// A status item shows one group's average, so moving there forces both settings. An unfiltered
// panel widget tracking individual sensors ends with the single average of its remembered group.
// Moving back to a panel does not restore the earlier choices.
void TemperatureSensorWidget::setContext(WidgetContext context)
{
    if (context != context_ && context == WidgetContext::status) {
        setTrackingType(TrackingType::group);
        setFilter(true);
    }
    context_ = context;
}

bool TemperatureSensorWidget::sameFields(const KindWidgetModel& other) const
{
    // The context and statistics are left out of this comparison, and `other` must be of this
    // class.
    const auto& o = static_cast<const TemperatureSensorWidget&>(other);
    return group_ == o.group_ && filter_ == o.filter_ && tracking_ == o.tracking_;
}

} // namespace mavrel
