#pragma once
// Small operations on byte strings, texts, dictionaries, sets and enumerations, gcd/lcm, and SimpleError.
// Text positions count characters as the user perceives them (grapheme clusters), not code units.
#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace mavrel {

class SimpleError : public std::runtime_error {
public:
    explicit SimpleError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& errorDescription() const noexcept { return message_; }

private:
    QString message_;
};

// --- Unsigned counters that must not wrap: a result past the type's range stays at its largest value ---
template <class T>
    requires std::is_unsigned_v<T>
constexpr T saturatingAdd(T a, T b)
{
    T r;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<T>::max() : r;
}
template <class T>
    requires std::is_unsigned_v<T>
constexpr T saturatingMultiply(T a, T b)
{
    T r;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<T>::max() : r;
}

// Subtraction of unsigned amounts that stops at zero instead of wrapping (used - free - purgeable).
template <class T>
    requires std::is_unsigned_v<T>
constexpr T saturatingSubtract(T a, T b)
{
    return a > b ? a - b : T(0);
}

// --- Checked conversions of readings: not-a-number and infinities count as 0, the ends of the range hold ---
constexpr double finiteOrZero(double v)
{
    return (v == v && v <= std::numeric_limits<double>::max() && v >= -std::numeric_limits<double>::max()) ? v : 0.0;
}
// A finite value within [low, high]; not-a-number gives 0 clamped into the range.
constexpr double clampedFinite(double v, double low, double high)
{
    return std::clamp(finiteOrZero(v), low, high);
}
// A reading as an integer type: not-a-number gives 0, out-of-range values give the type's ends, the rest is
// truncated toward zero.
template <class T>
    requires std::is_integral_v<T>
constexpr T checkedIntegral(double v)
{
    if (!(v == v))
        return T(0);
    // (double)max may round up past max, so the upper test is ">=".
    if (v >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (v <= static_cast<double>(std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    return static_cast<T>(v);
}

// --- Byte strings ---
QString hexDescription(const QByteArray& bytes);               // "0aff"
std::optional<QString> utf8String(const QByteArray& bytes);    // none when not valid UTF-8
std::optional<QByteArray> dataFromHex(const QString& hex);     // pairs of hex digits; "+f" reads as 0x0F
int hexDigitValue(QChar c);                                    // 0 to 15 for a digit of either case, else -1

// A fixed-size number read little-endian at a byte offset; none when it does not fit.
template <class T>
    requires std::is_trivially_copyable_v<T>
std::optional<T> value(const QByteArray& bytes, qsizetype offset)
{
    if (offset < 0 || offset > bytes.size() || static_cast<qsizetype>(sizeof(T)) > bytes.size() - offset)
        return std::nullopt;
    T out{};
    std::memcpy(&out, bytes.constData() + offset, sizeof(T));
    return out;
}

// --- Dictionaries (std::map, std::unordered_map, QMap, QHash) ---
template <class Map>
void update(Map& map, const Map& other)
{
    for (auto it = other.begin(); it != other.end(); ++it) {
        if constexpr (requires { it->first; })
            map.insert_or_assign(it->first, it->second);
        else
            map.insert(it.key(), it.value());
    }
}

// Merges every value that is itself a map of the same type.
template <class Outer>
auto mergingValues(const Outer& map)
{
    using Inner = std::decay_t<decltype(map.begin()->second)>;
    Inner merged;
    for (const auto& [key, value] : map)
        update(merged, value);
    return merged;
}

// New map with every key transformed; colliding keys throw std::invalid_argument.
template <template <class...> class Map, class K, class V, class... Rest, class F>
auto mapKeys(const Map<K, V, Rest...>& map, F transform)
{
    using NewKey = std::decay_t<decltype(transform(std::declval<const K&>()))>;
    Map<NewKey, V> out;
    for (const auto& [key, value] : map) {
        if (!out.emplace(transform(key), value).second)
            throw std::invalid_argument("mapKeys: duplicate keys after the transform");
    }
    return out;
}

template <template <class...> class Map, class K, class V, class... Rest, class F, class Combine>
auto mapKeys(const Map<K, V, Rest...>& map, F transform, Combine combine)
{
    using NewKey = std::decay_t<decltype(transform(std::declval<const K&>()))>;
    Map<NewKey, V> out;
    for (const auto& [key, value] : map) {
        auto k = transform(key);
        auto it = out.find(k);
        if (it == out.end())
            out.emplace(std::move(k), value);
        else
            it->second = combine(it->second, value);
    }
    return out;
}

// As mapKeys, leaving out entries whose transformed key is none.
template <template <class...> class Map, class K, class V, class... Rest, class F>
auto compactMapKeys(const Map<K, V, Rest...>& map, F transform)
{
    using NewKey = typename std::decay_t<decltype(transform(std::declval<const K&>()))>::value_type;
    Map<NewKey, V> out;
    for (const auto& [key, value] : map) {
        if (auto k = transform(key)) {
            if (!out.emplace(std::move(*k), value).second)
                throw std::invalid_argument("compactMapKeys: duplicate keys after the transform");
        }
    }
    return out;
}

// --- Sets ---
template <class Set, class Sequence>
bool intersects(const Set& set, const Sequence& other)
{
    for (const auto& e : other) {
        if (set.find(e) != set.end())
            return true;
    }
    return false;
}

// --- Texts ---
QString digits(const QString& text);                                   // every Unicode decimal digit, in order
QString removingCharacters(const QString& text, const QString& scalars); // drops every scalar that occurs in `scalars`
template <class Predicate>
    requires std::is_invocable_r_v<bool, Predicate, char32_t>
QString removingCharacters(const QString& text, Predicate inSet)
{
    QString out;
    for (char32_t c : text.toUcs4()) {
        if (!inSet(c))
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}
std::optional<QString> slice(const QString& text, const QString& from, const QString& to);
int characterCount(const QString& text);
QString subString(const QString& text, int from, int to);              // characters [from, to)
std::optional<int> indexDistance(const QString& text, const QString& of); // character offset of the first occurrence
int characterOffset(const QString& text, qsizetype codeUnitIndex);      // a position's character offset

// --- Enumerations with text raw values ---
// The first case whose raw value equals the text ignoring case; else the case that equals it exactly; else none.
template <class E, class Cases, class RawValue>
std::optional<E> fromRawValueIgnoreCase(const QString& text, const Cases& allCases, RawValue rawValue)
{
    for (const E& c : allCases) {
        if (QString(rawValue(c)).compare(text, Qt::CaseInsensitive) == 0)
            return c;
    }
    for (const E& c : allCases) {
        if (QString(rawValue(c)) == text)
            return c;
    }
    return std::nullopt;
}

// --- Arithmetic ---
qint64 gcd(qint64 a, qint64 b);
qint64 lcm(qint64 a, qint64 b); // 0 when both are 0
template <class Collection>
qint64 leastCommonMultiple(const Collection& values)
{
    qint64 result = 1;
    for (const auto& v : values)
        result = lcm(result, static_cast<qint64>(v));
    return result;
}

} // namespace mavrel
