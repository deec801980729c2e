/*
 * Reads graphics cards, display connectors and backlights from sysfs and turns them into registry
 * nodes. GraphicsSource takes a fresh snapshot of sysfs on each call, and
 * GraphicsRegistryProvider::enumerate() builds a tree from it: a PCI node where the card has an
 * address, the accelerator below it, and connected displays below their accelerator. Changing
 * figures such as load, clocks and temperature don't come from the snapshot: a GpuStatisticsReader
 * keeps the card's sensor files open and rereads them when a node's liveProperties is called.
 * Those readers are cached in the provider under its mutex, shared with the nodes, and dropped
 * from the cache once an enumeration no longer finds their card.
 */
#include "mavrel/platform/graphics/Graphics.h"

#include "mavrel/platform/SysFs.h"
#include "mavrel/platform/graphics/Edid.h"
#include "tolvane/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <set>

namespace mavrel::platform::graphics {

using tolvane::Json;
namespace fs = sysfs;

namespace {

// The tags fill the top 16 bits of an entry id. What is or-ed in below them, a packed PCI address
// or a 32-bit hash, needs at most 32 bits, so ids of the three kinds can't collide with each
// other.
constexpr quint64 acceleratorTag = 0x4D47ull << 48; // entry ids of accelerators
constexpr quint64 pciTag = 0x4D50ull << 48;         // of PCI functions
constexpr quint64 virtualTag = 0x4D56ull << 48;     // of accelerators without a PCI function
constexpr quint64 bytesPerMiB = 1048576;

// "dddd:bb:dd.f" packed as domain(16) bus(8) device(5) function(3); none when the text is not an address.
std::optional<quint64> packedPciAddress(const QString& address)
{
    // The pattern is anchored and takes exactly one function digit from 0 to 7, so the function
    // can't spill into the device bits.
    static const QRegularExpression re(QStringLiteral("^([0-9a-fA-F]{4}):([0-9a-fA-F]{2}):([0-9a-fA-F]{2})\\.([0-7])$"));
    const auto m = re.match(address);
    if (!m.hasMatch())
        return std::nullopt;
    const quint64 domain = m.captured(1).toULongLong(nullptr, 16);
    const quint64 bus = m.captured(2).toULongLong(nullptr, 16);
    // Two hex digits can reach 0xFF but the field has five bits; the mask keeps a larger number
    // out of the bus bits. "0000:03:00.0" packs to 0x300 and "0000:c1:00.3" to 0xC103.
    const quint64 dev = m.captured(3).toULongLong(nullptr, 16) & 0x1F;
    const quint64 fn = m.captured(4).toULongLong(nullptr, 16);
    return (domain << 16) | (bus << 8) | (dev << 3) | fn;
}

// Builds the bytes by shifting, lowest first, so the result doesn't depend on the host's byte
// order: 0x1002 in 4 bytes becomes 02 10 00 00. Bits above the requested count are dropped.
Json leData(quint32 value, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((value >> (8 * i)) & 0xFF));
    return registryData(b);
}

// Keeps out the other entries of /sys/class/drm, such as the connector "card0-HDMI-A-1" or the
// render node "renderD128". cards() relies on this, as it passes every entry of that folder to
// card().
bool isCardName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^card[0-9]+$"));
    return re.match(name).hasMatch();
}

// The hwmon folder of a device, absolute system path; empty when it has none.
QString hwmonDir(const SystemRoot& root, const QString& device)
{
    // The number after "hwmon" is handed out by the kernel and can differ between boots, so the
    // folder is searched for by prefix and the first match is taken.
    for (const QString& h : fs::listDir(root, device + QStringLiteral("/hwmon")))
        if (h.startsWith(QLatin1String("hwmon")))
            return device + QStringLiteral("/hwmon/") + h;
    return {};
}

// The MHz of a "pp_dpm_*" table's active ("*") line and of its highest line.
struct DpmTable {
    std::optional<qint64> active;
    std::optional<qint64> maximum;
};
// Accepts lines such as "1: 1000Mhz *"; others, including the empty piece after the last line
// feed, are skipped. The maximum is found by comparing, so the table needn't be sorted. Without a
// starred line `active` stays unset, and without a matching line both do.
DpmTable parseDpm(const QByteArray& text)
{
    DpmTable t;
    static const QRegularExpression re(QStringLiteral("^\\s*\\d+:\\s*(\\d+)\\s*[Mm][Hh][Zz]\\s*(\\*)?\\s*$"));
    for (const QByteArray& line : text.split('\n')) {
        const auto m = re.match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        const qint64 mhz = m.captured(1).toLongLong();
        if (!t.maximum || mhz > *t.maximum)
            t.maximum = mhz;
        if (!m.captured(2).isEmpty())
            t.active = mhz;
    }
    return t;
}

} // namespace

// This is 32-bit FNV-1a over the UTF-8 bytes; the multiplication wraps modulo 2^32 by design. The
// result depends on the text alone, with no per-process seed, so the entry ids that card() derives
// from it stay the same across runs. Changing a constant would change those ids.
quint32 stableHash32(const QString& text)
{
    quint32 h = 2166136261u;
    for (char c : text.toUtf8()) {
        // `char` may be signed; without the cast a byte above 0x7F would be sign-extended and
        // alter the upper bits of the hash too.
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

// Uses the same packed address as the accelerator's registryID but another tag, so the two nodes
// of one card get different ids. 0 means the card has no valid PCI address.
quint64 GpuCard::pciRegistryID() const
{
    if (auto packed = packedPciAddress(pciAddress))
        return pciTag | *packed;
    return 0;
}

// "card0-HDMI-A-1" on card0 gives "HDMI-A-1"; a name without its card's prefix is returned whole.
QString DrmConnector::shortName() const
{
    const QString prefix = cardName + QLatin1Char('-');
    return name.startsWith(prefix) ? name.mid(prefix.size()) : name;
}

// The match is exact and case-sensitive against the type that connectors() cuts out of the entry
// name. displayProperties() uses it to decide whether a backlight can belong to the display.
bool DrmConnector::isBuiltIn() const
{
    return type == QLatin1String("eDP") || type == QLatin1String("LVDS") || type == QLatin1String("DSI");
}

std::optional<double> Backlight::level() const
{
    // A missing value or a maximum of 0 gives no level rather than a division by zero. Otherwise
    // 300 of 1200 gives 0.25, and readings outside the range are clamped to 0 to 1.
    if (!brightness || !maxBrightness || *maxBrightness <= 0)
        return std::nullopt;
    return std::clamp(double(*brightness) / double(*maxBrightness), 0.0, 1.0);
}

// ---------------------------------------------------------------------------------------------------------

struct GpuStatisticsReader::Source {
    enum class Kind { value, dpm, free };
    QString key;
    int fd = -1;
    Kind kind = Kind::value;
    qint64 divisor = 1; // value / divisor (µW → W, m°C → °C)
    qint64 multiplier = 1;
    std::optional<quint64> total; // for "free": total − value, never below 0

    // The source owns its descriptor, so it must not be copied: both copies would close the same
    // number. It is therefore passed around in a unique_ptr.
    ~Source()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Reading at offset 0 makes sysfs produce the current value again, so one descriptor serves
    // every sample without a seek or reopen. An error or empty read gives no value, and text
    // beyond 4096 bytes is cut off.
    std::optional<QByteArray> read() const
    {
        char buf[4096];
        const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return std::nullopt;
        return QByteArray(buf, int(n));
    }
    std::optional<qint64> number() const
    {
        auto bytes = read();
        if (!bytes)
            return std::nullopt;
        return fs::parseInt(QString::fromLatin1(*bytes));
    }
};

namespace {
// Null when the file can't be opened, which is the normal case for a sensor that the card or
// driver doesn't offer; callers then leave the figure out. O_CLOEXEC keeps the long-lived
// descriptor from leaking into programs the process starts.
std::unique_ptr<GpuStatisticsReader::Source> openSource(const SystemRoot& root, const QString& path, const QString& key)
{
    const QByteArray p = QFile::encodeName(root.path(path));
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto s = std::make_unique<GpuStatisticsReader::Source>();
    s->fd = fd;
    s->key = key;
    return s;
}
} // namespace

// Decides once, by driver, which files exist and keeps them open; later samples only read. A file
// that appears after construction isn't picked up by this reader.
GpuStatisticsReader::GpuStatisticsReader(const SystemRoot& root, const GpuCard& card)
{
    const QString device = card.sysPath() + QStringLiteral("/device");
    // Returns a plain pointer so that the caller can fill in `total`. The vector owns the source,
    // and since each is allocated on its own, the pointer stays valid when the vector grows.
    auto add = [&](const QString& path, const QString& key, Source::Kind kind = Source::Kind::value, qint64 divisor = 1,
                   qint64 multiplier = 1) -> Source* {
        auto s = openSource(root, path, key);
        if (!s)
            return nullptr;
        s->kind = kind;
        s->divisor = divisor;
        s->multiplier = multiplier;
        sources_.push_back(std::move(s));
        return sources_.back().get();
    };

    if (card.driver == QLatin1String("amdgpu") || card.driver == QLatin1String("radeon")) {
        add(device + QStringLiteral("/gpu_busy_percent"), QStringLiteral("Device Utilization %"));
        vramTotal_ = fs::readUInt(root, device + QStringLiteral("/mem_info_vram_total"));
        gttTotal_ = fs::readUInt(root, device + QStringLiteral("/mem_info_gtt_total"));
        add(device + QStringLiteral("/mem_info_vram_used"), QStringLiteral("vramUsedBytes"));
        // Free memory has no file of its own here, so the "used" file is opened a second time
        // under another key and subtracted from the total. Without a total there is nothing to
        // subtract from and the key is omitted.
        if (vramTotal_)
            if (auto* s = add(device + QStringLiteral("/mem_info_vram_used"), QStringLiteral("vramFreeBytes"), Source::Kind::free))
                s->total = vramTotal_;
        add(device + QStringLiteral("/mem_info_gtt_used"), QStringLiteral("gartUsedBytes"));
        if (gttTotal_)
            if (auto* s = add(device + QStringLiteral("/mem_info_gtt_used"), QStringLiteral("gartFreeBytes"), Source::Kind::free))
                s->total = gttTotal_;
        add(device + QStringLiteral("/pp_dpm_sclk"), QStringLiteral("Core Clock(MHz)"), Source::Kind::dpm);
        add(device + QStringLiteral("/pp_dpm_mclk"), QStringLiteral("Memory Clock(MHz)"), Source::Kind::dpm);
        // The same tables are opened again for configuration(), which wants the highest clock,
        // while the sources above report the active one. Kept outside sources_, they don't show up
        // in the performance statistics and need no key.
        sclk_ = openSource(root, device + QStringLiteral("/pp_dpm_sclk"), {});
        mclk_ = openSource(root, device + QStringLiteral("/pp_dpm_mclk"), {});
    } else if (card.driver == QLatin1String("i915")) {
        add(card.sysPath() + QStringLiteral("/gt_act_freq_mhz"), QStringLiteral("Core Clock(MHz)"));
        maxFreq_ = openSource(root, card.sysPath() + QStringLiteral("/gt_max_freq_mhz"), {});
    } else if (card.driver == QLatin1String("xe")) {
        add(device + QStringLiteral("/tile0/gt0/freq0/act_freq"), QStringLiteral("Core Clock(MHz)"));
        maxFreq_ = openSource(root, device + QStringLiteral("/tile0/gt0/freq0/max_freq"), {});
    }
    // Sensors the driver registers with hwmon (amdgpu, radeon, nouveau ...).
    const QString hwmon = hwmonDir(root, device);
    if (!hwmon.isEmpty()) {
        add(hwmon + QStringLiteral("/temp1_input"), QStringLiteral("Temperature(C)"), Source::Kind::value, 1000);
        // Some drivers offer an average and others only a momentary reading. The second is tried
        // just when the first can't be opened, so a single source feeds this key.
        if (!add(hwmon + QStringLiteral("/power1_average"), QStringLiteral("Total Power(W)"), Source::Kind::value, 1000000))
            add(hwmon + QStringLiteral("/power1_input"), QStringLiteral("Total Power(W)"), Source::Kind::value, 1000000);
        add(hwmon + QStringLiteral("/fan1_input"), QStringLiteral("Fan Speed(RPM)"));
        // Scales the 0 to 255 duty value to percent: 128 × 100 / 255 gives 50 in whole numbers.
        add(hwmon + QStringLiteral("/pwm1"), QStringLiteral("Fan Speed(%)"), Source::Kind::value, 255, 100);
    }
}

// Defined here because destroying the unique_ptrs needs the complete Source type, which only this
// file has.
GpuStatisticsReader::~GpuStatisticsReader() = default;

// Looks at the sampled sources only; the files behind configuration() (sclk_, mclk_, maxFreq_)
// don't count.
bool GpuStatisticsReader::isEmpty() const
{
    std::lock_guard lock(mutex_);
    return sources_.empty();
}

// Each source stands for itself: one that can't be read or parsed at the moment loses its key in
// this sample, and the rest are still reported. Callers must therefore expect keys to come and go.
Json GpuStatisticsReader::performanceStatistics()
{
    std::lock_guard lock(mutex_);
    Json out = Json::object();
    for (const auto& s : sources_) {
        std::optional<qint64> value;
        switch (s->kind) {
        case Source::Kind::value:
            // Multiplying first matters because the division is on whole numbers: 128 / 255 would
            // already be 0. Fractions are cut off, so 35500000 µW is reported as 35 W.
            if (auto v = s->number(); v && s->divisor > 0)
                value = *v * s->multiplier / s->divisor;
            break;
        case Source::Kind::dpm:
            if (auto bytes = s->read())
                value = parseDpm(*bytes).active;
            break;
        case Source::Kind::free:
            // The subtraction is unsigned, so a use at or above the total is caught first and
            // gives 0 instead of wrapping to a huge number: of 1000 bytes, 400 used leaves 600 and
            // 1100 used leaves 0.
            if (auto v = s->number(); v && *v >= 0 && s->total)
                value = quint64(*v) >= *s->total ? 0 : qint64(*s->total - quint64(*v));
            break;
        }
        if (value)
            out[s->key.toStdString()] = *value;
    }
    // The total was read once in the constructor. The range check comes before the cast to a
    // signed number, which a larger value wouldn't fit.
    if (gttTotal_ && *gttTotal_ <= quint64(std::numeric_limits<qint64>::max()))
        out["gartSizeBytes"] = qint64(*gttTotal_);
    return out;
}

// Clocks are given in units of 10 kHz, hence MHz × 100: 2500 MHz becomes 250000. A clock of 0 or
// an unreadable file leaves its key out, and the object may be empty.
Json GpuStatisticsReader::configuration()
{
    std::lock_guard lock(mutex_);
    Json out = Json::object();
    if (sclk_)
        if (auto b = sclk_->read())
            if (auto max = parseDpm(*b).maximum; max && *max > 0)
                out["SysClkFreq"] = *max * 100;
    if (mclk_)
        if (auto b = mclk_->read())
            if (auto max = parseDpm(*b).maximum; max && *max > 0)
                out["MemClkFreq"] = *max * 100;
    // This can't overwrite the value from sclk_: the constructor opens one or the other, depending
    // on the driver.
    if (maxFreq_)
        if (auto v = maxFreq_->number(); v && *v > 0)
            out["SysClkFreq"] = *v * 100;
    return out;
}

// ---------------------------------------------------------------------------------------------------------

GraphicsSource::GraphicsSource(SystemRoot root) : root_(std::move(root)) {}

bool GraphicsSource::hasDrm() const { return fs::isDir(root_, QStringLiteral("/sys/class/drm")); }

// Gives nothing when the name isn't a card's or its folder is missing. Past that point each
// missing file just leaves its field unset or at a default, so a card with few attributes is still
// returned.
std::optional<GpuCard> GraphicsSource::card(const QString& drmName) const
{
    if (!isCardName(drmName) || !fs::isDir(root_, QStringLiteral("/sys/class/drm/") + drmName))
        return std::nullopt;
    GpuCard c;
    c.drmName = drmName;
    const QString device = c.sysPath() + QStringLiteral("/device");
    const auto uevent = fs::readKeyValues(root_, device + QStringLiteral("/uevent"), QLatin1Char('='));
    if (auto it = uevent.find(QStringLiteral("DRIVER")); it != uevent.end())
        c.driver = it->second;
    // The address is stored only if packedPciAddress() accepts it, which is what allows the result
    // to be dereferenced unchecked for registryID below. An address that doesn't parse makes the
    // card count as one without a PCI function.
    if (auto it = uevent.find(QStringLiteral("PCI_SLOT_NAME")); it != uevent.end() && packedPciAddress(it->second))
        c.pciAddress = it->second.toLower();
    const QString moduleLink = QFileInfo(root_.path(device + QStringLiteral("/driver/module"))).symLinkTarget();
    // The link's last path component is the module's name. Where there is no such link, the
    // driver's name stands in.
    c.module = moduleLink.isEmpty() ? c.driver : QFileInfo(moduleLink).fileName();
    auto u32 = [&](const char* file) -> std::optional<quint32> {
        auto v = fs::readUInt(root_, device + QLatin1Char('/') + QLatin1String(file));
        // PCI vendor and device ids have 16 bits; a larger number is treated as unreadable rather
        // than truncated to a wrong id.
        if (!v || *v > 0xFFFF)
            return std::nullopt;
        return quint32(*v);
    };
    if (!c.pciAddress.isEmpty()) {
        c.vendorId = u32("vendor");
        c.deviceId = u32("device");
        c.subsystemVendorId = u32("subsystem_vendor");
        c.subsystemId = u32("subsystem_device");
        if (auto r = fs::readUInt(root_, device + QStringLiteral("/revision")); r && *r <= 0xFF)
            c.revision = quint8(*r);
        c.removable = fs::readText(root_, device + QStringLiteral("/removable")).value_or(QString()) == QLatin1String("removable");
        c.bootVga = fs::readInt(root_, device + QStringLiteral("/boot_vga")).value_or(0) == 1;
        if (auto v = fs::readText(root_, device + QStringLiteral("/vbios_version")); v && !v->trimmed().isEmpty())
            c.vbiosVersion = v->trimmed();
        // Looks for sound at function 1 of the same device: for "0000:03:00.0" that is
        // "0000:03:00.1". The class file holds 24 bits, and the shift drops the programming
        // interface, so 0x040300 compares as 0x0403.
        QString audio = c.pciAddress;
        audio.chop(1);
        audio.append(QLatin1Char('1'));
        if (auto cls = fs::readUInt(root_, QStringLiteral("/sys/bus/pci/devices/") + audio + QStringLiteral("/class")))
            c.hasAudioFunction = (*cls >> 8) == 0x0403;
        c.registryID = acceleratorTag | *packedPciAddress(c.pciAddress);
    } else {
        // Without an address the id comes from the DRM name, so it is the same for as long as the
        // card keeps that name.
        c.registryID = virtualTag | stableHash32(drmName);
    }
    if (auto v = fs::readUInt(root_, device + QStringLiteral("/mem_info_vram_total")); v && *v > 0)
        c.vramTotalBytes = *v;
    // The dash belongs to the prefix; with "card1" alone the connectors of card10 would be counted
    // too. Connectors are counted whether or not a display is plugged in.
    const QString prefix = drmName + QLatin1Char('-');
    for (const QString& e : fs::listDir(root_, QStringLiteral("/sys/class/drm")))
        if (e.startsWith(prefix))
            ++c.connectorCount;
    return c;
}

std::vector<GpuCard> GraphicsSource::cards() const
{
    std::vector<GpuCard> out;
    for (const QString& e : fs::listDir(root_, QStringLiteral("/sys/class/drm")))
        if (auto c = card(e))
            out.push_back(std::move(*c));
    return out;
}

// Lists connected and unconnected connectors alike; enumerate() does the filtering. Unreadable
// files fall back to "unknown", false or empty, and the EDID bytes are kept raw, to be checked by
// parseEdid() later.
std::vector<DrmConnector> GraphicsSource::connectors() const
{
    // The type may contain dashes itself, so the middle group is greedy and only the last number
    // is split off: "card0-HDMI-A-1" gives card0, "HDMI-A" and 1.
    static const QRegularExpression re(QStringLiteral("^(card[0-9]+)-(.+)-([0-9]+)$"));
    std::vector<DrmConnector> out;
    for (const QString& e : fs::listDir(root_, QStringLiteral("/sys/class/drm"))) {
        const auto m = re.match(e);
        if (!m.hasMatch())
            continue;
        const QString dir = QStringLiteral("/sys/class/drm/") + e;
        DrmConnector c;
        c.name = e;
        c.cardName = m.captured(1);
        c.type = m.captured(2);
        c.status = fs::readText(root_, dir + QStringLiteral("/status")).value_or(QStringLiteral("unknown"));
        c.enabled = fs::readText(root_, dir + QStringLiteral("/enabled")).value_or(QString()) == QLatin1String("enabled");
        c.dpms = fs::readText(root_, dir + QStringLiteral("/dpms")).value_or(QString());
        for (const QString& line : fs::readText(root_, dir + QStringLiteral("/modes")).value_or(QString()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                c.modes.append(line.trimmed());
        // At most 256 blocks of 128 bytes.
        c.edid = fs::readBytes(root_, dir + QStringLiteral("/edid"), 256 * 128).value_or(QByteArray());
        if (auto id = fs::readUInt(root_, dir + QStringLiteral("/connector_id")); id && *id <= 0xFFFF)
            c.connectorId = quint32(*id);
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Backlight> GraphicsSource::backlights() const
{
    std::vector<Backlight> out;
    for (const QString& e : fs::listDir(root_, QStringLiteral("/sys/class/backlight"))) {
        const QString dir = QStringLiteral("/sys/class/backlight/") + e;
        Backlight b;
        b.name = e;
        b.type = fs::readText(root_, dir + QStringLiteral("/type")).value_or(QString());
        // Prefers the level the hardware reports over the one last requested, which is the
        // fallback when the first can't be read.
        b.brightness = fs::readInt(root_, dir + QStringLiteral("/actual_brightness"));
        if (!b.brightness)
            b.brightness = fs::readInt(root_, dir + QStringLiteral("/brightness"));
        b.maxBrightness = fs::readInt(root_, dir + QStringLiteral("/max_brightness"));
        out.push_back(std::move(b));
    }
    // The kernel's own preference: firmware, then platform, then raw interfaces.
    auto rank = [](const Backlight& b) {
        return b.type == QLatin1String("firmware") ? 0 : b.type == QLatin1String("platform") ? 1 : 2;
    };
    // The stable sort keeps interfaces of equal rank in listing order. The order matters to
    // enumerate(), which uses the first entry only; an unknown type ranks with the raw ones.
    std::stable_sort(out.begin(), out.end(), [&](const Backlight& a, const Backlight& b) { return rank(a) < rank(b); });
    return out;
}

// ---------------------------------------------------------------------------------------------------------

GraphicsRegistryProvider::GraphicsRegistryProvider(SystemRoot root) : source_(std::move(root)) {}

Json GraphicsRegistryProvider::pciProperties(const GpuCard& card)
{
    Json p = Json::object();
    p["IOName"] = "display";
    p["pcidebug"] = card.pciAddress.toStdString();
    if (card.vendorId)
        p["vendor-id"] = leData(*card.vendorId, 4);
    if (card.deviceId)
        p["device-id"] = leData(*card.deviceId, 4);
    if (card.subsystemVendorId)
        p["subsystem-vendor-id"] = leData(*card.subsystemVendorId, 4);
    if (card.subsystemId)
        p["subsystem-id"] = leData(*card.subsystemId, 4);
    if (card.revision)
        p["revision-id"] = leData(*card.revision, 1);
    if (card.hasAudioFunction)
        p["hda-gfx"] = registryCString(QStringLiteral("onboard-1"));
    // The firmware's version is readable by any user; its image (the PCI ROM) only by root, so none is given.
    if (card.vbiosVersion)
        p["ATY,EFIVersionB"] = registryData(card.vbiosVersion->toUtf8());
    return p;
}

// Holds the fixed properties only; the live ones are added to a copy in enumerate(). The provider
// class follows the same test on pciAddress that decides there whether a PCI node exists. The
// memory size is divided in whole numbers: 8573157376 bytes give 8176.
Json GraphicsRegistryProvider::acceleratorProperties(const GpuCard& card)
{
    Json p = Json::object();
    if (!card.driver.isEmpty())
        p["IOClass"] = card.driver.toStdString();
    if (!card.module.isEmpty())
        p["CFBundleIdentifier"] = card.module.toStdString();
    p["IOProviderClass"] = card.pciAddress.isEmpty() ? "IOPlatformDevice" : "IOPCIDevice";
    // Whole mebibytes, the unit the key's readers convert from.
    if (card.vramTotalBytes)
        p["VRAM,totalMB"] = *card.vramTotalBytes / bytesPerMiB;
    return p;
}

// An EDID that is empty or fails its checks costs only the properties taken from it; the
// connector's names and the backlight are still given.
Json GraphicsRegistryProvider::displayProperties(const DrmConnector& connector, const std::optional<Backlight>& backlight)
{
    Json p = Json::object();
    p["IODisplayConnectorName"] = connector.shortName().toStdString();
    p["IODisplayConnectorType"] = connector.type.toStdString();
    p["DRMConnector"] = connector.name.toStdString();
    const EdidParseResult parsed = parseEdid(connector.edid);
    if (parsed.edid) {
        const Edid& e = *parsed.edid;
        if (e.productName)
            p["DisplayProductName"] = Json{{"en_US", e.productName->toStdString()}};
        p["DisplayVendorID"] = e.manufacturerCode;
        p["DisplayProductID"] = e.productCode;
        p["DisplaySerialNumber"] = e.serialNumber;
        if (e.week)
            p["DisplayWeekManufacture"] = *e.week;
        // For a model year the EDID says nothing about when the unit was made, so the year isn't
        // passed off as a manufacturing date.
        if (e.year && !e.isModelYear)
            p["DisplayYearManufacture"] = *e.year;
        // Passes on the base block and the extensions whose checksums held, and cuts the rest:
        // with one good extension that is 256 bytes, even if the base block announces two.
        p["IODisplayEDID"] = registryData(connector.edid.left(Edid::blockSize * (1 + e.extensionCount)));
    }
    // The backlight comes from a system-wide list with no link to a connector, so it is attributed
    // to built-in panels only.
    if (connector.isBuiltIn() && backlight) {
        p["IODisplayHasBacklight"] = true;
        if (auto level = backlight->level())
            p["DisplayBacklight"] = *level;
    }
    return p;
}

// The id is part of the key so that another card turning up under a reused DRM name gets a reader
// of its own. The lock is held while the reader is built, so two threads can't open the files
// twice. Call this without holding mutex_, as it takes the lock itself.
std::shared_ptr<GpuStatisticsReader> GraphicsRegistryProvider::reader(const GpuCard& card) const
{
    const QString key = card.drmName + QLatin1Char('/') + QString::number(card.registryID);
    std::lock_guard lock(mutex_);
    auto it = readers_.find(key);
    if (it != readers_.end())
        return it->second;
    auto r = std::make_shared<GpuStatisticsReader>(source_.root(), card);
    readers_.emplace(key, r);
    return r;
}

// Cards must come before connectors, since the displays look up their parent in acceleratorPath,
// which the first loop fills. Paths needed later are copied out before a node is moved into the
// list.
std::vector<RegistryNode> GraphicsRegistryProvider::enumerate() const
{
    std::vector<RegistryNode> nodes;
    const auto cards = source_.cards();
    std::map<QString, QString> acceleratorPath;
    std::set<QString> present;
    for (const GpuCard& card : cards) {
        QString parent;
        if (!card.pciAddress.isEmpty()) {
            RegistryNode pci;
            pci.className = QStringLiteral("IOPCIDevice");
            pci.superclasses = {QStringLiteral("IOService")};
            pci.name = QStringLiteral("display");
            pci.paths = {QStringLiteral("IOService:/PCI0/") + card.pciAddress};
            pci.entryID = card.pciRegistryID();
            pci.properties = pciProperties(card);
            parent = pci.paths.front();
            nodes.push_back(std::move(pci));
        }
        RegistryNode acc;
        acc.className = QStringLiteral("IOAccelerator");
        acc.superclasses = {QStringLiteral("IOService")};
        acc.name = card.driver.isEmpty() ? card.drmName : card.driver;
        acc.paths = {(parent.isEmpty() ? QStringLiteral("IOService:/drm") : parent) + QLatin1Char('/') + card.drmName};
        acc.parentPath = parent;
        acc.entryID = card.registryID;
        acc.properties = acceleratorProperties(card);
        auto r = reader(card);
        const Json fixed = acc.properties;
        const SystemRoot root = source_.root();
        const QString dir = card.sysPath();
        // The function can run long after this loop, so it captures copies and a shared reader
        // instead of references to the card or the provider. It gives nothing once the card's
        // folder is gone; otherwise the fresh figures are laid over the fixed properties.
        acc.liveProperties = [r, fixed, root, dir]() -> std::optional<Json> {
            if (!fs::isDir(root, dir))
                return std::nullopt; // the card is gone
            Json p = fixed;
            p["PerformanceStatistics"] = r->performanceStatistics();
            Json config = r->configuration();
            if (!config.empty())
                p["GPUConfigurationVariable"] = std::move(config);
            return p;
        };
        acceleratorPath[card.drmName] = acc.paths.front();
        present.insert(card.drmName + QLatin1Char('/') + QString::number(card.registryID));
        nodes.push_back(std::move(acc));
    }
    {
        // Readers of cards that went away close their files.
        std::lock_guard lock(mutex_);
        // Erasing gives up the cache's share only: a node from an earlier enumeration that still
        // holds the reader keeps its files open until that node is released too.
        for (auto it = readers_.begin(); it != readers_.end();)
            it = present.count(it->first) ? std::next(it) : readers_.erase(it);
    }

    const auto backlights = source_.backlights();
    const std::optional<Backlight> backlight = backlights.empty() ? std::nullopt : std::optional<Backlight>(backlights.front());
    for (const DrmConnector& c : source_.connectors()) {
        if (!c.isConnected())
            continue;
        RegistryNode d;
        d.className = QStringLiteral("IODisplayConnect");
        d.superclasses = {QStringLiteral("IOService")};
        d.name = c.shortName();
        // A connector whose card wasn't listed is placed under "IOService:/drm" with an empty
        // parentPath, so it doesn't point to a node that isn't in the list.
        const QString parent = acceleratorPath.count(c.cardName) ? acceleratorPath[c.cardName] : QStringLiteral("IOService:/drm");
        d.paths = {parent + QLatin1Char('/') + c.name};
        d.parentPath = acceleratorPath.count(c.cardName) ? parent : QString();
        d.properties = displayProperties(c, backlight);
        nodes.push_back(std::move(d));
    }
    return nodes;
}

// May be called repeatedly and from several threads; call_once makes sure the provider is added to
// the registry a single time. What is registered is a factory, which creates a provider for the
// root it is given.
void registerGraphicsRegistryProvider()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Registry::addLinuxProvider([](const SystemRoot& root) { return std::make_shared<GraphicsRegistryProvider>(root); });
    });
}

std::unique_ptr<UdevMonitor> watchDrm(UdevMonitor::Handler handler)
{
    return UdevMonitor::start("drm", std::move(handler));
}

} // namespace mavrel::platform::graphics
