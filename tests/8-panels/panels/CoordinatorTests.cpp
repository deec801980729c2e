/*
 * Runs a coordinator on a settings store in a temporary folder and checks when it saves and what.
 * The coordinator loads the stored text while it is constructed, so a test must put its text in
 * the file before calling make(). Edits reach the store after a delay on a manual clock, which
 * moves only through advance(), so no test sleeps. Results are read from writeCount, fed by the
 * store's change signal, from the store itself and from the captured log.
 */
#include "mavrel/monitor/panels/MonitorCoordinator.h"

#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;
using tolvane::Json;

namespace {

// Members are destroyed from last to first: the subscription ends before its store, and the store
// goes while its folder still exists.
class Coordinator : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        // The flags are battery, temperature sensors and fans. Fixing them keeps the default
        // panels the same on whatever machine runs the tests.
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        // Counts texts handed to the store for this key, which may not have reached the disk yet.
        writes = store->changes(monitorKeys::monitorSettings).sink([this](const QByteArray&) { ++writeCount; });
    }
    std::unique_ptr<MonitorCoordinator> make() { return std::make_unique<MonitorCoordinator>(*store, nullptr, clock); }
    void storeText(const QByteArray& text)
    {
        QFile f(dir.path() + "/monitorSettings.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Reads through the store, so text still waiting to be flushed is included; an unset key gives
    // an empty array.
    QByteArray storedText() const { return store->read(monitorKeys::monitorSettings).value_or(QByteArray()); }
    int backups() const { return QDir(dir.path()).entryList({"monitorSettings.backup-*"}).size(); }

    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    tolvane::ManualScheduler clock;
    tolvane::Cancellable writes;
    int writeCount = 0;
    kittest::ScopedLog log;
};

} // namespace

// Each change restarts the delay: the edits fall at 0.50, 0.55 and 0.60 s, so nothing is written
// at 0.69 and one save has happened by 0.71, past the deadline of 0.70.
TEST_F(Coordinator, BurstOfChangesIsSavedOnceATenthOfASecondAfterTheLast)
{
    auto c = make();
    clock.advance(0.5);
    EXPECT_EQ(writeCount, 0); // nothing at start
    auto& style = *c->model()->panelStyle();
    style.setAnimate(true);
    clock.advance(0.05);
    style.setShape(PanelStyle::Shape::rectangular);
    clock.advance(0.05);
    c->model()->statusStyle()->setAnimate(true);
    clock.advance(0.09);
    EXPECT_EQ(writeCount, 0);
    clock.advance(0.02);
    EXPECT_EQ(writeCount, 1);
    EXPECT_EQ(log.capture->count("Monitor Coordinator changed"), 1);
    EXPECT_EQ(log.capture->count("Saved Monitor model due to editing."), 1);

    // Each pass waits longer than the delay, so the two removals are two saves: 1 + 2 = 3.
    for (int i = 0; i < 2; ++i) {
        auto ids = c->model()->panelStore()->enabledIds();
        ids.erase(ids.begin());
        c->model()->panelStore()->setEnabledIds(ids);
        clock.advance(0.2);
    }
    EXPECT_EQ(writeCount, 3);
    auto back = monitorKeys::readModel(*store);
    EXPECT_EQ(back->panelStore()->enabledIds(), c->model()->panelStore()->enabledIds());
    EXPECT_EQ(back->panelStyle()->shape(), PanelStyle::Shape::rectangular);
}

TEST_F(Coordinator, AChangeInTheFirstTenthOfASecondIsStillSaved)
{
    auto c = make();
    // The clock still stands at 0, so the coordinator must be listening by the time its
    // constructor returns.
    c->model()->panelStyle()->setAnimate(true);
    clock.advance(0.2);
    EXPECT_EQ(writeCount, 1);
    EXPECT_TRUE(monitorKeys::readModel(*store)->panelStyle()->animate());
}

TEST_F(Coordinator, ReplacingThePanelListSavesAChangeInsideAPanelDoesNot)
{
    auto c = make();
    c->model()->panelStore()->panels()->items()[1]->setCustomName("x");
    clock.advance(0.3);
    EXPECT_EQ(writeCount, 0);
    c->model()->panelStore()->panels()->append(panelDefaults::defaultItem(PanelItemKind::custom, store->hardware()));
    clock.advance(0.3);
    EXPECT_EQ(writeCount, 1);
}

TEST_F(Coordinator, NothingStoredUsesTheDefaultsAndWritesNothing)
{
    auto c = make();
    clock.advance(1);
    EXPECT_EQ(writeCount, 0);
    EXPECT_EQ(c->model()->panelStore()->panels()->count(), 7u);
    EXPECT_FALSE(store->read(monitorKeys::monitorSettings));
}

TEST_F(Coordinator, VersionOneIsMigratedAndWrittenOnce)
{
    MonitorSettings m(store->hardware());
    Json j = m.encode();
    // A current document is relabelled as version 1 and given a shape, so the shape found later
    // must have come through the migration.
    j["version"] = 1;
    j["panelStyle"]["shape"] = "rectangular";
    storeText(QByteArray::fromStdString(j.dump()));
    auto c = make();
    EXPECT_EQ(log.capture->count("Migrating Monitor model version."), 1);
    // Migration writes during construction, before the clock has moved; the full second below
    // shows that no delayed save follows it.
    EXPECT_EQ(writeCount, 1);
    auto stored = monitorKeys::readModel(*store);
    EXPECT_EQ(stored->version(), 2);
    EXPECT_EQ(stored->panelStyle()->shape(), PanelStyle::Shape::rectangular);
    clock.advance(1);
    EXPECT_EQ(writeCount, 1);
    EXPECT_EQ(backups(), 0);
}

TEST_F(Coordinator, CorruptTextIsBackedUpAndLeftUntilTheFirstEdit)
{
    storeText("{\"version\": \"two\"}");
    auto c = make();
    EXPECT_EQ(backups(), 1);
    EXPECT_EQ(storedText(), QByteArray("{\"version\": \"two\"}"));
    clock.advance(1);
    EXPECT_EQ(writeCount, 0);
    c->model()->panelStyle()->setAnimate(true);
    clock.advance(0.2);
    EXPECT_EQ(monitorKeys::readModel(*store)->version(), 2);
}

TEST_F(Coordinator, ALaterVersionIsNeverWrittenAsVersionTwo)
{
    MonitorSettings m(store->hardware());
    Json j = m.encode();
    j["version"] = 5;
    // A part that version 2 does not know. An edit must carry it and the number 5 back to the
    // store, or saving here would strip a later program's data.
    j["futurePart"] = Json{{"a", 1}};
    storeText(QByteArray::fromStdString(j.dump()));
    auto c = make();
    clock.advance(1);
    EXPECT_EQ(writeCount, 0);
    c->model()->panelStyle()->setAnimate(true);
    clock.advance(0.2);
    const Json written = Json::parse(storedText().toStdString());
    EXPECT_EQ(written["version"], 5);
    EXPECT_EQ(written["futurePart"], j["futurePart"]);
    EXPECT_EQ(written["panelStore"], j["panelStore"]);
}

TEST_F(Coordinator, SaveActionsAndRefusedRename)
{
    auto c = make();
    c->saveChanges();
    EXPECT_EQ(writeCount, 1);
    EXPECT_EQ(log.capture->count("Saved Monitor model due to save action."), 1);

    auto& editor = c->editorState();
    const auto custom = panelDefaults::defaultItem(PanelItemKind::custom, store->hardware());
    // The append also schedules a delayed save, but the clock is not advanced in this test, so the
    // counts come from direct saves alone.
    c->model()->panelStore()->panels()->append(custom);
    editor.select(custom);
    EXPECT_FALSE(c->rename("CPU & GPU")); // taken
    EXPECT_FALSE(c->rename(""));
    EXPECT_FALSE(c->rename(QString(21, 'a')));
    EXPECT_EQ(writeCount, 1);
    EXPECT_TRUE(c->rename("Work"));
    EXPECT_EQ(writeCount, 2);
    EXPECT_EQ(custom->name(), "Work");

    const auto memory = c->model()->panelStore()->panels()->items()[2];
    // Emptied before it is selected: the comparison is with the kind's defaults, not with the
    // state at selection.
    memory->widgetStore()->panelWidgets()->setItems({});
    editor.select(memory);
    EXPECT_TRUE(editor.hasChangedFromDefault());
    c->resetToDefault();
    EXPECT_FALSE(editor.hasChangedFromDefault());
    EXPECT_EQ(memory->widgetStore()->panelWidgets()->count(), 3u);
}

TEST_F(Coordinator, AFailedEncodingKeepsTheStoredTextAndLogs)
{
    auto c = make();
    c->saveChanges();
    const QByteArray before = storedText();
    Json bad = Json::object();
    bad["statistics"] = Json::object();
    // JSON has no NaN, so the encoding must fail as a whole, and the text saved above has to
    // survive unchanged.
    bad["value"] = std::numeric_limits<double>::quiet_NaN();
    auto widget = MonitorWidget::create(std::make_unique<StoredWidgetModel>(WidgetKind::uptime, bad));
    c->model()->panelStore()->panels()->items()[1]->widgetStore()->panelWidgets()->append(widget);
    c->saveChanges();
    EXPECT_EQ(storedText(), before);
    EXPECT_EQ(log.capture->count("Could not encode the monitor model"), 1);
}

TEST(MonitorSettingsStoreTest, WritesReplaceWholeFilesAndKeysCannotLeaveTheFolder)
{
    QTemporaryDir dir;
    MonitorSettingsStore store(dir.path());
    EXPECT_TRUE(store.write("monitorSettings", "{\"a\":1}"));
    EXPECT_TRUE(store.write("monitorSettings", "{}"));
    EXPECT_EQ(store.read("monitorSettings"), QByteArray("{}"));
    ASSERT_TRUE(store.flush());
    // No temporary files are left beside the setting.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"monitorSettings.json"});
    kittest::ScopedLog log;
    // The key becomes a file name in the folder, so ../escape would land outside it; writing
    // reports false and reading gives no value.
    EXPECT_FALSE(store.write("../escape", "x"));
    EXPECT_FALSE(store.read("../escape"));
    EXPECT_TRUE(store.boolValue("enableMonitor", true));
    store.setBool("enableMonitor", false);
    EXPECT_FALSE(store.boolValue("enableMonitor", true));
}
