#include "mavrel/monitor/data/Widget.h"

#include "tolvane/Log.h"

#include <QRegularExpression>

#include <map>
#include <mutex>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;

namespace {

const char* const modelTypeNames[] = {
    "CPUUsageWidget", "CPUCoresWidget", "RAMUsageWidget", "StorageUsageWidget", "GPUUsageWidget",
    "ProcessUsageWidget", "BatteryUsageWidget", "TemperatureSensorWidget", "FanSensorWidget", "ShortcutWidget",
    "UptimeWidget", "NetworkServiceWidget", "NetworkInterfaceWidget",
};

std::mutex registryMutex;
std::map<WidgetKind, WidgetModelCodec>& registry()
{
    static std::map<WidgetKind, WidgetModelCodec> codecs;
    return codecs;
}

const Json& requiredMember(const Json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end())
        throw CodingError(CodingError::Kind::keyNotFound, std::string("No value associated with key \"") + name + "\"");
    return *it;
}

void requireObject(const Json& j, const char* what)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode Dictionary for ") + what + " but found " + j.type_name());
}

Json withoutMembers(const Json& object, std::initializer_list<const char*> names)
{
    Json rest = object;
    for (const char* n : names)
        rest.erase(n);
    return rest;
}

} // namespace

// ---- Registry and the stored model ----

namespace widgetModelRegistry {

void registerCodec(WidgetKind kind, WidgetModelCodec codec)
{
    std::lock_guard lock(registryMutex);
    registry()[kind] = std::move(codec);
}

WidgetModelCodec codec(WidgetKind kind)
{
    {
        std::lock_guard lock(registryMutex);
        const auto it = registry().find(kind);
        if (it != registry().end() && it->second.decode && it->second.makeDefault)
            return it->second;
    }
    return WidgetModelCodec{
        [kind](const Json& j) -> std::unique_ptr<WidgetModel> { return StoredWidgetModel::decode(kind, j); },
        [kind]() -> std::unique_ptr<WidgetModel> { return StoredWidgetModel::makeDefault(kind); },
    };
}

void reset()
{
    std::lock_guard lock(registryMutex);
    registry().clear();
}

} // namespace widgetModelRegistry

QString modelTypeName(WidgetKind kind) { return QString::fromLatin1(modelTypeNames[static_cast<int>(kind)]); }

WidgetStatisticsSet defaultStatistics(WidgetKind kind)
{
    using S = WidgetStatistic;
    switch (kind) {
    case WidgetKind::cpuUsage: return WidgetStatisticsSet::of({S::cpuUsage, S::cpuUserUsage, S::cpuSystemUsage});
    case WidgetKind::cpuCores: return WidgetStatisticsSet::of({S::cpuCore});
    case WidgetKind::ramUsage: return WidgetStatisticsSet::of({S::memoryPressure});
    case WidgetKind::storageUsage: return WidgetStatisticsSet::of({S::storageUsage});
    case WidgetKind::gpuUsage: return WidgetStatisticsSet::of({S::gpuUsage, S::gpuMemoryUsage});
    case WidgetKind::processUsage: return WidgetStatisticsSet::of({S::processCPUUsage});
    case WidgetKind::batteryUsage: return WidgetStatisticsSet::of({S::batteryCharge, S::batteryHealth, S::batteryCycles});
    // Without the sensor list at hand, the processor's sensors.
    case WidgetKind::temperatureSensor: return WidgetStatisticsSet::of({S::cpuTemperatureSensor});
    case WidgetKind::fanSensor: return WidgetStatisticsSet::of({S::fanSpeed});
    case WidgetKind::shortcuts: return WidgetStatisticsSet{};
    case WidgetKind::uptime: return WidgetStatisticsSet::of({S::sleepReason, S::wakeReason, S::uptime, S::wakeTime, S::sleepTime});
    case WidgetKind::networkService: return WidgetStatisticsSet::of({S::networkService});
    case WidgetKind::networkInterface: return WidgetStatisticsSet::of({S::networkInterface});
    }
    return {};
}

StoredWidgetModel::StoredWidgetModel(WidgetKind kind, Json stored) : kind_(kind), stored_(std::move(stored))
{
    if (!stored_.is_object())
        stored_ = Json::object();
}

std::unique_ptr<StoredWidgetModel> StoredWidgetModel::makeDefault(WidgetKind kind)
{
    Json j = Json::object();
    j["context"] = WidgetContext::panel;
    j["statistics"] = defaultStatistics(kind);
    return std::make_unique<StoredWidgetModel>(kind, std::move(j));
}

std::unique_ptr<StoredWidgetModel> StoredWidgetModel::decode(WidgetKind kind, const Json& model)
{
    requireObject(model, "the widget model");
    return std::make_unique<StoredWidgetModel>(kind, model);
}

QString StoredWidgetModel::typeName() const { return modelTypeName(kind_); }

std::vector<WidgetContext> StoredWidgetModel::supportedContext() const
{
    if (kind_ == WidgetKind::networkInterface)
        return {WidgetContext::panel};
    return WidgetModel::supportedContext();
}

WidgetContext StoredWidgetModel::context() const
{
    const auto it = stored_.find("context");
    if (it != stored_.end() && it->is_string())
        if (auto c = widgetContext::fromRawValue(QString::fromStdString(it->get<std::string>())))
            return *c;
    return supportedContext().front();
}

void StoredWidgetModel::setContext(WidgetContext context) { stored_["context"] = context; }

WidgetStatisticsSet StoredWidgetModel::statistics() const
{
    const auto it = stored_.find("statistics");
    if (it != stored_.end()) {
        try {
            return it->get<WidgetStatisticsSet>();
        } catch (const std::exception&) {
            // A set this version cannot read still shows the kind's defaults; the stored one stays as it is.
        }
    }
    return defaultStatistics(kind_);
}

void StoredWidgetModel::setStatistics(WidgetStatisticsSet statistics) { stored_["statistics"] = statistics; }

bool StoredWidgetModel::equals(const WidgetModel& other) const
{
    const auto* o = dynamic_cast<const StoredWidgetModel*>(&other);
    return o && o->kind_ == kind_ && o->stored_ == stored_;
}

// ---- BaseWidget ----

BaseWidget::BaseWidget(QUuid id, WidgetKind kind, WidgetTitleSettings titleSettings, std::optional<QUuid> linkedPanel)
    : titleSettings_(std::move(titleSettings)), id_(id), kind_(kind)
{
    setLinkedPanel(linkedPanel);
    contentRevision_ = 0;
}

void BaseWidget::setTitleSettings(WidgetTitleSettings settings)
{
    sendWillChange();
    if (!(settings == titleSettings_) || settings.unknownMembers != titleSettings_.unknownMembers)
        noteContentChange();
    titleSettingsSubject_.send(settings);
    titleSettings_ = std::move(settings);
}

void BaseWidget::setId(QUuid id)
{
    sendWillChange();
    if (id != id_)
        noteContentChange();
    idSubject_.send(id);
    id_ = id;
}

void BaseWidget::setLinkedPanel(std::optional<QUuid> panel)
{
    sendWillChange();
    if (panel != linkedPanel_)
        noteContentChange();
    linkedPanelSubject_.send(panel);
    linkedPanel_ = panel;
}

QString BaseWidget::uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QUuid BaseWidget::parseUuid(const Json& value, const char* member)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!value.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode String for \"") + member + "\"");
    const QString text = QString::fromStdString(value.get<std::string>());
    if (!form.match(text).hasMatch())
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("Attempted to decode UUID from invalid UUID string for \"") + member + "\"");
    return QUuid::fromString(text);
}

BaseWidget::StoredBase BaseWidget::decodeBase(const Json& object)
{
    requireObject(object, "the widget");
    StoredBase base{};
    base.id = parseUuid(requiredMember(object, "id"), "id");
    base.kind = requiredMember(object, "kind").get<WidgetKind>();
    base.titleSettings = requiredMember(object, "titleSettings").get<WidgetTitleSettings>();
    const auto link = object.find("linkedPanel");
    if (link != object.end() && !link->is_null())
        base.linkedPanel = parseUuid(*link, "linkedPanel");
    return base;
}

Json BaseWidget::encode() const
{
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["id"] = uuidText(id_).toStdString();
    j["kind"] = kind_;
    j["titleSettings"] = titleSettings_;
    if (linkedPanel_)
        j["linkedPanel"] = uuidText(*linkedPanel_).toStdString();
    else
        j.erase("linkedPanel");
    return j;
}

bool BaseWidget::matches(const BaseWidget& other, bool includingId) const
{
    if (includingId && id_ != other.id_)
        return false;
    return titleSettings_ == other.titleSettings_ && kind_ == other.kind_ && linkedPanel_ == other.linkedPanel_;
}

// ---- MonitorWidget ----

MonitorWidget::MonitorWidget(std::unique_ptr<WidgetModel> model, QUuid id, WidgetKind kind, WidgetTitleSettings titleSettings,
                             std::optional<QUuid> linkedPanel)
    : BaseWidget(id, kind, std::move(titleSettings), linkedPanel), model_(std::move(model))
{
}

std::shared_ptr<MonitorWidget> MonitorWidget::create(std::unique_ptr<WidgetModel> model, QUuid id, WidgetTitleSettings titleSettings,
                                                     std::optional<QUuid> linkedPanel)
{
    Q_ASSERT(model);
    const WidgetKind kind = model->kind();
    return std::shared_ptr<MonitorWidget>(new MonitorWidget(std::move(model), id, kind, std::move(titleSettings), linkedPanel));
}

std::shared_ptr<MonitorWidget> MonitorWidget::makeDefault(WidgetKind kind)
{
    return create(widgetModelRegistry::codec(kind).makeDefault());
}

std::shared_ptr<MonitorWidget> MonitorWidget::decode(const Json& object, WidgetKind modelKind)
{
    requireObject(object, "the widget");
    auto model = widgetModelRegistry::codec(modelKind).decode(requiredMember(object, "model"));
    if (!model)
        throw CodingError(CodingError::Kind::dataCorrupted, "The widget model could not be read");
    model->initialize();
    StoredBase base = decodeBase(object);
    auto widget = std::shared_ptr<MonitorWidget>(
        new MonitorWidget(std::move(model), base.id, base.kind, std::move(base.titleSettings), base.linkedPanel));
    widget->unknownMembers = withoutMembers(object, {"id", "kind", "titleSettings", "linkedPanel", "model"});
    return widget;
}

void MonitorWidget::storeModel(std::unique_ptr<WidgetModel> model, bool contentChange)
{
    Q_ASSERT(model);
    sendWillChange();
    if (contentChange && !model->equals(*model_))
        noteContentChange();
    modelSubject_.send(tolvane::Unit{});
    model_ = std::move(model);
}

void MonitorWidget::setModel(std::unique_ptr<WidgetModel> model) { storeModel(std::move(model), true); }

void MonitorWidget::modifyModel(const std::function<void(WidgetModel&)>& change)
{
    auto copy = model_->clone();
    change(*copy);
    setModel(std::move(copy));
}

Json MonitorWidget::encode() const
{
    Json j = BaseWidget::encode();
    j["model"] = model_->encode();
    return j;
}

bool MonitorWidget::apply(WidgetContext context)
{
    const auto supported = model_->supportedContext();
    if (std::find(supported.begin(), supported.end(), context) == supported.end())
        return false;
    auto copy = model_->clone();
    copy->setContext(context);
    // Placing a widget is not an edit of its content.
    storeModel(std::move(copy), false);
    return true;
}

bool MonitorWidget::matches(const BaseWidget& other, bool includingId) const
{
    const auto* o = dynamic_cast<const MonitorWidget*>(&other);
    if (!o || o->model_->typeName() != model_->typeName())
        return false;
    return BaseWidget::matches(other, includingId) && model_->equals(*o->model_);
}

std::shared_ptr<BaseWidget> MonitorWidget::copy(bool newId) const
{
    auto c = create(model_->clone(), newId ? QUuid::createUuid() : id(), titleSettings(), linkedPanel());
    c->unknownMembers = unknownMembers;
    return c;
}

QString MonitorWidget::typeDescription() const
{
    return QStringLiteral("Mavrel.MonitorWidget<Mavrel.%1>").arg(model_->typeName());
}

void MonitorWidget::reset(const BaseWidget& other)
{
    const auto* o = dynamic_cast<const MonitorWidget*>(&other);
    if (!o || o->model_->typeName() != model_->typeName()) {
        const QString otherDescription = o ? o->typeDescription() : QStringLiteral("Mavrel.BaseWidget");
        logWarn(QStringLiteral("Error: Unable to reset %1 to %2").arg(typeDescription(), otherDescription));
        return;
    }
    setModel(o->model_->clone());
    setTitleSettings(o->titleSettings());
    setLinkedPanel(o->linkedPanel());
}

// ---- AnyWidget ----

AnyWidget AnyWidget::decode(const Json& element)
{
    requireObject(element, "the widget element");
    const WidgetKind kind = requiredMember(element, "kind").get<WidgetKind>();
    const auto widgetMember = element.find("widget");
    try {
        if (widgetMember == element.end() || widgetMember->is_null())
            throw CodingError(CodingError::Kind::keyNotFound, "No value associated with key \"widget\"");
        AnyWidget result(MonitorWidget::decode(*widgetMember, kind));
        result.unknownMembers_ = withoutMembers(element, {"kind", "widget"});
        return result;
    } catch (const std::exception& error) {
        logWarn(QStringLiteral("Unable to decode widget %1: %2.").arg(widgetKind::rawValue(kind), QString::fromUtf8(error.what())));
    }
    AnyWidget fallback(MonitorWidget::makeDefault(kind));
    fallback.storedElement_ = std::make_shared<const Json>(element);
    fallback.storedAtRevision_ = fallback.widget_->contentRevision();
    return fallback;
}

bool AnyWidget::keepsStoredElement() const
{
    return storedElement_ && widget_ && widget_->contentRevision() == storedAtRevision_;
}

Json AnyWidget::encode() const
{
    if (keepsStoredElement())
        return *storedElement_;
    Json j = unknownMembers_.is_object() ? unknownMembers_ : Json::object();
    j["kind"] = widget_->kind();
    j["widget"] = widget_->encode();
    return j;
}

// ---- WidgetList ----

WidgetList WidgetList::decode(const Json& list)
{
    if (!list.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode Array for the widget list but found ") + list.type_name());
    WidgetList result;
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            result.widgets.push_back(AnyWidget::decode(list[i]));
        } catch (const std::exception& error) {
            logWarn(QStringLiteral("Keeping unreadable widget element %1 as stored: %2.").arg(i).arg(QString::fromUtf8(error.what())));
            result.unreadable.emplace_back(i, list[i]);
        }
    }
    return result;
}

Json WidgetList::encode() const
{
    Json out = Json::array();
    for (const auto& w : widgets)
        out.push_back(w.encode());
    // Put the kept elements back where they were, as far as the list still reaches.
    for (const auto& [position, element] : unreadable) {
        const size_t at = std::min(position, out.size());
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), element);
    }
    return out;
}

} // namespace mavrel
