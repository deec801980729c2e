#pragma once
// The SMC user client as a port. The client side (the sensors library) builds the 80-byte parameter block;
// a transport plays the driver: it reads the block's command, answers from a key source and writes the
// result code and value bytes back, exactly as the kernel driver would.
#include "tolvane/Json.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace mavrel::platform {

// Kernel return codes the transports give.
namespace smcReturn {
constexpr int32_t success = 0;
constexpr int32_t notPrivileged = static_cast<int32_t>(0xE00002C1);
constexpr int32_t badArgument = static_cast<int32_t>(0xE00002C2);
// What the kernel answers for a call on a handle that was never opened (or is closed).
constexpr int32_t invalidConnection = 0x10000003;
} // namespace smcReturn

// Where the driver reads and writes the fields of the parameter block (native byte order).
namespace smcBlock {
constexpr size_t size = 80;
constexpr size_t keyOffset = 0;
constexpr size_t dataSizeOffset = 28;
constexpr size_t dataTypeOffset = 32;
constexpr size_t resultOffset = 40;
constexpr size_t commandOffset = 42;
constexpr size_t argumentOffset = 44;
constexpr size_t bytesOffset = 48;
constexpr size_t bytesCount = 32;
constexpr uint32_t methodIndex = 2;
constexpr uint8_t readKey = 5, writeKey = 6, keyFromIndex = 8, keyInfo = 9;
constexpr uint8_t resultSuccess = 0, resultBadCommand = 0x82, resultKeyNotFound = 0x84, resultKeyNotReadable = 0x85,
                  resultKeyNotWritable = 0x86;
} // namespace smcBlock

// Four-character code helpers for the driver side (first character in the most significant byte).
uint32_t smcFourCC(const char (&text)[5]);
uint32_t smcFourCC(const QString& text); // 0 unless exactly four Latin-1 characters
QString smcFourCCText(uint32_t code);

struct SmcKeyInfo {
    uint32_t type = 0;
    uint32_t size = 0;
};

struct SmcKeyValue {
    SmcKeyInfo info;
    std::array<uint8_t, 32> bytes{};
};

enum class SmcReadStatus { ok, notFound, notReadable, permissionDenied };

// A set of keys with types and values. Implementations are safe to call from several threads at once.
class SmcKeySource {
public:
    virtual ~SmcKeySource() = default;
    // Every key, in a fixed order (the order of the by-index command).
    virtual std::vector<uint32_t> keys() const = 0;
    // The key's type and size without reading its value; nothing when the key does not exist.
    virtual std::optional<SmcKeyInfo> info(uint32_t key) const = 0;
    // Reads the current value.
    virtual SmcReadStatus read(uint32_t key, SmcKeyValue& out) const = 0;
    // A short name of the backend ("fixture", "applesmc", "hwmon").
    virtual QString backendName() const = 0;
};

// The driver side of the user client.
class SmcTransport {
public:
    virtual ~SmcTransport() = default;
    // Opens a connection; 0 when it cannot be opened.
    virtual uint32_t open() = 0;
    virtual int32_t callStructMethod(uint32_t connection, uint32_t selector, const void* input, size_t inputSize,
                                     void* output, size_t* outputSize) = 0;
    virtual void close(uint32_t connection) = 0;
};

// A transport answering from one key source. Read-only: writes are refused with "key not writable".
class KeySourceSmcTransport final : public SmcTransport {
public:
    explicit KeySourceSmcTransport(std::shared_ptr<const SmcKeySource> source);

    uint32_t open() override;
    int32_t callStructMethod(uint32_t connection, uint32_t selector, const void* input, size_t inputSize, void* output,
                             size_t* outputSize) override;
    void close(uint32_t connection) override;

    const std::shared_ptr<const SmcKeySource>& source() const { return source_; }
    // Every handle close() was given, in order (handle 0 included).
    std::vector<uint32_t> closedConnections() const;

private:
    bool isOpen(uint32_t connection) const;

    std::shared_ptr<const SmcKeySource> source_;
    mutable std::mutex mutex_;
    std::set<uint32_t> open_;
    std::vector<uint32_t> closed_;
    uint32_t nextHandle_ = 0x1003;
};

// A transport whose service does not exist: open() gives 0 and every call is refused.
class MissingSmcTransport final : public SmcTransport {
public:
    uint32_t open() override { return 0; }
    int32_t callStructMethod(uint32_t, uint32_t, const void*, size_t, void*, size_t*) override { return smcReturn::invalidConnection; }
    void close(uint32_t connection) override { closed.push_back(connection); }
    std::vector<uint32_t> closed; // only for tests on one thread
};

// How the stand-in backends encode values: the readers decode temperatures as "flt " on Apple processors and
// as "sp78" elsewhere, and fan speeds as "fpe2" on a legacy SMC and as "flt " elsewhere.
struct SmcEncoding {
    bool floatTemperatures = false;
    bool fpe2Fans = false;
};

// Value encoders of the stand-in backends and the decoders of the readers, side by side.
namespace smcEncode {
// Signed 8.8 fixed point, most significant byte first; rounded to the nearest 1/256, saturates at the ends of
// its range.
std::array<uint8_t, 2> sp78(double celsius);
// IEEE single precision, least significant byte first.
std::array<uint8_t, 4> flt(float value);
// Unsigned 14.2 fixed point, most significant byte first; saturates.
std::array<uint8_t, 2> fpe2(double value);
// A fan descriptor: bytes 4 to 15 carry the name (Latin-1, cut at 12 bytes, blank-padded).
std::array<uint8_t, 16> fds(const QString& name);
} // namespace smcEncode

namespace smcDecode {
// Signed 8.8 fixed point, most significant byte first (0x2A 0x80 → 42.5, 0xFF 0x00 → -1.0).
double sp78(uint8_t b0, uint8_t b1);
// Unsigned 14.2 fixed point, most significant byte first; the whole part only (0–16383).
int64_t fpe2Whole(uint8_t b0, uint8_t b1);
// IEEE single precision with byte 0 least significant, truncated toward zero; nothing when not finite or
// outside the 64-bit range.
std::optional<int64_t> fltWhole(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
} // namespace smcDecode

uint32_t smcTypeSp78();
uint32_t smcTypeFlt();
uint32_t smcTypeFpe2();
uint32_t smcTypeFds();
uint32_t smcTypeUi8();

// Fixture backend: {"keys": {"TC0P": {"type": "sp78", "bytes": "2a80"}, ...}} with optional per-key
// "size" (defaults to the byte count) and "status" ("notReadable" or "permissionDenied") to stage failures.
// Keys are served in code order. Throws std::runtime_error on a malformed document.
std::shared_ptr<const SmcKeySource> makeFixtureSmcSource(const tolvane::Json& document);
std::shared_ptr<const SmcKeySource> loadFixtureSmcSource(const QString& path);

// The applesmc driver's sysfs folder under sysRoot, or nothing when the machine has none.
std::optional<QString> findAppleSmcFolder(const QString& sysRoot);
// applesmc backend: the temperature labels are the real keys. Nothing when the folder is absent.
std::shared_ptr<const SmcKeySource> makeAppleSmcSysfsSource(const QString& sysRoot, SmcEncoding encoding);

// One key served by the virtual SMC, for diagnostics.
struct VirtualSmcEntry {
    QString key;
    QString type;
    QString chip;   // hwmon name
    QString label;  // the sensor's label, or its file stem
    QString file;   // the value file read on each read (empty for constant keys)
};

// Virtual SMC over /sys/class/hwmon under sysRoot (never null; may hold no keys).
std::shared_ptr<const SmcKeySource> makeHwmonVirtualSmcSource(const QString& sysRoot, SmcEncoding encoding);
// The keys a virtual SMC serves and where each comes from; empty for other sources.
std::vector<VirtualSmcEntry> virtualSmcEntries(const SmcKeySource& source);

// The machine's SMC: applesmc when present, else the virtual SMC over hwmon.
std::shared_ptr<SmcTransport> openSystemSmcTransport(SmcEncoding encoding, const QString& sysRoot = QStringLiteral("/sys"));

} // namespace mavrel::platform
