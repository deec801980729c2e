/*
 * Implements parsing, conversion, arithmetic, bit counts and Json coding for an unsigned 128-bit
 * integer held in a native 128-bit value. Failure takes one of several forms depending on the
 * method: nullopt, an exception, an overflow flag, or a diagnostic followed by abort. The
 * reporting variants build on the full-width multiply and on quotientAndRemainder(). Text goes
 * through one digit parser, with the radix prefix handled in a step before it.
 */
#include "mavrel/UInt128.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mavrel {

// Does not return, which callers rely on: they carry on after the check without a return of their
// own. The flush comes first because abort() need not write out buffered output.
void uint128PreconditionFailure(const char* diagnostic)
{
    std::fprintf(stderr, "Fatal error: %s\n", diagnostic);
    std::fflush(stderr);
    std::abort();
}

namespace {

using Native = UInt128::Native;

// Accepts an optional sign and then digits in either letter case; an empty text, a stray character
// or overflow gives nullopt. A minus sign is allowed only for zero: "-0" gives 0, while "-5"
// fails.
std::optional<UInt128> parseDigits(const QString& text, unsigned radix)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt; // a sign alone
    Native value = 0;
    const Native max = ~Native(0);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        if (digit >= radix)
            return std::nullopt;
        // Checked before multiplying, because the product would wrap silently.
        if (value > max / radix)
            return std::nullopt;
        value *= radix;
        if (negative) {
            if (digit > value)
                return std::nullopt; // below zero
            value -= digit;
        } else {
            // Compares with the room left instead of adding first. For the maximum, which ends in
            // 455, the last step has room for exactly 5, so a final 6 is refused.
            if (digit > max - value)
                return std::nullopt;
            value += digit;
        }
    }
    return UInt128::fromNative(value);
}

// Recognises the lower-case prefixes 0b, 0o and 0x at the very start: "0x1f" gives 31. "0X1f" and
// "-0x1f" stay decimal and fail at the letter, and "0x" alone fails for lack of digits.
std::optional<UInt128> parsePrefixed(const QString& text)
{
    unsigned radix = 10;
    QString rest = text;
    if (text.size() >= 2 && text[0] == u'0') {
        const QChar p = text[1];
        if (p == u'b')
            radix = 2;
        else if (p == u'o')
            radix = 8;
        else if (p == u'x')
            radix = 16;
        if (radix != 10)
            rest = text.mid(2);
    }
    return parseDigits(rest, radix);
}

// The builtins are undefined for 0, so zero is answered here; the bit counts of a zero UInt128
// then add up to 64 + 64 = 128.
int clz64(quint64 v) { return v == 0 ? 64 : __builtin_clzll(v); }
int ctz64(quint64 v) { return v == 0 ? 64 : __builtin_ctzll(v); }

} // namespace

UInt128 UInt128::fromUnparsedString(const QString& text)
{
    if (auto v = parsePrefixed(text))
        return *v;
    throw UInt128Error();
}

// Text that does not parse gives 0, unlike fromUnparsedString(), which throws.
UInt128 UInt128::fromLiteral(const QString& text)
{
    return parsePrefixed(text).value_or(UInt128());
}

std::optional<UInt128> UInt128::fromDecimal(const QString& text)
{
    return parseDigits(text, 10);
}

// The test is written as a negated range so that NaN, for which both comparisons are false, also
// aborts. 3.9 gives 3 and -0.5 gives 0.
UInt128 UInt128::fromDouble(double value)
{
    // The unsigned 64-bit conversion: truncation toward zero of a finite value in (-1, 2^64).
    if (!(value > -1.0 && value < 18446744073709551616.0))
        uint128PreconditionFailure("Double value cannot be converted to UInt64 because it is outside the representable range");
    return UInt128(0, static_cast<quint64>(value));
}

std::optional<UInt128> UInt128::exactlyFromDouble(double value)
{
    // Must precede the magnitude test below, which would reject zero; -0.0 is accepted here too.
    if (value == 0)
        return UInt128();
    if (std::isnan(value) || std::isinf(value))
        return std::nullopt;
    if (std::fabs(value) < 1.0) // negative base-2 exponent
        return std::nullopt;
    if (value != std::round(value))
        return std::nullopt;
    // 2^64 itself is excluded because converting it to quint64 would be undefined.
    if (value < 0 || value >= 18446744073709551616.0)
        return std::nullopt;
    return UInt128(0, static_cast<quint64>(value));
}

double UInt128::toDouble() const
{
    if (upperBits() != 0)
        uint128PreconditionFailure(
            "Value is too large to fit into a BinaryFloatingPoint until a 128bit BinaryFloatingPoint type is defined.");
    // Values above 2^53 may be rounded to the nearest double.
    return static_cast<double>(lowerBits());
}

std::optional<double> UInt128::toDoubleIfFits() const
{
    if (upperBits() != 0)
        return std::nullopt;
    return static_cast<double>(lowerBits());
}

std::pair<UInt128, bool> UInt128::addingReportingOverflow(UInt128 b) const
{
    const Native sum = v_ + b.v_;
    // A wrapped sum is always smaller than either operand: the maximum plus 1 gives 0, which is
    // below the maximum, so overflow is reported.
    return {fromNative(sum), sum < v_};
}

std::pair<UInt128, bool> UInt128::subtractingReportingOverflow(UInt128 b) const
{
    return {fromNative(v_ - b.v_), v_ < b.v_};
}

// Schoolbook multiplication on 64-bit halves, returned as (high, low). For 2^64 times 2^64 only
// p11 is nonzero, giving high 1 and low 0.
std::pair<UInt128, UInt128> UInt128::multipliedFullWidth(UInt128 b) const
{
    const Native a0 = lowerBits(), a1 = upperBits(), b0 = b.lowerBits(), b1 = b.upperBits();
    const Native p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Collects what belongs to bits 64 to 127. It is a sum of three values below 2^64, so it fits,
    // and its own upper half is the carry into the high word.
    const Native mid = (p00 >> 64) + static_cast<quint64>(p01) + static_cast<quint64>(p10);
    const Native low = (mid << 64) | static_cast<quint64>(p00);
    const Native high = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    return {fromNative(high), fromNative(low)};
}

std::pair<UInt128, bool> UInt128::multipliedReportingOverflow(UInt128 b) const
{
    auto [high, low] = multipliedFullWidth(b);
    return {low, high.v_ != 0};
}

// Divides the 256-bit dividend (high, low) by this value, one bit at a time from the highest set
// bit. The result is (quotient, remainder). Quotient bits from 128 upwards are dropped, so the
// quotient is complete only when high is below the divisor; the remainder is exact either way.
std::pair<UInt128, UInt128> UInt128::dividingFullWidth(std::pair<UInt128, UInt128> dividend) const
{
    const Native high = dividend.first.v_, low = dividend.second.v_;
    int top;
    // For a dividend of 2^128, high is 1 with 127 leading zeros, so top is 128 + 1 - 1 = 128.
    if (high != 0)
        top = 128 + (128 - dividend.first.leadingZeroBitCount()) - 1;
    else if (low == 0)
        return {UInt128(), UInt128()};
    else
        top = (128 - dividend.second.leadingZeroBitCount()) - 1;
    // A zero dividend has already returned, so 0 divided by 0 yields (0, 0) and does not abort.
    if (v_ == 0)
        uint128PreconditionFailure("Division by 0");
    Native q = 0, r = 0;
    for (int i = top; i >= 0; --i) {
        // Taken before the shift discards that bit. With it set, the remainder surely exceeds the
        // divisor, and the wrapped subtraction below still gives the right value.
        const bool carry = (r >> 127) != 0; // the doubled remainder needs a 129th bit
        const Native bit = i >= 128 ? (high >> (i - 128)) & 1 : (low >> i) & 1;
        r = (r << 1) | bit;
        if (carry || r >= v_) {
            r -= v_; // exact: the true remainder is below 2·divisor
            if (i < 128)
                q |= Native(1) << i;
        }
    }
    return {fromNative(q), fromNative(r)};
}

std::pair<UInt128, UInt128> UInt128::quotientAndRemainder(UInt128 divisor) const
{
    if (v_ == 0)
        return {UInt128(), UInt128()};
    if (divisor.v_ == 0)
        uint128PreconditionFailure("Division by 0");
    return {fromNative(v_ / divisor.v_), fromNative(v_ % divisor.v_)};
}

// A zero divisor is caught first, since quotientAndRemainder() would abort for a nonzero dividend;
// the dividend comes back with the flag set.
std::pair<UInt128, bool> UInt128::dividedReportingOverflow(UInt128 divisor) const
{
    if (divisor.v_ == 0)
        return {*this, true};
    return {quotientAndRemainder(divisor).first, false};
}

std::pair<UInt128, bool> UInt128::remainderReportingOverflow(UInt128 divisor) const
{
    if (divisor.v_ == 0)
        return {*this, true};
    return {quotientAndRemainder(divisor).second, false};
}

bool UInt128::isMultiple(UInt128 of) const
{
    // The modulo below is undefined for a zero divisor; zero counts as a multiple of zero, and
    // nothing else does.
    if (of.v_ == 0)
        return v_ == 0;
    return v_ % of.v_ == 0;
}

qint64 UInt128::distance(UInt128 to) const
{
    constexpr Native limit = static_cast<Native>(std::numeric_limits<qint64>::max());
    // Always subtracts the smaller from the larger, since the unsigned difference would wrap
    // otherwise. From 10 to 7 gives 3, returned as -3.
    if (to.v_ >= v_) {
        if (to.v_ - v_ > limit)
            uint128PreconditionFailure("Distance is not representable in Int64");
        return static_cast<qint64>(to.v_ - v_);
    }
    if (v_ - to.v_ > limit)
        uint128PreconditionFailure("Distance is not representable in Int64");
    return -static_cast<qint64>(v_ - to.v_);
}

UInt128 UInt128::advanced(qint64 by) const
{
    if (by >= 0)
        return *this + UInt128(0, static_cast<quint64>(by));
    // Negates in unsigned arithmetic, so the lowest qint64 becomes 2^63 without signed overflow.
    return *this - UInt128(0, 0 - static_cast<quint64>(by));
}

int UInt128::leadingZeroBitCount() const
{
    return upperBits() != 0 ? clz64(upperBits()) : 64 + clz64(lowerBits());
}

int UInt128::trailingZeroBitCount() const
{
    return lowerBits() != 0 ? ctz64(lowerBits()) : 64 + ctz64(upperBits());
}

int UInt128::nonzeroBitCount() const
{
    return __builtin_popcountll(upperBits()) + __builtin_popcountll(lowerBits());
}

UInt128 UInt128::byteSwapped() const
{
    // The halves trade places as well as being swapped inside: the value 1 becomes 2^120.
    return UInt128(__builtin_bswap64(lowerBits()), __builtin_bswap64(upperBits()));
}

QString UInt128::toString(int radix, bool uppercase) const
{
    if (radix < 2 || radix > 36)
        uint128PreconditionFailure("radix must be within the range of 2-36.");
    if (v_ == 0)
        return QStringLiteral("0");
    const char* digits = uppercase ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" : "0123456789abcdefghijklmnopqrstuvwxyz";
    // Room for the 128 digits of the largest value in radix 2. Digits are filled in from the end,
    // and no terminator is needed because the length is passed along.
    char buffer[129];
    int pos = 129;
    Native v = v_;
    while (v != 0) {
        buffer[--pos] = digits[static_cast<int>(v % static_cast<unsigned>(radix))];
        v /= static_cast<unsigned>(radix);
    }
    return QString::fromLatin1(buffer + pos, 129 - pos);
}

void to_json(tolvane::Json& j, const UInt128& v)
{
    j = tolvane::Json::object();
    j["upperBits"] = v.upperBits();
    j["lowerBits"] = v.lowerBits();
}

namespace {
// Accepts an integer stored as signed if it is not negative; negative numbers, fractions and other
// types throw a CodingError naming the key.
quint64 decodeWord(const tolvane::Json& j, const char* key)
{
    const tolvane::Json& w = tolvane::coding::require(j, key);
    if (!w.is_number_unsigned() && !(w.is_number_integer() && w.get<qint64>() >= 0))
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch,
                                   std::string("Expected an unsigned 64-bit number for key \"") + key + "\"");
    return w.get<quint64>();
}
} // namespace

void from_json(const tolvane::Json& j, UInt128& v)
{
    // Both words are decoded before v is assigned, so a throw leaves v unchanged.
    const quint64 upper = decodeWord(j, "upperBits");
    const quint64 lower = decodeWord(j, "lowerBits");
    v = UInt128(upper, lower);
}

} // namespace mavrel
