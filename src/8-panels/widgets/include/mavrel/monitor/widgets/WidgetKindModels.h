#pragma once
// The stored models of the thirteen widget kinds. Each is a plain value with its own JSON codec and the setter
// rules that keep its statistics in step with its settings. Members of a stored model that this version does not
// know are kept and written back.
#include "mavrel/monitor/data/Widget.h"

#include <QUrl>

namespace mavrel {

// What every kind's model shares: the context, the statistic set and the members kept for writing back.
class KindWidgetModel : public WidgetModel {
public:
    QString typeName() const override { return modelTypeName(kind()); }
    WidgetContext context() const override { return context_; }
    void setContext(WidgetContext context) override { context_ = context; }
    WidgetStatisticsSet statistics() const override { return statistics_; }
    void setStatistics(WidgetStatisticsSet statistics) override { statistics_ = std::move(statistics); }
    bool equals(const WidgetModel& other) const override;

    tolvane::Json unknownMembers = tolvane::Json::object();

protected:
    // Reads the required "statistics" and "context"; throws CodingError.
    void decodeCommon(const tolvane::Json& j);
    // The object with the kept members, then "statistics" and "context".
    tolvane::Json encodeCommon() const;
    // Keeps the members of `j` that are not in `known`.
    void keepUnknown(const tolvane::Json& j, std::initializer_list<const char*> known);
    // Same type; the kind compares its own fields.
    virtual bool sameFields(const KindWidgetModel& other) const = 0;

    WidgetContext context_ = WidgetContext::panel;
    WidgetStatisticsSet statistics_;
};

// A Boolean that may be left out of the stored object: missing or null reads as the default, a value equal to
// the default is not written, any other type fails.
bool decodeDefaultedBool(const tolvane::Json& j, const char* key, bool defaultValue);

// The kinds with only a context and statistics.
template <WidgetKind K>
class PlainWidgetModel final : public KindWidgetModel {
public:
    PlainWidgetModel() { statistics_ = defaultStatistics(K); }
    static std::unique_ptr<WidgetModel> decode(const tolvane::Json& j)
    {
        auto m = std::make_unique<PlainWidgetModel>();
        m->decodeCommon(j);
        m->keepUnknown(j, {});
        return m;
    }
    WidgetKind kind() const override { return K; }
    tolvane::Json encode() const override { return encodeCommon(); }
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<PlainWidgetModel>(*this); }

protected:
    bool sameFields(const KindWidgetModel&) const override { return true; }
};

using CPUUsageWidget = PlainWidgetModel<WidgetKind::cpuUsage>;
using GPUUsageWidget = PlainWidgetModel<WidgetKind::gpuUsage>;
using FanSensorWidget = PlainWidgetModel<WidgetKind::fanSensor>;
using BatteryUsageWidget = PlainWidgetModel<WidgetKind::batteryUsage>;
using UptimeWidget = PlainWidgetModel<WidgetKind::uptime>;

class CPUCoresWidget final : public KindWidgetModel {
public:
    CPUCoresWidget() { statistics_ = defaultStatistics(WidgetKind::cpuCores); }
    static std::unique_ptr<WidgetModel> decode(const tolvane::Json& j);
    WidgetKind kind() const override { return WidgetKind::cpuCores; }
    tolvane::Json encode() const override;
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<CPUCoresWidget>(*this); }

    bool showValue = false;

protected:
    bool sameFields(const KindWidgetModel& other) const override;
};

class RAMUsageWidget final : public KindWidgetModel {
public:
    explicit RAMUsageWidget(bool detailed = true);
    static std::unique_ptr<WidgetModel> decode(const tolvane::Json& j);
    static WidgetStatisticsSet statisticsFor(bool detailed, WidgetContext context);
    WidgetKind kind() const override { return WidgetKind::ramUsage; }
    tolvane::Json encode() const override;
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<RAMUsageWidget>(*this); }

    bool detailed() const { return detailed_; }
    void setDetailed(bool detailed);
    void setContext(WidgetContext context) override;

protected:
    bool sameFields(const KindWidgetModel& other) const override;

private:
    bool detailed_ = true;
};

class ProcessUsageWidget final : public KindWidgetModel {
public:
    enum class Kind : uint8_t { cpu, ram, realRam, energy };
    static constexpr int panelMaxCount = 15;
    static constexpr int statusMaxCount = 5;
    static constexpr int panelDefaultCount = 10;
    static constexpr int statusDefaultCount = 1;

    explicit ProcessUsageWidget(Kind kind = Kind::cpu);
    static std::unique_ptr<WidgetModel> decode(const tolvane::Json& j);
    WidgetKind kind() const override { return WidgetKind::processUsage; }
    tolvane::Json encode() const override;
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<ProcessUsageWidget>(*this); }
    std::optional<QString> title() const override;
    std::optional<QString> symbol() const override;
    void initialize() override;

    Kind processKind() const { return kind_; }
    void setProcessKind(Kind kind);
    int count() const { return count_; }
    // Kept within 1 to panelMaxCount: a count of 0 would select every process.
    void setCount(int count);
    void setContext(WidgetContext context) override;

    static WidgetStatistic statistic(Kind kind);
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& raw);
    static QString pickerTitle(Kind kind);
    static int clampedCount(int64_t count);

protected:
    bool sameFields(const KindWidgetModel& other) const override;

private:
    // The index set of the shown processes: the count in a panel, the first process in a status item.
    std::set<int> indexes() const;
    Kind kind_ = Kind::cpu;
    int count_ = panelDefaultCount;
};

// The two network kinds: a context, statistics and the "detailed" flag (default true).
template <WidgetKind K>
class NetworkWidgetModel final : public KindWidgetModel {
public:
    explicit NetworkWidgetModel(bool detailed = true) : detailed(detailed) { statistics_ = defaultStatistics(K); }
    static std::unique_ptr<WidgetModel> decode(const tolvane::Json& j)
    {
        auto m = std::make_unique<NetworkWidgetModel>();
        m->decodeCommon(j);
        m->detailed = decodeDefaultedBool(j, "detailed", true);
        m->keepUnknown(j, {"detailed"});
        return m;
    }
    WidgetKind kind() const override { return K; }
    std::vector<WidgetContext> supportedContext() const override
    {
        if (K == WidgetKind::networkInterface)
            return {WidgetContext::panel};
        return KindWidgetModel::supportedContext();
    }
    tolvane::Json encode() const override
    {
        auto j = encodeCommon();
        if (!detailed)
            j["detailed"] = false;
        return j;
    }
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<NetworkWidgetModel>(*this); }

    bool detailed = true;

protected:
    bool sameFields(const KindWidgetModel& other) const override
    {
        return detailed == static_cast<const NetworkWidgetModel&>(other).detailed;
    }
};

using NetworkInterfaceWidget = NetworkWidgetModel<WidgetKind::networkInterface>;
using NetworkServiceWidget = NetworkWidgetModel<WidgetKind::networkService>;

class StorageUsageWidget final : public KindWidgetModel {
public:
    explicit StorageUsageWidget(bool showVolumes = true);
    static std::unique_ptr<WidgetModel> decode(const tolvane::Json& j);
    WidgetKind kind() const override { return WidgetKind::storageUsage; }
    tolvane::Json encode() const override;
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<StorageUsageWidget>(*this); }

    bool compactStyle = false;
    bool showVolumes = true;
    bool showValue = true;

protected:
    bool sameFields(const KindWidgetModel& other) const override;
};

class TemperatureSensorWidget final : public KindWidgetModel {
public:
    enum class TrackingType : uint8_t { individual, group };

    TemperatureSensorWidget(std::optional<SensorGroup> group = std::nullopt, TrackingType tracking = TrackingType::group);
    static std::unique_ptr<WidgetModel> decode(const tolvane::Json& j);
    static WidgetStatisticsSet statisticsFor(SensorGroup group, bool filter, TrackingType tracking);
    static QString rawValue(TrackingType t);
    static QString localizedName(TrackingType t);
    WidgetKind kind() const override { return WidgetKind::temperatureSensor; }
    tolvane::Json encode() const override;
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<TemperatureSensorWidget>(*this); }
    std::optional<QString> title() const override;

    SensorGroup group() const { return group_; }
    void setGroup(SensorGroup group);
    bool filter() const { return filter_; }
    void setFilter(bool filter);
    TrackingType trackingType() const { return tracking_; }
    void setTrackingType(TrackingType tracking);
    void setContext(WidgetContext context) override;

protected:
    bool sameFields(const KindWidgetModel& other) const override;

private:
    SensorGroup group_ = SensorGroup::cpu;
    bool filter_ = false;
    TrackingType tracking_ = TrackingType::group;
};

// Shortcuts to applications. On this system an application is its desktop entry file; its URL is that file's.
class ShortcutWidget final : public KindWidgetModel {
public:
    struct URLOption {
        QUuid id = QUuid::createUuid();
        QUrl url;
        // The id is identity in lists only.
        bool operator==(const URLOption& o) const { return url == o.url; }
    };
    static constexpr int maxCount = 8;

    explicit ShortcutWidget(const std::vector<QUrl>& urls = defaultURLs());
    static std::unique_ptr<WidgetModel> decode(const tolvane::Json& j);
    WidgetKind kind() const override { return WidgetKind::shortcuts; }
    tolvane::Json encode() const override;
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<ShortcutWidget>(*this); }
    void initialize() override;

    const std::vector<URLOption>& urls() const { return urls_; }
    // Registers the list's applications, then stores it.
    void setUrls(std::vector<URLOption> urls);
    bool center = false;

    // The applications every new shortcut widget shows: this program, then the desktop's system monitor, log
    // viewer, terminal, system information and settings.
    static const std::vector<QUrl>& defaultURLs();
    // Every other application a shortcut widget has held since start; only grows.
    static std::vector<QUrl> customURLs();
    static void registerCustomURLs(const std::vector<URLOption>& options);
    // The URL that replaces a stored one on reading (the old name of the settings application), if any.
    static std::optional<QUrl> replacement(const QUrl& url);

protected:
    bool sameFields(const KindWidgetModel& other) const override;

private:
    std::vector<URLOption> urls_;
};

// Registers every kind's codec with the widget model registry (idempotent).
void registerWidgetKindModels();

} // namespace mavrel
