/*
 * Serves SMC keys from sysfs files and from constants. The add methods turn a textual key into a
 * numeric code, append a record to keys_ and note its position in index_; info and read find the
 * record through that index. A read of a file key opens the file anew, parses one integer and
 * encodes it in the format fixed by encoding_, the same setting that chose the listed type and
 * size when the key was added. virtualSmcEntries hands out the descriptions stored with the
 * records.
 */
#include "SysfsSmcSource.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mavrel::platform::detail {

// Accepts one decimal number followed only by blanks, tabs or newlines: "45000\n" gives 45000,
// while "12abc" and an empty file give notReadable. `out` is written only on ok, so a caller's
// earlier value survives a failure.
SmcReadStatus readSysfsInteger(const QByteArray& path, long long& out)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return (errno == EACCES || errno == EPERM) ? SmcReadStatus::permissionDenied : SmcReadStatus::notReadable;
    // At most 63 bytes are read, which leaves room for the terminating zero strtoll needs.
    char buf[64];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
    // Saved before close, which may overwrite errno and so hide a permission error.
    const int readErrno = errno;
    ::close(fd);
    if (n <= 0)
        return (n < 0 && (readErrno == EACCES || readErrno == EPERM)) ? SmcReadStatus::permissionDenied
                                                                     : SmcReadStatus::notReadable;
    buf[n] = 0;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success; a stale ERANGE would reject
    // a good number.
    errno = 0;
    const long long v = std::strtoll(buf, &end, 10);
    if (end == buf || errno == ERANGE)
        return SmcReadStatus::notReadable;
    while (*end == '\n' || *end == ' ' || *end == '\t')
        ++end;
    if (*end != 0)
        return SmcReadStatus::notReadable;
    out = v;
    return SmcReadStatus::ok;
}

// Takes at most the first 4096 bytes. A file holding only white space gives the same empty string
// as one that cannot be opened.
QString readSysfsText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// Codes come in the order the keys were added, not in the unordered order of index_.
std::vector<uint32_t> SysfsSmcSource::keys() const
{
    std::vector<uint32_t> out;
    out.reserve(keys_.size());
    for (const auto& k : keys_)
        out.push_back(k.code);
    return out;
}

std::optional<SmcKeyInfo> SysfsSmcSource::info(uint32_t key) const
{
    auto it = index_.find(key);
    if (it == index_.end())
        return std::nullopt;
    return keys_[it->second].info;
}

// `out` is meaningful only with ok: notFound and a failed file read leave it as it was, but a
// negative fan speed is refused after it has been reset.
SmcReadStatus SysfsSmcSource::read(uint32_t key, SmcKeyValue& out) const
{
    auto it = index_.find(key);
    if (it == index_.end())
        return SmcReadStatus::notFound;
    const SysfsKey& k = keys_[it->second];
    if (k.kind == SysfsKey::Kind::constant) {
        out = k.constantValue;
        return SmcReadStatus::ok;
    }
    long long raw = 0;
    const SmcReadStatus status = readSysfsInteger(k.path, raw);
    if (status != SmcReadStatus::ok)
        return status;
    // The encoders fill only the first bytes, so the reset keeps bytes of a previously read key
    // out of the rest.
    out = SmcKeyValue{};
    out.info = k.info;
    // A raw 45500 becomes 45.5 degrees before encoding. Fan files are taken as they stand, without
    // scaling.
    if (k.kind == SysfsKey::Kind::temperature) {
        const double celsius = double(raw) / 1000.0; // hwmon and applesmc give millidegrees
        if (encoding_.floatTemperatures) {
            const auto b = smcEncode::flt(float(celsius));
            std::memcpy(out.bytes.data(), b.data(), b.size());
        } else {
            const auto b = smcEncode::sp78(celsius);
            std::memcpy(out.bytes.data(), b.data(), b.size());
        }
    } else {
        if (raw < 0)
            return SmcReadStatus::notReadable;
        if (encoding_.fpe2Fans) {
            const auto b = smcEncode::fpe2(double(raw));
            std::memcpy(out.bytes.data(), b.data(), b.size());
        } else {
            const auto b = smcEncode::flt(float(raw));
            std::memcpy(out.bytes.data(), b.data(), b.size());
        }
    }
    return SmcReadStatus::ok;
}

// The first key with a code wins, and code 0 is refused. Records are only appended, so positions
// in index_ stay valid.
bool SysfsSmcSource::add(SysfsKey k)
{
    if (k.code == 0 || index_.count(k.code))
        return false;
    // Must precede the push_back: the size before it is the new record's position, so a third key
    // gets 2.
    index_[k.code] = keys_.size();
    keys_.push_back(std::move(k));
    return true;
}

namespace {
// A key re-read from `file` at each read; `typeName` is the four-character type its entry lists.
SysfsKey fileKey(const QString& key, const QString& file, SysfsKey::Kind kind, SmcKeyInfo info, const QString& typeName,
                 VirtualSmcEntry entry)
{
    // Key, type and file in `entry` are overwritten here; whatever else the caller filled in is
    // kept.
    SysfsKey k;
    k.code = smcFourCC(key);
    k.kind = kind;
    k.info = info;
    k.path = file.toLocal8Bit();
    entry.key = key;
    entry.type = typeName;
    entry.file = file;
    k.entry = std::move(entry);
    return k;
}
} // namespace

bool SysfsSmcSource::addTemperature(const QString& key, const QString& file, VirtualSmcEntry entry)
{
    // Type and size must match what read() encodes under the same flag: 4 bytes for flt, 2 for
    // sp78.
    const bool flt = encoding_.floatTemperatures;
    return add(fileKey(key, file, SysfsKey::Kind::temperature, flt ? SmcKeyInfo{smcTypeFlt(), 4} : SmcKeyInfo{smcTypeSp78(), 2},
                       flt ? QStringLiteral("flt ") : QStringLiteral("sp78"), std::move(entry)));
}

bool SysfsSmcSource::addFanSpeed(const QString& key, const QString& file, VirtualSmcEntry entry)
{
    const bool fpe2 = encoding_.fpe2Fans;
    return add(fileKey(key, file, SysfsKey::Kind::fanSpeed, fpe2 ? SmcKeyInfo{smcTypeFpe2(), 2} : SmcKeyInfo{smcTypeFlt(), 4},
                       fpe2 ? QStringLiteral("fpe2") : QStringLiteral("flt "), std::move(entry)));
}

// Copies the bytes, at most 32 of them, so the caller's buffer need not outlive the call. `bytes`
// must hold at least min(size, 32) bytes.
bool SysfsSmcSource::addConstant(const QString& key, uint32_t type, const uint8_t* bytes, uint32_t size,
                                 VirtualSmcEntry entry)
{
    SysfsKey k;
    k.code = smcFourCC(key);
    k.kind = SysfsKey::Kind::constant;
    k.info = SmcKeyInfo{type, size};
    // Kept twice because info() answers from k.info, while read() copies constantValue whole.
    k.constantValue.info = k.info;
    std::memcpy(k.constantValue.bytes.data(), bytes, std::min<uint32_t>(size, 32));
    entry.key = key;
    entry.type = smcFourCCText(type);
    k.entry = std::move(entry);
    return add(std::move(k));
}

} // namespace mavrel::platform::detail

namespace mavrel::platform {

// A source of another type yields an empty list, not an error.
std::vector<VirtualSmcEntry> virtualSmcEntries(const SmcKeySource& source)
{
    std::vector<VirtualSmcEntry> out;
    if (auto* sysfs = dynamic_cast<const detail::SysfsSmcSource*>(&source))
        for (const auto& k : sysfs->entries())
            out.push_back(k.entry);
    return out;
}

} // namespace mavrel::platform
