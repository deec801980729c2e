#include "SensorTestSupport.h"
#include "mavrel/sensors/SMC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace mavrel;

TEST(SmcCodes, TextAndCodeConvertBothWays)
{
    EXPECT_EQ(fourCharCode(QStringLiteral("TC0P")), 0x54433050u);
    EXPECT_EQ(fourCharCodeText(0x54433050u), QStringLiteral("TC0P"));
    // The keys include a space, a percent sign and a brace, so the round trip must not trim or
    // filter characters.
    for (const char* key : {"F0Ac", "TH%A", "flt ", "{fds", "Tp0i"})
        EXPECT_EQ(fourCharCodeText(fourCharCode(QString::fromLatin1(key))), QString::fromLatin1(key)) << key;
}

TEST(SmcCodes, ZeroByteStaysAFourthCharacter)
{
    const QString text = fourCharCodeText(0x54433000u);
    ASSERT_EQ(text.size(), 4);
    EXPECT_EQ(text[3].unicode(), 0);
    EXPECT_EQ(text.left(3), QStringLiteral("TC0"));
}

TEST(SmcCodes, TextOfAnotherLengthIsRefused)
{
    // Five characters and none are both refused by exception, while the IfValid form reports a
    // wrong length as an empty optional.
    EXPECT_THROW(fourCharCode(QStringLiteral("Tp10i")), std::invalid_argument);
    EXPECT_THROW(fourCharCode(QString()), std::invalid_argument);
    EXPECT_FALSE(fourCharCodeIfValid(QStringLiteral("TC0")).has_value());
}

TEST(SmcDataTypes, ConstantsCarryTheirTextAndSize)
{
    EXPECT_EQ(fourCharCodeText(SMCDataTypes::flt().type), QStringLiteral("flt "));
    EXPECT_EQ(SMCDataTypes::flt().size, 4u);
    EXPECT_EQ(fourCharCodeText(SMCDataTypes::sp78().type), QStringLiteral("sp78"));
    EXPECT_EQ(SMCDataTypes::sp78().size, 2u);
    EXPECT_EQ(fourCharCodeText(SMCDataTypes::fds().type), QStringLiteral("{fds"));
    EXPECT_EQ(SMCDataTypes::fds().size, 16u);
    EXPECT_NE(SMCDataTypes::flt(), SMCDataTypes::sp78());
    EXPECT_EQ((SMCDataType{SMCDataTypes::flt().type, 4}), SMCDataTypes::flt());
}

TEST(SmcDecoders, Fpe2KeepsTheWholePart)
{
    // The two bytes form a big-endian number in quarters: 0x1F40 is 8000, and 8000 / 4 = 2000. The
    // largest input, 0xFFFF, gives 16383.75 and so 16383.
    EXPECT_EQ(intFromFPE2(0x1F, 0x40), 2000);
    EXPECT_EQ(intFromFPE2(0xFF, 0xFF), 16383);
    EXPECT_EQ(intFromFPE2(0x00, 0x03), 0);
    EXPECT_EQ(intFromFPE2(0x12, 0xC3), 1200); // the fraction bits are dropped
}

TEST(SmcDecoders, FltTruncatesTowardZero)
{
    // The bytes come least significant first, so they read as 0x42260000, which is 41.5 as a
    // float.
    EXPECT_EQ(intFromFLT(0x00, 0x00, 0x26, 0x42), 41); // 41.5
    const auto enc = [](float v) {
        uint32_t r;
        std::memcpy(&r, &v, 4);
        return intFromFLT(uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), uint8_t(r >> 24));
    };
    // Rounding down would give -4 here; the fraction is cut off instead.
    EXPECT_EQ(enc(-3.7f), -3);
    EXPECT_EQ(enc(41.9f), 41);
    EXPECT_EQ(enc(6000.0f), 6000);
    // NaN, infinity and values too large for an int have no integer form and must come back empty,
    // as converting them directly would be undefined behaviour.
    EXPECT_FALSE(enc(std::nanf("")).has_value());
    EXPECT_FALSE(enc(INFINITY).has_value());
    EXPECT_FALSE(enc(1e30f).has_value());
}

TEST(SmcDecoders, Sp78IsSignedEightDotEight)
{
    // The first byte is the signed whole part and the second counts 1/256 steps: 0x2A80 is 10880,
    // and 10880 / 256 = 42.5. 0x8000 is the lowest value, -128.
    struct Case { uint8_t b0, b1; double expected; } cases[] = {
        {0x2A, 0x80, 42.5}, {0xFF, 0x00, -1.0}, {0x00, 0xFF, 255.0 / 256.0}, {0x80, 0x00, -128.0},
        {0x7F, 0xFF, 127.99609375}, {0x3A, 0x40, 58.25}, {0x00, 0x00, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(doubleFromSP78(c.b0, c.b1), c.expected) << int(c.b0) << " " << int(c.b1);
}

TEST(SmcDecoders, EncodersOfTheStandInsRoundTrip)
{
    // Each value is a whole number of 1/256 steps, so the trip through two bytes loses nothing and
    // exact equality is fair.
    for (double t : {42.5, -1.0, 0.0, 58.25, 99.99609375}) {
        const auto b = platform::smcEncode::sp78(t);
        EXPECT_DOUBLE_EQ(doubleFromSP78(b[0], b[1]), t);
    }
    // Out of range saturates instead of wrapping into a negative temperature.
    auto hot = platform::smcEncode::sp78(300.0);
    EXPECT_GT(doubleFromSP78(hot[0], hot[1]), 127.0);
    auto f = platform::smcEncode::flt(1234.75f);
    EXPECT_EQ(intFromFLT(f[0], f[1], f[2], f[3]), 1234);
    auto p = platform::smcEncode::fpe2(2000);
    EXPECT_EQ(intFromFPE2(p[0], p[1]), 2000);
    // Saturates too: the result is the largest value the format holds, not the low bits of a
    // wrapped number.
    auto big = platform::smcEncode::fpe2(1e9);
    EXPECT_EQ(intFromFPE2(big[0], big[1]), 16383);
}

// A temperature between two steps of 1/256 takes the nearest step, on both sides of zero.
TEST(SmcDecoders, Sp78EncodingRoundsToTheNearestStep)
{
    struct Case { double celsius; uint8_t b0, b1; } cases[] = {
        {45.3, 0x2D, 0x4D},   // 11596.8 → 11597
        {45.301, 0x2D, 0x4D}, // 11597.056 → 11597
        {-10.3, 0xF5, 0xB3},  // −2636.8 → −2637
        {0.001, 0x00, 0x00},  // 0.256 → 0
        {0.003, 0x00, 0x01},  // 0.768 → 1
    };
    for (const auto& c : cases) {
        const auto b = platform::smcEncode::sp78(c.celsius);
        EXPECT_EQ(b[0], c.b0) << c.celsius;
        EXPECT_EQ(b[1], c.b1) << c.celsius;
        // Rounding to the nearest step can be off by at most half a step, that is 0.5 / 256.
        EXPECT_NEAR(doubleFromSP78(b[0], b[1]), c.celsius, 0.5 / 256.0) << c.celsius;
    }
}

TEST(SmcStructure, NewBlockIsAllZeros)
{
    SMCStructure s;
    uint8_t raw[80];
    // Copying the raw bytes also checks the padding between fields, which a comparison field by
    // field would miss.
    std::memcpy(raw, &s, 80);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(raw[i], 0) << "offset " << i;
}

TEST(SmcStructure, FieldsLandAtTheirWireOffsets)
{
    // The fields get distinct byte patterns, so a field that moved or changed its width shows up
    // at a wrong offset.
    SMCStructure s;
    s.key = fourCharCode(QStringLiteral("TC0P"));
    s.keyInfo.dataSize = 0x11223344;
    s.keyInfo.dataType = 0x55667788;
    s.keyInfo.dataAttributes = 0x99;
    s.result = 0xAA;
    s.data8 = 5;
    s.data32 = 0xDDCCBBEE;
    s.bytes[0] = 0xF1;
    s.bytes[31] = 0xF2;
    uint8_t raw[80];
    std::memcpy(raw, &s, 80);
    // Native (little-endian) order: the key TC0P is 50 30 43 54 at offsets 0 to 3.
    EXPECT_EQ(raw[0], 0x50); EXPECT_EQ(raw[1], 0x30); EXPECT_EQ(raw[2], 0x43); EXPECT_EQ(raw[3], 0x54);
    EXPECT_EQ(raw[28], 0x44); EXPECT_EQ(raw[31], 0x11);
    EXPECT_EQ(raw[32], 0x88); EXPECT_EQ(raw[35], 0x55);
    EXPECT_EQ(raw[36], 0x99);
    EXPECT_EQ(raw[40], 0xAA);
    EXPECT_EQ(raw[42], 5);
    EXPECT_EQ(raw[44], 0xEE); EXPECT_EQ(raw[47], 0xDD);
    EXPECT_EQ(raw[48], 0xF1); EXPECT_EQ(raw[79], 0xF2);
    // These offsets follow the one-byte fields at 36 and 42, and must stay zero although their
    // neighbours are set.
    EXPECT_EQ(raw[37], 0); EXPECT_EQ(raw[43], 0);
}

TEST(SmcStructure, SelectorsAndResultsConvertFromRawValues)
{
    EXPECT_EQ(SMCStructure::selectorFromRawValue(5), SMCStructure::Selector::kSMCReadKey);
    EXPECT_EQ(SMCStructure::selectorFromRawValue(9), SMCStructure::Selector::kSMCGetKeyInfo);
    EXPECT_EQ(SMCStructure::selectorFromRawValue(2), SMCStructure::Selector::kSMCHandleYPCEvent);
    // Unlisted numbers must give an empty optional, not an enum value without a name.
    for (int raw : {0, 1, 3, 4, 7, 10, 255})
        EXPECT_FALSE(SMCStructure::selectorFromRawValue(uint8_t(raw)).has_value()) << raw;
    EXPECT_EQ(SMCStructure::resultFromRawValue(0x84), SMCStructure::Result::kSMCKeyNotFound);
    EXPECT_EQ(SMCStructure::resultFromRawValue(0x89), SMCStructure::Result::kSMCBadArgumentError);
    EXPECT_EQ(SMCStructure::resultFromRawValue(1), SMCStructure::Result::kSMCError);
    for (int raw : {2, 0x81, 0x8A, 0xFF})
        EXPECT_FALSE(SMCStructure::resultFromRawValue(uint8_t(raw)).has_value()) << raw;
}
