#pragma once
// A free-form property dictionary (text keys, values of mixed kinds nested to any depth) that travels
// through the coding mechanism as one opaque value: the UTF-8 JSON text of the dictionary, carried as
// byte data. Byte data inside the dictionary (Json binary values) is written as the marker object
// {"type":"data","base64":"…"} and turned back into byte data when read.
#include "tolvane/Json.h"

#include <QByteArray>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace tolvane {

struct CodableDictionary {
    // Deeper nesting is refused when reading or writing, so hostile input cannot exhaust the stack.
    static constexpr int maxDepth = 512;

    Json dict = Json::object();

    CodableDictionary() = default;
    // Throws CodingError when the value is not a JSON object.
    explicit CodableDictionary(Json dictionary);
    // Literal form; the keys must be distinct.
    CodableDictionary(std::initializer_list<std::pair<const std::string, Json>> entries);

    // A byte-data value to put into the dictionary, and the bytes of such a value.
    static Json data(const QByteArray& bytes);
    static std::optional<QByteArray> bytes(const Json& value);

    // The wire form: JSON text of the wrapped dictionary. Fails (CodingError) on non-finite numbers,
    // text that is not UTF-8 and nesting beyond maxDepth.
    QByteArray encodedJson() const;
    // Reads the wire form. Fails with CodingError(dataCorrupted) on invalid JSON, on a top level that is
    // not an object ("Expected top-level JSON object") and on nesting beyond maxDepth.
    static CodableDictionary fromEncodedJson(const QByteArray& json);

    // Strict standard Base64: alphabet A–Z a–z 0–9 + /, length a multiple of 4, "=" fill only at the end.
    static std::optional<QByteArray> decodeBase64Strict(const QByteArray& text);

    // The marker object that stands for byte data in JSON text: {"type":"data","base64":"…"}. The one rule
    // for reading it back: exactly these two keys, "type" the text "data" and "base64" strict Base64; any
    // other object (an extra key, bad Base64) is not a marker and stays an object.
    static Json dataMarker(const QByteArray& bytes);
    static std::optional<QByteArray> fromDataMarker(const Json& value);
    // True for an object of exactly the two marker keys with text values and "type" "data", whatever its
    // Base64 holds: a reader of its own files may call such an object with bad Base64 corrupt.
    static bool hasDataMarkerShape(const Json& value);
};

// In the coding mechanism the value is one byte-data value (Base64 text of the JSON bytes).
void to_json(Json& j, const CodableDictionary& value);
void from_json(const Json& j, CodableDictionary& value);

} // namespace tolvane
