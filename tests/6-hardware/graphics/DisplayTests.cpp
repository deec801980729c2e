/*
 * Follows a display from raw facts to what users of the manager see. DisplayMode and DisplayDevice
 * are built directly from hand-written facts and registry JSON, which shows the order in which
 * names, dates, serials and icons fall back. DisplayManager is then driven by a fake source that
 * can hold a refresh in the middle of its read, and at the end by a fixture machine. Listener
 * calls arrive on the main thread, so a test must call settle() after a change before it looks at
 * a Recorder.
 */
#include "GraphicsTestSupport.h"
#include "PlatformContextSupport.h"

#include "mavrel/PropertyList.h"
#include "mavrel/graphics/Display.h"
#include "mavrel/graphics/DisplayManager.h"
#include "tolvane/Dispatch.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>

using namespace mavrel;
using namespace graphicstest;
using tolvane::Json;

namespace {

// The default locale belongs to the whole process, so it is put back at the end of the scope. The
// member previous is initialised before the constructor body runs and therefore holds the old
// default. Names by language and written-out dates depend on it.
struct EnglishLocale {
    QLocale previous;
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(previous); }
};

// The size of 300 by 200 mm has a diagonal of 360.6 mm, or 14.2 inches, which is where the 14-inch
// texts in the tests below come from.
DisplayFacts facts(uint32_t id, bool builtin = false)
{
    DisplayFacts f;
    f.displayId = id;
    f.isBuiltin = builtin;
    f.isActive = true;
    f.screenSizeMM = QSizeF(300, 200);
    return f;
}

DisplayEnvironment environment()
{
    DisplayEnvironment env;
    env.iconsPlistPath = QStringLiteral("/nonexistent/Icons.plist");
    // A fixed date for the computer, so that a built-in display without a date of its own has a
    // known fallback.
    env.machineManufactureDate = [] { return QStringLiteral("01 January 2020"); };
    return env;
}

} // namespace

TEST(DisplayMode, FlagsAndInfoDictionary)
{
    DisplayMode::Source s;
    s.id = 7;
    s.width = 1920;
    s.height = 1080;
    s.ioFlags = DisplayMode::nativeFlag | DisplayMode::defaultFlag | DisplayMode::safeForHardwareFlag;
    s.refreshRate = 60;
    const DisplayMode plain(s);
    EXPECT_TRUE(plain.isNative && plain.isDefault && plain.isSafeForHardware);
    EXPECT_FALSE(plain.isStretched || plain.isTVOutput || plain.isBuiltIn);
    EXPECT_EQ(plain.refreshRate, 60.0); // no info dictionary: the platform's rate stays

    struct Case {
        Json info;
        std::optional<double> refresh;
    };
    // Once an info dictionary exists it decides the rate, even though s.refreshRate is still 60.
    // The value is rounded to a whole number, so 59.94 and 59.5 give 60 and 29.97 gives 30. Zero,
    // a missing key or text leaves the rate unknown and does not bring the platform's 60 back.
    for (const Case& c : {Case{{{"RefreshRate", 59.94}}, 60.0}, Case{{{"RefreshRate", 29.97}}, 30.0}, Case{{{"RefreshRate", 59.5}}, 60.0},
                          Case{{{"RefreshRate", 0}}, std::nullopt}, Case{Json::object(), std::nullopt},
                          Case{{{"RefreshRate", "60"}}, std::nullopt}}) {
        s.info = c.info;
        EXPECT_EQ(DisplayMode(s).refreshRate, c.refresh) << c.info.dump();
    }
    // Without a dictionary the platform's rate counts again, and its 0 also means unknown.
    s.refreshRate = 0;
    s.info.reset();
    EXPECT_FALSE(DisplayMode(s).refreshRate);

    // 3.5 is no whole number, so that field stays empty instead of being cut to 3.
    s.info = Json{{"kCGDisplayHorizontalResolution", 218}, {"DepthFormat", 4}, {"SamplesPerPixel", 3.5}};
    const DisplayMode withInfo(s);
    EXPECT_EQ(withInfo.ppi, 218);
    EXPECT_EQ(withInfo.depthFormat, 4);
    EXPECT_FALSE(withInfo.samplesPerPixel);
}

TEST(DisplayMode, PixelEncodingsAndEquality)
{
    // The name is not simply a count of colour letters: ten of each give 30-bit, but eight of
    // each, 24 in all, give 32-bit. The short code is passed through and is case-sensitive, and a
    // number in place of text gives no name.
    EXPECT_EQ(DisplayMode::pixelEncodingName({{"PixelEncoding", "--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB"}}), QStringLiteral("30-bit"));
    EXPECT_EQ(DisplayMode::pixelEncodingName({{"PixelEncoding", "--------RRRRRRRRGGGGGGGGBBBBBBBB"}}), QStringLiteral("32-bit"));
    EXPECT_EQ(DisplayMode::pixelEncodingName({{"PixelEncoding", "O8"}}), QStringLiteral("O8"));
    EXPECT_FALSE(DisplayMode::pixelEncodingName({{"PixelEncoding", "o8"}}));
    EXPECT_FALSE(DisplayMode::pixelEncodingName({{"PixelEncoding", 32}}));
    DisplayMode a, b;
    b.pixelEncoding = QStringLiteral("32-bit");
    EXPECT_FALSE(a == b);
    // The encoding takes part in the hash as well as in the comparison; a reset value must compare
    // equal to one never set.
    EXPECT_NE(a.hashValue(), b.hashValue());
    b.pixelEncoding.reset();
    EXPECT_EQ(a, b);
}

TEST(DisplayDevice, EmptyPropertiesByKindOfDisplay)
{
    EnglishLocale english;
    // With an empty registry, a built-in display gets a fixed name and the computer's manufacture
    // date. An external one has neither fallback.
    const DisplayDevice internal(facts(5, true), Json::object(), environment());
    EXPECT_EQ(internal.identifier, QStringLiteral("5"));
    EXPECT_EQ(internal.name, QStringLiteral("Built-in Display"));
    EXPECT_EQ(internal.manufactureDate, QStringLiteral("01 January 2020"));
    EXPECT_EQ(internal.inches, 14);
    EXPECT_EQ(internal.inchesString, QStringLiteral("14-inch"));
    EXPECT_EQ(internal.description, QStringLiteral("Internal 14-inch Display"));
    EXPECT_FALSE(internal.edid || internal.serialNumber || internal.backlight || internal.isBacklit);
    ASSERT_TRUE(internal.icon);
    EXPECT_EQ(internal.icon->themeName, QStringLiteral("computer"));
    EXPECT_FALSE(internal.cachedWallpaperURL);

    const DisplayDevice lonely(facts(6), Json::object(), environment());
    EXPECT_FALSE(lonely.name); // no screen of that id
    EXPECT_FALSE(lonely.icon);
    EXPECT_FALSE(lonely.manufactureDate);
    EXPECT_EQ(lonely.description, QStringLiteral("External 14-inch Display"));

    DisplayEnvironment env = environment();
    ScreenInfo screen;
    screen.id = 6;
    screen.localizedName = QStringLiteral("DP-1");
    screen.wallpaperUrl = QStringLiteral("file:///wall.png");
    // The screen is found by its id, 6, equal to the display's. It supplies the name and the
    // wallpaper, and the display that had no icon above now has one.
    env.screens = {screen};
    const DisplayDevice withScreen(facts(6), Json::object(), env);
    EXPECT_EQ(withScreen.name, QStringLiteral("DP-1"));
    EXPECT_EQ(withScreen.cachedWallpaperURL, QStringLiteral("file:///wall.png"));
    ASSERT_TRUE(withScreen.icon);
    EXPECT_EQ(withScreen.icon->themeName, QStringLiteral("video-display"));
}

TEST(DisplayDevice, RegistryKeysAndTheirFallbacks)
{
    EnglishLocale english;
    Json attributes = {{"ProductAttributes", {{"ProductName", "ProDisplayXDR"}, {"SerialNumber", 77}, {"WeekOfManufacture", 10}}}};
    // The name table is empty, so the name comes from the product attributes and is split into
    // words, with the run of capitals at its end kept together. The serial comes from there too.
    // The week is in the attributes and the year in a key of its own; both are needed for a date.
    const DisplayDevice a(facts(1), {{"DisplayProductName", Json::object()}, {"DisplayAttributes", attributes}, {"DisplayYearManufacture", 2021}},
                          environment());
    EXPECT_EQ(a.name, QStringLiteral("Pro Display XDR"));
    EXPECT_EQ(a.serialNumber, 77u);
    EXPECT_EQ(a.manufactureDate, QStringLiteral("09 March 2021"));

    // The direct keys win here: the name is taken from the table by locale, and serial 5 is used
    // instead of the 77 in the attributes.
    const DisplayDevice b(facts(1), {{"DisplayProductName", {{"en_US", "DELL U2720Q"}}}, {"DisplaySerialNumber", 5},
                                     {"DisplayAttributes", attributes}, {"DisplayBacklight", 0.25}, {"IODisplayHasBacklight", true},
                                     {"IODisplayEDID", platform::registryData("edid")}},
                          environment());
    EXPECT_EQ(b.name, QStringLiteral("DELL U2720Q"));
    EXPECT_EQ(b.serialNumber, 5u);
    EXPECT_FALSE(b.manufactureDate); // a week without a year
    EXPECT_EQ(b.backlight, 0.25);
    EXPECT_EQ(b.isBacklit, true);
    EXPECT_EQ(b.edid, QByteArray("edid"));
    EXPECT_EQ(b.originalEdid, b.edid);

    // A serial must be a whole number that fits 32 unsigned bits. 4294967296 is 2 to the power of
    // 32, the first value too large; text is not converted, even when it holds digits.
    for (const Json& serial : {Json(-1), Json(4294967296ll), Json("12"), Json(1.5)})
        EXPECT_FALSE(DisplayDevice(facts(1), {{"DisplaySerialNumber", serial}}, environment()).serialNumber) << serial.dump();
    DisplayFacts f = facts(1);
    // The ids are upper-case hex padded to at least two digits, so 0x5 becomes "05".
    f.vendorNumber = 0x5;
    f.modelNumber = 0xA050;
    const DisplayDevice c(f, Json::object(), environment());
    EXPECT_EQ(c.vendorId, QStringLiteral("05"));
    EXPECT_EQ(c.productId, QStringLiteral("A050"));
}

TEST(DisplayDevice, PreviewIconPaths)
{
    // The height is missing, so x, y and width are ignored together and a default rectangle is
    // used. The icon path is kept, which differs from the plist case below.
    const DisplayDevice props(facts(1), {{"display-resolution-preview-icon", "/icons/a.png"}, {"resolution-preview-x", 1},
                                         {"resolution-preview-y", 2}, {"resolution-preview-width", 3}},
                              environment());
    EXPECT_EQ(props.resolutionPreviewIconPath, QStringLiteral("/icons/a.png"));
    EXPECT_EQ(props.previewIconDesktopRect, QRectF(29, 126, 454, 260));

    QTemporaryDir dir;
    DisplayEnvironment env = environment();
    env.iconsPlistPath = dir.path() + QStringLiteral("/Icons.plist");
    env.coreTypesFolder = QStringLiteral("/core/");
    // The height is missing here as well. In the plist that rules out the preview icon, and the
    // product's plain display-icon is used without a rectangle.
    PlistDictionary product{{QStringLiteral("display-resolution-preview-icon"), QStringLiteral("/icons/p.png")},
                            {QStringLiteral("resolution-preview-x"), 1},
                            {QStringLiteral("resolution-preview-y"), 2},
                            {QStringLiteral("resolution-preview-width"), 3},
                            {QStringLiteral("display-icon"), QStringLiteral("/icons/plain.png")}};
    // Products are looked up by lower-case hex, a050, although productId is written in upper case.
    PlistDictionary vendor{{QStringLiteral("products"), PlistDictionary{{QStringLiteral("a050"), product}}},
                           {QStringLiteral("display-icon"), QStringLiteral("vendor-icon")}};
    PlistDictionary badVendor{{QStringLiteral("display-icon"), QStringLiteral("x")}};
    // The empty products dictionary matters: vendor 06 is refused for having none, so this vendor
    // can only be refused for its icon name.
    PlistDictionary escape{{QStringLiteral("products"), PlistDictionary{}}, {QStringLiteral("display-icon"), QStringLiteral("../../etc/x")}};
    PropertyList::save({{QStringLiteral("vendors"), PlistDictionary{{QStringLiteral("05"), vendor}, {QStringLiteral("06"), badVendor},
                                                                    {QStringLiteral("07"), escape}}}},
                       env.iconsPlistPath);
    DisplayFacts f = facts(1);
    f.vendorNumber = 5;
    f.modelNumber = 0xA050;
    const DisplayDevice three(f, Json::object(), env);
    EXPECT_EQ(three.resolutionPreviewIconPath, QStringLiteral("/icons/plain.png")); // three coordinates are not enough
    EXPECT_FALSE(three.previewIconDesktopRect);
    // This model is not among the products, so the vendor's icon applies. It is a bare name, which
    // gets the core types folder in front and .icns behind, whereas a product's icon is a path
    // used as it stands.
    f.modelNumber = 0xB000;
    EXPECT_EQ(DisplayDevice(f, Json::object(), env).resolutionPreviewIconPath, QStringLiteral("/core/vendor-icon.icns"));
    f.vendorNumber = 6;
    EXPECT_FALSE(DisplayDevice(f, Json::object(), env).resolutionPreviewIconPath); // a vendor without products
    f.vendorNumber = 7;
    EXPECT_FALSE(DisplayDevice(f, Json::object(), env).resolutionPreviewIconPath); // a name that climbs out
}

TEST(DisplayDevice, SizesAndDates)
{
    EnglishLocale english;
    EXPECT_EQ(diagonalInches(QSizeF(300, 200)), 14);
    // 622.3 / 25.4 is 24.5.
    EXPECT_EQ(diagonalInches(QSizeF(622.3, 0)), 25); // 24.5 rounds away from zero
    EXPECT_EQ(diagonalInches(QSizeF(0, 0)), 0);
    DisplayFacts f = facts(1);
    // An unknown size still gives a text, with 0 inches, not an empty value.
    f.screenSizeMM = QSizeF(0, 0);
    EXPECT_EQ(DisplayDevice(f, Json::object(), environment()).inchesString, QStringLiteral("0-inch"));
    // The date is the Tuesday of the ISO week: week 1 of 2021 starts on Monday 4 January. Week 10
    // is 63 days later, which gives the 9 March expected in the other tests.
    EXPECT_EQ(manufactureDateText(1, 2021), QStringLiteral("05 January 2021"));
    EXPECT_FALSE(manufactureDateText(53, 2021)); // 2021 has 52 ISO weeks
    EXPECT_FALSE(manufactureDateText(0, 2021));
}

TEST(DisplayDevice, EqualityAndHash)
{
    const DisplayDevice a(facts(1), {{"DisplayBacklight", 0.5}}, environment());
    const DisplayDevice b(facts(1), {{"DisplayBacklight", 0.7}}, environment());
    EXPECT_FALSE(a == b);
    // The backlight counts for equality but not for the hash. That is allowed, since equal devices
    // still have equal hashes; two unequal ones merely share a bucket.
    EXPECT_EQ(a.hashValue(), b.hashValue());
    // Being main and the current mode are left out of the comparison, so code that must notice a
    // change in either cannot rely on == alone.
    DisplayFacts main = facts(1);
    main.isMain = true;
    main.currentMode = DisplayMode::Source{};
    EXPECT_EQ(a, DisplayDevice(main, {{"DisplayBacklight", 0.5}}, environment()));
    EXPECT_FALSE(a == DisplayDevice(facts(2), {{"DisplayBacklight", 0.5}}, environment()));
}

TEST(DisplayIcon, WallpaperUnderTheIcon)
{
    QImage icon(100, 80, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    // Lies outside the wallpaper's area, so it shows that the icon's own pixels survive.
    for (int x = 0; x < 100; ++x)
        icon.setPixelColor(x, 0, Qt::black); // a frame line at the top
    // Smaller than the 50 by 40 target, so it has to be scaled up to reach the pixel checked
    // below.
    QImage wallpaper(10, 10, QImage::Format_ARGB32);
    wallpaper.fill(Qt::red);
    const QImage out = DisplayIcon::composeIcon(icon, wallpaper, QRectF(10, 10, 50, 40));
    EXPECT_EQ(out.size(), icon.size());
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::black));
    // The frame counts from the bottom: y 10...50 from below is rows 30...70 from the top.
    EXPECT_EQ(out.pixelColor(30, 50), QColor(Qt::red));
    // Same column, but above the area. If the rectangle were counted from the top, it would cover
    // rows 10 to 50 and this pixel would be red.
    EXPECT_EQ(out.pixelColor(30, 20).alpha(), 0);
    // The area ends at x = 10 + 50 = 60, so column 80 stays transparent.
    EXPECT_EQ(out.pixelColor(80, 50).alpha(), 0);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// While held is set, a read of the displays blocks, so a test that calls hold() must call
// release() before it waits for refreshes, or the wait cannot end.
class FakeDisplaySource : public DisplaySource {
public:
    std::vector<DisplayFacts> activeDisplays(const std::vector<ScreenInfo>&) override
    {
        std::unique_lock lock(mutex);
        // Waiting gives up the mutex, so release() and set() can still take it. The predicate
        // covers both early wake-ups and a source that was never held.
        opened.wait(lock, [this] { return !held; });
        return displays;
    }
    // While held, a refresh waits in its read of the displays: the test decides what happens before it ends.
    void hold()
    {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        opened.notify_all();
    }
    void watch(std::function<void()> c, std::shared_ptr<void>&) override { changed = std::move(c); }
    void set(std::vector<DisplayFacts> d)
    {
        {
            std::lock_guard lock(mutex);
            displays = std::move(d);
        }
        // Runs outside the lock, because the manager may read the displays in answer to it.
        changed();
    }
    std::mutex mutex;
    std::condition_variable opened;
    bool held = false;
    std::vector<DisplayFacts> displays;
    std::function<void()> changed;
};

// Keeps the calls in order of arrival, so a test can check that removals are told before
// additions. The list has no lock: the calls are expected on the main thread, where the tests read
// it too.
struct Recorder : DisplayListener {
    std::vector<std::pair<std::string, std::vector<DisplayDevicePtr>>> calls;
    void displaysAppeared(const std::vector<DisplayDevicePtr>& d) override
    {
        EXPECT_TRUE(tolvane::isMainThread());
        calls.emplace_back("appeared", d);
    }
    void displaysDisappeared(const std::vector<DisplayDevicePtr>& d) override
    {
        EXPECT_TRUE(tolvane::isMainThread());
        calls.emplace_back("disappeared", d);
    }
};

// Two steps in this order: the refreshes must finish before their listener calls can be waiting in
// the main queue. The condition never becomes true, so events run for the full 50 ms; that is what
// lets a test conclude that no call came.
void settle(DisplayManager& m)
{
    m.waitForRefreshes();
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(50));
}

} // namespace

TEST(DisplayManager, ListenersHearOfChangesAfterTheFirstRefresh)
{
    auto source = std::make_shared<FakeDisplaySource>();
    source->displays = {facts(1), facts(2)};
    auto early = std::make_shared<Recorder>();
    // Must come before the manager is built, since its first refresh could otherwise finish before
    // the early listener is added.
    source->hold();
    DisplayManager manager(source, environment());
    manager.addListener(early); // before the first refresh finished (it waits for the source): no first list
    source->release();
    settle(manager);
    EXPECT_EQ(manager.allDevices().size(), 2u);
    EXPECT_TRUE(early->calls.empty());

    auto late = std::make_shared<Recorder>();
    // Joining after the first refresh brings the present displays in one "appeared" call. Adding
    // the same listener again must not repeat it.
    manager.addListener(late);
    manager.addListener(late); // once
    settle(manager);
    ASSERT_EQ(late->calls.size(), 1u);
    EXPECT_EQ(late->calls[0].first, "appeared");
    EXPECT_EQ(late->calls[0].second.size(), 2u);
    late->calls.clear();

    const auto before = manager.allDevices();
    // Picks the device by its id, so the order of the list does not matter.
    const DisplayDevicePtr kept = before[0]->displayId == 1 ? before[0] : before[1];
    source->set({facts(1)}); // unplug display 2
    settle(manager);
    ASSERT_EQ(late->calls.size(), 1u);
    EXPECT_EQ(late->calls[0].first, "disappeared");
    EXPECT_EQ(late->calls[0].second[0]->displayId, 2u);
    EXPECT_EQ(manager.allDevices().front(), kept); // the remaining display keeps its object

    late->calls.clear();
    source->set({facts(1), facts(2)});
    // set() has already raised one event, so the manager gets two for one change and must still
    // report it once.
    source->changed(); // a second event for the same change finds nothing to tell
    settle(manager);
    ASSERT_EQ(late->calls.size(), 1u);
    EXPECT_EQ(late->calls[0].first, "appeared");
    EXPECT_NE(late->calls[0].second[0], nullptr);

    late->calls.clear();
    source->set({facts(1), facts(3)}); // one goes, another comes, in one refresh
    settle(manager);
    ASSERT_EQ(late->calls.size(), 2u);
    EXPECT_EQ(late->calls[0].first, "disappeared");
    EXPECT_EQ(late->calls[1].first, "appeared");

    manager.removeListener(late);
    late->calls.clear();
    source->set({});
    settle(manager);
    EXPECT_TRUE(late->calls.empty());
    // The five are: display 2 goes, 2 returns, 2 goes and 3 comes (two calls), and at the end
    // everything goes.
    EXPECT_EQ(early->calls.size(), 5u); // every change after the first refresh, and no first list
}

TEST(DisplayManager, RegistryMatching)
{
    // The two display entries have equal vendor and product numbers and differ only by connector.
    // The other pair is told apart only through the names of the parents.
    auto snapshot = Json::parse(R"({"entries": [
      {"class": "IODisplayConnect", "paths": ["IOService:/a"], "properties": {"DisplayVendorID": 4268, "DisplayProductID": 41203, "DRMConnector": "card0-DP-1", "DisplayProductName": {"en_US": "A"}}},
      {"class": "IODisplayConnect", "paths": ["IOService:/b"], "properties": {"DisplayVendorID": 4268, "DisplayProductID": 41203, "DRMConnector": "card0-DP-2", "DisplayProductName": {"en_US": "B"}}},
      {"class": "AppleCLCD2", "paths": ["IOService:/p0/clcd"], "parent": "IOService:/p0", "properties": {"n": "internal"}},
      {"class": "IOService", "paths": ["IOService:/p0"], "properties": {"name": {"type": "data", "base64": "ZGNwMAA="}}},
      {"class": "AppleCLCD2", "paths": ["IOService:/p1/clcd"], "parent": "IOService:/p1", "properties": {"n": "external"}},
      {"class": "IOService", "paths": ["IOService:/p1"], "properties": {"name": {"type": "data", "base64": "ZGNwZXh0MAA="}}}
    ]})");
    // Stays in scope for the whole test, because registryProperties looks its entries up in the
    // installed registry.
    platform::ScopedPlatformContext installed(platformtest::withRegistry(platform::Registry::makeFromSnapshot(snapshot)));
    auto source = std::make_shared<FakeDisplaySource>();
    DisplayManager manager(source, environment());
    DisplayFacts f = facts(1);
    f.vendorNumber = 4268;
    f.modelNumber = 41203;
    f.connectorName = QStringLiteral("card0-DP-2");
    EXPECT_EQ(manager.registryProperties(f, false).value("DRMConnector", ""), "card0-DP-2");
    f.connectorName.clear(); // without a connector: the first with equal numbers (a missing serial is 0)
    EXPECT_EQ(manager.registryProperties(f, false).value("DRMConnector", ""), "card0-DP-1");
    // The entries carry no serial, which counts as 0, so 9 matches neither of them although vendor
    // and product agree.
    f.serialNumber = 9;
    EXPECT_TRUE(manager.registryProperties(f, false).empty());

    // Parent names "dcp0" (unit 0) and "dcpext0" (unit 1).
    f.unitNumber = 0;
    // With true, the unit number alone selects the entry: the serial 9 that ruled out both entries
    // above is still set and does no harm.
    EXPECT_EQ(manager.registryProperties(f, true).value("n", ""), "internal");
    f.unitNumber = 1;
    EXPECT_EQ(manager.registryProperties(f, true).value("n", ""), "external");
    // No parent has unit 2, and the result is empty instead of the nearest entry.
    f.unitNumber = 2;
    EXPECT_TRUE(manager.registryProperties(f, true).empty());
}

TEST(DisplayManager, DisplaysOfTheFixtureMachine)
{
    EnglishLocale english;
    // Declared before the manager, so it is destroyed after it and the manager never outlives the
    // machine it reads.
    FixtureMachine m;
    DisplayManager manager(DisplaySource::machine(), environment());
    manager.waitForRefreshes();
    const auto all = manager.allDevices();
    ASSERT_EQ(all.size(), 6u); // connected and enabled connectors
    std::map<QString, DisplayDevicePtr> byName;
    int internal = 0, main = 0;
    for (const auto& d : all) {
        // Displays without a name are left out of the map but still count in the totals.
        if (d->name)
            byName[*d->name] = d;
        internal += d->isInternal;
        main += d->isMain;
    }
    EXPECT_EQ(internal, 1);
    EXPECT_EQ(main, 1);
    // Checked first because operator[] would insert a null pointer for a missing name, and the
    // lines below would then dereference it.
    ASSERT_TRUE(byName.count("DELL U2720Q"));
    const auto& dell = byName["DELL U2720Q"];
    EXPECT_EQ(dell->vendorId, QStringLiteral("10AC"));
    EXPECT_EQ(dell->productId, QStringLiteral("A0F3"));
    EXPECT_EQ(dell->serialNumber, 0x4C4B4D31u);
    EXPECT_EQ(dell->manufactureDate, QStringLiteral("09 March 2021"));
    EXPECT_EQ(dell->inches, 27);
    // Two EDID blocks of 128 bytes: the base and one extension.
    EXPECT_EQ(dell->edid->size(), 256);
    ASSERT_EQ(dell->displayModes.size(), 2u);
    EXPECT_TRUE(dell->displayModes[0].isNative);
    EXPECT_EQ(dell->displayModes[0].refreshRate, 60.0);
    ASSERT_TRUE(byName.count("Built-in Display"));
    const auto& panel = byName["Built-in Display"];
    EXPECT_TRUE(panel->isMain);
    EXPECT_EQ(panel->backlight, 0.5);
    EXPECT_EQ(panel->isBacklit, true);
    EXPECT_EQ(panel->manufactureDate, QStringLiteral("01 January 2020")); // the computer's, the panel gives none
    // Displays whose EDID does not read carry no EDID and no garbage name.
    for (const auto& d : all) {
        if (!d->edid) {
            EXPECT_FALSE(d->name) << d->identifier.toStdString();
        }
    }
}

TEST(DisplayFacts, ScreenListStandsInWithoutDrm)
{
    ScreenInfo s;
    // The top bit is set, which puts the id above the range of a signed 32-bit integer.
    s.id = 0x80000001;
    s.localizedName = QStringLiteral("Virtual-1");
    s.pixelWidth = 1280;
    s.pixelHeight = 800;
    s.refreshRate = 60;
    s.isPrimary = true;
    s.physicalSizeMM = QSizeF(286, 179);
    // Here the screen is the only source: its primary flag makes the display main, and its pixel
    // size becomes the current mode.
    const auto f = displayFactsFromScreens({s});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f[0].isMain);
    ASSERT_TRUE(f[0].currentMode);
    EXPECT_EQ(f[0].currentMode->width, 1280);
    // The offscreen platform of the tests has one screen; it is read on the GUI thread.
    EXPECT_FALSE(currentScreens().empty());
}
