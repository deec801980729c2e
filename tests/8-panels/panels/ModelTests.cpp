/*
 * Checks the monitor's settings model without a coordinator or a disk. Hardware flags go into
 * panelDefaults, which builds panels whose combined panel links to others by id; a PanelStore
 * answers questions about such a list. Text goes in through MonitorSettings::decodeText and out
 * through encodeText, and panels or widgets that cannot be read must come back unchanged. Many
 * documents are edited copies of one example, so its panel order matters to the indexes used here.
 * The last tests hold style metrics and the choice of material against fixed values.
 */
#include "mavrel/monitor/panels/MonitorSettings.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mavrel;
using tolvane::Json;

namespace {

// Shared through two aliases, so a test picks its suite name and still gets hw(). The machine has
// no battery unless a test sets portable before calling hw().
struct NotPortable : ::testing::Test {
    // The machine the defaults are fitted to.
    panelDefaults::MachineHardware hw() const { return {portable, true, true}; }
    bool portable = false;
};

// Keeps list order, so comparing two results checks the order of the panels too.
std::vector<PanelItemKind> kinds(const std::vector<PanelPtr>& panels)
{
    std::vector<PanelItemKind> k;
    for (const auto& p : panels)
        k.push_back(p->kind());
    return k;
}

// Compared byte for byte with what encodeText writes, so the keys must stay sorted, the ids upper
// case and the text free of added spaces. Panel 0 is combined, panel 1 is the custom Work, and
// Work alone is enabled.
const char* workedExample =
    R"({"panelStore":{"enabledIds":["2B0C6A55-3D4E-4F21-9A7B-5C1D2E3F4A60"],"panels":[{"customName":"","id":"9E4F1A20-7B3C-4D5E-8F60-1A2B3C4D5E6F","kind":"combined","widgetStore":{"panelWidgets":[],"statusWidgets":[]}},{"customName":"Work","id":"2B0C6A55-3D4E-4F21-9A7B-5C1D2E3F4A60","kind":"custom","widgetStore":{"panelWidgets":[],"statusWidgets":[]}}]},"panelStyle":{"animate":true,"appearance":{"mode":"dark","theme":"minimal"},"shape":"rectangular","titleAlignment":"center"},"statusStyle":{"animate":false},"version":2})";

} // namespace

using DefaultPanels = NotPortable;

TEST_F(DefaultPanels, SevenPanelsCombinedFirstLinkingToThemedPanelsOfTheSameCall)
{
    const auto panels = panelDefaults::defaultPanels(hw());
    using K = PanelItemKind;
    EXPECT_EQ(kinds(panels), (std::vector<K>{K::combined, K::cpuGpu, K::memory, K::storage, K::sensors, K::network, K::power}));
    std::set<QUuid> themed;
    for (size_t i = 1; i < panels.size(); ++i)
        themed.insert(panels[i]->id());
    // Ids are new on each call, so a link to a panel of another call would lead nowhere in this
    // list.
    const auto links = panels[0]->widgetStore()->linkedPanelIds();
    for (const auto& id : links)
        EXPECT_TRUE(themed.count(id));
    // Not portable: no power link from the combined panel, eight panel widgets ending with the shortcuts.
    const auto& combined = panels[0]->widgetStore()->panelWidgets()->items();
    ASSERT_EQ(combined.size(), 8u);
    EXPECT_EQ(combined.back()->kind(), WidgetKind::shortcuts);
    EXPECT_FALSE(combined.back()->titleSettings().showTitle);
    EXPECT_EQ(panels[6]->widgetStore()->panelWidgets()->count(), 2u);
    EXPECT_EQ(panels[6]->widgetStore()->statusWidgets()->items().front()->kind(), WidgetKind::processUsage);

    const auto again = panelDefaults::defaultPanels(hw());
    for (size_t i = 0; i < panels.size(); ++i) {
        EXPECT_NE(panels[i]->id(), again[i]->id());
        // false leaves ids out of the comparison. Panel 0 is excused because its links hold the
        // ids of its own call and so differ between the two lists.
        EXPECT_TRUE(panels[i]->matches(*again[i], false) || i == 0) << i;
    }
}

// Each row is one machine, built and checked in full. The suite has its own name because
// GoogleTest does not let TEST and TEST_F share one.
TEST(DefaultPanelsOfAMachine, LeaveOutWhatTheMachineLacks)
{
    using K = PanelItemKind;
    using W = WidgetKind;
    struct Row {
        // In the order battery, temperature sensors, fans.
        panelDefaults::MachineHardware hw;
        bool sensorsPanel;
        // A fan stands in when there is no temperature sensor; with neither, the panel is left out
        // and this list is not compared.
        std::vector<W> sensorsStatus; // of the sensors panel, when it is there
        bool combinedBattery, combinedFan, combinedTemperature;
        W powerFirst;
    };
    const std::vector<Row> rows = {
        {{true, true, true}, true, {W::temperatureSensor}, true, true, true, W::batteryUsage},
        {{false, true, true}, true, {W::temperatureSensor}, false, true, true, W::processUsage},
        {{false, true, false}, true, {W::temperatureSensor}, false, false, true, W::processUsage},
        {{false, false, true}, true, {W::fanSensor}, false, true, false, W::processUsage},
        {{false, false, false}, false, {}, false, false, false, W::processUsage},
        {{true, false, false}, false, {}, true, false, false, W::batteryUsage},
    };
    auto has = [](const auto& items, W kind) {
        return std::any_of(items.begin(), items.end(), [kind](const auto& w) { return w->kind() == kind; });
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "battery " << r.hw.battery << " sensors " << r.hw.temperatureSensors << " fans " << r.hw.fans);
        const auto panels = panelDefaults::defaultPanels(r.hw);
        const auto k = kinds(panels);
        EXPECT_EQ(std::count(k.begin(), k.end(), K::sensors), r.sensorsPanel ? 1 : 0);
        for (const auto& p : panels) {
            // No default panel is empty or shows "Missing Widgets" in the status bar.
            EXPECT_GT(p->widgetStore()->panelWidgets()->count(), 0u) << int(p->kind());
            EXPECT_GT(p->widgetStore()->statusWidgets()->count(), 0u) << int(p->kind());
            const auto& panelItems = p->widgetStore()->panelWidgets()->items();
            const auto& statusItems = p->widgetStore()->statusWidgets()->items();
            // Holds both ways: with a battery, the power and combined panels must show it and the
            // others must not; without one, no panel may. For the memory panel both sides are
            // false even on a portable machine.
            EXPECT_EQ(has(panelItems, W::batteryUsage) || has(statusItems, W::batteryUsage), r.hw.battery && (p->kind() == K::power || p->kind() == K::combined));
            if (!r.hw.temperatureSensors) {
                EXPECT_FALSE(has(panelItems, W::temperatureSensor) || has(statusItems, W::temperatureSensor));
            }
            if (!r.hw.fans) {
                EXPECT_FALSE(has(panelItems, W::fanSensor) || has(statusItems, W::fanSensor));
            }
            if (p->kind() == K::sensors) {
                std::vector<W> status;
                for (const auto& w : statusItems)
                    status.push_back(w->kind());
                EXPECT_EQ(status, r.sensorsStatus);
            }
            if (p->kind() == K::power) {
                EXPECT_EQ(panelItems.front()->kind(), r.powerFirst);
            }
        }
        const auto& combined = panels.front()->widgetStore()->panelWidgets()->items();
        EXPECT_EQ(has(combined, W::batteryUsage), r.combinedBattery);
        EXPECT_EQ(has(combined, W::fanSensor), r.combinedFan);
        EXPECT_EQ(has(combined, W::temperatureSensor), r.combinedTemperature);
        // Every link of the combined panel leads to a panel of the same call.
        std::set<QUuid> ids;
        for (const auto& p : panels)
            ids.insert(p->id());
        // In the last two rows the sensors panel is left out, so a link to it would name an id
        // missing from the set.
        for (const auto& id : panels.front()->widgetStore()->linkedPanelIds())
            EXPECT_TRUE(ids.count(id));
    }
}

TEST_F(DefaultPanels, PortableMachineGetsBatteryWidgetsAndCombinedLinksFollowTheLaterPanelOfAKind)
{
    portable = true;
    const auto power = panelDefaults::defaultItem(PanelItemKind::power, hw());
    EXPECT_EQ(power->widgetStore()->panelWidgets()->items().front()->kind(), WidgetKind::batteryUsage);
    auto m1 = panelDefaults::defaultItem(PanelItemKind::memory, hw());
    auto m2 = panelDefaults::defaultItem(PanelItemKind::memory, hw());
    // Two memory panels go in and no network panel. The later memory panel takes the link, and the
    // network widget is still made but stays unlinked. The count is 9: the 8 of a machine without
    // a battery, plus the battery widget.
    const auto combined = panelDefaults::defaultCombinedItem({m1, m2}, hw());
    ASSERT_EQ(combined->widgetStore()->panelWidgets()->count(), 9u);
    for (const auto& w : combined->widgetStore()->panelWidgets()->items()) {
        if (w->kind() == WidgetKind::ramUsage) {
            EXPECT_EQ(w->linkedPanel(), m2->id());
        }
        if (w->kind() == WidgetKind::networkService) {
            EXPECT_FALSE(w->linkedPanel());
        }
    }
    kittest::ScopedLog log;
    // A combined panel needs the themed panels it links to, and this call has none to give, so the
    // request is logged as a mistake.
    panelDefaults::defaultItem(PanelItemKind::combined, hw());
    EXPECT_EQ(log.capture->count("Should not attempt to get Combined default item"), 1);
    const auto custom = panelDefaults::defaultItem(PanelItemKind::custom, hw());
    EXPECT_TRUE(custom->name().isEmpty());
    EXPECT_EQ(custom->widgetStore()->panelWidgets()->count(), 0u);
}

TEST_F(DefaultPanels, StatusWidgetsAreInTheStatusContext)
{
    const auto memory = panelDefaults::defaultItem(PanelItemKind::memory, hw());
    EXPECT_EQ(memory->widgetStore()->statusWidgets()->items().front()->context(), WidgetContext::status);
    EXPECT_EQ(memory->widgetStore()->panelWidgets()->items().front()->context(), WidgetContext::panel);
    EXPECT_TRUE(memory->widgetStore()->statistics(WidgetContext::panel).count(WidgetStatistic::ramWired));
}

using Document = NotPortable;

TEST_F(Document, WorkedExampleDecodesWithoutFallbackAndWritesTheSameText)
{
    DecodeReport report;
    bool usable = false;
    auto m = MonitorSettings::decodeText(workedExample, hw(), &report, &usable);
    ASSERT_TRUE(usable);
    EXPECT_FALSE(report.lossy());
    EXPECT_EQ(m->panelStyle()->shape(), PanelStyle::Shape::rectangular);
    EXPECT_EQ(m->panelStyle()->appearance(), (PanelAppearance{PanelAppearance::Theme::minimal, PanelAppearance::Mode::dark}));
    // The combined panel exists but its id is not enabled, and enabling it is what turns combined
    // mode on.
    EXPECT_FALSE(m->panelStore()->isCombinedMode());
    ASSERT_EQ(m->panelStore()->enabledPanels().size(), 1u);
    EXPECT_EQ(m->panelStore()->enabledPanels()[0]->name(), "Work");
    EXPECT_EQ(m->encodeText(), QByteArray(workedExample));
}

TEST_F(Document, DefaultModelRoundTripsWithSortedKeysAndUpperCaseIds)
{
    MonitorSettings m(hw());
    const QByteArray text = m.encodeText();
    EXPECT_FALSE(text.contains(' '));
    EXPECT_FALSE(text.contains('\n'));
    const QString s = QString::fromUtf8(text);
    // Index 1 is right after the opening brace: panelStore sorts before panelStyle, statusStyle
    // and version.
    EXPECT_EQ(s.indexOf("\"panelStore\""), 1);
    const QString firstId = m.panelStore()->panels()->items()[0]->id().toString(QUuid::WithoutBraces);
    EXPECT_TRUE(s.contains(firstId.toUpper()));
    // An id without any letter is the same in both cases; the second condition keeps this from
    // failing then.
    EXPECT_FALSE(s.contains(firstId.toLower()) && firstId.toLower() != firstId.toUpper());
    auto back = MonitorSettings::decodeText(text, hw());
    EXPECT_EQ(back->encodeText(), text);
    const auto& a = m.panelStore()->panels()->items();
    const auto& b = back->panelStore()->panels()->items();
    ASSERT_EQ(a.size(), b.size());
    // true compares the ids as well, so a round trip may not renew them.
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i]->matches(*b[i], true));
    EXPECT_EQ(m.panelStore()->enabledIds(), back->panelStore()->enabledIds());
}

// Hostile and later documents: what loads, what falls back, and that nothing is dropped on writing back.
TEST_F(Document, HostileDocuments)
{
    kittest::ScopedLog log;
    // usable tells whether the document was read at all; the other two flags tell which part of a
    // usable document was replaced by defaults.
    struct Case {
        const char* name;
        std::string text;
        bool usable;
        bool storeReplaced;
        bool styleReplaced;
    };
    Json base = Json::parse(workedExample);
    auto edited = [&](auto f) {
        Json j = base;
        f(j);
        return j.dump();
    };
    // The first four are not objects with a whole-number version, so they are unusable. The others
    // lose just the damaged part: one bad enabled id replaces the whole panel store but leaves the
    // style.
    const std::vector<Case> cases{
        {"not json", "{nope", false, false, false},
        {"array", "[]", false, false, false},
        {"no version", edited([](Json& j) { j.erase("version"); }), false, false, false},
        {"fractional version", edited([](Json& j) { j["version"] = 2.5; }), false, false, false},
        {"bad style", edited([](Json& j) { j["panelStyle"]["shape"] = "Round"; }), true, false, true},
        {"panels not array", edited([](Json& j) { j["panelStore"]["panels"] = Json::object(); }), true, true, false},
        {"bad enabled id", edited([](Json& j) { j["panelStore"]["enabledIds"] = Json::array({"nope"}); }), true, true, false},
    };
    for (const auto& c : cases) {
        DecodeReport report;
        bool usable = true;
        auto m = MonitorSettings::decodeText(QByteArray::fromStdString(c.text), hw(), &report, &usable);
        EXPECT_EQ(usable, c.usable) << c.name;
        EXPECT_EQ(report.panelStoreReplaced, c.storeReplaced) << c.name;
        EXPECT_EQ(report.panelStyleReplaced, c.styleReplaced) << c.name;
        // A model comes back even for text that is not JSON, and it has a combined panel.
        EXPECT_TRUE(m->panelStore()->combinedPanel()) << c.name;
    }
}

TEST_F(Document, UnreadablePanelsAndWidgetsAreKeptAndWrittenBackInPlace)
{
    kittest::ScopedLog log;
    Json j = Json::parse(workedExample);
    Json later = j["panelStore"]["panels"][1];
    later["kind"] = "Custom"; // not a raw value: a panel of another version
    later["id"] = "7E4F1A20-7B3C-4D5E-8F60-1A2B3C4D5E6F";
    j["panelStore"]["panels"].insert(j["panelStore"]["panels"].begin() + 1, later);
    // Taken after the insert, which moves Work from index 1 to 2 and could invalidate an earlier
    // reference into the array.
    Json& widgets = j["panelStore"]["panels"][2]["widgetStore"]["panelWidgets"];
    widgets.push_back(Json{{"kind", "thermalPressure"}, {"widget", Json{{"future", 1}}}});
    // This kind is known but its body cannot be decoded; it still appears as a widget below, while
    // the unknown kind before it does not.
    widgets.push_back(Json{{"kind", "uptime"}, {"widget", Json::object()}});
    DecodeReport report;
    bool usable = false;
    auto m = MonitorSettings::decodeText(QByteArray::fromStdString(j.dump()), hw(), &report, &usable);
    ASSERT_TRUE(usable);
    EXPECT_FALSE(report.panelStoreReplaced);
    EXPECT_EQ(m->panelStore()->panels()->count(), 2u);
    EXPECT_EQ(report.unreadableElements, 2u);
    // Index 1 again, since the unreadable panel takes no place in the decoded list.
    const auto work = m->panelStore()->panels()->items()[1];
    ASSERT_EQ(work->widgetStore()->panelWidgets()->count(), 1u);
    EXPECT_EQ(work->widgetStore()->panelWidgets()->items()[0]->kind(), WidgetKind::uptime);
    EXPECT_GE(log.capture->count("Unable to decode widget uptime"), 1);
    // Written back: the same document, the later panel and both widget elements as they were stored.
    EXPECT_EQ(Json::parse(m->encodeText().toStdString()), j);
}

TEST_F(Document, EnabledIdsCollapseAndAListWithoutCombinedGetsOne)
{
    Json j = Json::parse(workedExample);
    const std::string work = "2B0C6A55-3D4E-4F21-9A7B-5C1D2E3F4A60";
    // The ids form a set, so work counts once, and the unknown id is kept: 2 ids. It matches no
    // panel, so 1 panel is enabled.
    j["panelStore"]["enabledIds"] = Json::array({work, work, "00000000-0000-4000-8000-000000000000"});
    auto m = MonitorSettings::decodeText(QByteArray::fromStdString(j.dump()), hw());
    EXPECT_EQ(m->panelStore()->enabledIds().size(), 2u);
    EXPECT_EQ(m->panelStore()->enabledPanels().size(), 1u);

    // Removes the combined panel. Decoding puts a new one at the front, giving 2 panels with Work.
    j["panelStore"]["panels"].erase(0);
    auto n = MonitorSettings::decodeText(QByteArray::fromStdString(j.dump()), hw());
    ASSERT_TRUE(n->panelStore()->combinedPanel());
    EXPECT_EQ(n->panelStore()->panels()->items()[0]->kind(), PanelItemKind::combined);
    EXPECT_EQ(n->panelStore()->panels()->count(), 2u);
}

TEST_F(Document, MigrationResetsOldPanelsAndLeavesLaterVersionsAlone)
{
    Json j = Json::parse(workedExample);
    j["version"] = 1;
    auto old = MonitorSettings::decodeText(QByteArray::fromStdString(j.dump()), hw());
    ASSERT_TRUE(old->needsMigration());
    // A target this program can't write is refused, never stamped on content it lacks.
    const Json before = Json::parse(old->encodeText().toStdString());
    // 3 is newer than this program writes and 1 is the version the document already has. Both are
    // tried before the real migration, while the old content is still there to compare.
    for (int target : {3, 1}) {
        EXPECT_FALSE(old->migrate(target)) << target;
        EXPECT_EQ(Json::parse(old->encodeText().toStdString()), before) << target;
    }
    // Moves 1 to 2 by replacing the panels: the example's 2 panels, 1 of them enabled, become the
    // 7 defaults, all enabled. The Work panel is lost, the style is kept.
    EXPECT_TRUE(old->migrate(2));
    EXPECT_EQ(old->version(), 2);
    EXPECT_EQ(old->panelStore()->panels()->count(), 7u);
    EXPECT_EQ(old->panelStore()->enabledIds().size(), 7u);
    EXPECT_EQ(old->panelStyle()->shape(), PanelStyle::Shape::rectangular);

    j["version"] = 3;
    j["panelStyle"]["glass"] = "frosted";
    j["layouts"] = Json::array({1, 2});
    auto later = MonitorSettings::decodeText(QByteArray::fromStdString(j.dump()), hw());
    EXPECT_FALSE(later->needsMigration());
    // True without changing anything: the document is already past version 2, and its number stays
    // 3.
    EXPECT_TRUE(later->migrate(2));
    EXPECT_FALSE(later->migrate(4));
    EXPECT_EQ(later->version(), 3);
    EXPECT_EQ(Json::parse(later->encodeText().toStdString()), j);
}

TEST_F(Document, PanelStoreQuestions)
{
    auto store = std::make_shared<PanelStore>(panelDefaults::defaultPanels(hw()));
    const auto& panels = store->panels()->items();
    // The store starts with all its panels enabled, the combined one among them, which puts it in
    // combined mode.
    ASSERT_TRUE(store->isCombinedMode());
    // Combined mode: the combined panel and the themed panels it links to (power is not linked here).
    EXPECT_EQ(kinds(store->enabledPanels()), (std::vector<PanelItemKind>{PanelItemKind::combined, PanelItemKind::cpuGpu, PanelItemKind::memory,
                                                                          PanelItemKind::storage, PanelItemKind::sensors, PanelItemKind::network}));
    // Detail panels add their panel statistics, never their status ones.
    const auto tracked = store->trackedStatistics();
    EXPECT_TRUE(tracked.count(WidgetStatistic::cpuCore));
    EXPECT_FALSE(tracked.count(WidgetStatistic::processEnergyUsage));

    const auto cpuWidget = panels[0]->widgetStore()->panelWidgets()->items()[0];
    // The link is looked up by widget id. An unknown id and a widget without a link, here the
    // shortcuts at the end, both give null.
    EXPECT_EQ(store->linkedPanel(cpuWidget->id()), panels[1]);
    EXPECT_FALSE(store->linkedPanel(QUuid::createUuid()));
    EXPECT_FALSE(store->linkedPanel(panels[0]->widgetStore()->panelWidgets()->items().back()->id()));

    auto ids = store->enabledIds();
    // Without the combined id the six themed panels are enabled on their own, power among them,
    // and processEnergyUsage becomes tracked.
    ids.erase(panels[0]->id());
    store->setEnabledIds(ids);
    EXPECT_FALSE(store->isCombinedMode());
    EXPECT_EQ(store->enabledPanels().size(), 6u);
    EXPECT_TRUE(store->trackedStatistics().count(WidgetStatistic::processEnergyUsage));

    int changes = 0;
    auto c = store->objectWillChange().sink([&](const tolvane::Unit&) { ++changes; });
    panels[2]->setCustomName("renamed");
    EXPECT_EQ(changes, 0);
    // Setting the same list again still notifies; contents are not compared.
    store->panels()->setItems(store->panels()->items());
    EXPECT_EQ(changes, 1);
}

TEST_F(Document, PanelCopyMatchAndMerge)
{
    const auto original = panelDefaults::defaultItem(PanelItemKind::cpuGpu, hw());
    const auto copy = original->copy();
    EXPECT_TRUE(copy->matches(*original, true));
    // Pointers are compared: the copy has the same ids but its own widget objects, so edits to it
    // stay away from the original.
    EXPECT_NE(copy->widgetStore()->panelWidgets()->items()[0], original->widgetStore()->panelWidgets()->items()[0]);
    int sourceChanges = 0;
    auto c = original->objectWillChange().sink([&](const tolvane::Unit&) { ++sourceChanges; });
    auto items = copy->widgetStore()->panelWidgets()->items();
    std::swap(items[0], items[1]);
    copy->widgetStore()->panelWidgets()->setItems(items);
    EXPECT_FALSE(copy->matches(*original, false));
    EXPECT_EQ(sourceChanges, 0);

    // Merging back keeps the objects of widgets present on both sides, in the new order.
    const auto before = original->widgetStore()->panelWidgets()->items();
    // Widgets are matched by id and the original's own objects are reused: with [A, B] here and
    // [B, A] in the copy, the result is the original B, then the original A. Code holding those
    // widgets keeps the live ones.
    original->update(*copy);
    const auto after = original->widgetStore()->panelWidgets()->items();
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_TRUE(original->matches(*copy, false));

    // The first list supplies objects to reuse, the second decides members and order. An empty
    // first list therefore gives new objects with the same ids.
    EXPECT_TRUE(WidgetStore::merge(before, {}).empty());
    const auto fresh = WidgetStore::merge({}, before);
    ASSERT_EQ(fresh.size(), before.size());
    EXPECT_NE(fresh[0], before[0]);
    EXPECT_EQ(fresh[0]->id(), before[0]->id());

    // A widget id in both lists is indexed as the status widget.
    auto shared = before[0]->copy(false);
    WidgetStore both({before[0]}, {shared});
    EXPECT_EQ(both.allWidgets().at(shared->id()), shared);

    PanelItem combined(QUuid::createUuid(), {}, {}, PanelItemKind::combined, "Mine");
    // The kind's fixed name wins over the custom name passed in.
    EXPECT_EQ(combined.name(), "Combined");
    EXPECT_FALSE(panelItemKind::fromRawValue("Memory"));
}

TEST(PanelStyleTest, MetricsByThemeAndShape)
{
    PanelStyle s;
    EXPECT_EQ(s.width(), 274);
    EXPECT_EQ(s.padding(), QMarginsF(10, 10, 10, 10));
    EXPECT_EQ(s.innerWidgetPadding(), QMarginsF(10, 7, 10, 7));
    EXPECT_EQ(s.spacing(), 10);
    // 274 less the padding of 10 on each side.
    EXPECT_EQ(s.widgetWidth(), 254);
    EXPECT_EQ(s.gridUnitWidth(), 53);
    s.setAppearance({PanelAppearance::Theme::minimal, PanelAppearance::Mode::dark});
    EXPECT_EQ(s.width(), 266);
    EXPECT_EQ(s.padding(), QMarginsF(0, 8, 0, 8));
    EXPECT_EQ(s.innerWidgetPadding(), QMarginsF(12, 4, 12, 4));
    EXPECT_EQ(s.spacing(), 6);
    // The minimal theme has no side padding, so widgets take the full 266.
    EXPECT_EQ(s.widgetWidth(), 266);
    EXPECT_EQ(s.gridUnitWidth(), 54);
    EXPECT_EQ(panelShape::panelCornerRadius(PanelStyle::Shape::rectangular), 6);
    EXPECT_EQ(panelShape::widgetCornerRadius(PanelStyle::Shape::rounded), 10);

    int changes = 0;
    auto c = s.objectWillChange().sink([&](const tolvane::Unit&) { ++changes; });
    s.setAnimate(s.animate());
    // Assigning the value it already has still notifies.
    EXPECT_EQ(changes, 1);
    s.setAnimate(true);
    const auto copy = s.copy();
    // copy() carries the appearance over but not animate, which was true in the source.
    EXPECT_FALSE(copy->animate());
    EXPECT_EQ(copy->appearance(), s.appearance());
}

TEST(PanelMaterialTest, Resolution)
{
    using T = PanelAppearance::Theme;
    using M = PanelAppearance::Mode;
    struct Case {
        PanelAppearance appearance;
        // Colour scheme, then increased contrast, then reduced transparency.
        MaterialEnvironment env;
        PanelMaterial expected;
    };
    // A fixed mode overrides the system scheme, while M::system follows it. With both
    // accessibility settings on, as in the fifth case, increased contrast wins over reduced
    // transparency.
    const std::vector<Case> cases{
        {{T::macOS, M::system}, {ColorScheme::light}, PanelMaterial::macOSLight},
        {{T::macOS, M::system}, {ColorScheme::dark}, PanelMaterial::macOSDark},
        {{T::macOS, M::light}, {ColorScheme::dark}, PanelMaterial::macOSLight},
        {{T::minimal, M::dark}, {ColorScheme::light}, PanelMaterial::minimalDark},
        {{T::minimal, M::light}, {ColorScheme::light, true, true}, PanelMaterial::minimalLightIncreasedContrast},
        {{T::macOS, M::dark}, {ColorScheme::light, false, true}, PanelMaterial::macOSDarkReducedTransparency},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveMaterial(c.appearance, c.env), c.expected) << panelMaterial::rawValue(c.expected).toStdString();
    for (auto m : panelMaterial::allCases()) {
        // Tells the theme from the raw value, so the check depends on macOS materials keeping that
        // prefix.
        const bool macOS = panelMaterial::rawValue(m).startsWith("macOS");
        EXPECT_EQ(panelMaterial::foregroundEffect(m).has_value(), macOS);
        EXPECT_EQ(*panelMaterial::backgroundEffect(m).blurRadius, 30);
    }
    // The light minimal background is the same effect as the light macOS foreground; the dark pair
    // must differ.
    EXPECT_EQ(panelMaterial::backgroundEffect(PanelMaterial::minimalLight), *panelMaterial::foregroundEffect(PanelMaterial::macOSLight));
    EXPECT_NE(panelMaterial::backgroundEffect(PanelMaterial::minimalDark), *panelMaterial::foregroundEffect(PanelMaterial::macOSDark));
}
