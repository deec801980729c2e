/*
 * Reads /proc/meminfo and turns it into memory and swap figures in bytes, with their fractions,
 * JSON forms and display text. readMeminfo parses the file into values_, indexed by MemKey, and
 * the other RAMManager methods work from those kB values. In getUpdate the memory figures come
 * first because they refresh values_; the swap figures then use the same read, so both halves of a
 * report agree. The same counters can also be packed into a 38-word record of page counts, which
 * decodeVMStatistics64 unpacks by name.
 */
#include "mavrel/monitor/services/RAMMonitor.h"

#include "Now.h"

#include "mavrel/Helpers.h"
#include "mavrel/NumberFormatting.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/system/WiredMemory.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <unistd.h>

namespace mavrel {

using tolvane::Json;
namespace coding = tolvane::coding;

namespace {
// A total of 0, such as a machine without swap, gives 0.0 rather than a division by zero.
double fraction(uint64_t part, uint64_t total)
{
    return total > 0 ? double(part) / double(total) : 0.0;
}

// Short names for the saturating helpers, used wherever page or kB counts are added or turned into
// bytes, so that an absurd input does not wrap round to a small figure.
uint64_t times(uint64_t a, uint64_t b) { return saturatingMultiply(a, b); }
uint64_t plus(uint64_t a, uint64_t b) { return saturatingAdd(a, b); }

// The width is in 32-bit words. A counter's position is the sum of the widths before it, so the
// order of the table is the layout: compressorPage comes out at word 32, the one hostStatistics
// fills.
struct Counter {
    const char* name;
    int width;
};
// The layout of the kernel's 64-bit virtual-memory record, 38 words.
constexpr Counter vmCounters[] = {
    {"free", 1}, {"active", 1}, {"inactive", 1}, {"wired", 1}, {"zeroFilled", 2}, {"reactivations", 2},
    {"pageins", 2}, {"pageouts", 2}, {"faults", 2}, {"cowfaults", 2}, {"lookups", 2}, {"hits", 2},
    {"purges", 2}, {"purgeable", 1}, {"speculative", 1}, {"decompressions", 2}, {"compressions", 2},
    {"swapins", 2}, {"swapouts", 2}, {"compressorPage", 1}, {"throttled", 1}, {"externalPage", 1},
    {"internalPage", 1}, {"totalUncompressedInCompressor", 2},
};
// Must equal the sum of the widths in vmCounters: 10 counters of one word and 14 of two make 38.
// decodeVMStatistics64 relies on it to stay inside the record.
constexpr int vmWords = 38;

// The meminfo lines the memory monitor reads, in this order.
// The kernel names unreclaimable slab memory "SUnreclaim".
enum MemKey { memTotal, memFree, active, inactive, unevictable, slabUnreclaim, kernelStack, pageTables, zswap, swapTotal, swapFree,
              // keyCount is not a key: standing last, it equals the number of keys, and
              // getSwapUsage uses it to tell whether values_ has been filled.
              memAvailable, keyCount };
// The order must match MemKey, since values are stored by position in this list and read back by
// enumerator. The views point at string literals, so they stay valid for the whole run.
const std::vector<std::string_view>& memKeys()
{
    static const std::vector<std::string_view> keys{"MemTotal", "MemFree", "Active", "Inactive", "Unevictable",
                                                    "SUnreclaim", "KernelStack", "PageTables", "Zswap", "SwapTotal", "SwapFree",
                                                    "MemAvailable"};
    return keys;
}

// The value (kB) read for a key of memKeys(), which lists every counter the memory rules ask for.
std::optional<uint64_t> kbRead(const std::vector<uint64_t>& values, std::string_view key)
{
    // A key outside the list and a key whose line was absent give the same answer, no value. That
    // keeps the missing marker from being taken for a huge amount of memory.
    const auto& keys = memKeys();
    const auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end() || values[size_t(it - keys.begin())] == meminfoMissing)
        return std::nullopt;
    return values[size_t(it - keys.begin())];
}

// Wired memory (kB) by the system's rule, from the values read for memKeys().
uint64_t wiredKbOf(const std::vector<uint64_t>& values)
{
    return wiredmemory::kilobytes([&values](std::string_view key) { return kbRead(values, key); });
}
} // namespace

// Takes page counts, except total, which is in bytes like the figures it divides. The two unnamed
// arguments are ignored. With a total of 0 the fractions keep their defaults.
RAMUsageSample::RAMUsageSample(uint64_t w, uint64_t a, uint64_t, uint64_t app, uint64_t c, uint64_t avail, uint64_t,
                               uint64_t total, uint64_t pageSize)
{
    wired = times(w, pageSize);
    active = times(a, pageSize);
    appMemory = times(app, pageSize);
    compressed = times(c, pageSize);
    available = times(avail, pageSize);
    // The pages are added before the conversion to bytes, so used covers wired, active and
    // compressed but not available.
    used = times(plus(plus(w, a), c), pageSize);
    if (total > 0) {
        wiredFraction = fraction(wired, total);
        activeFraction = fraction(active, total);
        appMemoryFraction = fraction(appMemory, total);
        compressedFraction = fraction(compressed, total);
        availableFraction = fraction(available, total);
        usedFraction = fraction(used, total);
        // The division by 100 is done in integers and drops the remainder. With 1,050 wired, 2,000
        // active, 250 compressed and 3,000 available pages the terms are 10, 20, 2 and 30, so the
        // pressure is 12 / 62, about 0.19.
        const double cc = double(c / 100), ww = double(w / 100), vv = double(avail / 100), aa = double(a / 100);
        const double denominator = vv + aa + ww + cc;
        // Fewer than 100 pages of every kind would make 0/0.
        pressureFraction = denominator > 0 ? (cc + ww) / denominator : 0.0;
    }
}

// The figures arrive in bytes, so nothing is multiplied by a page size here. Pressure also has
// another meaning than in the page-count constructor: it is the used fraction, not the share of
// wired and compressed pages.
RAMUsageSample RAMUsageSample::fromMeminfo(const Meminfo& m)
{
    RAMUsageSample s;
    // The parts in use add up to what is used, so the ring of parts and the pressure bar agree with `free`.
    const memoryuse::Figures f = memoryuse::figures(m);
    const uint64_t total = f.total;
    s.available = f.available;
    s.used = f.used;
    s.wired = f.wired;
    s.compressedKnown = f.compressedKnown;
    s.compressed = f.compressed;
    s.active = f.active;
    s.appMemory = f.appMemory;
    s.wiredFraction = fraction(s.wired, total);
    s.activeFraction = fraction(s.active, total);
    s.appMemoryFraction = fraction(s.appMemory, total);
    s.compressedFraction = fraction(s.compressed, total);
    s.availableFraction = fraction(s.available, total);
    s.usedFraction = fraction(s.used, total);
    // Memory that can't be given to programs without swapping, of all there is: 0 idle, 1 when nothing is left.
    s.pressureFraction = s.usedFraction;
    return s;
}

// Pressure has a fraction but no byte count, so it has no entry here; code that looks up a type
// must allow for that.
std::map<RAMUsageSample::UsageType, std::pair<uint64_t, double>> RAMUsageSample::allValues() const
{
    return {{UsageType::wired, {wired, wiredFraction}},       {UsageType::active, {active, activeFraction}},
            {UsageType::appMemory, {appMemory, appMemoryFraction}}, {UsageType::compressed, {compressed, compressedFraction}},
            {UsageType::available, {available, availableFraction}}, {UsageType::used, {used, usedFraction}}};
}

namespace ramUsageType {
namespace {
// Indexed by the enumerator's value, so the order must follow UsageType, and a new type also needs
// the count in fromRawValue raised. The texts are written to JSON: changing one makes stored
// values unreadable.
constexpr const char* raws[] = {"wired", "active", "appMemory", "compressed", "available", "used", "pressure"};
}
QString rawValue(RAMUsageSample::UsageType t) { return QString::fromLatin1(raws[int(t)]); }
std::optional<RAMUsageSample::UsageType> fromRawValue(const QString& raw)
{
    for (int i = 0; i < 7; ++i)
        if (raw == QLatin1String(raws[i]))
            return RAMUsageSample::UsageType(i);
    return std::nullopt;
}
// There is no default case, which lets a compiler warn when an enumerator is added without a name.
// A value outside the enumeration falls through to the empty string.
QString localizedName(RAMUsageSample::UsageType t)
{
    switch (t) {
    case RAMUsageSample::UsageType::wired: return Localized::memoryWired();
    case RAMUsageSample::UsageType::active: return Localized::memoryActive();
    case RAMUsageSample::UsageType::appMemory: return Localized::memoryAppMemory();
    case RAMUsageSample::UsageType::compressed: return Localized::memoryCompressed();
    case RAMUsageSample::UsageType::available: return Localized::memoryAvailable();
    case RAMUsageSample::UsageType::used: return Localized::memoryUsed();
    case RAMUsageSample::UsageType::pressure: return Localized::memoryPressure();
    }
    return {};
}
} // namespace ramUsageType

// The arguments come as total, free, used, not in the order of the initialisers. Used is taken as
// given and not checked against the other two. With 2 GiB used of 8 GiB, fractionUsed is 0.25.
SwapUsageSample::SwapUsageSample(uint64_t t, uint64_t available, uint64_t u) : total(t), used(u), free(available)
{
    fractionUsed = fraction(used, total);
    const auto style = tolvane::ByteCountFormatter::CountStyle::memory;
    formattedValue = Localized::memoryUsedOf(byteString(used, tolvane::ByteCountFormatter::useAll, style),
                                             byteString(total, tolvane::ByteCountFormatter::useAll, style));
}

void to_json(Json& j, RAMUsageSample::UsageType t) { j = ramUsageType::rawValue(t); }
void from_json(const Json& j, RAMUsageSample::UsageType& t)
{
    // Text that names no type throws before the target is assigned, so the caller's value is left
    // as it was.
    auto v = ramUsageType::fromRawValue(j.get<QString>());
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Cannot initialize UsageType from invalid value");
    t = *v;
}

void to_json(Json& j, const RAMUsageSample& s)
{
    j = Json{{"wired", s.wired}, {"active", s.active}, {"appMemory", s.appMemory}, {"compressed", s.compressed},
             {"available", s.available}, {"used", s.used}, {"wiredFraction", s.wiredFraction},
             {"activeFraction", s.activeFraction}, {"appMemoryFraction", s.appMemoryFraction},
             {"compressedFraction", s.compressedFraction}, {"availableFraction", s.availableFraction},
             {"usedFraction", s.usedFraction}, {"pressureFraction", s.pressureFraction}, {"compressedKnown", s.compressedKnown}};
}

void from_json(const Json& j, RAMUsageSample& s)
{
    coding::decode(j, "wired", s.wired);
    coding::decode(j, "active", s.active);
    coding::decode(j, "appMemory", s.appMemory);
    coding::decode(j, "compressed", s.compressed);
    coding::decode(j, "available", s.available);
    coding::decode(j, "used", s.used);
    coding::decode(j, "wiredFraction", s.wiredFraction);
    coding::decode(j, "activeFraction", s.activeFraction);
    coding::decode(j, "appMemoryFraction", s.appMemoryFraction);
    coding::decode(j, "compressedFraction", s.compressedFraction);
    coding::decode(j, "availableFraction", s.availableFraction);
    coding::decode(j, "usedFraction", s.usedFraction);
    coding::decode(j, "pressureFraction", s.pressureFraction);
    if (j.contains("compressedKnown")) // absent from reports written before it was kept
        coding::decode(j, "compressedKnown", s.compressedKnown);
}

void to_json(Json& j, const SwapUsageSample& s)
{
    j = Json{{"total", s.total}, {"used", s.used}, {"free", s.free}, {"fractionUsed", s.fractionUsed}, {"formattedValue", s.formattedValue}};
}

// The display text is restored as it was written, not formatted again, so it keeps the language
// and number format in force when the report was made.
void from_json(const Json& j, SwapUsageSample& s)
{
    coding::decode(j, "total", s.total);
    coding::decode(j, "used", s.used);
    coding::decode(j, "free", s.free);
    coding::decode(j, "fractionUsed", s.fractionUsed);
    coding::decode(j, "formattedValue", s.formattedValue);
}

void to_json(Json& j, const RAMUsageReport& r)
{
    j = Json{{"swapUsage", r.swapUsage}, {"ramUsage", r.ramUsage}, {"timestamp", r.timestamp}};
}

void from_json(const Json& j, RAMUsageReport& r)
{
    coding::decode(j, "swapUsage", r.swapUsage);
    coding::decode(j, "ramUsage", r.ramUsage);
    coding::decode(j, "timestamp", r.timestamp);
}

std::optional<std::map<std::string, uint64_t>> decodeVMStatistics64(const std::vector<int32_t>& words)
{
    // A record that is too short is refused as a whole, since the loop below reads without
    // checking bounds. Extra words at the end are ignored.
    if (words.size() < size_t(vmWords))
        return std::nullopt;
    std::map<std::string, uint64_t> out;
    size_t at = 0;
    for (const auto& c : vmCounters) {
        // Going through uint32_t stops a sign extension: a word of -1 becomes 4,294,967,295 and
        // not a 64-bit maximum. Two-word counters are reported as 0 and their words skipped, so
        // the names after them still line up.
        out[c.name] = c.width == 1 ? uint64_t(uint32_t(words[at])) : 0;
        at += size_t(c.width);
    }
    return out;
}

// Returns how many keys got a value. All values are reset first, so a key whose line has gone does
// not keep its figure from the last call.
int parseMeminfo(std::string_view text, const std::vector<std::string_view>& keys, std::vector<uint64_t>& values)
{
    values.assign(keys.size(), meminfoMissing);
    int found = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        // On a last line without a newline eol is npos, and substr then takes all that is left.
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, colon);
        for (size_t k = 0; k < keys.size(); ++k) {
            // The whole name must match, so "Active(anon)" is not taken for "Active". A key that
            // already has a value is passed over, so the first readable line wins.
            if (keys[k] != name || values[k] != meminfoMissing)
                continue;
            std::string_view rest = line.substr(colon + 1);
            while (!rest.empty() && rest.front() == ' ')
                rest.remove_prefix(1);
            uint64_t v = 0;
            // Parsing stops at the first character that is not a digit, so "MemTotal:   16384 kB"
            // gives 16384 and the unit is never looked at. A line without a number leaves its key
            // marked missing.
            const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), v);
            if (r.ec == std::errc()) {
                values[k] = v;
                ++found;
            }
            break;
        }
    }
    return found;
}

RAMManager::RAMManager(platform::SystemRoot root, std::optional<uint64_t> installedMemory, Now now)
    : root_(std::move(root))
    , installedMemory_(installedMemory)
    , now_(now ? std::move(now) : Now(monitordetail::now1970))
{
    // If the page size can't be found, pageSize_ keeps its initial value.
    const long ps = ::sysconf(_SC_PAGESIZE);
    if (ps > 0)
        pageSize_ = uint64_t(ps);
    meminfo_ = platform::KeptFile(root_.path(QStringLiteral("/proc/meminfo")));
    // Read once: the zswap switch is a boot or administrator setting, not a per-beat figure.
    QFile zswap(root_.path(QStringLiteral("/sys/module/zswap/parameters/enabled")));
    // A switch file that is absent or can't be opened counts as off.
    zswapEnabled_ = zswap.open(QIODevice::ReadOnly) && zswap.read(1) == "Y";
}

bool RAMManager::readMeminfo()
{
    // Tried again on each call, so a file that could not be opened at construction is picked up
    // once it can be.
    if (!meminfo_.isOpen())
        meminfo_ = platform::KeptFile(root_.path(QStringLiteral("/proc/meminfo")));
    std::string_view text;
    if (!meminfo_.read(buffer_, text))
        return false;
    parseMeminfo(text, memKeys(), values_);
    // Without these five no figures are given. The other keys may be absent, because kernels
    // differ in which lines they print; code that uses them has to test for the missing marker.
    for (int k : {memFree, active, inactive, swapTotal, swapFree})
        if (values_[size_t(k)] == meminfoMissing)
            return false;
    return true;
}

std::optional<std::vector<int32_t>> RAMManager::hostStatistics(int flavor, int size)
{
    // The size is in bytes and must cover the 38 words, so at least 152. The file is read last,
    // which spares the read when the request is refused anyway.
    if (flavor != HOST_VM_INFO64 || size < vmWords * 4 || !readMeminfo())
        return std::nullopt;
    auto pagesOfKb = [this](uint64_t kb) {
        // With 4,096-byte pages 10 kB is 10,240 / 4,096 = 2 pages, rounded down. Counts beyond 32
        // bits are held at the largest value, and the decoder reads the word back as unsigned, so
        // the sign it may take on does no harm.
        const uint64_t n = times(kb, 1024) / pageSize_;
        return int32_t(uint32_t(std::min<uint64_t>(n, 0xffffffffu)));
    };
    // A missing line counts as 0 pages; converting its marker would give an enormous count.
    auto pages = [this, &pagesOfKb](MemKey k) { return pagesOfKb(values_[size_t(k)] == meminfoMissing ? 0 : values_[size_t(k)]); };
    // Starts at zero because only five words are filled in; the rest of the record, and anything
    // asked for beyond 38 words, stays 0.
    std::vector<int32_t> words(size_t(size / 4), 0);
    words[0] = pages(memFree);
    words[1] = pages(active);
    words[2] = pages(inactive);
    words[3] = pagesOfKb(wiredKbOf(values_));
    // Pages held compressed: the compressed swap cache.
    words[32] = pages(zswap);
    return words;
}

std::optional<RAMUsageSample> RAMManager::getRAMUsage()
{
    if (!readMeminfo())
        return std::nullopt;
    // MemTotal is what the kernel manages (a little below the installed memory); `free` counts against it.
    const auto m = memoryuse::counters([this](std::string_view key) { return kbRead(values_, key); }, installedMemory_.value_or(0), zswapEnabled_);
    // The counters may be refused even though the file was read, and then there is no sample.
    if (!m)
        return std::nullopt;
    return RAMUsageSample::fromMeminfo(*m);
}

std::optional<SwapUsageSample> RAMManager::getSwapUsage()
{
    // Reads the file only if values_ was never filled. For figures of the current beat, call this
    // after getRAMUsage, as getUpdate does.
    if (values_.size() != size_t(keyCount) && !readMeminfo())
        return std::nullopt;
    // SwapTotal and SwapFree are among the lines readMeminfo insists on, so after a successful
    // read neither is the missing marker. The file gives kB, hence the 1,024.
    const uint64_t total = times(values_[swapTotal], 1024);
    const uint64_t free = times(values_[swapFree], 1024);
    // Free can't exceed the total; saturate rather than wrap.
    const uint64_t used = total > free ? total - free : 0;
    // Swap in use seldom moves between beats: its text is formatted again only when the figures change.
    if (!lastSwap_ || lastSwap_->total != total || lastSwap_->free != free)
        lastSwap_ = SwapUsageSample(total, free, used);
    // Returns a copy, so the kept sample stays intact when the caller moves the text out of its
    // own.
    return *lastSwap_;
}

// Needs nothing from the shared cache, as the reading is kept in this object. If either half is
// missing there is no report at all, and the time is taken after both are ready.
std::optional<RAMUsageReport> RAMManager::getUpdate(MonitorServicePropertiesCache&)
{
    auto ram = getRAMUsage();
    if (!ram)
        return std::nullopt;
    auto swap = getSwapUsage();
    if (!swap)
        return std::nullopt;
    RAMUsageReport r;
    r.ramUsage = *ram;
    r.swapUsage = std::move(*swap);
    r.timestamp = now_();
    return r;
}

} // namespace mavrel
