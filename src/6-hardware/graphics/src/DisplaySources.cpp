#include "mavrel/graphics/Display.h"

#include "mavrel/platform/SystemRoot.h"
#include "mavrel/platform/graphics/Edid.h"
#include "mavrel/platform/graphics/Graphics.h"
#include "tolvane/Log.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

// Where the facts of the displays come from: the kernel's DRM connectors with their EDIDs, else the GUI's screens.
namespace mavrel {

namespace gfx = platform::graphics;

// ---------------------------------------------------------------------------------------------------------

namespace {

std::mutex& displayLogMutex()
{
    static std::mutex m;
    return m;
}
std::set<QString>& displayLogged()
{
    static std::set<QString> s;
    return s;
}

// One log line per connector and EDID content, however often the displays are read.
void logDisplayOnce(const QString& key, const QString& message)
{
    {
        std::lock_guard lock(displayLogMutex());
        if (!displayLogged().insert(key).second)
            return;
    }
    logWarn(message);
}

} // namespace

namespace {

struct DrmModeName {
    int64_t width = 0, height = 0;
    bool interlaced = false;
};

// "1920x1080", "1920x1080i": the kernel's mode names carry the size and the scan, never the rate.
DrmModeName drmModeName(const QString& name)
{
    const auto parts = name.split(QLatin1Char('x'));
    const QString h = parts.value(1);
    return {parts.value(0).toLongLong(), h.section(QLatin1Char('i'), 0, 0).toLongLong(), h.endsWith(QLatin1Char('i'))};
}

// Rates of the kernel's modes from the EDID's detailed timings. The preferred mode (listed first) is the first
// timing. Otherwise a rate is given only where the timings of one size and scan pair off with the modes of that
// size and scan; the kernel lists those by falling rate. A mode whose rate can't be known has none rather than
// a neighbour's.
std::vector<double> drmModeRates(const std::vector<DrmModeName>& modes, const std::vector<gfx::EdidTiming>& timings)
{
    std::vector<double> rates(modes.size(), 0.0);
    std::vector<bool> decided(modes.size(), false), taken(timings.size(), false);
    auto same = [](const DrmModeName& m, const gfx::EdidTiming& t) {
        return t.width == m.width && t.height == m.height && t.interlaced == m.interlaced && t.refreshRate;
    };
    auto rounded = [](double r) { return std::round(r * 100) / 100; };
    if (!modes.empty() && !timings.empty() && same(modes[0], timings[0])) {
        rates[0] = rounded(*timings[0].refreshRate);
        decided[0] = taken[0] = true;
    }
    for (size_t i = 0; i < modes.size(); ++i) {
        if (decided[i])
            continue;
        std::vector<size_t> group, matching;
        for (size_t j = i; j < modes.size(); ++j)
            if (!decided[j] && modes[j].width == modes[i].width && modes[j].height == modes[i].height && modes[j].interlaced == modes[i].interlaced) {
                group.push_back(j);
                decided[j] = true;
            }
        for (size_t t = 0; t < timings.size(); ++t)
            if (!taken[t] && same(modes[i], timings[t]))
                matching.push_back(t);
        if (group.size() != matching.size())
            continue;
        std::stable_sort(matching.begin(), matching.end(), [&](size_t x, size_t y) { return *timings[x].refreshRate > *timings[y].refreshRate; });
        for (size_t k = 0; k < group.size(); ++k) {
            rates[group[k]] = rounded(*timings[matching[k]].refreshRate);
            taken[matching[k]] = true;
        }
    }
    return rates;
}

// Which screen of the GUI's list shows a connector. Screen names carry no card ("HDMI-A-1"), so a name that two
// cards share is settled by the monitor the screen reports; a screen that still fits two connectors fits none.
const ScreenInfo* screenOfConnector(const gfx::DrmConnector& c, const std::vector<gfx::DrmConnector>& all, const std::vector<ScreenInfo>& screens)
{
    const auto shown = [](const gfx::DrmConnector& x) { return x.isConnected() && x.enabled; };
    const auto sameMonitor = [](const ScreenInfo& s, const gfx::DrmConnector& x) {
        const auto parsed = gfx::parseEdid(x.edid);
        if (!parsed.edid)
            return false;
        if (!s.serialNumber.isEmpty())
            return s.serialNumber == parsed.edid->serialText.value_or(QString())
                || (parsed.edid->serialNumber != 0 && s.serialNumber == QString::number(parsed.edid->serialNumber));
        return !s.model.isEmpty() && s.model == parsed.edid->productName.value_or(QString());
    };
    for (const auto& s : screens) {
        if (s.localizedName == c.name)
            return &s;
        if (s.localizedName != c.shortName())
            continue;
        std::vector<const gfx::DrmConnector*> namesakes;
        for (const auto& x : all)
            if (shown(x) && x.shortName() == c.shortName())
                namesakes.push_back(&x);
        if (namesakes.size() <= 1)
            return &s;
        int fits = 0;
        bool thisFits = false;
        for (const auto* x : namesakes)
            if (sameMonitor(s, *x)) {
                ++fits;
                thisFits = thisFits || x->name == c.name;
            }
        if (fits == 1 && thisFits)
            return &s;
    }
    return nullptr;
}

// Maker, model, serial and size from the connector's EDID; returns the parsed EDID for the mode rates.
gfx::EdidParseResult readEdidFacts(const gfx::DrmConnector& c, DisplayFacts& f)
{
    auto parsed = gfx::parseEdid(c.edid);
    if (parsed.error)
        logDisplayOnce(c.name + QString::number(qHash(c.edid)),
                QStringLiteral("EDID of %1 left out: %2").arg(c.name, gfx::describe(*parsed.error)));
    if (parsed.edid) {
        const auto& e = *parsed.edid;
        f.vendorNumber = e.manufacturerCode;
        f.modelNumber = e.productCode;
        f.serialNumber = e.serialNumber;
        const auto [w, h] = e.physicalSizeMM();
        f.screenSizeMM = QSizeF(w, h);
        if (!e.problems.isEmpty())
            logDisplayOnce(c.name + QString::number(qHash(c.edid)) + QStringLiteral("/parts"),
                    QStringLiteral("EDID of %1 read in part: %2").arg(c.name, e.problems.join(QStringLiteral("; "))));
    }
    return parsed;
}

// The connector's listed modes with their rates, the preferred one first.
std::vector<DisplayMode::Source> connectorModes(const gfx::DrmConnector& c, const gfx::EdidParseResult& parsed)
{
    std::vector<DrmModeName> names;
    for (const QString& m : c.modes)
        names.push_back(drmModeName(m));
    const auto rates = drmModeRates(names, parsed.edid ? parsed.edid->detailedTimings : std::vector<gfx::EdidTiming>{});
    std::vector<DisplayMode::Source> modes;
    for (size_t i = 0; i < names.size(); ++i) {
        DisplayMode::Source mode;
        mode.id = int32_t(i);
        mode.width = names[i].width;
        mode.height = names[i].height;
        // The kernel lists the preferred mode first.
        if (i == 0)
            mode.ioFlags = DisplayMode::nativeFlag | DisplayMode::defaultFlag;
        mode.refreshRate = rates[i];
        if (mode.width > 0 && mode.height > 0)
            modes.push_back(mode);
    }
    return modes;
}

// What the screen shown on the connector says: main or not, rotation, the mode it runs and its size.
void applyScreen(const ScreenInfo& s, DisplayFacts& f)
{
    f.isMain = s.isPrimary;
    f.rotation = s.rotation;
    DisplayMode::Source current;
    current.width = s.pixelWidth;
    current.height = s.pixelHeight;
    current.id = -1;
    // The listed mode of that size, the one at the screen's rate where the rates are known.
    const DisplayMode::Source* best = nullptr;
    for (const auto& m : f.modes)
        if (m.width == s.pixelWidth && m.height == s.pixelHeight
            && (!best || (s.refreshRate > 0 && std::fabs(m.refreshRate - s.refreshRate) < std::fabs(best->refreshRate - s.refreshRate))))
            best = &m;
    if (best)
        current = *best;
    // The screen's own rate is what runs now; a mode's rate only stands in when the screen gives none.
    if (s.refreshRate > 0)
        current.refreshRate = s.refreshRate;
    f.currentMode = current;
    if (f.screenSizeMM.width() <= 0 || f.screenSizeMM.height() <= 0)
        f.screenSizeMM = s.physicalSizeMM;
}

} // namespace

std::vector<DisplayFacts> displayFactsFromDrm(const QString& root, const std::vector<ScreenInfo>& screens)
{
    const gfx::GraphicsSource source{platform::SystemRoot(root)};
    std::vector<DisplayFacts> out;
    std::map<QString, quint64> cardIds;
    for (const auto& card : source.cards())
        cardIds[card.drmName] = card.registryID;
    uint32_t unit = 0;
    const auto connectors = source.connectors();
    for (const auto& c : connectors) {
        const uint32_t thisUnit = unit++;
        if (!c.isConnected() || !c.enabled)
            continue;
        DisplayFacts f;
        const uint32_t cardIndex = c.cardName.mid(4).toUInt();
        f.displayId = c.connectorId ? ((cardIndex + 1) << 16) | *c.connectorId : (gfx::stableHash32(c.name) | 0x80000000u);
        f.connectorName = c.name;
        f.isBuiltin = c.isBuiltIn();
        f.isActive = true;
        f.isAsleep = !c.dpms.isEmpty() && c.dpms != QLatin1String("On");
        f.unitNumber = thisUnit;
        if (auto it = cardIds.find(c.cardName); it != cardIds.end())
            f.mtlDevice = it->second;
        const auto parsed = readEdidFacts(c, f);
        f.modes = connectorModes(c, parsed);
        if (const ScreenInfo* s = screenOfConnector(c, connectors, screens))
            applyScreen(*s, f);
        out.push_back(std::move(f));
    }
    // Without a primary screen to say so, the first built-in display (else the first one) is the main one.
    if (!out.empty() && std::none_of(out.begin(), out.end(), [](const DisplayFacts& f) { return f.isMain; })) {
        auto it = std::find_if(out.begin(), out.end(), [](const DisplayFacts& f) { return f.isBuiltin; });
        (it == out.end() ? out.front() : *it).isMain = true;
    }
    return out;
}

std::vector<DisplayFacts> displayFactsFromScreens(const std::vector<ScreenInfo>& screens)
{
    std::vector<DisplayFacts> out;
    uint32_t unit = 0;
    for (const auto& s : screens) {
        DisplayFacts f;
        f.displayId = s.id;
        f.isActive = true;
        f.isMain = s.isPrimary;
        f.rotation = s.rotation;
        f.unitNumber = unit++;
        f.screenSizeMM = s.physicalSizeMM;
        DisplayMode::Source mode;
        mode.width = s.pixelWidth;
        mode.height = s.pixelHeight;
        mode.refreshRate = s.refreshRate;
        f.modes.push_back(mode);
        f.currentMode = mode;
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<ScreenInfo> currentScreens()
{
    std::vector<ScreenInfo> out;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        ScreenInfo i;
        i.localizedName = s->name();
        i.id = gfx::stableHash32(QStringLiteral("screen:") + s->name()) | 0x80000000u;
        i.manufacturer = s->manufacturer();
        i.model = s->model();
        i.serialNumber = s->serialNumber();
        i.physicalSizeMM = s->physicalSize();
        i.pixelWidth = int(std::lround(s->geometry().width() * s->devicePixelRatio()));
        i.pixelHeight = int(std::lround(s->geometry().height() * s->devicePixelRatio()));
        i.refreshRate = s->refreshRate();
        i.rotation = s->angleBetween(s->nativeOrientation(), s->orientation());
        i.isPrimary = s == primary;
        out.push_back(std::move(i));
    }
    return out;
}

namespace {

class MachineDisplaySource final : public DisplaySource {
public:
    std::vector<DisplayFacts> activeDisplays(const std::vector<ScreenInfo>& screens) override
    {
        const auto root = platform::SystemRoot::current();
        auto facts = displayFactsFromDrm(root.prefix(), screens);
        const gfx::GraphicsSource source(root);
        // No DRM to read (headless, no permission): the screen list says what it knows.
        if (facts.empty() && (!source.hasDrm() || source.connectors().empty()))
            return displayFactsFromScreens(screens);
        return facts;
    }
    void watch(std::function<void()> changed, std::shared_ptr<void>& token) override
    {
        if (!platform::SystemRoot::current().isRealMachine())
            return;
        std::shared_ptr<platform::UdevMonitor> monitor =
            gfx::watchDrm([changed](const QString&, const QString&) { changed(); });
        token = monitor;
    }
};

} // namespace

std::shared_ptr<DisplaySource> DisplaySource::machine() { return std::make_shared<MachineDisplaySource>(); }

} // namespace mavrel
