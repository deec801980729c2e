#pragma once
// SMC key codes, data types, value decoders and the 80-byte parameter block.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace mavrel {

// The 32 value bytes of one key, byte 0 first.
using SMCBytes = std::array<uint8_t, 32>;

// Text of exactly four characters to its four-character code (first character in the most significant byte).
// Throws std::invalid_argument for any other length.
uint32_t fourCharCode(const QString& text);
// The same, or nothing for a text that is not four characters long.
std::optional<uint32_t> fourCharCodeIfValid(const QString& text);
// A code to its four characters; every byte becomes one character (a zero byte becomes U+0000).
QString fourCharCodeText(uint32_t code);

struct SMCDataType {
    uint32_t type = 0;
    uint32_t size = 0;
    bool operator==(const SMCDataType&) const = default;
};

struct SMCKey {
    uint32_t code = 0;
    SMCDataType info;
    bool operator==(const SMCKey&) const = default;
};

namespace SMCDataTypes {
const SMCDataType& flt();  // "flt ", 4 bytes
const SMCDataType& sp78(); // "sp78", 2 bytes
const SMCDataType& fds();  // "{fds", 16 bytes
} // namespace SMCDataTypes

// The readers' names for the SMC value decoders (platform::smcDecode, beside the encoders).
int64_t intFromFPE2(uint8_t b0, uint8_t b1);
std::optional<int64_t> intFromFLT(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
double doubleFromSP78(uint8_t b0, uint8_t b1);

// The parameter block that crosses into the driver on every request. Native byte order; every field and gap
// is named so a new block is all zeros.
struct SMCStructure {
    struct SMCVersion {
        uint8_t major = 0;
        uint8_t minor = 0;
        uint8_t build = 0;
        uint8_t reserved = 0;
        uint16_t release = 0;
    };
    struct SMCPLimitData {
        uint16_t version = 0;
        uint16_t length = 0;
        uint32_t cpuPLimit = 0;
        uint32_t gpuPLimit = 0;
        uint32_t memPLimit = 0;
    };
    // Nine bytes inside the block; the field after it starts at offset 37.
    struct __attribute__((packed)) SMCKeyInfoData {
        uint32_t dataSize = 0;
        uint32_t dataType = 0;
        uint8_t dataAttributes = 0;
    };

    enum class Selector : uint8_t {
        kSMCHandleYPCEvent = 2,
        kSMCReadKey = 5,
        kSMCWriteKey = 6,
        kSMCGetKeyFromIndex = 8,
        kSMCGetKeyInfo = 9,
    };
    enum class Result : uint8_t {
        kSMCSuccess = 0,
        kSMCError = 1,
        kSMCBadCommand = 0x82,
        kSMCBadParameter = 0x83,
        kSMCKeyNotFound = 0x84,
        kSMCKeyNotReadable = 0x85,
        kSMCKeyNotWritable = 0x86,
        kSMCKeySizeMismatch = 0x87,
        kSMCFramingError = 0x88,
        kSMCBadArgumentError = 0x89,
    };
    static std::optional<Selector> selectorFromRawValue(uint8_t raw);
    static std::optional<Result> resultFromRawValue(uint8_t raw);

    uint32_t key = 0;
    SMCVersion vers;
    uint8_t gap10[2] = {0, 0};
    SMCPLimitData pLimitData;
    SMCKeyInfoData keyInfo;
    uint8_t gap37 = 0;
    uint16_t padding = 0;
    uint8_t result = 0; // the SMC's result code, set by the driver
    uint8_t status = 0;
    uint8_t data8 = 0;
    uint8_t gap43 = 0;
    uint32_t data32 = 0;
    SMCBytes bytes{};
};

static_assert(sizeof(SMCStructure::SMCVersion) == 6 && alignof(SMCStructure::SMCVersion) == 2);
static_assert(sizeof(SMCStructure::SMCPLimitData) == 16 && alignof(SMCStructure::SMCPLimitData) == 4);
static_assert(sizeof(SMCStructure::SMCKeyInfoData) == 9);
static_assert(sizeof(SMCStructure) == 80 && alignof(SMCStructure) == 4);
static_assert(offsetof(SMCStructure, key) == 0);
static_assert(offsetof(SMCStructure, vers) == 4);
static_assert(offsetof(SMCStructure, pLimitData) == 12);
static_assert(offsetof(SMCStructure, keyInfo) == 28);
static_assert(offsetof(SMCStructure, keyInfo) + offsetof(SMCStructure::SMCKeyInfoData, dataType) == 32);
static_assert(offsetof(SMCStructure, keyInfo) + offsetof(SMCStructure::SMCKeyInfoData, dataAttributes) == 36);
static_assert(offsetof(SMCStructure, padding) == 38);
static_assert(offsetof(SMCStructure, result) == 40);
static_assert(offsetof(SMCStructure, status) == 41);
static_assert(offsetof(SMCStructure, data8) == 42);
static_assert(offsetof(SMCStructure, data32) == 44);
static_assert(offsetof(SMCStructure, bytes) == 48);

} // namespace mavrel
