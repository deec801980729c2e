/*
 * Converts widget models to and from JSON, compares them and registers a codec for each widget
 * kind. Decoding runs in a fixed order: decodeCommon checks that the input is an object and reads
 * the shared members, the model reads its own, and keepUnknown stores the rest. Encoding starts
 * from those stored members and writes the known ones over them, so settings this code does not
 * recognise survive a load and save. The RAM model also keeps its statistics in step with its
 * detail flag and context.
 */
#include "KindModelCoding.h"

#include <algorithm>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;

namespace kindcoding {

const Json& requiredMember(const Json& j, const char* key) { return tolvane::coding::require(j, key); }

// Runs before members are read, so that wrong input fails with a message naming the type that was
// found.
void requireObject(const Json& j)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode Dictionary for the widget model but found ") + j.type_name());
}

// A member set to null counts as absent. The pointer refers into j and is valid only while j lives
// unchanged.
const Json* optionalMember(const Json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string textMember(const Json& v, const char* key)
{
    if (!v.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode String for key \"") + key + "\"");
    return v.get<std::string>();
}

// Gives 0 up to count - 1: a count of 3 yields {0, 1, 2}, and zero or a negative count yields an
// empty set.
std::set<int> range(int count)
{
    std::set<int> s;
    for (int i = 0; i < count; ++i)
        s.insert(i);
    return s;
}

} // namespace kindcoding

using namespace kindcoding;

// Only an absent or null member takes the default. A value of another type, such as the text
// "true", throws instead of being replaced silently.
bool decodeDefaultedBool(const Json& j, const char* key, bool defaultValue)
{
    const Json* v = optionalMember(j, key);
    if (!v)
        return defaultValue;
    if (!v->is_boolean())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode Bool for key \"") + key + "\"");
    return v->get<bool>();
}

// ---- Shared base ----

bool KindWidgetModel::equals(const WidgetModel& other) const
{
    // The kind and type name are compared before sameFields, which casts without a check and
    // relies on both models having the same type. unknownMembers is not compared here.
    const auto* o = dynamic_cast<const KindWidgetModel*>(&other);
    return o && o->kind() == kind() && o->typeName() == typeName() && o->statistics_ == statistics_ && o->context_ == context_
        && sameFields(*o);
}

void KindWidgetModel::decodeCommon(const Json& j)
{
    requireObject(j);
    statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
    context_ = requiredMember(j, "context").get<WidgetContext>();
}

Json KindWidgetModel::encodeCommon() const
{
    // A model that was not decoded may hold no object here, so it starts from an empty one. The
    // shared members are written afterwards and win over stored ones.
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["statistics"] = statistics_;
    j["context"] = context_;
    return j;
}

void KindWidgetModel::keepUnknown(const Json& j, std::initializer_list<const char*> known)
{
    // Starts afresh, so nothing is left from an earlier decode. With "showValue" known, an input
    // of statistics, context, showValue and extra keeps only extra. A member missing from the
    // known list would be stored as unknown as well.
    unknownMembers = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "statistics" || key == "context")
            continue;
        if (std::any_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            continue;
        unknownMembers[key] = it.value();
    }
}

// ---- CPU cores ----

std::unique_ptr<WidgetModel> CPUCoresWidget::decode(const Json& j)
{
    auto m = std::make_unique<CPUCoresWidget>();
    m->decodeCommon(j);
    // This member has no default, unlike the RAM model's "detailed".
    const Json& show = requiredMember(j, "showValue");
    if (!show.is_boolean())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Bool for key \"showValue\"");
    m->showValue = show.get<bool>();
    m->keepUnknown(j, {"showValue"});
    return m;
}

Json CPUCoresWidget::encode() const
{
    Json j = encodeCommon();
    j["showValue"] = showValue;
    return j;
}

bool CPUCoresWidget::sameFields(const KindWidgetModel& other) const
{
    return showValue == static_cast<const CPUCoresWidget&>(other).showValue;
}

// ---- RAM usage ----

RAMUsageWidget::RAMUsageWidget(bool detailed) : detailed_(detailed) { statistics_ = statisticsFor(detailed, context_); }

// The wide set applies only to a detailed widget in a panel. Any other pairing needs the memory
// pressure alone, so a detailed status item gets one statistic, not six.
WidgetStatisticsSet RAMUsageWidget::statisticsFor(bool detailed, WidgetContext context)
{
    using S = WidgetStatistic;
    if (detailed && context == WidgetContext::panel)
        return WidgetStatisticsSet::of({S::memoryPressure, S::ramWired, S::ramActive, S::ramAvailable, S::ramCompressed, S::memorySwapFile});
    return WidgetStatisticsSet::of({S::memoryPressure});
}

std::unique_ptr<WidgetModel> RAMUsageWidget::decode(const Json& j)
{
    auto m = std::make_unique<RAMUsageWidget>();
    m->decodeCommon(j);
    // Set directly, not through setDetailed, which could replace the statistics just read from the
    // input.
    m->detailed_ = decodeDefaultedBool(j, "detailed", true);
    m->keepUnknown(j, {"detailed"});
    return m;
}

Json RAMUsageWidget::encode() const
{
    Json j = encodeCommon();
    // Written only when false, because decode takes a missing member as true. The flag never lands
    // in unknownMembers, so no old value can reappear.
    if (!detailed_)
        j["detailed"] = false;
    return j;
}

void RAMUsageWidget::setDetailed(bool detailed)
{
    // An unchanged flag leaves the statistics alone, including a decoded set that differs from the
    // computed one.
    if (detailed == detailed_)
        return;
    statistics_ = statisticsFor(detailed, context_);
    detailed_ = detailed;
}

void RAMUsageWidget::setContext(WidgetContext context)
{
    if (context == context_)
        return;
    // Moving a detailed widget from a status item to a panel widens its set from one statistic to
    // six; moving it back narrows it again.
    statistics_ = statisticsFor(detailed_, context);
    context_ = context;
}

bool RAMUsageWidget::sameFields(const KindWidgetModel& other) const
{
    return detailed_ == static_cast<const RAMUsageWidget&>(other).detailed_;
}

// ---- Process usage ----


namespace {
// Pairs M's decoder with a factory for new models. The arguments are captured by value because the
// factory runs after this call has returned.
template <class M, class... A>
WidgetModelCodec codecOf(A... args)
{
    return WidgetModelCodec{[](const Json& j) { return M::decode(j); },
                            [args...]() -> std::unique_ptr<WidgetModel> { return std::make_unique<M>(args...); }};
}
} // namespace

// The arguments given here are the starting settings of newly created models only; decoding does
// not use them.
void registerWidgetKindModels()
{
    namespace r = widgetModelRegistry;
    r::registerCodec(WidgetKind::cpuUsage, codecOf<CPUUsageWidget>());
    r::registerCodec(WidgetKind::cpuCores, codecOf<CPUCoresWidget>());
    r::registerCodec(WidgetKind::ramUsage, codecOf<RAMUsageWidget>(true));
    r::registerCodec(WidgetKind::storageUsage, codecOf<StorageUsageWidget>(true));
    r::registerCodec(WidgetKind::gpuUsage, codecOf<GPUUsageWidget>());
    r::registerCodec(WidgetKind::processUsage, codecOf<ProcessUsageWidget>(ProcessUsageWidget::Kind::cpu));
    r::registerCodec(WidgetKind::batteryUsage, codecOf<BatteryUsageWidget>());
    r::registerCodec(WidgetKind::temperatureSensor,
                     codecOf<TemperatureSensorWidget>(std::optional<SensorGroup>{}, TemperatureSensorWidget::TrackingType::group));
    r::registerCodec(WidgetKind::fanSensor, codecOf<FanSensorWidget>());
    r::registerCodec(WidgetKind::shortcuts, WidgetModelCodec{[](const Json& j) { return ShortcutWidget::decode(j); },
                                                             []() -> std::unique_ptr<WidgetModel> { return std::make_unique<ShortcutWidget>(); }});
    r::registerCodec(WidgetKind::uptime, codecOf<UptimeWidget>());
    r::registerCodec(WidgetKind::networkService, codecOf<NetworkServiceWidget>(true));
    r::registerCodec(WidgetKind::networkInterface, codecOf<NetworkInterfaceWidget>(true));
}

} // namespace mavrel

