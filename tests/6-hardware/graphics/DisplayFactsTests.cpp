/*
 * Writes DRM connector trees into a temporary directory and checks the display facts read back
 * from them: the rate of each mode, the physical size, and which connector a screen belongs to.
 * The EDID bytes come from a builder, so each expected number can be traced to a timing or size
 * given in the test. The last test uses no tree: it hands a DisplayManager a source whose list can
 * be replaced, and checks when a device object is kept or rebuilt. There the devices may be read
 * only after waitForRefreshes, since set() only announces the change.
 */
#include "EdidBlocks.h"
#include "PlatformTestSupport.h"

#include "mavrel/graphics/Display.h"
#include "mavrel/graphics/DisplayManager.h"
#include "tolvane/Dispatch.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace mavrel;
namespace et = edidtest;

namespace {

// A /sys/class/drm of connectors written by the test.
struct DrmTree {
    // Removed with the struct, so a tree made inside a loop starts without the connectors of the
    // case before.
    QTemporaryDir dir;
    void connector(const QString& name, const QStringList& modes, const QByteArray& edid, int id)
    {
        const QString at = QStringLiteral("/sys/class/drm/") + name;
        platformtest::writeFile(dir.path(), at + QStringLiteral("/status"), "connected\n");
        platformtest::writeFile(dir.path(), at + QStringLiteral("/enabled"), "enabled\n");
        platformtest::writeFile(dir.path(), at + QStringLiteral("/dpms"), "On\n");
        platformtest::writeFile(dir.path(), at + QStringLiteral("/modes"), modes.join(QLatin1Char('\n')).toLatin1() + '\n');
        // The EDID is binary and gets no newline, unlike the text attributes around it.
        platformtest::writeFile(dir.path(), at + QStringLiteral("/edid"), edid);
        platformtest::writeFile(dir.path(), at + QStringLiteral("/connector_id"), QByteArray::number(id) + '\n');
    }
    std::vector<DisplayFacts> facts(const std::vector<ScreenInfo>& screens = {}) const { return displayFactsFromDrm(dir.path(), screens); }
};

// The screen is primary, so the connector it is matched to is expected to be the main one. The
// model stays empty unless a test sets it.
ScreenInfo screenNamed(const char* name, int w, int h, double rate)
{
    ScreenInfo s;
    s.localizedName = QLatin1String(name);
    s.pixelWidth = w;
    s.pixelHeight = h;
    s.refreshRate = rate;
    s.isPrimary = true;
    s.physicalSizeMM = QSizeF(510, 290);
    return s;
}

std::vector<double> rateList(const DisplayFacts& f)
{
    std::vector<double> out;
    for (const auto& m : f.modes)
        out.push_back(m.refreshRate);
    return out;
}

} // namespace

TEST(DrmDisplayFacts, EachModeKeepsItsOwnRateAndInterlacedModesTheirFrameHeight)
{
    struct Case {
        const char* what;
        QStringList modes;
        std::vector<et::DetailedTiming> timings;
        std::vector<double> rates; // 0: not known
    };
    // The modes file gives only sizes, so the rates come from the EDID timings. With three equal
    // modes and timings for 60 and 50, only the first mode gets a rate and the others stay 0. In
    // the third case the pair opens the list and keeps the timings' order, 50 then 60; in the last
    // a 720p mode comes first, and the later pair is expected as 60 then 50 although its timings
    // are given the other way round.
    const Case cases[] = {
        {"one timing per mode", {"1920x1080", "1920x1080", "1920x1080i", "1280x720"},
         {et::timing1080p60(), et::timing1080p50(), et::timing1080i60(), et::timing720p60()}, {60, 50, 60, 60}},
        {"more modes of a size than timings", {"1920x1080", "1920x1080", "1920x1080"}, {et::timing1080p60(), et::timing1080p50()}, {60, 0, 0}},
        {"two interlaced rates", {"1920x1080i", "1920x1080i"}, {et::timing1080i50(), et::timing1080i60()}, {50, 60}},
        {"modes of one size by falling rate, whatever the timings' order", {"1280x720", "1920x1080", "1920x1080"},
         {et::timing720p60(), et::timing1080p50(), et::timing1080p60()}, {60, 60, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        et::Builder b;
        for (size_t i = 0; i < c.timings.size(); ++i)
            b.timing(int(i), c.timings[i]);
        DrmTree tree;
        tree.connector(QStringLiteral("card0-HDMI-A-1"), c.modes, b.bytes(), 77);
        const auto facts = tree.facts();
        // A failed ASSERT leaves the whole test, so facts[0] is never read from an empty list, but
        // the remaining cases are skipped too.
        ASSERT_EQ(facts.size(), 1u);
        ASSERT_EQ(facts[0].modes.size(), size_t(c.modes.size()));
        EXPECT_EQ(rateList(facts[0]), c.rates);
    }
}

TEST(DrmDisplayFacts, TheScreensRateIsTheCurrentRate)
{
    DrmTree tree;
    tree.connector(QStringLiteral("card0-DP-1"), {"1920x1080", "1280x720"}, et::Builder().timing(0, et::timing1080p60()).bytes(), 80);
    // The name has no card prefix and still finds card0-DP-1. The EDID timing says 60 and the
    // screen 59.94: the current mode takes the screen's rate.
    const auto facts = tree.facts({screenNamed("DP-1", 1920, 1080, 59.94)});
    ASSERT_EQ(facts.size(), 1u);
    ASSERT_TRUE(facts[0].currentMode);
    EXPECT_EQ(facts[0].currentMode->width, 1920);
    EXPECT_DOUBLE_EQ(facts[0].currentMode->refreshRate, 59.94);
    EXPECT_EQ(facts[0].currentMode->id, 0); // still the listed mode
}

TEST(DrmDisplayFacts, AspectRatioBytesGiveNoSizeAndAMissingExtensionKeepsTheBase)
{
    auto noMM = et::timing1080p60();
    // Without a size in the timing, the two size bytes of the base block are the only source left.
    noMM.widthMM = noMM.heightMM = 0;
    DrmTree tree;
    // A zero second byte turns the first into an aspect ratio: (79 + 99) / 100 = 1.78, which is
    // 16:9.
    tree.connector(QStringLiteral("card0-HDMI-A-1"), {"1920x1080"}, et::Builder().sizeBytes(79, 0).timing(0, noMM).bytes(), 70);
    // Here both bytes are centimetres, so 60 and 34 become 600 by 340 mm. The block announces one
    // extension but none follows, and the base block must still be read.
    tree.connector(QStringLiteral("card0-DP-1"), {"1920x1080"},
                   et::Builder().product(0x1234).sizeBytes(60, 34).timing(0, noMM).extensions(1, 0).bytes(), 71);
    const auto facts = tree.facts();
    ASSERT_EQ(facts.size(), 2u);
    for (const auto& f : facts) {
        SCOPED_TRACE(f.connectorName.toStdString());
        if (f.connectorName.endsWith(QLatin1String("HDMI-A-1"))) {
            EXPECT_EQ(f.screenSizeMM, QSizeF(0, 0)); // 16:9, not a 79 cm wide screen
        } else {
            EXPECT_EQ(f.vendorNumber, 0x10ACu);
            EXPECT_EQ(f.modelNumber, 0x1234u);
            EXPECT_EQ(f.screenSizeMM, QSizeF(600, 340));
            EXPECT_DOUBLE_EQ(f.modes.at(0).refreshRate, 60.0);
        }
    }
}

TEST(DrmDisplayFacts, AScreenNameTwoCardsShareMatchesOnlyItsOwnMonitor)
{
    DrmTree tree;
    tree.connector(QStringLiteral("card0-HDMI-A-1"), {"1920x1080"}, et::Builder().name(1, QStringLiteral("LEFT")).timing(0, et::timing1080p60()).bytes(), 60);
    tree.connector(QStringLiteral("card1-HDMI-A-1"), {"1920x1080"}, et::Builder().name(1, QStringLiteral("RIGHT")).timing(0, et::timing1080p60()).bytes(), 61);
    struct Case {
        const char* screenName;
        const char* model;
        const char* main; // the connector that is main
    };
    // Both cards have an HDMI-A-1, so the short name alone is ambiguous and the model decides. The
    // last case gives the full connector name, which is unique, and therefore needs no model.
    const Case cases[] = {
        {"HDMI-A-1", "RIGHT", "card1-HDMI-A-1"},
        {"HDMI-A-1", "LEFT", "card0-HDMI-A-1"},
        {"card1-HDMI-A-1", "", "card1-HDMI-A-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        ScreenInfo s = screenNamed(c.screenName, 1920, 1080, 60);
        s.model = QLatin1String(c.model);
        const auto facts = tree.facts({s});
        ASSERT_EQ(facts.size(), 2u);
        int mains = 0;
        for (const auto& f : facts) {
            mains += f.isMain;
            EXPECT_EQ(f.isMain, f.connectorName == QLatin1String(c.main)) << f.connectorName.toStdString();
            // The other connector is connected and enabled as well, yet without a matching screen
            // it reports no current mode.
            EXPECT_EQ(f.currentMode.has_value(), f.connectorName == QLatin1String(c.main)) << f.connectorName.toStdString();
        }
        EXPECT_EQ(mains, 1);
    }
}

namespace {

// The mutex guards the list because a refresh may read it while the test replaces it. set() needs
// a callback stored by watch() first, as calling an empty std::function throws.
class ChangingDisplaySource : public DisplaySource {
public:
    std::vector<DisplayFacts> activeDisplays(const std::vector<ScreenInfo>&) override
    {
        std::lock_guard lock(mutex);
        return displays;
    }
    void watch(std::function<void()> c, std::shared_ptr<void>&) override { changed = std::move(c); }
    void set(std::vector<DisplayFacts> d)
    {
        {
            std::lock_guard lock(mutex);
            displays = std::move(d);
        }
        // Called after the lock is released: a callback that read the displays on this thread
        // would otherwise block on the mutex.
        changed();
    }
    std::mutex mutex;
    std::vector<DisplayFacts> displays;
    std::function<void()> changed;
};

DisplayFacts portFacts(uint32_t id)
{
    DisplayFacts f;
    f.displayId = id;
    f.isActive = true;
    f.vendorNumber = 0x10AC;
    f.screenSizeMM = QSizeF(600, 340);
    DisplayMode::Source m;
    m.width = 1920;
    m.height = 1080;
    m.refreshRate = 60;
    f.modes = {m};
    f.currentMode = m;
    return f;
}

} // namespace

TEST(DisplayManagerRefresh, ADisplayIsRebuiltWhenWhatItShowsChanges)
{
    auto source = std::make_shared<ChangingDisplaySource>();
    // Written without the lock, as no manager reads the source yet.
    source->displays = {portFacts(1)};
    DisplayEnvironment env;
    env.iconsPlistPath = QStringLiteral("/nonexistent/Icons.plist");
    DisplayManager manager(source, env);
    manager.waitForRefreshes();
    ASSERT_EQ(manager.allDevices().size(), 1u);

    auto mode = portFacts(1);
    // Only the current mode changes; the mode list still says 60.
    mode.currentMode->refreshRate = 50;
    auto main = portFacts(1);
    main.isMain = true;
    auto monitor = portFacts(1);
    monitor.modelNumber = 0x2222;
    // The steps run against one manager, so each is compared with the step before it, not with the
    // start. "same" has to come first, while the manager still shows portFacts(1). The "main" step
    // also sets the rate back from 50 to 60, and "monitor" takes the main flag away again.
    const std::pair<const char*, DisplayFacts> changes[] = {{"same", portFacts(1)}, {"mode", mode}, {"main", main}, {"monitor", monitor}};
    for (const auto& [what, f] : changes) {
        SCOPED_TRACE(what);
        const DisplayDevicePtr before = manager.allDevices().at(0);
        source->set({f});
        manager.waitForRefreshes();
        const auto after = manager.allDevices();
        ASSERT_EQ(after.size(), 1u);
        // Compares the pointers: an unchanged display must keep its very object, and a changed one
        // must get a new one.
        EXPECT_EQ(after[0] == before, std::string(what) == "same");
        EXPECT_EQ(after[0]->isMain, f.isMain);
    }
}
