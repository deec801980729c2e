/*
 * Looks up JSON values in a strict or a lenient way: requiredNonNull throws CodingError on null,
 * while member returns nullptr for a missing key or a non-object, which jsonText and jsonBool
 * accept, so lookups chain without checks in between.
 */
#pragma once
// Reading helpers the disk classes' decoders share.
#include "tolvane/Json.h"

#include <QString>

#include <optional>
#include <string>

namespace mavrel::storagedetail {

template <class T>
void requiredNonNull(const tolvane::Json& j, const char* key, T& out)
{
    const tolvane::Json& v = tolvane::coding::require(j, key);
    if (v.is_null())
        throw tolvane::CodingError(tolvane::CodingError::Kind::keyNotFound,
                                   std::string("Expected non-null value for key \"") + key + "\"");
    tolvane::coding::decode(j, key, out);
}

inline std::optional<QString> jsonText(const tolvane::Json* j)
{
    if (j && j->is_string())
        return QString::fromStdString(j->get<std::string>());
    return std::nullopt;
}

inline const tolvane::Json* member(const tolvane::Json& j, const char* key)
{
    if (!j.is_object())
        return nullptr;
    auto it = j.find(key);
    // The pointer refers into j, so it must not outlive j or any change to it.
    return it == j.end() ? nullptr : &*it;
}

inline std::optional<bool> jsonBool(const tolvane::Json* j)
{
    if (j && j->is_boolean())
        return j->get<bool>();
    return std::nullopt;
}

} // namespace mavrel::storagedetail
