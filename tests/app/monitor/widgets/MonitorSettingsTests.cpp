/*
 * Checks how MonitorSettings decodes, migrates, resets and encodes its versioned JSON. The fixture
 * installs its own builders and readers through monitorModelParts before a test and empty ones
 * after it, so the model works on plain Json values and the expected defaults are known here. A
 * model therefore has to be created inside a test body, once SetUp has run. The tests decode a
 * hand-written object, migrate it where the version matters, then compare single members or the
 * whole model.
 */
#include "mavrel/monitor/widgets/MonitorSettings.h"

#include <gtest/gtest.h>

using namespace mavrel;
using tolvane::Json;

namespace {

// A stand-in panel model: a default list of two panels, styles with one member each; a store must hold "panels".
class MonitorSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MonitorModelParts parts;
        parts.defaultPanelStore = [this] {
            ++storesBuilt;
            return Json{{"panels", Json::array({"cpu", "memory"})}, {"enabledIds", Json::array({"cpu", "memory"})}};
        };
        parts.defaultPanelStyle = [] { return Json{{"animate", true}}; };
        parts.defaultStatusStyle = [] { return Json{{"animate", false}}; };
        // The readers report a damaged member by throwing; decode is expected to turn that into
        // the member's default.
        parts.readPanelStore = [](const Json& j) {
            if (!j.is_object() || !j.contains("panels"))
                throw tolvane::CodingError(tolvane::CodingError::Kind::keyNotFound, "panels");
            return j;
        };
        const auto readStyle = [](const Json& j) {
            if (!j.is_object() || !j.contains("animate") || !j.at("animate").is_boolean())
                throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "animate");
            return j;
        };
        parts.readPanelStyle = readStyle;
        parts.readStatusStyle = readStyle;
        monitorModelParts::install(parts);
    }
    // The installed store builder captures the fixture, so it is replaced before the fixture goes;
    // a later call would otherwise count into a dead object.
    void TearDown() override { monitorModelParts::install({}); }

    int storesBuilt = 0;
    const Json userStore = Json{{"panels", Json::array({"mine"})}, {"enabledIds", Json::array()}};
    const Json userStyle = Json{{"animate", false}};
};

} // namespace

TEST_F(MonitorSettingsTest, OnlyAMissingOrNonIntegerVersionFailsTheModel)
{
    EXPECT_THROW(MonitorSettings::decode(Json::object()), tolvane::CodingError);
    EXPECT_THROW(MonitorSettings::decode(Json::array()), tolvane::CodingError);
    EXPECT_THROW(MonitorSettings::decode(Json{{"version", "2"}}), tolvane::CodingError);
    EXPECT_THROW(MonitorSettings::decode(Json{{"version", 2.5}}), tolvane::CodingError);

    // Absent members take their defaults, so a bare current version equals a newly constructed
    // model.
    const auto onlyVersion = MonitorSettings::decode(Json{{"version", 2}});
    EXPECT_EQ(onlyVersion, MonitorSettings());
    EXPECT_FALSE(onlyVersion.needsMigration());

    // A damaged member falls back alone.
    for (const Json& bad : {Json(nullptr), Json{{"animate", "yes"}}, Json(3)}) {
        const auto s = MonitorSettings::decode(Json{{"version", 2}, {"panelStore", userStore}, {"panelStyle", bad}, {"statusStyle", userStyle}});
        EXPECT_EQ(s.panelStyle(), (Json{{"animate", true}}));
        EXPECT_EQ(s.statusStyle(), userStyle);
        EXPECT_EQ(s.panelStore(), userStore);
    }
}

TEST_F(MonitorSettingsTest, OlderModelsGetFreshDefaultPanelsAndKeepTheirStyles)
{
    for (int64_t old : {int64_t(1), int64_t(0), int64_t(-7)}) {
        auto s = MonitorSettings::decode(Json{{"version", old}, {"panelStore", userStore}, {"panelStyle", userStyle}, {"statusStyle", userStyle}});
        EXPECT_EQ(s.version(), old) << "decoding never migrates";
        ASSERT_TRUE(s.needsMigration());
        s.migrate(MonitorSettings::currentVersion);
        EXPECT_EQ(s.version(), 2);
        // userStore held "mine" and no enabled ids, so finding cpu and memory in both lists shows
        // the store was replaced, not merged.
        EXPECT_EQ(s.panelStore().at("panels"), Json::array({"cpu", "memory"}));
        EXPECT_EQ(s.panelStore().at("enabledIds"), Json::array({"cpu", "memory"}));
        EXPECT_EQ(s.panelStyle(), userStyle);
        EXPECT_EQ(s.statusStyle(), userStyle);
    }
}

TEST_F(MonitorSettingsTest, ANewerModelIsNeverStampedDown)
{
    // Version 3 is above the current 2, so migrate(2) must change nothing; "layers", which this
    // model doesn't know, has to survive the round trip too.
    const Json stored{{"version", 3}, {"panelStore", userStore}, {"panelStyle", userStyle}, {"statusStyle", userStyle}, {"layers", 4}};
    auto s = MonitorSettings::decode(stored);
    EXPECT_FALSE(s.needsMigration());
    s.migrate(MonitorSettings::currentVersion);
    EXPECT_EQ(s.version(), 3);
    EXPECT_EQ(s.encode(), stored) << "content and members of the later version written back unchanged";

    auto current = MonitorSettings();
    // Upwards the target is taken as given: 2 becomes 5, and the rest still equals a default
    // model.
    current.migrate(5);
    EXPECT_EQ(current.version(), 5);
    EXPECT_EQ(current, [] { MonitorSettings m; m.setVersion(5); return m; }());
}

TEST_F(MonitorSettingsTest, ResetBuildsAFreshListAndTheDefaultRoundTrips)
{
    MonitorSettings s;
    // Counted after construction, which may build a store itself, so the difference belongs to
    // resetPanels alone.
    const int before = storesBuilt;
    s.resetPanels();
    EXPECT_EQ(storesBuilt, before + 1);

    const Json j = MonitorSettings().encode();
    // The version, the panel store and the two styles; a default model has no unknown members to
    // write back.
    EXPECT_EQ(j.size(), 4u);
    EXPECT_EQ(j.at("version"), 2);
    EXPECT_EQ(MonitorSettings::decode(j), MonitorSettings());
}
