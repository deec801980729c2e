/*
 * Checks the widget models of the monitor: what each kind writes by default, what its decoder
 * accepts or rejects, and how statistics follow the settings. Decoders are reached through the
 * registry, through a widget or directly on the model class, and their JSON is compared with
 * literal expectations. Setter tests run their steps on one object, so the order of calls within a
 * test is part of what it checks. The last tests put the models inside widgets and default panels,
 * where a model that fails to decode is replaced by its kind's default.
 */
#include "mavrel/monitor/panels/MonitorSettings.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"

#include <gtest/gtest.h>

using namespace mavrel;
using tolvane::Json;
using S = WidgetStatistic;

namespace {

// The registry is shared by the whole program, so each test registers the kinds afresh and resets
// it afterwards. Without the reset, a later test in the same program would start with these models
// still installed.
class KindModels : public ::testing::Test {
protected:
    void SetUp() override { registerWidgetKindModels(); }
    void TearDown() override { widgetModelRegistry::reset(); }
};

// Looks the decoder up by kind at run time, so a test can go through the kinds without naming
// their classes. A decoding error passes straight on to the caller.
std::unique_ptr<WidgetModel> decodeKind(WidgetKind kind, const Json& j) { return widgetModelRegistry::codec(kind).decode(j); }

// Relies on the set's implicit conversion to Json, so the tests store statistics in the same form
// the models write.
Json statisticsJson(std::initializer_list<WidgetStatistic> s) { return WidgetStatisticsSet::of(s); }

// A statistic that is absent gives {999}, not an empty set. The two must stay apart because an
// empty index set has a meaning of its own: every process. 999 also lies outside the ranges
// compared here, so absence fails the comparison.
std::set<int> indexesOf(const WidgetModel& m, WidgetStatistic s)
{
    // Held in a local so that the iterator below stays valid until the return, even if
    // statistics() hands back a temporary.
    const auto st = m.statistics();
    const auto it = st.entries.find(s);
    return it == st.entries.end() ? std::set<int>{999} : it->second;
}

// The row indexes of a list with n rows: upTo(3) is {0, 1, 2}, and upTo(0) is empty.
std::set<int> upTo(int n)
{
    std::set<int> r;
    for (int i = 0; i < n; ++i)
        r.insert(i);
    return r;
}

} // namespace

TEST_F(KindModels, EveryKindRoundTripsItsDefaultModelThroughTheRegistry)
{
    for (WidgetKind kind : widgetKind::allCases()) {
        SCOPED_TRACE(widgetKind::rawValue(kind).toStdString());
        auto model = widgetModelRegistry::codec(kind).makeDefault();
        EXPECT_EQ(model->typeName(), modelTypeName(kind));
        EXPECT_EQ(model->context(), WidgetContext::panel);
        EXPECT_EQ(dynamic_cast<StoredWidgetModel*>(model.get()), nullptr) << "the kind's own model replaces the minimal one";
        // Encoding, decoding and comparing covers both directions at once: a setting that the
        // encoder leaves out must come back from the decoder with the same default.
        const Json stored = model->encode();
        auto back = decodeKind(kind, stored);
        EXPECT_TRUE(back->equals(*model));
        // Statistics and context are required in every kind.
        for (const char* key : {"statistics", "context"}) {
            // Copied anew for each key, so exactly one required member is missing at a time.
            Json missing = stored;
            missing.erase(key);
            EXPECT_THROW(decodeKind(kind, missing), tolvane::CodingError) << key;
        }
        // A model must be an object. Other JSON has to end in the coding error that callers
        // handle, not in an error type of the JSON library.
        EXPECT_THROW(decodeKind(kind, Json::array()), tolvane::CodingError);
    }
}

TEST_F(KindModels, DefaultsAndStoredKeysLeaveOutValuesAtTheirDefault)
{
    struct Case {
        WidgetKind kind;
        std::set<std::string> keys;
    };
    // The exact members each default model writes. The cpuCores model writes showValue even at its
    // default of false because its decoder requires that member; a default left out there could
    // not be read back.
    const Case cases[] = {
        {WidgetKind::cpuUsage, {"context", "statistics"}},
        {WidgetKind::cpuCores, {"context", "statistics", "showValue"}},
        {WidgetKind::ramUsage, {"context", "statistics"}},
        {WidgetKind::processUsage, {"context", "statistics"}},
        {WidgetKind::storageUsage, {"context", "statistics"}},
        {WidgetKind::temperatureSensor, {"context", "statistics"}},
        {WidgetKind::networkService, {"context", "statistics"}},
        {WidgetKind::networkInterface, {"context", "statistics"}},
        {WidgetKind::shortcuts, {"context", "statistics", "urls", "center"}},
    };
    for (const auto& c : cases) {
        const Json j = widgetModelRegistry::codec(c.kind).makeDefault()->encode();
        std::set<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it)
            keys.insert(it.key());
        // Comparing whole sets catches an extra member as well as a missing one.
        EXPECT_EQ(keys, c.keys) << widgetKind::rawValue(c.kind).toStdString();
    }
    EXPECT_EQ(CPUUsageWidget().statistics(), WidgetStatisticsSet::of({S::cpuUsage, S::cpuUserUsage, S::cpuSystemUsage}));
    EXPECT_EQ(UptimeWidget().statistics(), WidgetStatisticsSet::of({S::sleepReason, S::wakeReason, S::uptime, S::wakeTime, S::sleepTime}));
    EXPECT_FALSE(CPUCoresWidget().showValue);
    EXPECT_EQ(NetworkInterfaceWidget().supportedContext(), std::vector<WidgetContext>{WidgetContext::panel});
}

TEST_F(KindModels, OptionalSettingsReadTheirDefaultsAndRejectWrongTypes)
{
    // One base serves several kinds, with a storage statistic throughout: the network service
    // decoder accepts it too, so stored statistics are not checked against the kind.
    const Json base{{"statistics", statisticsJson({S::storageUsage})}, {"context", "status"}};
    auto storage = StorageUsageWidget::decode(base);
    const auto& s = static_cast<const StorageUsageWidget&>(*storage);
    EXPECT_FALSE(s.compactStyle);
    EXPECT_TRUE(s.showVolumes);
    EXPECT_TRUE(s.showValue);
    EXPECT_EQ(s.context(), WidgetContext::status);

    // An explicit null counts as absent and gives the default, true.
    Json nulls = base;
    nulls["showVolumes"] = nullptr;
    EXPECT_TRUE(static_cast<const StorageUsageWidget&>(*StorageUsageWidget::decode(nulls)).showVolumes);
    // A member of the wrong type is an error and does not quietly fall back to the default, unlike
    // null.
    Json wrong = base;
    wrong["showValue"] = "yes";
    EXPECT_THROW(StorageUsageWidget::decode(wrong), tolvane::CodingError);

    Json off = base;
    off["detailed"] = false;
    EXPECT_FALSE(static_cast<const NetworkServiceWidget&>(*NetworkServiceWidget::decode(off)).detailed);
    // The number 0 is not taken for false, though it would convert to it in C++.
    off["detailed"] = 0;
    EXPECT_THROW(NetworkServiceWidget::decode(off), tolvane::CodingError);

    Json cores = base;
    EXPECT_THROW(CPUCoresWidget::decode(cores), tolvane::CodingError) << "showValue is required";
    Json badContext = base;
    badContext["context"] = "menu";
    EXPECT_THROW(CPUUsageWidget::decode(badContext), tolvane::CodingError);
}

TEST_F(KindModels, UnknownMembersAreWrittenBack)
{
    // Here style and colors are the members the model does not know. They must survive decoding
    // and encoding, so that saving settings does not drop data this model cannot interpret.
    const Json stored{{"statistics", statisticsJson({S::memoryPressure})}, {"context", "panel"}, {"detailed", false},
                      {"style", "rings"}, {"colors", Json::array({1, 2})}};
    auto ram = RAMUsageWidget::decode(stored);
    EXPECT_EQ(ram->encode(), stored);
    auto copy = ram->clone();
    EXPECT_TRUE(copy->equals(*ram));
}

TEST_F(KindModels, RAMStatisticsFollowDetailAndContext)
{
    // All six statistics need both the detail setting and the panel context; losing either leaves
    // memory pressure alone. Going to status and back restores the six, so a context change must
    // not clear the detail setting.
    RAMUsageWidget ram(true);
    const auto full = WidgetStatisticsSet::of({S::memoryPressure, S::ramWired, S::ramActive, S::ramAvailable, S::ramCompressed, S::memorySwapFile});
    const auto pressure = WidgetStatisticsSet::of({S::memoryPressure});
    EXPECT_EQ(ram.statistics(), full);
    ram.setContext(WidgetContext::status);
    EXPECT_EQ(ram.statistics(), pressure);
    ram.setContext(WidgetContext::panel);
    EXPECT_EQ(ram.statistics(), full);
    ram.setDetailed(false);
    EXPECT_EQ(ram.statistics(), pressure);
    EXPECT_EQ(RAMUsageWidget(false).statistics(), pressure);

    // Decoding takes the stored statistics as they are.
    const Json stored{{"statistics", statisticsJson({S::ramWired})}, {"context", "panel"}};
    EXPECT_EQ(RAMUsageWidget::decode(stored)->statistics(), WidgetStatisticsSet::of({S::ramWired}));
}

TEST_F(KindModels, ProcessCountIsClampedAndTheIndexSetFollowsIt)
{
    struct Case {
        Json count;
        int expected;
    };
    // Counts are clamped to 1 through 15, and the clamp must come before any narrowing. 2^63 does
    // not fit a signed 64-bit integer: converted first, it would turn negative and clamp to 1, not
    // 15. No case expects 10, the count a new model starts with, so a model left at its defaults
    // fails every row.
    const Case cases[] = {{-4, 1}, {0, 1}, {1, 1}, {3, 3}, {15, 15}, {16, 15}, {Json(uint64_t(1) << 63), 15}, {INT64_MIN, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count.dump());
        // The statistic is stored without naming indexes, and no process kind is given. The
        // decoder takes the CPU list as the kind and builds the index set from the clamped count.
        const Json stored{{"statistics", statisticsJson({S::processCPUUsage})}, {"count", c.count}, {"context", "panel"}};
        auto widget = MonitorWidget::decode(Json{{"id", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}, {"kind", "processUsage"},
                                                 {"titleSettings", {{"showTitle", true}, {"customTitle", ""}, {"customOverride", false}}},
                                                 {"model", stored}},
                                            WidgetKind::processUsage);
        const auto& m = static_cast<const ProcessUsageWidget&>(widget->model());
        EXPECT_EQ(m.count(), c.expected);
        // Never an empty index set, which would list every process.
        EXPECT_EQ(indexesOf(m, S::processCPUUsage), upTo(c.expected));
    }
    // Text is rejected even when it spells a number. Clamping forgives only numbers out of range.
    const Json text{{"statistics", statisticsJson({S::processCPUUsage})}, {"count", "3"}, {"context", "panel"}};
    EXPECT_THROW(ProcessUsageWidget::decode(text), tolvane::CodingError);
    const Json kind{{"statistics", statisticsJson({S::processCPUUsage})}, {"kind", "gpu"}, {"context", "panel"}};
    EXPECT_THROW(ProcessUsageWidget::decode(kind), tolvane::CodingError);
}

TEST_F(KindModels, ProcessSettersKeepOneStatisticInStep)
{
    ProcessUsageWidget p(ProcessUsageWidget::Kind::ram);
    // The whole map is compared, so an entry left over from another process kind would fail here.
    EXPECT_EQ(p.statistics().entries, (std::map<WidgetStatistic, std::set<int>>{{S::processRAMUsage, upTo(10)}}));
    EXPECT_EQ(p.title(), QStringLiteral("Memory Usage"));
    EXPECT_EQ(ProcessUsageWidget::pickerTitle(p.processKind()), QStringLiteral("RAM Usage"));
    p.setCount(3);
    // The new statistic must take over the current count of 3, not the starting ten, and the
    // memory entry must be gone.
    p.setProcessKind(ProcessUsageWidget::Kind::energy);
    EXPECT_EQ(p.statistics().entries, (std::map<WidgetStatistic, std::set<int>>{{S::processEnergyUsage, upTo(3)}}));
    p.setCount(0);
    EXPECT_EQ(p.count(), 1);
    p.setCount(40);
    EXPECT_EQ(p.count(), 15);
    p.setCount(3);
    // A status item tracks one row, but the count itself stays 3. Writing the reduced number back
    // into the count would lose the user's choice on return to a panel.
    p.setContext(WidgetContext::status);
    EXPECT_EQ(indexesOf(p, S::processEnergyUsage), upTo(1));
    EXPECT_EQ(p.count(), 3);
    // Back in a panel, the rows are the count's, not a fixed ten.
    p.setContext(WidgetContext::panel);
    EXPECT_EQ(indexesOf(p, S::processEnergyUsage), upTo(3));

    const Json stored = p.encode();
    EXPECT_EQ(stored.at("kind"), "energy");
    EXPECT_EQ(stored.at("count"), 3);
}

TEST_F(KindModels, TemperatureStatisticsFollowGroupFilterTrackingAndContext)
{
    // With no group chosen the filter is off and the widget tracks 15 statistics, one title
    // covering them all.
    TemperatureSensorWidget all;
    EXPECT_FALSE(all.filter());
    EXPECT_EQ(all.statistics().entries.size(), 15u);
    EXPECT_TRUE(all.statistics().contains(S::opticalDriveGroupTemperatureSensor));
    EXPECT_EQ(all.title(), QStringLiteral("Sensors"));

    // Changing the tracking type swaps group statistics for individual ones; both together would
    // list a sensor twice over.
    all.setTrackingType(TemperatureSensorWidget::TrackingType::individual);
    EXPECT_TRUE(all.statistics().contains(S::cpuTemperatureSensor));
    EXPECT_FALSE(all.statistics().contains(S::cpuGroupTemperatureSensor));

    // A status item shows one group's average.
    all.setGroup(SensorGroup::airport);
    all.setContext(WidgetContext::status);
    EXPECT_EQ(all.statistics(), WidgetStatisticsSet::of({S::airportGroupTemperatureSensor}));
    EXPECT_TRUE(all.filter());
    EXPECT_EQ(all.title(), QStringLiteral("APT"));
    // The filter outlasts the status context: back in a panel the widget still tracks the one
    // group and does not return to the full list. Only the title changes, from the short form to
    // the long one.
    all.setContext(WidgetContext::panel);
    EXPECT_EQ(all.title(), QStringLiteral("Wi-Fi Sensors"));
    EXPECT_EQ(all.statistics(), WidgetStatisticsSet::of({S::airportGroupTemperatureSensor}));

    // Naming a group in the constructor turns the filter on, as the stored members below show.
    TemperatureSensorWidget gpu(SensorGroup::gpu, TemperatureSensorWidget::TrackingType::individual);
    EXPECT_EQ(gpu.statistics(), WidgetStatisticsSet::of({S::gpuTemperatureSensor}));
    const Json stored = gpu.encode();
    EXPECT_EQ(stored.at("group"), "gpu");
    EXPECT_EQ(stored.at("filter"), true);
    EXPECT_EQ(stored.at("trackingType"), "individual");
    EXPECT_TRUE(TemperatureSensorWidget::decode(stored)->equals(gpu));
    Json bad = stored;
    bad["trackingType"] = "average";
    EXPECT_THROW(TemperatureSensorWidget::decode(bad), tolvane::CodingError);
}

TEST_F(KindModels, ShortcutsRegisterCustomApplicationsAndMapTheOldSettingsName)
{
    const QUrl editor = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/org.example.Editor.desktop"));
    const QUrl oldSettings = QUrl::fromLocalFile(QStringLiteral("/Applications/System Preferences.app"));
    const Json stored{{"context", "panel"},
                      {"statistics", Json{{"entries", Json::array()}}},
                      {"urls", Json::array({Json{{"id", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"}, {"url", editor.toString().toStdString()}},
                                            Json{{"id", "AAAAAAAA-BBBB-CCCC-DDDD-FFFFFFFFFFFF"}, {"url", oldSettings.toString().toStdString()}}})},
                      {"center", true}};
    // Decoding has no effect outside the model. Registration waits for initialize(), so reading
    // settings does not alter the shared list of custom URLs.
    auto model = ShortcutWidget::decode(stored);
    auto& shortcuts = static_cast<ShortcutWidget&>(*model);
    const auto customBefore = ShortcutWidget::customURLs();
    EXPECT_EQ(std::count(customBefore.begin(), customBefore.end(), editor), 0) << "decoding alone registers nothing";
    shortcuts.initialize();
    const auto custom = ShortcutWidget::customURLs();
    EXPECT_EQ(std::count(custom.begin(), custom.end(), editor), 1);
    ASSERT_EQ(shortcuts.urls().size(), 2u);
    // The old settings address is replaced by the last default URL while the entry keeps its id.
    // Being a default after the mapping, it must not be registered as custom either.
    EXPECT_EQ(shortcuts.urls()[1].url, ShortcutWidget::defaultURLs().back());
    EXPECT_EQ(shortcuts.urls()[1].id, QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-FFFFFFFFFFFF")));
    for (const QUrl& u : ShortcutWidget::defaultURLs())
        EXPECT_EQ(std::count(custom.begin(), custom.end(), u), 0);
    shortcuts.initialize();
    EXPECT_EQ(ShortcutWidget::customURLs().size(), custom.size()) << "no duplicates";

    const Json written = shortcuts.encode();
    // The id is written as it was stored, in upper case and without braces, whereas
    // QUuid::toString() gives lower case with braces by default.
    EXPECT_EQ(written.at("urls")[0].at("id"), "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    EXPECT_TRUE(written.at("center").get<bool>());
    Json noId = stored;
    noId["urls"][0].erase("id");
    EXPECT_THROW(ShortcutWidget::decode(noId), tolvane::CodingError);

    // Options compare by URL only.
    ShortcutWidget a({editor}), b({editor});
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(ShortcutWidget().urls().size(), 6u);
}

TEST_F(KindModels, AFailedModelFallsBackToTheKindsDefaultAndContextChangesRespectSupport)
{
    // The model lacks its required statistics, so decoding it fails. The widget around it is kept
    // and gets the default CPU model.
    const Json element{{"kind", "cpuUsage"},
                       {"widget", {{"id", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}, {"kind", "cpuUsage"},
                                   {"titleSettings", {{"showTitle", true}, {"customTitle", ""}, {"customOverride", false}}},
                                   {"model", {{"context", "panel"}}}}}};
    const AnyWidget any = AnyWidget::decode(element);
    const auto* widget = dynamic_cast<const MonitorWidget*>(any.widget().get());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->model().equals(CPUUsageWidget()));

    auto network = MonitorWidget::makeDefault(WidgetKind::networkInterface);
    // This kind supports only the panel context, so apply() refuses and returns false. For memory
    // below it succeeds, and the statistics shrink to match the status context.
    EXPECT_FALSE(network->apply(WidgetContext::status));
    auto ram = MonitorWidget::makeDefault(WidgetKind::ramUsage);
    EXPECT_TRUE(ram->apply(WidgetContext::status));
    EXPECT_EQ(ram->statistics(), WidgetStatisticsSet::of({S::memoryPressure}));
}

TEST_F(KindModels, DefaultPanelsWithTheKindsInstalledTrackWhatTheirSettingsSay)
{
    // Hardware is given explicitly, so the panels do not depend on the machine running the test.
    const auto panels = panelDefaults::defaultPanels(panelDefaults::MachineHardware{true, true, true});
    std::map<QString, int> seen;
    for (const auto& panel : panels)
        for (const auto& base : panel->widgetStore()->panelWidgets()->items()) {
            const auto w = std::dynamic_pointer_cast<MonitorWidget>(base);
            ASSERT_TRUE(w);
            const auto* process = dynamic_cast<const ProcessUsageWidget*>(&w->model());
            if (process) {
                // The memory panel lists memory use, ten rows: never the CPU list nor every process.
                const WidgetStatistic expected = ProcessUsageWidget::statistic(process->processKind());
                EXPECT_EQ(w->statistics().entries.size(), 1u);
                EXPECT_EQ(indexesOf(w->model(), expected), upTo(10)) << w->title().value_or("").toStdString();
                ++seen[ProcessUsageWidget::rawValue(process->processKind())];
            }
            // Unfiltered temperature widgets are skipped, since they track many groups at once.
            if (const auto* t = dynamic_cast<const TemperatureSensorWidget*>(&w->model()); t && t->filter()) {
                EXPECT_EQ(w->statistics().entries.size(), 1u);
                EXPECT_TRUE(w->statistics().contains(groupTemperatureStatistic(t->group())));
                ++seen["filtered temperature"];
            }
        }
    // The checks in the loop pass silently if no such widget exists, so these counts prove that
    // each was met. Indexing a missing key yields 0, which fails the comparison.
    EXPECT_GE(seen["ram"], 1);
    EXPECT_GE(seen["cpu"], 1);
    EXPECT_GE(seen["filtered temperature"], 1);
}
