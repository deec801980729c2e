#pragma once
// The one coding mechanism of the system: every codable value has to_json/from_json over nlohmann::json.
// Conventions:
//  - an absent optional is left out (encodeIfPresent) unless the type's stored layout writes null (encodeOrNull);
//  - decoding a missing required key throws CodingError (keyNotFound); a null or missing optional decodes to nullopt;
//  - enums code as their raw text (or raw number) and an unknown raw value throws;
//  - dates code as seconds since 2001-01-01 00:00:00 UTC (tolvane::Date); byte data as Base64 text (QByteArray);
//  - non-finite numbers fail to encode (checked by DictionaryEncoder and by encodeJsonText).
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <charconv>
#include <chrono>
#include <compare>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace tolvane {

using Json = nlohmann::json;

// A decoding or encoding failure, carrying a readable description.
class CodingError : public std::runtime_error {
public:
    enum class Kind { keyNotFound, typeMismatch, dataCorrupted, invalidValue };
    CodingError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// A point in time, held as seconds since 2001-01-01 00:00:00 UTC (the reference date).
struct Date {
    static constexpr double unixOffset = 978307200.0; // seconds from 1970-01-01 to 2001-01-01
    double timeIntervalSinceReferenceDate = 0;

    static Date now();
    static Date fromUnix(double secondsSince1970) { return Date{secondsSince1970 - unixOffset}; }
    static Date fromQDateTime(const QDateTime& dt);
    double timeIntervalSince1970() const { return timeIntervalSinceReferenceDate + unixOffset; }
    double timeIntervalSince(const Date& other) const { return timeIntervalSinceReferenceDate - other.timeIntervalSinceReferenceDate; }
    Date addingTimeInterval(double seconds) const { return Date{timeIntervalSinceReferenceDate + seconds}; }
    QDateTime toQDateTime() const;
    auto operator<=>(const Date&) const = default;
};

void to_json(Json& j, const Date& d);
void from_json(const Json& j, Date& d);

// Throws CodingError(invalidValue) when the tree holds a NaN or infinite number.
void requireFinite(const Json& j);

// Nesting accepted in JSON that comes from outside (files, peers), checked before any recursive walk or copy.
inline constexpr int maximumJsonDepth = 512;
// True when no container in `j` lies deeper than `maxDepth` (the root counts 1). Recurses at most maxDepth deep.
bool jsonDepthWithin(const Json& j, int maxDepth = maximumJsonDepth);
// Throws CodingError(dataCorrupted) unless jsonDepthWithin(j, maxDepth).
void requireDepthWithin(const Json& j, int maxDepth = maximumJsonDepth);

// Compact JSON text; fails on non-finite numbers.
std::string encodeJsonText(const Json& j);

namespace coding {

template <class T>
void encodeIfPresent(Json& j, const char* key, const std::optional<T>& value)
{
    if (value)
        j[key] = *value;
}

template <class T>
void encodeOrNull(Json& j, const char* key, const std::optional<T>& value)
{
    if (value)
        j[key] = *value;
    else
        j[key] = nullptr;
}

inline const Json& require(const Json& j, const char* key)
{
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode a keyed record for key \"") + key + "\"");
    auto it = j.find(key);
    if (it == j.end())
        throw CodingError(CodingError::Kind::keyNotFound, std::string("No value associated with key \"") + key + "\"");
    return *it;
}

// Required key: missing or wrongly typed → CodingError.
template <class T>
void decode(const Json& j, const char* key, T& out)
{
    const Json& v = require(j, key);
    try {
        out = v.get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Type mismatch for key \"") + key + "\": " + e.what());
    }
}

template <class T>
T decode(const Json& j, const char* key)
{
    T out{};
    decode(j, key, out);
    return out;
}

// Optional key: missing or null → nullopt; present with the wrong type → CodingError.
template <class T>
void decodeIfPresent(const Json& j, const char* key, std::optional<T>& out)
{
    out.reset();
    if (!j.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode a keyed record for key \"") + key + "\"");
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return;
    try {
        out = it->get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Type mismatch for key \"") + key + "\": " + e.what());
    }
}

template <class T>
std::optional<T> decodeIfPresent(const Json& j, const char* key)
{
    std::optional<T> out;
    decodeIfPresent(j, key, out);
    return out;
}

// Maps: keyed by text or by an integer they code as an object (integer keys as decimal text); keyed by any
// other codable type they code as a flat list alternating the key's coded form and the value.
template <class K>
inline constexpr bool isTextKey = std::is_same_v<K, QString> || std::is_same_v<K, std::string>;
template <class K>
inline constexpr bool isIntegerKey = std::is_integral_v<K> && !std::is_same_v<K, bool>;

template <class Map>
Json encodeMap(const Map& map)
{
    using K = typename Map::key_type;
    if constexpr (isTextKey<K> || isIntegerKey<K>) {
        Json out = Json::object();
        for (const auto& [key, value] : map) {
            if constexpr (isTextKey<K>)
                out[Json(key).template get<std::string>()] = value;
            else
                out[std::to_string(key)] = value;
        }
        return out;
    } else {
        Json out = Json::array();
        for (const auto& [key, value] : map) {
            out.push_back(key);
            out.push_back(value);
        }
        return out;
    }
}

template <class Map>
void decodeMap(const Json& j, Map& out)
{
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    out.clear();
    try {
        if constexpr (isTextKey<K> || isIntegerKey<K>) {
            if (!j.is_object())
                throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode a dictionary");
            for (auto it = j.begin(); it != j.end(); ++it) {
                if constexpr (isTextKey<K>) {
                    out.emplace(Json(it.key()).template get<K>(), it.value().template get<V>());
                } else {
                    const std::string& text = it.key();
                    K key{};
                    const auto r = std::from_chars(text.data(), text.data() + text.size(), key);
                    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
                        throw CodingError(CodingError::Kind::dataCorrupted, "Key \"" + text + "\" is not an integer");
                    out.emplace(key, it.value().template get<V>());
                }
            }
        } else {
            if (!j.is_array())
                throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode an alternating list of keys and values");
            if (j.size() % 2 != 0)
                throw CodingError(CodingError::Kind::dataCorrupted, "Expected an even number of elements (key, value pairs)");
            for (size_t i = 0; i < j.size(); i += 2)
                out.emplace(j[i].template get<K>(), j[i + 1].template get<V>());
        }
    } catch (const nlohmann::json::exception& e) {
        throw CodingError(CodingError::Kind::typeMismatch, e.what());
    }
}

} // namespace coding
} // namespace tolvane

// Qt value types in the coding mechanism: text as UTF-8, byte data as standard Base64.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    static void from_json(const json& j, QString& s) { s = QString::fromStdString(j.get<std::string>()); }
};
template <>
struct adl_serializer<QByteArray> {
    static void to_json(json& j, const QByteArray& b) { j = b.toBase64().toStdString(); }
    static void from_json(const json& j, QByteArray& b)
    {
        const auto text = QByteArray::fromStdString(j.get<std::string>());
        auto r = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Encountered Data is not valid Base64.");
        b = *r;
    }
};
// Not for optional<json> itself: that would make json convertible to optional<json> in two ways.
template <class T>
    requires(!detail::is_basic_json<T>::value)
struct adl_serializer<std::optional<T>> {
    static void to_json(json& j, const std::optional<T>& o)
    {
        if (o) j = *o; else j = nullptr;
    }
    static void from_json(const json& j, std::optional<T>& o)
    {
        if (j.is_null()) o.reset(); else o = j.get<T>();
    }
};
} // namespace nlohmann
