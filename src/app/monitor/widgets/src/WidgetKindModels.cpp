#include "mavrel/monitor/widgets/WidgetKindModels.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;

namespace {

const Json& requiredMember(const Json& j, const char* key) { return tolvane::coding::require(j, key); }

void requireObject(const Json& j)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode Dictionary for the widget model but found ") + j.type_name());
}

// The member when present and not null.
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

std::set<int> range(int count)
{
    std::set<int> s;
    for (int i = 0; i < count; ++i)
        s.insert(i);
    return s;
}

} // namespace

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
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["statistics"] = statistics_;
    j["context"] = context_;
    return j;
}

void KindWidgetModel::keepUnknown(const Json& j, std::initializer_list<const char*> known)
{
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
    m->detailed_ = decodeDefaultedBool(j, "detailed", true);
    m->keepUnknown(j, {"detailed"});
    return m;
}

Json RAMUsageWidget::encode() const
{
    Json j = encodeCommon();
    if (!detailed_)
        j["detailed"] = false;
    return j;
}

void RAMUsageWidget::setDetailed(bool detailed)
{
    if (detailed == detailed_)
        return;
    statistics_ = statisticsFor(detailed, context_);
    detailed_ = detailed;
}

void RAMUsageWidget::setContext(WidgetContext context)
{
    if (context == context_)
        return;
    statistics_ = statisticsFor(detailed_, context);
    context_ = context;
}

bool RAMUsageWidget::sameFields(const KindWidgetModel& other) const
{
    return detailed_ == static_cast<const RAMUsageWidget&>(other).detailed_;
}

// ---- Process usage ----

ProcessUsageWidget::ProcessUsageWidget(Kind kind) : kind_(kind)
{
    statistics_ = WidgetStatisticsSet({{statistic(kind_), indexes()}});
}

WidgetStatistic ProcessUsageWidget::statistic(Kind kind)
{
    switch (kind) {
    case Kind::cpu: return WidgetStatistic::processCPUUsage;
    case Kind::ram: return WidgetStatistic::processRAMUsage;
    case Kind::realRam: return WidgetStatistic::processRAMRealUsage;
    case Kind::energy: return WidgetStatistic::processEnergyUsage;
    }
    return WidgetStatistic::processCPUUsage;
}

QString ProcessUsageWidget::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::cpu: return QStringLiteral("cpu");
    case Kind::ram: return QStringLiteral("ram");
    case Kind::realRam: return QStringLiteral("realRam");
    case Kind::energy: return QStringLiteral("energy");
    }
    return {};
}

std::optional<ProcessUsageWidget::Kind> ProcessUsageWidget::kindFromRawValue(const QString& raw)
{
    for (Kind k : {Kind::cpu, Kind::ram, Kind::realRam, Kind::energy})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString ProcessUsageWidget::pickerTitle(Kind kind)
{
    switch (kind) {
    case Kind::cpu: return QStringLiteral("CPU Usage");
    case Kind::ram: return QStringLiteral("RAM Usage");
    case Kind::realRam: return QStringLiteral("Real RAM Usage");
    case Kind::energy: return QStringLiteral("Energy Usage");
    }
    return {};
}

std::optional<QString> ProcessUsageWidget::title() const
{
    switch (kind_) {
    case Kind::cpu: return QStringLiteral("CPU Usage");
    case Kind::ram: return QStringLiteral("Memory Usage");
    case Kind::realRam: return QStringLiteral("Real Memory Usage");
    case Kind::energy: return QStringLiteral("Energy Usage");
    }
    return std::nullopt;
}

std::optional<QString> ProcessUsageWidget::symbol() const
{
    switch (kind_) {
    case Kind::cpu: return QStringLiteral("squareshape.dashed.squareshape");
    case Kind::ram:
    case Kind::realRam: return QStringLiteral("memorychip");
    case Kind::energy: return QStringLiteral("bolt");
    }
    return std::nullopt;
}

int ProcessUsageWidget::clampedCount(int64_t count) { return static_cast<int>(std::clamp<int64_t>(count, 1, panelMaxCount)); }

std::set<int> ProcessUsageWidget::indexes() const
{
    return range(context_ == WidgetContext::panel ? count_ : statusDefaultCount);
}

std::unique_ptr<WidgetModel> ProcessUsageWidget::decode(const Json& j)
{
    auto m = std::make_unique<ProcessUsageWidget>();
    requireObject(j);
    m->statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
    if (const Json* k = optionalMember(j, "kind")) {
        const auto kind = kindFromRawValue(QString::fromStdString(textMember(*k, "kind")));
        if (!kind)
            throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize Kind from invalid String value " + k->get<std::string>());
        m->kind_ = *kind;
    }
    if (const Json* c = optionalMember(j, "count")) {
        if (!c->is_number_integer())
            throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Int for key \"count\"");
        // A count out of range is brought into it rather than failing the widget.
        m->count_ = c->is_number_unsigned() ? clampedCount(static_cast<int64_t>(std::min<uint64_t>(c->get<uint64_t>(), panelMaxCount)))
                                            : clampedCount(c->get<int64_t>());
    }
    m->context_ = requiredMember(j, "context").get<WidgetContext>();
    m->keepUnknown(j, {"kind", "count"});
    return m;
}

Json ProcessUsageWidget::encode() const
{
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["statistics"] = statistics_;
    if (kind_ != Kind::cpu)
        j["kind"] = rawValue(kind_).toStdString();
    if (count_ != panelDefaultCount)
        j["count"] = count_;
    j["context"] = context_;
    return j;
}

void ProcessUsageWidget::initialize() { statistics_ = WidgetStatisticsSet({{statistic(kind_), indexes()}}); }

void ProcessUsageWidget::setProcessKind(Kind kind)
{
    statistics_ = WidgetStatisticsSet({{statistic(kind), indexes()}});
    kind_ = kind;
}

void ProcessUsageWidget::setCount(int count)
{
    count_ = clampedCount(count);
    statistics_.entries[statistic(kind_)] = indexes();
}

void ProcessUsageWidget::setContext(WidgetContext context)
{
    if (context == context_)
        return;
    context_ = context;
    statistics_.entries[statistic(kind_)] = indexes();
}

bool ProcessUsageWidget::sameFields(const KindWidgetModel& other) const
{
    const auto& o = static_cast<const ProcessUsageWidget&>(other);
    return kind_ == o.kind_ && count_ == o.count_;
}

// ---- Storage usage ----

StorageUsageWidget::StorageUsageWidget(bool showVolumes) : showVolumes(showVolumes)
{
    statistics_ = defaultStatistics(WidgetKind::storageUsage);
}

std::unique_ptr<WidgetModel> StorageUsageWidget::decode(const Json& j)
{
    auto m = std::make_unique<StorageUsageWidget>();
    requireObject(j);
    m->statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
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
    group_ = group.value_or(sensorGroup::allCases().front());
    filter_ = group.has_value();
    statistics_ = statisticsFor(group_, filter_, tracking_);
}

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
    m->group_ = SensorGroup::cpu;
    if (const Json* g = optionalMember(j, "group"))
        m->group_ = g->get<SensorGroup>();
    m->statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
    m->filter_ = decodeDefaultedBool(j, "filter", false);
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
    const WidgetStatistic s = temperatureStatistic(group_);
    if (context_ == WidgetContext::panel)
        return widgetStatistic::localizedName(s);
    return widgetStatistic::shortTitle(s);
}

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
    if (tracking != tracking_)
        statistics_ = statisticsFor(group_, filter_, tracking);
    tracking_ = tracking;
}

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
    const auto& o = static_cast<const TemperatureSensorWidget&>(other);
    return group_ == o.group_ && filter_ == o.filter_ && tracking_ == o.tracking_;
}

// ---- Shortcuts ----

namespace {
std::mutex customMutex;
std::vector<QUrl>& customList()
{
    static std::vector<QUrl> list;
    return list;
}

QUrl desktopEntry(const char* id) { return QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + QString::fromLatin1(id)); }
} // namespace

const std::vector<QUrl>& ShortcutWidget::defaultURLs()
{
    static const std::vector<QUrl> urls = [] {
        // This program's own executable stands for its bundle: opening it again reaches the running instance.
        const QString self = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("/usr/bin/Mavrel");
        return std::vector<QUrl>{
            QUrl::fromLocalFile(self),
            desktopEntry("org.gnome.SystemMonitor.desktop"),
            desktopEntry("org.gnome.Logs.desktop"),
            desktopEntry("org.gnome.Terminal.desktop"),
            desktopEntry("hardinfo.desktop"),
            desktopEntry("org.gnome.Settings.desktop"),
        };
    }();
    return urls;
}

std::vector<QUrl> ShortcutWidget::customURLs()
{
    std::lock_guard lock(customMutex);
    return customList();
}

void ShortcutWidget::registerCustomURLs(const std::vector<URLOption>& options)
{
    const auto& defaults = defaultURLs();
    std::lock_guard lock(customMutex);
    auto& custom = customList();
    for (const auto& o : options) {
        if (std::find(defaults.begin(), defaults.end(), o.url) != defaults.end())
            continue;
        if (std::find(custom.begin(), custom.end(), o.url) != custom.end())
            continue;
        custom.push_back(o.url);
    }
}

std::optional<QUrl> ShortcutWidget::replacement(const QUrl& url)
{
    // The settings application of older systems, stored under its former name.
    const QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("System Preferences.app")) || parts.contains(QStringLiteral("gnome-control-center.desktop")))
        return defaultURLs().back();
    return std::nullopt;
}

ShortcutWidget::ShortcutWidget(const std::vector<QUrl>& urls)
{
    statistics_ = WidgetStatisticsSet{};
    std::vector<URLOption> options;
    for (const QUrl& u : urls)
        options.push_back(URLOption{QUuid::createUuid(), u});
    setUrls(std::move(options));
}

void ShortcutWidget::setUrls(std::vector<URLOption> urls)
{
    registerCustomURLs(urls);
    urls_ = std::move(urls);
}

void ShortcutWidget::initialize()
{
    std::vector<URLOption> mapped = urls_;
    for (auto& o : mapped)
        if (auto r = replacement(o.url))
            o.url = *r;
    setUrls(std::move(mapped));
}

std::unique_ptr<WidgetModel> ShortcutWidget::decode(const Json& j)
{
    auto m = std::unique_ptr<ShortcutWidget>(new ShortcutWidget(std::vector<QUrl>{}));
    requireObject(j);
    m->context_ = requiredMember(j, "context").get<WidgetContext>();
    m->statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
    const Json& list = requiredMember(j, "urls");
    if (!list.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for key \"urls\"");
    std::vector<URLOption> options;
    for (const Json& e : list) {
        requireObject(e);
        URLOption o;
        o.id = BaseWidget::parseUuid(requiredMember(e, "id"), "id");
        const QUrl url(QString::fromStdString(textMember(requiredMember(e, "url"), "url")), QUrl::TolerantMode);
        if (!url.isValid() || url.isEmpty())
            throw CodingError(CodingError::Kind::dataCorrupted, "Invalid URL string.");
        o.url = url;
        options.push_back(o);
    }
    // Registration waits for initialize().
    m->urls_ = std::move(options);
    const Json& c = requiredMember(j, "center");
    if (!c.is_boolean())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Bool for key \"center\"");
    m->center = c.get<bool>();
    m->keepUnknown(j, {"urls", "center"});
    return m;
}

Json ShortcutWidget::encode() const
{
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["context"] = context_;
    j["statistics"] = statistics_;
    Json list = Json::array();
    for (const auto& o : urls_)
        list.push_back(Json{{"id", BaseWidget::uuidText(o.id).toStdString()}, {"url", o.url.toString(QUrl::FullyEncoded).toStdString()}});
    j["urls"] = std::move(list);
    j["center"] = center;
    return j;
}

bool ShortcutWidget::sameFields(const KindWidgetModel& other) const
{
    const auto& o = static_cast<const ShortcutWidget&>(other);
    return urls_ == o.urls_ && center == o.center;
}

// ---- Registration ----

namespace {
template <class M, class... A>
WidgetModelCodec codecOf(A... args)
{
    return WidgetModelCodec{[](const Json& j) { return M::decode(j); },
                            [args...]() -> std::unique_ptr<WidgetModel> { return std::make_unique<M>(args...); }};
}
} // namespace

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
