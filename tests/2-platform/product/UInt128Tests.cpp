/*
 * Pins down UInt128, an unsigned 128-bit integer built from an upper and a lower 64-bit half. The
 * cases cluster where the halves meet (2^64), at both ends of the range and at zero divisors. Many
 * operations come in several forms that differ only in how they treat a result that does not fit:
 * wrap, report a flag, return nothing, throw or stop the process. The tests hold these forms
 * apart, and the death tests at the end fix the messages of the stopping ones.
 */
#include "mavrel/UInt128.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>
#include <unordered_set>

using mavrel::UInt128;
using mavrel::UInt128Error;

namespace {
const UInt128 kMax = UInt128::max();
// The two-argument constructor takes the upper half first, so this is 2^64, the smallest value
// that needs the upper half.
const UInt128 k2to64 = UInt128(1, 0);
} // namespace

TEST(UInt128Parse, PrefixedTextTable)
{
    // An empty expected value means the text must be refused.
    struct Case {
        QString text;
        std::optional<UInt128> expected;
    };
    // A sign may follow the 0x prefix but not precede it, prefixes are lower case, and a minus is
    // accepted only on zero. The last two rows are both 2^128, one above the maximum.
    const Case cases[] = {
        {"0x1F", UInt128(31)},
        {"0x1f", UInt128(31)},
        {"0x+1f", UInt128(31)},
        {"0x+ff", UInt128(255)},
        {"0x-0", UInt128(0)},
        {"0b101", UInt128(5)},
        {"0o17", UInt128(15)},
        {"-0", UInt128(0)},
        {"-000", UInt128(0)},
        {"+42", UInt128(42)},
        {"7", UInt128(7)},
        {"340282366920938463463374607431768211455", kMax},
        {"0xffffffffffffffffffffffffffffffff", kMax},
        {"0X1F", std::nullopt},
        {"0b", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1_000", std::nullopt},
        {"00x1", std::nullopt},
        {"0b102", std::nullopt},
        {"-1", std::nullopt},
        {"-0x5", std::nullopt},
        {"+-1", std::nullopt},
        {"１", std::nullopt}, // a digit outside ASCII
        {"340282366920938463463374607431768211456", std::nullopt},
        {"0x100000000000000000000000000000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.expected) {
            EXPECT_EQ(UInt128::fromUnparsedString(c.text), *c.expected);
            EXPECT_EQ(UInt128::fromLiteral(c.text), *c.expected);
        } else {
            EXPECT_THROW(UInt128::fromUnparsedString(c.text), UInt128Error);
            // fromLiteral never throws here: bad text gives zero, which a caller cannot tell from
            // a parsed "0".
            EXPECT_EQ(UInt128::fromLiteral(c.text), UInt128());
        }
    }
    EXPECT_EQ(UInt128::fromLiteral("zz"), UInt128());
    EXPECT_THROW(UInt128::fromUnparsedString("zz"), UInt128Error);
    // The plain decimal form knows no prefixes.
    EXPECT_EQ(UInt128::fromDecimal("123"), UInt128(123));
    EXPECT_EQ(UInt128::fromDecimal("-0"), UInt128(0));
    // The prefix is refused, not read as a 0 followed by rubbish.
    EXPECT_FALSE(UInt128::fromDecimal("0x10"));
    EXPECT_FALSE(UInt128::fromDecimal("ff"));
}

TEST(UInt128Text, RadixPrinting)
{
    // Zero must still print one digit; a loop that divides until nothing is left would print an
    // empty string.
    for (int radix = 2; radix <= 36; ++radix)
        EXPECT_EQ(UInt128().toString(radix, radix % 2 == 0), "0");
    // 128 bits at 4 bits per digit make 32 digits.
    EXPECT_EQ(kMax.toString(16, true), QString(32, u'F'));
    EXPECT_EQ(kMax.toString(16, false), QString(32, u'f'));
    EXPECT_EQ(UInt128(255).toString(2, false), "11111111");
    EXPECT_EQ(kMax.description(), "340282366920938463463374607431768211455");
    // 35 is the highest single digit in the largest radix.
    EXPECT_EQ(UInt128(35).toString(36, true), "Z");
    EXPECT_EQ(k2to64.toString(10, false), "18446744073709551616");
    // Printing and parsing agree in every radix with a prefix.
    const UInt128 v = UInt128(0x0123456789abcdefULL, 0xfedcba9876543210ULL);
    EXPECT_EQ(UInt128::fromUnparsedString("0x" + v.toString(16, false)), v);
    // Octal digits take 3 bits and 64 is not a multiple of 3, so one digit straddles the two
    // halves.
    EXPECT_EQ(UInt128::fromUnparsedString("0o" + v.toString(8, false)), v);
    EXPECT_EQ(UInt128::fromUnparsedString("0b" + v.toString(2, false)), v);
    EXPECT_EQ(UInt128::fromUnparsedString(v.description()), v);
}

TEST(UInt128Bits, Counts)
{
    // Zero has no set bit to stop at, so both counts give the full width.
    EXPECT_EQ(UInt128().leadingZeroBitCount(), 128);
    EXPECT_EQ(UInt128().trailingZeroBitCount(), 128);
    EXPECT_EQ(UInt128().significantBits(), UInt128(0));
    EXPECT_EQ(UInt128(1).significantBits(), UInt128(1));
    EXPECT_EQ(kMax.significantBits(), UInt128(128));
    EXPECT_EQ(kMax.nonzeroBitCount(), 128);
    // The one set bit is bit 64, leaving bits 65 to 127 above it: 63 zeros.
    EXPECT_EQ(k2to64.leadingZeroBitCount(), 63);
    EXPECT_EQ(k2to64.trailingZeroBitCount(), 64);
    EXPECT_EQ(UInt128(0).signum(), 0);
    EXPECT_EQ(UInt128(9).signum(), 1);
}

TEST(UInt128Bits, ShiftsAndBytes)
{
    // The masking form takes the count modulo 128: 130 becomes 2, and 1 << 2 is 4. The plain
    // operator on the next line shifts everything out instead.
    EXPECT_EQ(UInt128(1).maskingShiftLeft(UInt128(130)), UInt128(4));
    EXPECT_EQ(UInt128(1) << 130, UInt128(0));
    // A negative count shifts the other way: 8 << -3 is 8 >> 3.
    EXPECT_EQ(UInt128(8) << -3, UInt128(1));
    EXPECT_EQ(UInt128(8) >> -3, UInt128(64));
    EXPECT_EQ(kMax << -128, UInt128(0));
    EXPECT_EQ(kMax >> 128, UInt128(0));
    EXPECT_EQ(kMax >> UInt128(127), UInt128(1));
    const UInt128 s64 = UInt128(1).maskingShiftLeft(UInt128(64));
    EXPECT_EQ(s64.upperBits(), 1u);
    EXPECT_EQ(s64.lowerBits(), 0u);
    // A shift past 64 takes its result from the upper half alone: 68 - 64 = 4, and 0xF0 >> 4 is
    // 0xF.
    EXPECT_EQ(UInt128(0xF0, 0x0F).maskingShiftRight(UInt128(68)), UInt128(0xF));
    // A zero count is an edge case: carrying bits between halves with a shift by 64 - n would
    // shift a 64-bit word by 64, which C++ leaves undefined.
    EXPECT_EQ(UInt128(0xAB).maskingShiftLeft(UInt128(0)), UInt128(0xAB));

    const UInt128 bytes(0x0102030405060708ULL, 0x090A0B0C0D0E0F10ULL);
    const UInt128 swapped = bytes.byteSwapped();
    EXPECT_EQ(swapped, UInt128(0x100F0E0D0C0B0A09ULL, 0x0807060504030201ULL));
    // This and the next line hold on a little-endian host, where the big-endian form is the
    // swapped one.
    EXPECT_EQ(bytes.bigEndian(), swapped);
    EXPECT_EQ(bytes.littleEndian(), bytes);
    EXPECT_EQ(UInt128::fromBigEndian(swapped), bytes);
    const auto words = (k2to64 + UInt128(5)).words();
    // Words come lowest first, the reverse of the constructor's order.
    EXPECT_EQ(words[0], 5u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(UInt128(0xF0F0) & UInt128(0xFF00), UInt128(0xF000));
    EXPECT_EQ(UInt128(0xF0F0) ^ UInt128(0xFF00), UInt128(0x0FF0));
    EXPECT_EQ(~UInt128(), kMax);
}

TEST(UInt128Arithmetic, ReportingForms)
{
    EXPECT_EQ(kMax.addingReportingOverflow(UInt128(1)), std::make_pair(UInt128(0), true));
    // The carry out of the lower half moves into the upper half and is not an overflow.
    EXPECT_EQ(UInt128(0, ~0ULL).addingReportingOverflow(UInt128(1)), std::make_pair(k2to64, false));
    // 3 - 5 wraps to 2^128 - 2, which is the maximum minus 1.
    EXPECT_EQ(UInt128(3).subtractingReportingOverflow(UInt128(5)), std::make_pair(kMax - UInt128(1), true));
    EXPECT_EQ(k2to64.subtractingReportingOverflow(UInt128(1)), std::make_pair(UInt128(0, ~0ULL), false));
    EXPECT_EQ(k2to64.multipliedReportingOverflow(k2to64), std::make_pair(UInt128(0), true));
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1, the largest product of two 64-bit values, still fits: upper
    // half 2^64 - 2, lower half 1.
    EXPECT_EQ(UInt128(0, ~0ULL).multipliedReportingOverflow(UInt128(0, ~0ULL)),
              std::make_pair(UInt128(~0ULL - 1, 1), false));

    const auto [high, low] = kMax.multipliedFullWidth(kMax);
    EXPECT_EQ(high, kMax - UInt128(1));
    EXPECT_EQ(low, UInt128(1));

    // The receiver is the divisor and the pair is the dividend, high part first. With M the
    // maximum, the dividend is M * M + (M - 1), so the quotient is M and the remainder M - 1.
    const auto [q, r] = kMax.dividingFullWidth({kMax - UInt128(1), kMax});
    EXPECT_EQ(q, kMax);
    EXPECT_EQ(r, kMax - UInt128(1));
    // A divisor with its top bit set needs the 129-bit running remainder.
    const UInt128 d(0x8000000000000000ULL, 1);
    const auto [hi2, lo2] = d.multipliedFullWidth(UInt128(12345));
    // d is 2^127 + 1, so d * 12345 has high part 6172 and low part 2^127 + 12345. Adding 7 to the
    // low part does not carry, which makes 7 the exact remainder.
    const auto qr = d.dividingFullWidth({hi2, lo2.wrappingAdd(UInt128(7))});
    EXPECT_EQ(qr.first, UInt128(12345));
    EXPECT_EQ(qr.second, UInt128(7));
    EXPECT_EQ(UInt128(0).dividingFullWidth({UInt128(0), UInt128(0)}), std::make_pair(UInt128(0), UInt128(0)));

    // Zero divided by zero is answered with zeros; a nonzero dividend stops the process, as the
    // death test shows.
    EXPECT_EQ(UInt128(0).quotientAndRemainder(UInt128(0)), std::make_pair(UInt128(0), UInt128(0)));
    EXPECT_EQ(UInt128(17).quotientAndRemainder(UInt128(5)), std::make_pair(UInt128(3), UInt128(2)));
    // The operators do not stop on a zero divisor: both give back the dividend. The reporting
    // forms below return the same value with the flag set.
    EXPECT_EQ(UInt128(5) / UInt128(0), UInt128(5));
    EXPECT_EQ(UInt128(5) % UInt128(0), UInt128(5));
    EXPECT_EQ(UInt128(5).dividedReportingOverflow(UInt128(0)), std::make_pair(UInt128(5), true));
    EXPECT_EQ(UInt128(5).remainderReportingOverflow(UInt128(0)), std::make_pair(UInt128(5), true));
    EXPECT_EQ(UInt128(17).dividedReportingOverflow(UInt128(5)), std::make_pair(UInt128(3), false));
    // Zero is a multiple of zero, and nothing else is.
    EXPECT_TRUE(UInt128(0).isMultiple(UInt128(0)));
    EXPECT_FALSE(UInt128(4).isMultiple(UInt128(0)));
    EXPECT_TRUE(UInt128(12).isMultiple(UInt128(4)));
    EXPECT_FALSE(UInt128(13).isMultiple(UInt128(4)));

    EXPECT_EQ(kMax.wrappingAdd(UInt128(2)), UInt128(1));
    EXPECT_EQ(UInt128(0).wrappingSubtract(UInt128(1)), kMax);
    // 2 * (2^128 - 1) modulo 2^128 is 2^128 - 2.
    EXPECT_EQ(kMax.wrappingMultiply(UInt128(2)), kMax - UInt128(1));
    // Measured from the receiver to the argument, hence negative when the argument is smaller.
    EXPECT_EQ(UInt128(10).distance(UInt128(3)), -7);
    EXPECT_EQ(UInt128(3).distance(UInt128(10)), 7);
    EXPECT_EQ(UInt128(10).advanced(-3), UInt128(7));
    EXPECT_EQ(UInt128(10).advanced(5), UInt128(15));
    EXPECT_EQ(UInt128(0, 1) * UInt128(0, 3) + k2to64 - UInt128(1), UInt128(0, ~0ULL) + UInt128(3));
}

TEST(UInt128Conversion, IntegersAndFloatingPoint)
{
    // The sign is extended through both halves, so -1 sets all 128 bits.
    EXPECT_EQ(UInt128::truncating(-1), kMax);
    EXPECT_EQ(UInt128::truncating(qint64(-2)), kMax - UInt128(1));
    EXPECT_EQ(UInt128::clamping(-1), UInt128(0));
    EXPECT_EQ(UInt128::clamping(quint64(7)), UInt128(7));
    EXPECT_FALSE(UInt128::exactly(-1));
    EXPECT_EQ(UInt128::exactly(std::numeric_limits<quint64>::max()), UInt128(0, ~0ULL));
    EXPECT_EQ(UInt128::truncatingBits(9), UInt128(9));

    EXPECT_FALSE(UInt128::exactlyFromDouble(0.5));
    EXPECT_FALSE(UInt128::exactlyFromDouble(2.5));
    EXPECT_EQ(UInt128::exactlyFromDouble(-0.0), UInt128(0));
    EXPECT_EQ(UInt128::exactlyFromDouble(3.0), UInt128(3));
    EXPECT_FALSE(UInt128::exactlyFromDouble(std::nan("")));
    EXPECT_FALSE(UInt128::exactlyFromDouble(-3.0));
    // 2^64 would fit in 128 bits, but the conversion from double accepts only what fits in 64.
    EXPECT_FALSE(UInt128::exactlyFromDouble(18446744073709551616.0));
    EXPECT_FALSE(UInt128::exactlyFromDouble(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(UInt128::fromDouble(3.9), UInt128(3));
    // Truncation is toward zero, so a fraction just below zero is accepted while -1.0 stops the
    // process.
    EXPECT_EQ(UInt128::fromDouble(-0.5), UInt128(0));
    // 2^53 + 1 lies midway between two doubles and rounds to the even one, 2^53. Fitting is about
    // range, not exactness.
    EXPECT_EQ(UInt128((1ULL << 53) + 1).toDoubleIfFits(), 9007199254740992.0);
    EXPECT_FALSE(k2to64.toDoubleIfFits());
    EXPECT_EQ(UInt128(12).toDouble(), 12.0);
}

TEST(UInt128Coding, JsonForm)
{
    const UInt128 v = k2to64 + UInt128(5);
    const tolvane::Json j = v;
    EXPECT_EQ(j, tolvane::Json::parse(R"({"upperBits":1,"lowerBits":5})"));
    EXPECT_EQ(tolvane::Json(kMax)["lowerBits"].get<quint64>(), ~0ULL); // exact, not through a double
    EXPECT_EQ(j.get<UInt128>(), v);
    EXPECT_EQ(tolvane::Json::parse(tolvane::Json(kMax).dump()).get<UInt128>(), kMax);
    // A missing half, a negative, fractional or quoted number, and a wrong container must each be
    // refused with the same error type.
    for (const char* bad : {R"({"upperBits":1})", R"({"lowerBits":1})", R"({"upperBits":-1,"lowerBits":0})",
                            R"({"upperBits":1.5,"lowerBits":0})", R"({"upperBits":"1","lowerBits":0})", "[1,2]"}) {
        EXPECT_THROW(tolvane::Json::parse(bad).get<UInt128>(), tolvane::CodingError) << bad;
    }
}

TEST(UInt128Coding, OrderingAndHashing)
{
    // The upper half decides first; the lower half here is as large as it can be and still loses.
    EXPECT_LT(UInt128(0, ~0ULL), k2to64);
    EXPECT_GT(UInt128(1, 0), UInt128(0, 5));
    std::unordered_set<UInt128> set{UInt128(1), k2to64, UInt128(1)};
    // Equal values must hash alike, or the repeated 1 would be stored twice.
    EXPECT_EQ(set.size(), 2u);
    QSet<UInt128> qset{UInt128(2), UInt128(2), kMax};
    EXPECT_EQ(qset.size(), 2);
}

TEST(UInt128DeathTest, PreconditionsStopWithTheirDiagnostics)
{
    // The threadsafe style runs each death statement in a freshly started copy of the test
    // program, which does not depend on the state of other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(UInt128(1).toString(1, false), "radix must be within the range of 2-36.");
    EXPECT_DEATH(UInt128(1).toString(37, false), "radix must be within the range of 2-36.");
    EXPECT_DEATH(kMax + UInt128(1), "Addition overflow!");
    EXPECT_DEATH(UInt128(1) - UInt128(2), "Integer underflow");
    EXPECT_DEATH(k2to64 * k2to64, "Multiplication overflow!");
    EXPECT_DEATH(UInt128(5).quotientAndRemainder(UInt128(0)), "Division by 0");
    EXPECT_DEATH(UInt128(0).dividingFullWidth({UInt128(0), UInt128(1)}), "Division by 0");
    // The plain constructor stops on a negative value, where truncating, clamping and exactly each
    // give an answer.
    EXPECT_DEATH(UInt128(-1), "Negative value is not representable");
    EXPECT_DEATH(k2to64.toDouble(), "Value is too large to fit into a BinaryFloatingPoint");
    EXPECT_DEATH(UInt128::fromDouble(-1.0), "UInt64");
    EXPECT_DEATH(UInt128::fromDouble(std::nan("")), "UInt64");
    // The distance is returned as a signed 64-bit value, which cannot hold 2^128 - 1.
    EXPECT_DEATH(UInt128(0).distance(kMax), "Int64");
}
