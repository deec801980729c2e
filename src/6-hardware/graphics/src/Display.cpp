/*
 * Builds a complete DisplayDevice in its constructor from platform facts, registry properties and
 * an environment that supplies screens, wallpaper and icon paths. The steps share the object's
 * members and depend on their order: facts, identity, preview icon, size text, then the matching
 * screen and the icon picture. Registry values pass through small readers that answer "nothing"
 * for a wrong type or range, so bad data leaves a member unset instead of failing. DisplayMode
 * does the same for a single mode, and DisplayIcon paints the wallpaper into a display picture.
 */
#include "mavrel/graphics/Display.h"

#include "mavrel/PropertyList.h"
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/platform/graphics/Edid.h"
#include "mavrel/platform/graphics/Graphics.h"
#include "mavrel/strings/Localized.h"
#include "tolvane/Log.h"

#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <set>

namespace mavrel {

using tolvane::Json;
namespace gfx = platform::graphics;

namespace {

// Accepts a number only if it is whole and fits: 60 and 60.0 both give 60, while 59.94, text and
// booleans give nothing.
std::optional<int64_t> exactInt(const Json& v)
{
    // Unsigned values go first, so that one above the signed maximum, such as 9223372036854775808,
    // gives nothing instead of wrapping to a negative number.
    if (v.is_number_unsigned())
        return v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()) ? std::nullopt
                                                                                  : std::optional<int64_t>(int64_t(v.get<uint64_t>()));
    if (v.is_number_integer())
        return v.get<int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bounds sit just inside the 64-bit range, which ends near 9.223e18, because casting a
        // double outside that range is undefined behaviour.
        if (std::isfinite(d) && d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18)
            return int64_t(d);
    }
    return std::nullopt;
}

std::optional<uint32_t> exactU32(const Json& v)
{
    auto i = exactInt(v);
    // The test is made on the 64-bit value, before narrowing: 4294967295 passes, while -1 and
    // 4294967296 give nothing rather than a wrapped number.
    if (!i || *i < 0 || *i > int64_t(UINT32_MAX))
        return std::nullopt;
    return uint32_t(*i);
}

// The pointer leads into `table` and is good only while that table lives unchanged. Null covers
// both a missing key and a table that is no object; a key holding a JSON null still gives a
// pointer, so callers check the value's type as well.
const Json* member(const Json& table, const char* key)
{
    if (!table.is_object())
        return nullptr;
    auto it = table.find(key);
    return it == table.end() ? nullptr : &*it;
}

std::optional<QString> textMember(const Json& table, const char* key)
{
    const Json* v = member(table, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

// Paths from registry data or the icon table: absolute, without "..", nothing else.
bool safeIconPath(const QString& path) { return path.startsWith(QLatin1Char('/')) && !path.split(QLatin1Char('/')).contains(QStringLiteral("..")); }

// Two is the least width, not the exact one: 6 becomes "06", 0xA becomes "0A", and 0x610 stays
// "610".
QString hex2(uint32_t v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

// ---------------------------------------------------------------------------------------------------------

DisplayMode::DisplayMode(const Source& mode)
{
    id = mode.id;
    width = mode.width;
    height = mode.height;
    const uint32_t flags = mode.ioFlags;
    // A rate of 0, a negative one or NaN leaves the member unset, so a reader never sees 0 Hz as a
    // real rate.
    if (mode.refreshRate > 0 && std::isfinite(mode.refreshRate))
        refreshRate = mode.refreshRate;
    isUsableForDesktopGUI = mode.usableForDesktopGUI;
    isStretched = flags & stretchedFlag;
    isSafeForHardware = flags & safeForHardwareFlag;
    isTVOutput = flags & tvOutputFlag;
    isBuiltIn = flags & builtInFlag;
    isNative = flags & nativeFlag;
    isDefault = flags & defaultFlag;
    if (!mode.info || !mode.info->is_object())
        return;
    const Json& info = *mode.info;
    if (const Json* v = member(info, "kCGDisplayHorizontalResolution"))
        ppi = exactInt(*v);
    if (const Json* v = member(info, "DepthFormat"))
        depthFormat = exactInt(*v);
    if (const Json* v = member(info, "SamplesPerPixel"))
        samplesPerPixel = exactInt(*v);
    // Once an info dictionary is present, it alone decides the rate. The source's value is cleared
    // first, so a mode given as 60 whose dictionary has no RefreshRate ends up with none; without
    // a dictionary the early return above keeps the 60.
    refreshRate.reset();
    if (const Json* v = member(info, "RefreshRate"); v && v->is_number()) {
        // 59.94 is kept as 60, and 0.4 rounds to 0 and counts as no rate.
        const double r = std::round(v->get<double>()); // halves away from zero
        if (std::isfinite(r) && r != 0)
            refreshRate = r;
    }
    pixelEncoding = pixelEncodingName(info);
}

std::optional<QString> DisplayMode::pixelEncodingName(const Json& info)
{
    static const std::pair<const char*, const char*> table[] = {
        {"P", "1-bit"},
        {"PP", "2-bit"},
        {"PPPP", "4-bit"},
        {"PPPPPPPP", "8-bit"},
        {"-RRRRRGGGGGBBBBB", "16-bit"},
        {"--------RRRRRRRRGGGGGGGGBBBBBBBB", "32-bit"},
        {"--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB", "30-bit"},
        {"-16R16G16B16", "64-bit"},
        {"-16FR16FG16FB16", "16-bit Float"},
        {"-32FR32FG32FB32", "32-bit Float"},
        {"Y4U2V2", "Y4U2V2"},
        {"O8", "O8"},
    };
    // The match below is exact and case-sensitive. "PPPPPPPP" gives "8-bit", but an encoding
    // outside the table gives nothing rather than its raw text.
    auto text = textMember(info, "PixelEncoding");
    if (!text)
        return std::nullopt;
    for (const auto& [encoding, name] : table)
        if (*text == QLatin1String(encoding))
            return QString::fromLatin1(name);
    return std::nullopt;
}

size_t DisplayMode::hashValue() const
{
    size_t h = 0;
    // Every step also stirs in the running hash, so the order of the calls counts: 2560 by 1440
    // and 1440 by 2560 go through different states.
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (bool b : {isUsableForDesktopGUI, isStretched, isSafeForHardware, isTVOutput})
        mix(b);
    mix(std::hash<int64_t>{}(width));
    mix(std::hash<int64_t>{}(height));
    for (bool b : {isBuiltIn, isNative, isDefault})
        mix(b);
    // The added 1 keeps "absent" apart from a stored 0: where the library hashes an integer to
    // itself, 0 mixes in as 1 and an absent value as 0.
    for (const auto& o : {ppi, depthFormat, samplesPerPixel})
        mix(o ? std::hash<int64_t>{}(*o) + 1 : 0);
    mix(refreshRate ? std::hash<double>{}(*refreshRate) + 1 : 0);
    mix(pixelEncoding ? qHash(*pixelEncoding) + 1 : 0);
    mix(std::hash<int32_t>{}(id));
    return h;
}

// ---------------------------------------------------------------------------------------------------------

std::optional<QString> manufactureDateText(int week, int year)
{
    // Week 53 is let through here although many years have only 52; the check of the ISO year
    // further down sorts those out.
    if (week < 1 || week > 53 || year < 1 || year > 9999)
        return std::nullopt;
    // Monday of ISO week 1 is the Monday on or before 4 January.
    const QDate jan4(year, 1, 4);
    // Worked through for week 10 of 2020: 4 January is a Saturday, day 6, so going back 5 days
    // gives Monday 30 December 2019. Adding 9 * 7 + 1 = 64 days gives Tuesday 3 March 2020.
    const QDate tuesday = jan4.addDays(1 - jan4.dayOfWeek()).addDays(qint64(week - 1) * 7 + 1);
    int isoYear = 0;
    tuesday.weekNumber(&isoYear);
    // Catches a week 53 the year does not have. For 2021 the sum lands on 4 January 2022, which
    // belongs to ISO year 2022, so there is no date; for 2020 it lands on 29 December 2020 and
    // stands.
    if (!tuesday.isValid() || isoYear != year)
        return std::nullopt;
    // The result is finished text in the default locale of that moment, not a date that could be
    // formatted again later.
    return QLocale().toString(tuesday, QStringLiteral("dd MMMM yyyy"));
}

// Millimetres become metres and then inches, rounded to a whole number: 597 by 336 mm has a
// diagonal of about 685.1 mm, or 26.97 inches, and gives 27. A size of 0 by 0 gives 0, and so does
// one that is not finite.
double diagonalInches(const QSizeF& mm)
{
    const double diagonal = std::sqrt(mm.width() * mm.width() + mm.height() * mm.height());
    const double inches = diagonal * 0.001 / 0.0254;
    return std::isfinite(inches) ? std::round(inches) : 0;
}

DisplayDevice::DisplayDevice(const DisplayFacts& facts, const Json& properties, const DisplayEnvironment& env)
{
    // Has to run first: readIdentity and describeSize ask isInternal, findPreviewIcon searches by
    // vendorId and productId, and describeSize measures screenSize.
    takeFacts(facts);
    readIdentity(properties, env);
    if (auto preview = textMember(properties, "display-resolution-preview-icon"))
        readPreviewIcon(*preview, properties);
    else
        findPreviewIcon(env);
    // Checked after both branches, because either the registry or the icon table may have supplied
    // the path. Only the path is dropped; the rectangle stays, and loadIcon can then use it with
    // the generic picture.
    if (resolutionPreviewIconPath && !safeIconPath(*resolutionPreviewIconPath)) {
        logWarn(QStringLiteral("Display icon path left out: not an absolute path inside the system"));
        resolutionPreviewIconPath.reset();
    }
    describeSize();

    // A built-in display is finished here: it takes a themed icon and skips the screen search, so
    // neither its wallpaper URL nor its picture is set below.
    if (isInternal) {
        icon = DisplayIconImage{QStringLiteral("computer"), {}};
        if (!name)
            name = QStringLiteral("Built-in Display");
        return;
    }
    const ScreenInfo* screen = nullptr;
    for (const auto& s : env.screens)
        if (s.id == displayId) {
            screen = &s;
            break;
        }
    // With no screen of the same id, loadIcon is not run and the name stays as the registry left
    // it.
    if (!screen)
        return;
    cachedWallpaperURL = screen->wallpaperUrl;
    loadIcon(env);
    // The screen's name is the last resort, used only if neither the product names nor the product
    // attributes gave one.
    if (!name && !screen->localizedName.isEmpty())
        name = screen->localizedName;
}

void DisplayDevice::takeFacts(const DisplayFacts& facts)
{
    displayId = facts.displayId;
    identifier = QString::number(displayId);
    isInternal = facts.isBuiltin;
    isAsleep = facts.isAsleep;
    isMain = facts.isMain;
    isActive = facts.isActive;
    mtlDevice = facts.mtlDevice;
    for (const auto& m : facts.modes)
        displayModes.emplace_back(m);
    if (facts.currentMode)
        currentDisplayMode = DisplayMode(*facts.currentMode);
    screenSize = facts.screenSizeMM;
    rotation = facts.rotation;
    unitNumber = facts.unitNumber;
    // Both ids are stored in upper case. findPreviewIcon changes the case again for its lookups,
    // so these members need not follow the spelling of the icon table.
    vendorId = hex2(facts.vendorNumber);
    productId = hex2(facts.modelNumber);
}

// Name, serial number, EDID, backlight and the date of manufacture; the product attributes fill what the
// display's own keys leave out.
void DisplayDevice::readIdentity(const Json& properties, const DisplayEnvironment& env)
{
    std::optional<int64_t> week, year;
    // The emptiness test is needed because begin() is dereferenced below, and on an empty object
    // the "all text" loop would pass without looking at anything.
    if (const Json* names = member(properties, "DisplayProductName"); names && names->is_object() && !names->empty()) {
        // The first entry whose value is text; every entry must be text for the table to count.
        bool allText = true;
        for (const auto& v : *names)
            allText = allText && v.is_string();
        if (allText)
            name = QString::fromStdString(names->begin()->get<std::string>());
    }
    if (const Json* v = member(properties, "DisplaySerialNumber"))
        serialNumber = exactU32(*v);
    if (const Json* v = member(properties, "IODisplayEDID")) {
        // Both members start from the same bytes, and operator== compares both, so a change to
        // either one makes the device unequal to its former self.
        edid = platform::registryBytes(*v);
        originalEdid = platform::registryBytes(*v);
    }
    if (const Json* v = member(properties, "DisplayWeekManufacture"))
        week = exactInt(*v);
    if (const Json* v = member(properties, "DisplayYearManufacture"))
        year = exactInt(*v);
    if (const Json* v = member(properties, "DisplayBacklight"); v && v->is_number())
        backlight = v->get<double>();
    if (const Json* v = member(properties, "IODisplayHasBacklight"); v && v->is_boolean())
        isBacklit = v->get<bool>();

    if (const Json* attributes = member(properties, "DisplayAttributes"); attributes && attributes->is_object())
        if (const Json* product = member(*attributes, "ProductAttributes"); product && product->is_object()) {
            // Attributes fill gaps only, and a gap includes an own key whose value could not be
            // used, such as a week stored as text. The name is also spaced out: "ProDisplayXDR"
            // becomes "Pro Display XDR".
            if (!name)
                if (auto n = textMember(*product, "ProductName"))
                    name = n->replace(QStringLiteral("ProDisplay"), QStringLiteral("Pro Display "));
            if (!serialNumber)
                if (const Json* v = member(*product, "SerialNumber"); v && v->is_number())
                    serialNumber = exactU32(*v);
            if (!week)
                if (const Json* v = member(*product, "WeekOfManufacture"); v && v->is_number())
                    week = exactInt(*v);
            if (!year)
                if (const Json* v = member(*product, "YearOfManufacture"); v && v->is_number())
                    year = exactInt(*v);
        }
    // The range test comes before the casts, since a week of 4294967300 would shrink to 4 in a
    // 32-bit int and pass for a valid one.
    if (week && year && *week >= INT_MIN && *week <= INT_MAX && *year >= INT_MIN && *year <= INT_MAX)
        manufactureDate = manufactureDateText(int(*week), int(*year));
    // Only a built-in display shares the machine's date of manufacture. The provider may be unset,
    // so it is tested before the call.
    if (isInternal && !manufactureDate && env.machineManufactureDate)
        manufactureDate = env.machineManufactureDate();
}

// The preview icon the display's properties name, with its desktop rectangle (a default one when incomplete).
void DisplayDevice::readPreviewIcon(const QString& path, const Json& properties)
{
    resolutionPreviewIconPath = path;
    const Json* x = member(properties, "resolution-preview-x");
    const Json* y = member(properties, "resolution-preview-y");
    const Json* w = member(properties, "resolution-preview-width");
    const Json* h = member(properties, "resolution-preview-height");
    std::optional<int64_t> xi = x ? exactInt(*x) : std::nullopt, yi = y ? exactInt(*y) : std::nullopt,
                           wi = w ? exactInt(*w) : std::nullopt, hi = h ? exactInt(*h) : std::nullopt;
    // The rectangle is taken whole or not at all: one missing or fractional value discards the
    // other three as well.
    if (xi && yi && wi && hi)
        previewIconDesktopRect = QRectF(double(*xi), double(*yi), double(*wi), double(*hi));
    else
        previewIconDesktopRect = QRectF(29, 126, 454, 260);
}

// The preview icon from the system's display icon table, by vendor and product.
void DisplayDevice::findPreviewIcon(const DisplayEnvironment& env)
{
    std::optional<PlistDictionary> icons;
    // A table that is missing or cannot be parsed is an ordinary case. The exception ends here and
    // the display goes on without a preview icon.
    try {
        icons = PropertyList::load(env.iconsPlistPath);
    } catch (const std::exception&) {
        icons.reset();
    }
    const PlistValue* vendors = nullptr;
    if (icons) {
        auto vit = icons->find(QStringLiteral("vendors"));
        vendors = vit == icons->end() ? nullptr : &vit->second;
    }
    // The table is searched by vendor in upper case and product in lower case, so a product stored
    // as "A050" is looked up as "a050".
    const PlistValue* vendor = vendors ? vendors->find(vendorId.toUpper()) : nullptr;
    const PlistValue* products = vendor && vendor->isDictionary() ? vendor->find(QStringLiteral("products")) : nullptr;
    // Past this point `vendor` is known to be a non-null dictionary, which the last branch relies
    // on. It also means that a vendor without a products table never has its own display-icon
    // read.
    if (!products || !products->isDictionary())
        return;
    const PlistValue* product = products->find(productId.toLower());
    // An entry for the product settles the matter: if it names no usable icon, the vendor's icon
    // is not tried instead.
    if (product && product->isDictionary()) {
        auto num = [&](const char* k) -> std::optional<int64_t> {
            const PlistValue* v = product->find(QString::fromLatin1(k));
            if (!v || !v->integer())
                return std::nullopt;
            return v->integer()->toInt64();
        };
        const PlistValue* preview = product->find(QStringLiteral("display-resolution-preview-icon"));
        auto x = num("resolution-preview-x"), y = num("resolution-preview-y"), w = num("resolution-preview-width"),
             h = num("resolution-preview-height");
        // The preview picture counts only together with its full rectangle. Otherwise the
        // product's plain icon is taken and the rectangle stays unset, which keeps loadIcon from
        // painting a wallpaper into it.
        if (preview && preview->string() && x && y && w && h) {
            resolutionPreviewIconPath = *preview->string();
            previewIconDesktopRect = QRectF(double(*x), double(*y), double(*w), double(*h));
        } else if (const PlistValue* icon = product->find(QStringLiteral("display-icon")); icon && icon->string()) {
            resolutionPreviewIconPath = *icon->string();
        }
    } else if (const PlistValue* icon = vendor->find(QStringLiteral("display-icon")); icon && icon->string()) {
        // A file name inside the system's icon folder: nothing that climbs out of it.
        const QString file = *icon->string();
        // The pieces are joined without a separator, so coreTypesFolder must end in a slash: "lcd"
        // becomes that folder followed by "lcd.icns". The constructor's path check still applies
        // to the result and wants it to be absolute.
        if (!file.contains(QLatin1Char('/')) && file != QLatin1String(".."))
            resolutionPreviewIconPath = env.coreTypesFolder + file + QStringLiteral(".icns");
    }
}

void DisplayDevice::describeSize()
{
    inches = diagonalInches(screenSize);
    // For 27 inches the text goes from "27 in" to "27-in" to "27-inch", and that last form is put
    // into the localized description.
    inchesString = QStringLiteral("%1 in").arg(QLocale().toString(qint64(inches)));
    inchesString.replace(QLatin1Char(' '), QLatin1Char('-'));
    inchesString.replace(QStringLiteral("in"), QStringLiteral("inch"));
    description = isInternal ? Localized::graphicsInternalDisplay(inchesString) : Localized::graphicsExternalDisplay(inchesString);
}

void DisplayDevice::loadIcon(const DisplayEnvironment& env)
{
    if (isInternal)
        return;
    const QString generic = env.coreTypesFolder + QStringLiteral("public.generic-lcd.icns");
    std::optional<QImage> wallpaper = env.wallpaper ? env.wallpaper() : std::nullopt;
    // Painting needs both a rectangle and a wallpaper; if either is missing, the plain pictures
    // below are used.
    if (previewIconDesktopRect && wallpaper && !wallpaper->isNull()) {
        QImage base;
        if (resolutionPreviewIconPath)
            base.load(*resolutionPreviewIconPath);
        // An unset, missing or unreadable preview picture falls back to the generic one. If that
        // fails too, the function returns with the icon as it was.
        if (base.isNull())
            base.load(generic);
        if (!base.isNull())
            icon = DisplayIconImage{{}, DisplayIcon::composeIcon(base, *wallpaper, *previewIconDesktopRect)};
        return;
    }
    if (resolutionPreviewIconPath) {
        QImage image(*resolutionPreviewIconPath);
        // No generic picture steps in here: a named icon that cannot be read leaves the device
        // without one.
        if (image.isNull())
            icon.reset();
        else
            icon = DisplayIconImage{{}, image};
        return;
    }
    QImage image(generic);
    // The system's generic display picture does not exist here: the theme's display icon stands in.
    icon = image.isNull() ? DisplayIconImage{QStringLiteral("video-display"), {}} : DisplayIconImage{{}, image};
}

// Compares what identifies the display, not its state. Modes, rotation, size, icon and the main or
// asleep flags are left out, so two devices can be equal while showing different modes;
// DisplayManager compares facts instead to notice such changes.
bool DisplayDevice::operator==(const DisplayDevice& o) const
{
    return displayId == o.displayId && name == o.name && productId == o.productId && vendorId == o.vendorId
        && serialNumber == o.serialNumber && manufactureDate == o.manufactureDate && backlight == o.backlight
        && isBacklit == o.isBacklit && edid == o.edid && originalEdid == o.originalEdid;
}

// Hashes only fields that operator== also compares, which keeps equal devices on equal hashes. A
// field added here but not there would break hashed containers.
size_t DisplayDevice::hashValue() const
{
    size_t h = std::hash<uint32_t>{}(displayId);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(name ? qHash(*name) + 1 : 0); // an absent name differs from every text
    mix(qHash(productId));
    mix(qHash(vendorId));
    return h;
}

QImage DisplayIcon::composeIcon(const QImage& icon, const QImage& wallpaper, const QRectF& frame)
{
    // The result has the icon's size and starts out transparent, so pixels covered by neither
    // picture stay clear.
    QImage out(icon.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The frame counts from the bottom left; the image from the top left.
    const QRectF target(frame.x(), icon.height() - frame.y() - frame.height(), frame.width(), frame.height());
    // With an icon 600 high and a frame at y 126 of height 260, the wallpaper's top edge lies at
    // 600 - 126 - 260 = 214. The wallpaper is stretched to the frame, whatever its own
    // proportions.
    p.drawImage(target, wallpaper);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Drawn second, so the icon's opaque parts cover the wallpaper's edges and the wallpaper shows
    // only where the icon is transparent.
    p.drawImage(QPointF(0, 0), icon);
    // Painting is ended before the image is handed back, while the painter's device still exists.
    p.end();
    return out;
}

} // namespace mavrel
