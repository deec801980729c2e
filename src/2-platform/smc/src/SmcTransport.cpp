/*
 * Plays the driver's side of the SMC user client over a key source, and holds the value encoders
 * and decoders that fix each type's byte order. A caller opens a handle, passes whole parameter
 * blocks through callStructMethod and closes the handle. Failures show at two levels: a kernel
 * return code leaves the output untouched, while a driver result travels in the block's result
 * byte under a success return. The mutex covers only the handle lists; the key source is called
 * outside it and must cope with several threads itself.
 */
#include "mavrel/platform/smc/SmcTransport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace mavrel::platform {

// The parameter type admits only arrays of five characters, that is four plus the terminator. The
// step through uint8_t keeps a negative char from spreading its sign over the higher bytes. "TC0P"
// gives 0x54433050.
uint32_t smcFourCC(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8)
        | uint32_t(uint8_t(text[3]));
}

uint32_t smcFourCC(const QString& text)
{
    if (text.size() != 4)
        return 0;
    uint32_t code = 0;
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return 0;
        code = (code << 8) | c.unicode();
    }
    return code;
}

// The reverse of smcFourCC, top byte first. Code 0 gives four null characters, not an empty
// string.
QString smcFourCCText(uint32_t code)
{
    QString s(4, QChar(0));
    for (int i = 0; i < 4; ++i)
        s[i] = QChar(char16_t((code >> (24 - 8 * i)) & 0xFF));
    return s;
}

uint32_t smcTypeSp78() { return smcFourCC("sp78"); }
uint32_t smcTypeFlt() { return smcFourCC("flt "); }
uint32_t smcTypeFpe2() { return smcFourCC("fpe2"); }
uint32_t smcTypeFds() { return smcFourCC("{fds"); }
uint32_t smcTypeUi8() { return smcFourCC("ui8 "); }

namespace smcEncode {

std::array<uint8_t, 2> sp78(double celsius)
{
    // NaN would pass through the clamp and make the integer cast undefined, so non-finite input
    // becomes 0. 42.5 scales to 10880, which is 0x2A80.
    double scaled = std::isfinite(celsius) ? std::round(celsius * 256.0) : 0.0;
    // Clamping has to precede the cast, since converting an out-of-range double to int16_t is
    // undefined. 200 degrees ends as 0x7FFF, just under 128.
    scaled = std::clamp(scaled, -32768.0, 32767.0);
    const auto raw = static_cast<uint16_t>(static_cast<int16_t>(scaled));
    return {uint8_t(raw >> 8), uint8_t(raw & 0xFF)};
}

// Shifting the bits fixes the byte order whatever the host's is: 1.0 is 0x3F800000 and gives 00 00
// 80 3F.
std::array<uint8_t, 4> flt(float value)
{
    const auto raw = std::bit_cast<uint32_t>(value);
    return {uint8_t(raw), uint8_t(raw >> 8), uint8_t(raw >> 16), uint8_t(raw >> 24)};
}

// Counts in quarters: 1200 becomes 4800, or 0x12C0. Negative and non-finite values become 0, and
// the top is 16383.75.
std::array<uint8_t, 2> fpe2(double value)
{
    double scaled = std::isfinite(value) ? std::round(value * 4.0) : 0.0;
    scaled = std::clamp(scaled, 0.0, 65535.0);
    const auto raw = static_cast<uint16_t>(scaled);
    return {uint8_t(raw >> 8), uint8_t(raw & 0xFF)};
}

std::array<uint8_t, 16> fds(const QString& name)
{
    std::array<uint8_t, 16> out{};
    for (int i = 4; i < 16; ++i)
        out[i] = ' ';
    const QByteArray latin = name.toLatin1();
    for (int i = 0; i < 12 && i < latin.size(); ++i)
        out[4 + i] = uint8_t(latin[i]);
    return out;
}

} // namespace smcEncode

namespace smcDecode {

double sp78(uint8_t b0, uint8_t b1)
{
    // The signed cast restores negative values: 0xFF00 is 65280 unsigned but -256 here, which
    // gives -1.0.
    const auto raw = static_cast<int16_t>(static_cast<uint16_t>((uint16_t(b0) << 8) | b1));
    return double(raw) / 256.0;
}

// The high byte counts 256 quarters, hence 64 whole units: 0x12 0xC0 gives 18 * 64 + 192 / 4 =
// 1200. The integer division drops the fraction held in the low two bits.
int64_t fpe2Whole(uint8_t b0, uint8_t b1) { return int64_t(b0) * 64 + int64_t(b1) / 4; }

std::optional<int64_t> fltWhole(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    const uint32_t raw = uint32_t(b0) | (uint32_t(b1) << 8) | (uint32_t(b2) << 16) | (uint32_t(b3) << 24);
    const float value = std::bit_cast<float>(raw);
    // Beyond ±2^63 the conversion has no result.
    if (!std::isfinite(value) || value >= 9223372036854775808.0f || value < -9223372036854775808.0f)
        return std::nullopt;
    return static_cast<int64_t>(value); // truncates toward zero
}

} // namespace smcDecode

KeySourceSmcTransport::KeySourceSmcTransport(std::shared_ptr<const SmcKeySource> source) : source_(std::move(source)) {}

// Without a source no handle is ever given out, so callStructMethod stops at its handle check and
// does not reach the null pointer. Handles step by 4 (0x1003, 0x1007) and closing one does not
// make it available again.
uint32_t KeySourceSmcTransport::open()
{
    if (!source_)
        return 0;
    std::lock_guard lock(mutex_);
    const uint32_t handle = nextHandle_;
    nextHandle_ += 4;
    open_.insert(handle);
    return handle;
}

// An unknown or already closed handle changes nothing in the open set but is still recorded.
void KeySourceSmcTransport::close(uint32_t connection)
{
    std::lock_guard lock(mutex_);
    open_.erase(connection);
    closed_.push_back(connection);
}

std::vector<uint32_t> KeySourceSmcTransport::closedConnections() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

// Takes the mutex itself, so it must not be called with the lock held: std::mutex is not
// recursive. The lock ends with the check, so a close() on another thread does not stop a call
// that has already passed it.
bool KeySourceSmcTransport::isOpen(uint32_t connection) const
{
    std::lock_guard lock(mutex_);
    return connection != 0 && open_.count(connection) > 0;
}

namespace {

// memcpy avoids any demand on the block's alignment and keeps the native byte order.
uint32_t loadU32(const uint8_t* block, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, block + offset, 4);
    return v;
}

void storeU32(uint8_t* block, size_t offset, uint32_t v) { std::memcpy(block + offset, &v, 4); }

} // namespace

int32_t KeySourceSmcTransport::callStructMethod(uint32_t connection, uint32_t selector, const void* input,
                                                size_t inputSize, void* output, size_t* outputSize)
{
    // Comes before the argument checks, so a closed handle is reported as such even when the
    // arguments are bad too.
    if (!isOpen(connection))
        return smcReturn::invalidConnection;
    if (selector != smcBlock::methodIndex || !input || !output || !outputSize || inputSize != smcBlock::size
        || *outputSize < smcBlock::size)
        return smcReturn::badArgument;

    // Working on copies lets input and output be the same buffer, and the caller's output is
    // written only once the answer is complete.
    uint8_t in[smcBlock::size];
    std::memcpy(in, input, smcBlock::size);
    uint8_t out[smcBlock::size] = {};
    std::memcpy(out, in, smcBlock::bytesOffset); // the driver echoes the header it was given

    const uint32_t key = loadU32(in, smcBlock::keyOffset);
    const uint8_t command = in[smcBlock::commandOffset];
    uint8_t result = smcBlock::resultSuccess;

    switch (command) {
    case smcBlock::readKey: {
        SmcKeyValue value;
        switch (source_->read(key, value)) {
        case SmcReadStatus::ok: {
            // The caller's requested size decides how many bytes come back; the value fills them from byte 0.
            const uint32_t requested = std::min<uint32_t>(loadU32(in, smcBlock::dataSizeOffset), smcBlock::bytesCount);
            const uint32_t available = std::min<uint32_t>(value.info.size, smcBlock::bytesCount);
            // Copies the smaller of the two sizes. A two-byte key requested with size 4 fills two
            // bytes and leaves the rest 0; a requested size of 0 copies nothing and still
            // succeeds.
            std::memcpy(out + smcBlock::bytesOffset, value.bytes.data(), std::min(requested, available));
            break;
        }
        case SmcReadStatus::notFound: result = smcBlock::resultKeyNotFound; break;
        case SmcReadStatus::notReadable: result = smcBlock::resultKeyNotReadable; break;
        // The one source status that becomes a kernel return code; it leaves before output and
        // outputSize are written.
        case SmcReadStatus::permissionDenied: return smcReturn::notPrivileged;
        }
        break;
    }
    case smcBlock::keyInfo: {
        if (auto info = source_->info(key)) {
            storeU32(out, smcBlock::dataSizeOffset, info->size);
            storeU32(out, smcBlock::dataTypeOffset, info->type);
        } else {
            result = smcBlock::resultKeyNotFound;
        }
        break;
    }
    case smcBlock::keyFromIndex: {
        const uint32_t index = loadU32(in, smcBlock::argumentOffset);
        // The position in this list is the index, so walking the keys by index relies on the
        // source keeping its order between calls.
        const auto keys = source_->keys();
        if (index < keys.size())
            storeU32(out, smcBlock::keyOffset, keys[index]);
        else
            result = smcBlock::resultKeyNotFound;
        break;
    }
    case smcBlock::writeKey: result = smcBlock::resultKeyNotWritable; break;
    default: result = smcBlock::resultBadCommand; break;
    }

    // Replaces the caller's own byte, which the header echo had copied here.
    out[smcBlock::resultOffset] = result;
    std::memcpy(output, out, smcBlock::size);
    *outputSize = smcBlock::size;
    return smcReturn::success;
}

std::shared_ptr<SmcTransport> openSystemSmcTransport(SmcEncoding encoding, const QString& sysRoot)
{
    // The applesmc source is null when its folder is absent. The hwmon source is never null, so
    // open() gives a handle even on a machine without sensors.
    if (auto applesmc = makeAppleSmcSysfsSource(sysRoot, encoding))
        return std::make_shared<KeySourceSmcTransport>(std::move(applesmc));
    return std::make_shared<KeySourceSmcTransport>(makeHwmonVirtualSmcSource(sysRoot, encoding));
}

} // namespace mavrel::platform
