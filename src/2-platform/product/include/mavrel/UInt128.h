#pragma once
// A 128-bit unsigned integer with the operation set of the built-in unsigned integers. Overflow of the plain
// operators and the other preconditions stop the program with a diagnostic; the wrapping and reporting forms
// never stop; a zero divisor in / and % gives the dividend.
#include <tolvane/Json.h>

#include <QHashFunctions>
#include <QString>

#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace mavrel {

// Stops the program with the diagnostic (a broken precondition of the caller).
[[noreturn]] void uint128PreconditionFailure(const char* diagnostic);

class UInt128Error : public std::runtime_error {
public:
    enum class Kind { invalidString };
    UInt128Error() : std::runtime_error("UInt128Errors.invalidString") {}
    Kind kind() const noexcept { return Kind::invalidString; }
};

template <class T>
concept UInt128Source = (std::integral<T> && !std::same_as<T, bool>) || std::same_as<std::remove_cv_t<T>, __int128>
    || std::same_as<std::remove_cv_t<T>, unsigned __int128>;

class UInt128 {
public:
    using Native = unsigned __int128;
    static constexpr int bitWidth = 128;

    constexpr UInt128() = default;
    constexpr UInt128(quint64 upperBits, quint64 lowerBits) : v_((static_cast<Native>(upperBits) << 64) | lowerBits) {}
    // Exact conversion from any integer (also an integer literal): a negative source stops.
    template <UInt128Source T>
    constexpr UInt128(T value)
    {
        if constexpr (std::is_signed_v<T> || std::same_as<std::remove_cv_t<T>, __int128>) {
            if (value < 0)
                uint128PreconditionFailure("Negative value is not representable");
        }
        v_ = static_cast<Native>(value);
    }

    static constexpr UInt128 fromNative(Native v)
    {
        UInt128 r;
        r.v_ = v;
        return r;
    }
    static constexpr UInt128 truncatingBits(quint64 word) { return UInt128(0, word); }
    static constexpr UInt128 max() { return fromNative(~Native(0)); }
    static constexpr UInt128 min() { return UInt128(); }
    static constexpr UInt128 zero() { return UInt128(); }

    template <UInt128Source T>
    static constexpr std::optional<UInt128> exactly(T value)
    {
        if constexpr (std::is_signed_v<T> || std::same_as<std::remove_cv_t<T>, __int128>) {
            if (value < 0)
                return std::nullopt;
        }
        return fromNative(static_cast<Native>(value));
    }
    // Two's-complement low 128 bits, sign-extended (-1 gives max).
    template <UInt128Source T>
    static constexpr UInt128 truncating(T value)
    {
        if constexpr (std::is_signed_v<T> || std::same_as<std::remove_cv_t<T>, __int128>)
            return fromNative(static_cast<Native>(static_cast<__int128>(value)));
        else
            return fromNative(static_cast<Native>(value));
    }
    template <UInt128Source T>
    static constexpr UInt128 clamping(T value)
    {
        if constexpr (std::is_signed_v<T> || std::same_as<std::remove_cv_t<T>, __int128>) {
            if (value < 0)
                return UInt128();
        }
        return fromNative(static_cast<Native>(value));
    }

    // Prefixed parse ("0b", "0o", "0x" in lower case, else decimal); throws UInt128Error on malformed text.
    static UInt128 fromUnparsedString(const QString& text);
    // The string-literal form: malformed text gives 0.
    static UInt128 fromLiteral(const QString& text);
    // Plain decimal text (sign rules of the parse, no prefix); nothing on failure.
    static std::optional<UInt128> fromDecimal(const QString& text);

    // Truncation toward zero into the low word; a value that is not finite or outside 0…2^64-1 stops.
    static UInt128 fromDouble(double value);
    // Nothing for fractional values, magnitudes below 1, NaN, infinities and values outside 0…2^64-1.
    static std::optional<UInt128> exactlyFromDouble(double value);
    // Stops when upperBits is not 0.
    double toDouble() const;
    std::optional<double> toDoubleIfFits() const;

    constexpr quint64 upperBits() const { return static_cast<quint64>(v_ >> 64); }
    constexpr quint64 lowerBits() const { return static_cast<quint64>(v_); }
    constexpr Native native() const { return v_; }
    constexpr std::array<quint64, 2> words() const { return {lowerBits(), upperBits()}; }

    // Arithmetic with preconditions.
    friend UInt128 operator+(UInt128 a, UInt128 b)
    {
        if (b.v_ > ~Native(0) - a.v_)
            uint128PreconditionFailure("Addition overflow!");
        return fromNative(a.v_ + b.v_);
    }
    friend UInt128 operator-(UInt128 a, UInt128 b)
    {
        if (a.v_ < b.v_)
            uint128PreconditionFailure("Integer underflow");
        return fromNative(a.v_ - b.v_);
    }
    friend UInt128 operator*(UInt128 a, UInt128 b)
    {
        auto [r, overflow] = a.multipliedReportingOverflow(b);
        if (overflow)
            uint128PreconditionFailure("Multiplication overflow!");
        return r;
    }
    friend UInt128 operator/(UInt128 a, UInt128 b) { return a.dividedReportingOverflow(b).first; }
    friend UInt128 operator%(UInt128 a, UInt128 b) { return a.remainderReportingOverflow(b).first; }
    UInt128& operator+=(UInt128 b) { return *this = *this + b; }
    UInt128& operator-=(UInt128 b) { return *this = *this - b; }
    UInt128& operator*=(UInt128 b) { return *this = *this * b; }
    UInt128& operator/=(UInt128 b) { return *this = *this / b; }
    UInt128& operator%=(UInt128 b) { return *this = *this % b; }

    // Wrapping forms (modulo 2^128).
    constexpr UInt128 wrappingAdd(UInt128 b) const { return fromNative(v_ + b.v_); }
    constexpr UInt128 wrappingSubtract(UInt128 b) const { return fromNative(v_ - b.v_); }
    constexpr UInt128 wrappingMultiply(UInt128 b) const { return fromNative(v_ * b.v_); }

    std::pair<UInt128, bool> addingReportingOverflow(UInt128 b) const;
    std::pair<UInt128, bool> subtractingReportingOverflow(UInt128 b) const;
    std::pair<UInt128, bool> multipliedReportingOverflow(UInt128 b) const;
    std::pair<UInt128, bool> dividedReportingOverflow(UInt128 divisor) const;
    std::pair<UInt128, bool> remainderReportingOverflow(UInt128 divisor) const;
    // (high, low): the exact 256-bit product.
    std::pair<UInt128, UInt128> multipliedFullWidth(UInt128 b) const;
    // Divides the 256-bit value (high, low) by this value: (quotient modulo 2^128, remainder).
    std::pair<UInt128, UInt128> dividingFullWidth(std::pair<UInt128, UInt128> dividend) const;
    std::pair<UInt128, UInt128> quotientAndRemainder(UInt128 divisor) const;
    bool isMultiple(UInt128 of) const;
    qint64 distance(UInt128 to) const;
    UInt128 advanced(qint64 by) const;

    // Bit operations.
    friend constexpr UInt128 operator&(UInt128 a, UInt128 b) { return fromNative(a.v_ & b.v_); }
    friend constexpr UInt128 operator|(UInt128 a, UInt128 b) { return fromNative(a.v_ | b.v_); }
    friend constexpr UInt128 operator^(UInt128 a, UInt128 b) { return fromNative(a.v_ ^ b.v_); }
    constexpr UInt128 operator~() const { return fromNative(~v_); }
    UInt128& operator&=(UInt128 b) { v_ &= b.v_; return *this; }
    UInt128& operator|=(UInt128 b) { v_ |= b.v_; return *this; }
    UInt128& operator^=(UInt128 b) { v_ ^= b.v_; return *this; }

    // Masking shifts: only the low 7 bits of the amount count.
    constexpr UInt128 maskingShiftLeft(UInt128 amount) const { return fromNative(v_ << (amount.lowerBits() % 128)); }
    constexpr UInt128 maskingShiftRight(UInt128 amount) const { return fromNative(v_ >> (amount.lowerBits() % 128)); }
    // Smart shifts: amounts of 128 or more give 0, negative amounts shift the other way.
    template <UInt128Source T>
    friend constexpr UInt128 operator<<(UInt128 a, T amount) { return a.smartShift(amount, true); }
    template <UInt128Source T>
    friend constexpr UInt128 operator>>(UInt128 a, T amount) { return a.smartShift(amount, false); }
    friend constexpr UInt128 operator<<(UInt128 a, UInt128 amount) { return amount.v_ >= 128 ? UInt128() : a.maskingShiftLeft(amount); }
    friend constexpr UInt128 operator>>(UInt128 a, UInt128 amount) { return amount.v_ >= 128 ? UInt128() : a.maskingShiftRight(amount); }
    template <class T>
    UInt128& operator<<=(T amount) { return *this = *this << amount; }
    template <class T>
    UInt128& operator>>=(T amount) { return *this = *this >> amount; }

    // Queries.
    int leadingZeroBitCount() const;
    int trailingZeroBitCount() const;
    int nonzeroBitCount() const;
    UInt128 significantBits() const { return UInt128(0, static_cast<quint64>(128 - leadingZeroBitCount())); }
    UInt128 byteSwapped() const;
    UInt128 bigEndian() const { return byteSwapped(); }
    UInt128 littleEndian() const { return *this; }
    static UInt128 fromBigEndian(UInt128 v) { return v.byteSwapped(); }
    static UInt128 fromLittleEndian(UInt128 v) { return v; }
    int signum() const { return v_ == 0 ? 0 : 1; }

    friend constexpr bool operator==(UInt128 a, UInt128 b) { return a.v_ == b.v_; }
    friend constexpr std::strong_ordering operator<=>(UInt128 a, UInt128 b) { return a.v_ <=> b.v_; }

    // Digits in radix 2…36 (outside stops), no prefix, sign or leading zero.
    QString toString(int radix = 10, bool uppercase = false) const;
    QString description() const { return toString(10, false); }

private:
    template <UInt128Source T>
    constexpr UInt128 smartShift(T amount, bool left) const
    {
        if constexpr (std::is_signed_v<T> || std::same_as<std::remove_cv_t<T>, __int128>) {
            if (amount < 0) {
                if (amount <= -128)
                    return UInt128();
                const unsigned s = static_cast<unsigned>(-static_cast<__int128>(amount));
                return fromNative(left ? (v_ >> s) : (v_ << s));
            }
        }
        if (static_cast<unsigned __int128>(amount) >= 128)
            return UInt128();
        const unsigned s = static_cast<unsigned>(amount);
        return fromNative(left ? (v_ << s) : (v_ >> s));
    }

    Native v_ = 0;
};

inline size_t qHash(UInt128 v, size_t seed = 0) noexcept
{
    return qHashMulti(seed, v.lowerBits(), v.upperBits());
}

// Coded form: {"upperBits": <uint64>, "lowerBits": <uint64>}.
void to_json(tolvane::Json& j, const UInt128& v);
void from_json(const tolvane::Json& j, UInt128& v);

} // namespace mavrel

template <>
struct std::hash<mavrel::UInt128> {
    size_t operator()(const mavrel::UInt128& v) const noexcept { return mavrel::qHash(v); }
};
