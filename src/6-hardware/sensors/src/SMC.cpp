/*
 * Converts between four-character texts and the 32-bit codes that name SMC keys and data types,
 * and checks raw selector and result numbers before they become enumerators. Decoding of numeric
 * values is handed on to platform::smcDecode.
 */
#include "mavrel/sensors/SMC.h"

#include "mavrel/platform/smc/SmcTransport.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace mavrel {

std::optional<uint32_t> fourCharCodeIfValid(const QString& text)
{
    // Four characters (a surrogate pair counts as one); the code is built from the UTF-8 bytes, so bytes of
    // a non-ASCII character beyond the fourth shift the first ones out.
    int characters = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++characters;
    }
    if (characters != 4)
        return std::nullopt;
    uint32_t code = 0;
    // The first byte ends up highest: "TC0P" gives 0x54433050.
    for (char byte : text.toUtf8())
        code = (code << 8) | uint8_t(byte);
    return code;
}

// The throwing form suits fixed texts, as in SMCDataTypes below; text of unknown length belongs in
// fourCharCodeIfValid().
uint32_t fourCharCode(const QString& text)
{
    if (auto code = fourCharCodeIfValid(text))
        return *code;
    throw std::invalid_argument("A four-character code needs exactly four characters: \"" + text.toStdString() + "\"");
}

QString fourCharCodeText(uint32_t code)
{
    QString s;
    s.reserve(4);
    // Each byte becomes one character, so the result has length four even for code 0. Only ASCII
    // texts survive the round trip.
    for (int shift = 24; shift >= 0; shift -= 8)
        s.append(QChar(char16_t((code >> shift) & 0xFF)));
    return s;
}

namespace SMCDataTypes {
const SMCDataType& flt()
{
    // The trailing blank is part of the name; without it the text has three characters and
    // fourCharCode() throws.
    static const SMCDataType t{fourCharCode(QStringLiteral("flt ")), 4};
    return t;
}
const SMCDataType& sp78()
{
    static const SMCDataType t{fourCharCode(QStringLiteral("sp78")), 2};
    return t;
}
const SMCDataType& fds()
{
    static const SMCDataType t{fourCharCode(QStringLiteral("{fds")), 16};
    return t;
}
} // namespace SMCDataTypes

int64_t intFromFPE2(uint8_t b0, uint8_t b1) { return platform::smcDecode::fpe2Whole(b0, b1); }

std::optional<int64_t> intFromFLT(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return platform::smcDecode::fltWhole(b0, b1, b2, b3);
}

double doubleFromSP78(uint8_t b0, uint8_t b1) { return platform::smcDecode::sp78(b0, b1); }

std::optional<SMCStructure::Selector> SMCStructure::selectorFromRawValue(uint8_t raw)
{
    switch (raw) {
    case 2: case 5: case 6: case 8: case 9: return static_cast<Selector>(raw);
    default: return std::nullopt;
    }
}

std::optional<SMCStructure::Result> SMCStructure::resultFromRawValue(uint8_t raw)
{
    // Both ends of the range count: 0x82 and 0x89 are accepted, 0x81 and 0x8A are not.
    if (raw == 0 || raw == 1 || (raw >= 0x82 && raw <= 0x89))
        return static_cast<Result>(raw);
    return std::nullopt;
}

} // namespace mavrel
