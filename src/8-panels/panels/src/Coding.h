#pragma once
// Small helpers of the panel documents: raw-value enumerations and the members a later version adds.
#include "tolvane/Json.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

namespace mavrel::panels {

template <class E, class FromRaw>
E decodeRaw(const tolvane::Json& j, const char* key, FromRaw fromRaw)
{
    using tolvane::CodingError;
    const tolvane::Json& v = tolvane::coding::require(j, key);
    if (!v.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode String for key \"") + key + "\"");
    const std::string& text = v.get_ref<const std::string&>();
    const std::optional<E> value = fromRaw(QString::fromStdString(text));
    if (!value)
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("Cannot initialize ") + key + " from invalid String value " + text);
    return *value;
}

// The case of `all` whose raw value is `raw` (exact, case-sensitive).
template <class Cases, class RawValue>
auto caseWithRawValue(const Cases& all, RawValue rawValue, const QString& raw) -> std::optional<std::decay_t<decltype(*all.begin())>>
{
    for (auto c : all)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

inline tolvane::Json raw(const QString& s) { return s.toStdString(); }

// The members of an object other than the known ones.
inline tolvane::Json extraMembers(const tolvane::Json& object, std::initializer_list<const char*> known)
{
    tolvane::Json out = tolvane::Json::object();
    if (!object.is_object())
        return out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isKnown = false;
        for (const char* k : known)
            isKnown = isKnown || it.key() == k;
        if (!isKnown)
            out[it.key()] = it.value();
    }
    return out;
}

// Writes the kept members first so that the known ones always win.
inline tolvane::Json withUnknown(const tolvane::Json& unknown)
{
    return unknown.is_object() ? unknown : tolvane::Json::object();
}

} // namespace mavrel::panels
