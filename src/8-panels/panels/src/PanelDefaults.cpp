// The panels a monitor starts with, fitted to the machine's hardware.
#include "mavrel/monitor/panels/MonitorSettings.h"

#include "mavrel/sensors/SensorManager.h"
#include "mavrel/sensors/SensorVocabulary.h"
#include "mavrel/system/Power.h"
#include "tolvane/Log.h"


namespace mavrel::panelDefaults {

using tolvane::Json;

namespace {

// A model of the kind made the way the widget library makes it, with the given settings on top. Settings are
// the model's own members; a kind whose model is not registered keeps them in its stored model.
std::unique_ptr<WidgetModel> makeModel(WidgetKind kind, const Json& settings, std::optional<WidgetStatisticsSet> statistics)
{
    // Settings are laid over the encoded default and decoded again, so the members a caller leaves
    // out keep their default values. If the decode throws, the assignment does not happen and the
    // plain default model stays in use.
    const WidgetModelCodec codec = widgetModelRegistry::codec(kind);
    auto model = codec.makeDefault();
    if (!settings.empty()) {
        Json stored = model->encode();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            stored[it.key()] = it.value();
        try {
            model = codec.decode(stored);
        } catch (const std::exception& error) {
            logWarn(QStringLiteral("Default widget settings not taken: %1.").arg(QString::fromUtf8(error.what())));
        }
    }
    // A model decoded from its default keeps the default's statistics: let it derive them from its settings, and
    // where it still names other statistics than the panel asks for, give it those (its index sets stay its own).
    model->initialize();
    // Only the names of the statistics are compared, not their index sets, so a model that already
    // has the right names keeps its own indexes. A StoredWidgetModel is given the requested set in
    // either case. Without a request the model keeps what initialize() left it.
    if (statistics) {
        std::set<WidgetStatistic> have, want;
        for (const auto& [s, indexes] : model->statistics().entries)
            have.insert(s);
        for (const auto& [s, indexes] : statistics->entries)
            want.insert(s);
        if (have != want || dynamic_cast<StoredWidgetModel*>(model.get()))
            model->setStatistics(*statistics);
    }
    model->setContext(WidgetContext::panel);
    return model;
}

// A recipe for one widget. The constructor is not explicit, so the lists below can write a plain
// entry as {K::cpuUsage}. The link names a kind of panel, as the id of the target is known only
// when make() runs.
struct Spec {
    Spec(WidgetKind kind, Json settings = Json::object(), std::optional<WidgetStatisticsSet> statistics = std::nullopt, bool showTitle = true)
        : kind(kind), settings(std::move(settings)), statistics(std::move(statistics)), showTitle(showTitle)
    {
    }
    WidgetKind kind;
    Json settings;
    std::optional<WidgetStatisticsSet> statistics;
    bool showTitle = true;
    std::optional<PanelItemKind> link;
};

using S = WidgetStatistic;

// Each call creates a new widget with a new id, even for the same recipe. A link to a kind that is
// not in the map is dropped without notice, leaving the widget unlinked.
WidgetPtr make(const Spec& spec, const std::map<PanelItemKind, QUuid>& links)
{
    std::optional<QUuid> linked;
    if (spec.link) {
        const auto it = links.find(*spec.link);
        if (it != links.end())
            linked = it->second;
    }
    WidgetTitleSettings title;
    title.showTitle = spec.showTitle;
    return MonitorWidget::create(makeModel(spec.kind, spec.settings, spec.statistics), QUuid::createUuid(), title, linked);
}

// The kind text and the statistic describe the same measure and must be changed together: "cpu"
// goes with processCPUUsage, "ram" with processRAMUsage, "energy" with processEnergyUsage.
Spec process(const char* kind, WidgetStatistic statistic) { return {WidgetKind::processUsage, Json{{"kind", kind}}, WidgetStatisticsSet::of({statistic})}; }
// Names the full set of memory statistics the detailed form asks for. The combined panel's own
// memory widget uses "detailed" false and memoryPressure alone.
Spec detailedRam() { return {WidgetKind::ramUsage, Json{{"detailed", true}}, WidgetStatisticsSet::of({S::memoryPressure, S::ramWired, S::ramActive, S::ramAvailable, S::ramCompressed, S::memorySwapFile})}; }
Spec storage(bool volumes) { return {WidgetKind::storageUsage, Json{{"showVolumes", volumes}, {"compactStyle", false}, {"showValue", true}}, std::nullopt}; }
Spec cpuTemperature()
{
    // With the filter on, the widget is tied to the CPU group and asks for that group's statistic
    // only.
    return {WidgetKind::temperatureSensor, Json{{"group", sensorGroup::rawValue(SensorGroup::cpu).toStdString()}, {"filter", true}, {"trackingType", "group"}},
            WidgetStatisticsSet::of({groupTemperatureStatistic(SensorGroup::cpu)})};
}
Spec allTemperatures()
{
    // With the filter off, the statistics of all groups are requested. The group member still
    // needs a value, so the first group is filled in; allCases() must not be empty for that.
    std::set<WidgetStatistic> all;
    for (auto g : sensorGroup::allCases())
        all.insert(groupTemperatureStatistic(g));
    return {WidgetKind::temperatureSensor,
            Json{{"group", sensorGroup::rawValue(sensorGroup::allCases().front()).toStdString()}, {"filter", false}, {"trackingType", "group"}},
            WidgetStatisticsSet::of(all)};
}
// No statistics are given, so makeModel() leaves the ones the model derives from its settings.
Spec network(WidgetKind kind, bool detailed) { return {kind, Json{{"detailed", detailed}}, std::nullopt}; }
Spec shortcuts() { return {WidgetKind::shortcuts, Json::object(), std::nullopt, false}; }

// The themed panels leave the links empty, so their widgets point nowhere; the combined panel is
// the one that passes a map.
PanelPtr build(PanelItemKind kind, const std::vector<Spec>& panel, const std::vector<Spec>& status, const std::map<PanelItemKind, QUuid>& links = {})
{
    std::vector<WidgetPtr> p, s;
    for (const auto& spec : panel)
        p.push_back(make(spec, links));
    for (const auto& spec : status)
        s.push_back(make(spec, links));
    return std::make_shared<PanelItem>(QUuid::createUuid(), std::move(p), std::move(s), kind, QString());
}

// Builds the panel for one subject. Returns null for the combined kind, which needs the ids of the
// other panels and is made by defaultCombinedItem().
PanelPtr themed(PanelItemKind kind, const MachineHardware& hw)
{
    using K = WidgetKind;
    switch (kind) {
    case PanelItemKind::cpuGpu:
        return build(kind, {{K::cpuUsage}, {K::cpuCores}, process("cpu", S::processCPUUsage), {K::gpuUsage}},
                     {process("cpu", S::processCPUUsage), {K::cpuUsage}, {K::gpuUsage}});
    case PanelItemKind::memory: return build(kind, {detailedRam(), process("ram", S::processRAMUsage), shortcuts()}, {detailedRam()});
    case PanelItemKind::storage: return build(kind, {storage(true)}, {storage(true)});
    case PanelItemKind::sensors: {
        std::vector<Spec> panel, status;
        if (hw.fans)
            panel.push_back({K::fanSensor});
        // Temperatures take precedence in the status part. With both kinds of hardware the panel
        // shows fans and temperatures but the status only the CPU temperature; fans appear in the
        // status when there are no temperature sensors. With neither, both lists are empty.
        if (hw.temperatureSensors) {
            panel.push_back(allTemperatures());
            status.push_back(cpuTemperature());
        } else if (hw.fans) {
            status.push_back({K::fanSensor});
        }
        return build(kind, panel, status);
    }
    case PanelItemKind::network: return build(kind, {network(K::networkService, true), network(K::networkInterface, true)}, {network(K::networkService, true)});
    case PanelItemKind::power:
        // Without a battery the process energy widget takes the battery's place in the status, so
        // that part is not left empty.
        if (hw.battery)
            return build(kind, {{K::batteryUsage}, process("energy", S::processEnergyUsage), {K::uptime}}, {{K::batteryUsage}});
        return build(kind, {process("energy", S::processEnergyUsage), {K::uptime}}, {process("energy", S::processEnergyUsage)});
    case PanelItemKind::custom: return build(kind, {}, {});
    case PanelItemKind::combined: break;
    }
    return nullptr;
}

} // namespace

// The battery is found from the power sources alone. With a null manager the two sensor fields
// keep their initial values, so a caller who wants fans or temperatures considered has to pass
// one.
MachineHardware liveHardware(const std::shared_ptr<SensorManager>& sensors)
{
    MachineHardware hw;
    if (const auto sources = LinuxPowerSourceInfo().sourceList(); sources && sources->is_array())
        for (const auto& source : *sources)
            if (source.is_object() && source.value("Type", std::string()) == "InternalBattery")
                hw.battery = true;
    if (sensors) {
        // Loading comes before tables() is read. Missing tables count as no sensors and no fans.
        sensors->load();
        const auto tables = sensors->tables();
        hw.temperatureSensors = tables && !tables->temperatureSensors.empty();
        hw.fans = tables && !tables->fanDevices.empty();
    }
    return hw;
}

// Its widgets link to the given panels by kind, so those panels must exist already, with their
// final ids. If two panels have the same kind the later one wins in the map; with an empty list no
// widget is linked.
PanelPtr defaultCombinedItem(const std::vector<PanelPtr>& panels, const MachineHardware& hw)
{
    using K = WidgetKind;
    using P = PanelItemKind;
    std::map<PanelItemKind, QUuid> links;
    for (const auto& p : panels)
        links[p->kind()] = p->id();
    auto linked = [](Spec s, PanelItemKind to) {
        s.link = to;
        return s;
    };
    std::vector<Spec> panel{linked({K::cpuUsage}, P::cpuGpu),
                            linked({K::ramUsage, Json{{"detailed", false}}, WidgetStatisticsSet::of({S::memoryPressure})}, P::memory),
                            linked({K::gpuUsage}, P::cpuGpu),
                            linked(storage(false), P::storage),
                            linked(network(K::networkService, false), P::network)};
    // Hardware widgets are added only where the hardware exists, which matches defaultPanels()
    // leaving out the sensors panel: with fans or temperature sensors there is a panel to link to.
    if (hw.fans)
        panel.push_back(linked({K::fanSensor}, P::sensors));
    if (hw.temperatureSensors)
        panel.push_back(linked(cpuTemperature(), P::sensors));
    if (hw.battery)
        panel.push_back(linked({K::batteryUsage}, P::power));
    // The shortcuts widget carries no link and closes the list, so the optional widgets have to be
    // added before it.
    panel.push_back(shortcuts());
    std::vector<Spec> status{linked({K::cpuUsage}, P::cpuGpu), linked(detailedRam(), P::memory), linked(storage(false), P::storage)};
    if (hw.temperatureSensors)
        status.push_back(linked(cpuTemperature(), P::sensors));
    return build(P::combined, panel, status, links);
}


PanelPtr defaultItem(PanelItemKind kind, const MachineHardware& hw)
{
    if (kind == PanelItemKind::combined) {
        logWarn(QStringLiteral("Warning: Should not attempt to get Combined default item! Use separate method."));
        // Still returns a usable panel, but one made from an empty list, so none of its widgets
        // links to another panel.
        return defaultCombinedItem({}, hw);
    }
    return themed(kind, hw);
}


// The themed panels are built first because the combined one needs their ids for its links; it is
// then placed in front. A machine with fans or temperature sensors gets seven panels, one with
// neither gets six.
std::vector<PanelPtr> defaultPanels(const MachineHardware& hw)
{
    std::vector<PanelPtr> themedPanels;
    for (auto k : {PanelItemKind::cpuGpu, PanelItemKind::memory, PanelItemKind::storage, PanelItemKind::sensors, PanelItemKind::network, PanelItemKind::power}) {
        // A machine without sensors or fans gets no sensors panel rather than an empty one.
        if (k == PanelItemKind::sensors && !hw.temperatureSensors && !hw.fans)
            continue;
        themedPanels.push_back(themed(k, hw));
    }
    std::vector<PanelPtr> out{defaultCombinedItem(themedPanels, hw)};
    out.insert(out.end(), themedPanels.begin(), themedPanels.end());
    return out;
}

} // namespace mavrel::panelDefaults
