#pragma once
// Generic collection and number helpers: absent-element dropping, chunking, moving, de-duplication,
// bounds-safe access, sums and means, range clamping, linear mapping, the quadratic Bézier curve, and
// CodableIgnored.
#include "tolvane/Json.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <ranges>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace tolvane {

// --- Sequences ---
template <std::ranges::input_range R>
auto compact(const R& optionals)
{
    using T = typename std::ranges::range_value_t<R>::value_type;
    std::vector<T> out;
    for (const auto& o : optionals) {
        if (o)
            out.push_back(*o);
    }
    return out;
}

// Consecutive slices of `size`, the last one shorter; empty for an empty input or a size below 1.
template <std::ranges::random_access_range R>
auto chunked(const R& elements, std::ptrdiff_t size)
{
    using T = std::ranges::range_value_t<R>;
    std::vector<std::vector<T>> out;
    const auto count = static_cast<std::ptrdiff_t>(std::ranges::size(elements));
    if (size < 1)
        return out;
    auto begin = std::ranges::begin(elements);
    for (std::ptrdiff_t s = 0; s < count; s += size)
        out.emplace_back(begin + s, begin + std::min(s + size, count));
    return out;
}

// Removes the element at `from` and inserts it at `to` of the shortened vector; out-of-range indices do nothing.
template <class T>
void rearrange(std::vector<T>& v, std::ptrdiff_t from, std::ptrdiff_t to)
{
    const auto n = static_cast<std::ptrdiff_t>(v.size());
    if (from < 0 || from >= n || to < 0 || to > n - 1)
        return;
    T element = std::move(v[static_cast<std::size_t>(from)]);
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, std::move(element));
}

template <class T>
std::vector<T> removingDuplicates(const std::vector<T>& v)
{
    std::unordered_set<T> seen;
    std::vector<T> out;
    for (const T& e : v) {
        if (seen.insert(e).second)
            out.push_back(e);
    }
    return out;
}

template <class T>
void removeDuplicates(std::vector<T>& v)
{
    v = removingDuplicates(v);
}

// --- Collections ---
template <std::ranges::sized_range R>
std::ptrdiff_t lastIndex(const R& c)
{
    return static_cast<std::ptrdiff_t>(std::ranges::size(c)) - 1;
}

// The element at an offset from the start, or none when the offset names no element.
template <std::ranges::random_access_range R>
auto safeAt(const R& c, std::ptrdiff_t offset) -> std::optional<std::ranges::range_value_t<R>>
{
    if (offset < 0 || offset >= static_cast<std::ptrdiff_t>(std::ranges::size(c)))
        return std::nullopt;
    return *(std::ranges::begin(c) + offset);
}

template <std::ranges::input_range R>
auto total(const R& c)
{
    using T = std::ranges::range_value_t<R>;
    T sum{};
    for (const auto& e : c)
        sum = sum + e;
    return sum;
}

// Mean as a double (integer elements); 0 when empty.
template <std::ranges::sized_range R>
double averageAsDouble(const R& c)
{
    const auto n = std::ranges::size(c);
    if (n == 0)
        return 0;
    return static_cast<double>(total(c)) / static_cast<double>(n);
}

// Mean in the element type: floating-point division, or integer division that truncates toward zero.
template <std::ranges::sized_range R>
auto average(const R& c)
{
    using T = std::ranges::range_value_t<R>;
    const auto n = std::ranges::size(c);
    if (n == 0)
        return T{};
    return static_cast<T>(total(c) / static_cast<T>(n));
}

// --- Numbers ---
template <std::integral T>
double doubleValue(T v) { return static_cast<double>(v); }
template <std::integral T>
double floatValue(T v) { return static_cast<double>(v); }

// Truncation toward zero; saturates outside the signed 64-bit range, 0 for NaN.
template <std::floating_point T>
std::int64_t intValue(T v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<T>(9223372036854775807.0))
        return std::numeric_limits<std::int64_t>::max();
    if (v <= static_cast<T>(-9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Range kinds: a...b, a..., ...b, a..<b, ..<b.
template <class T> struct ClosedRange { T lower, upper; };
template <class T> struct PartialRangeFrom { T lower; };
template <class T> struct PartialRangeThrough { T upper; };
template <class T> struct HalfOpenRange { T lower, upper; };
template <class T> struct PartialRangeUpTo { T upper; };

namespace detail {
template <class T>
T lastBelow(T upper)
{
    if constexpr (std::floating_point<T>)
        return std::nextafter(upper, -std::numeric_limits<T>::infinity());
    else
        return upper - 1;
}
} // namespace detail

template <class T> T clamped(T x, ClosedRange<T> r) { return std::min(r.upper, std::max(r.lower, x)); }
template <class T> T clamped(T x, PartialRangeFrom<T> r) { return std::max(r.lower, x); }
template <class T> T clamped(T x, PartialRangeThrough<T> r) { return std::min(r.upper, x); }
template <class T>
T clamped(T x, HalfOpenRange<T> r)
{
    const T limit = r.upper > r.lower ? detail::lastBelow(r.upper) : r.lower;
    return std::min(limit, std::max(r.lower, x));
}
template <class T> T clamped(T x, PartialRangeUpTo<T> r) { return std::min(detail::lastBelow(r.upper), x); }

// Linear map from one closed interval to another, not clamped.
template <std::floating_point T>
T mapped(T value, ClosedRange<T> from, ClosedRange<T> to)
{
    const T offset = value - from.lower;
    const T width = from.upper - from.lower;
    const T quotient = offset / width;
    const T targetWidth = to.upper - to.lower;
    return quotient * targetWidth + to.lower;
}

template <std::floating_point T>
T quadBezier(T t, T start, T c1, T end)
{
    const T oneMinusT = T(1.0) - t;
    const T a = oneMinusT * oneMinusT;
    const T c = t * t;
    const T first = start * a;
    const T second = T(2.0) * c1 * oneMinusT * t;
    return first + second + end * c;
}

// --- CodableIgnored ---
// A stored property that takes no part in coding: encoding writes neither value nor key, decoding gives none.
template <class T>
struct CodableIgnored {
    std::optional<T> wrappedValue;
    CodableIgnored() = default;
    CodableIgnored(std::optional<T> v) : wrappedValue(std::move(v)) {}
};

namespace coding {
template <class T>
void encode(Json&, const char*, const CodableIgnored<T>&) {}
template <class T>
void decode(const Json&, const char*, CodableIgnored<T>& out) { out.wrappedValue.reset(); }
} // namespace coding

} // namespace tolvane
