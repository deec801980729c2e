/*
 * Decodes a string into an enumeration value through the caller's lookup, and throws a CodingError
 * that tells a wrong JSON type from an unknown name.
 */
#pragma once
// Reading a vocabulary value stored as its case name.
#include "tolvane/Json.h"

#include <QString>

#include <optional>
#include <string>

namespace mavrel::detail {

template <class E, class FromRaw>
E decodeRawValue(const tolvane::Json& j, const char* typeName, FromRaw fromRawValue)
{
    using tolvane::CodingError;
    if (!j.is_string())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected to decode String for ") + typeName);
    // Borrows the string without copying; the type check above must come first.
    const auto& text = j.get_ref<const std::string&>();
    const std::optional<E> value = fromRawValue(QString::fromStdString(text));
    if (!value)
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("Cannot initialize ") + typeName + " from invalid String value " + text);
    return *value;
}

} // namespace mavrel::detail
