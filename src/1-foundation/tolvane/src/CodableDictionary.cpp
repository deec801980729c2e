/*
 * Converts a JSON dictionary that may hold raw bytes to plain JSON text and back. On writing,
 * wrap() replaces each byte value with a small marker object and the result is dumped; on reading,
 * the text is parsed under a depth limit and unwrap() turns markers back into bytes. Numbers that
 * are not finite are refused in both directions. When a CodableDictionary is itself a member of
 * another JSON value, it is coded as one block of encoded bytes, not as a nested object.
 */
#include "tolvane/CodableDictionary.h"

#include <cassert>
#include <cmath>
#include <set>

namespace tolvane {

namespace {

[[noreturn]] void tooDeep()
{
    throw CodingError(CodingError::Kind::dataCorrupted, "The dictionary is nested too deeply.");
}

// Returns a converted copy and leaves the source as it was. The top dictionary has depth 0, so a
// value at depth maxDepth still passes and one level deeper throws.
Json wrap(const Json& v, int depth)
{
    if (depth > CodableDictionary::maxDepth)
        tooDeep();
    switch (v.type()) {
    case Json::value_t::binary: {
        // The dereference holds because bytes() returns nullopt only for a value that is not
        // binary.
        return CodableDictionary::dataMarker(*CodableDictionary::bytes(v));
    }
    case Json::value_t::object: {
        Json out = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            out[it.key()] = wrap(it.value(), depth + 1);
        return out;
    }
    case Json::value_t::array: {
        Json out = Json::array();
        for (const auto& e : v)
            out.push_back(wrap(e, depth + 1));
        return out;
    }
    case Json::value_t::number_float:
        // The library's dump() would write NaN or infinity as null, losing the number without an
        // error.
        if (!std::isfinite(v.get<double>()))
            throw CodingError(CodingError::Kind::invalidValue, "Invalid number value in JSON write");
        return v;
    case Json::value_t::discarded:
        throw CodingError(CodingError::Kind::invalidValue, "Invalid value in JSON write");
    default:
        return v;
    }
}

// Recurses without a depth check of its own because fromEncodedJson() has already limited the
// nesting while parsing.
Json unwrap(Json&& v)
{
    if (v.is_object()) {
        // The marker test comes before the members are visited. An object of marker shape whose
        // Base64 is malformed yields nullopt here and stays an ordinary dictionary.
        if (const auto bytes = CodableDictionary::fromDataMarker(v))
            return CodableDictionary::data(*bytes);
        for (auto& [key, member] : v.items())
            member = unwrap(std::move(member));
        return std::move(v);
    }
    if (v.is_array()) {
        for (auto& e : v)
            e = unwrap(std::move(e));
    }
    // A literal such as 1e400 reads as infinity, which no dictionary may hold.
    if (v.is_number_float() && !std::isfinite(v.get<double>()))
        throw CodingError(CodingError::Kind::dataCorrupted, "Number is out of range");
    return std::move(v);
}

} // namespace

CodableDictionary::CodableDictionary(Json dictionary)
    : dict(std::move(dictionary))
{
    if (!dict.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected a dictionary");
}

CodableDictionary::CodableDictionary(std::initializer_list<std::pair<const std::string, Json>> entries)
{
    for (const auto& [key, value] : entries) {
        // With NDEBUG defined this check is gone, and the last value given for a repeated key
        // wins.
        assert(!dict.contains(key) && "repeated key in a dictionary literal");
        dict[key] = value;
    }
}

Json CodableDictionary::data(const QByteArray& bytes)
{
    return Json::binary(Json::binary_t::container_type(bytes.begin(), bytes.end()));
}

// The two bytes of "Hi" become {"type": "data", "base64": "SGk="}, which fromDataMarker() reads
// back.
Json CodableDictionary::dataMarker(const QByteArray& bytes)
{
    return Json{{"type", "data"}, {"base64", bytes.toBase64().toStdString()}};
}

// The result owns a copy of the bytes. Empty binary still gives a present, empty array; nullopt
// means only that the value was not binary.
std::optional<QByteArray> CodableDictionary::bytes(const Json& value)
{
    if (!value.is_binary())
        return std::nullopt;
    const auto& bin = value.get_binary();
    return QByteArray(reinterpret_cast<const char*>(bin.data()), static_cast<qsizetype>(bin.size()));
}

// Accepts only padded, standard-alphabet Base64 without spaces or line breaks: "SGk=" passes,
// "SGk" fails on length and "SG=k" fails because a letter follows the padding. Empty text decodes
// to empty bytes.
std::optional<QByteArray> CodableDictionary::decodeBase64Strict(const QByteArray& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype fill = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            ++fill;
            continue;
        }
        if (!alpha || fill > 0)
            return std::nullopt;
    }
    // "A===" gets through the loop, since padding is only counted there, and is refused here.
    if (fill > 2)
        return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

bool CodableDictionary::hasDataMarkerShape(const Json& value)
{
    // The exact count matters: an object with a third key is an ordinary dictionary, even if it
    // has both marker keys.
    if (!value.is_object() || value.size() != 2)
        return false;
    const auto type = value.find("type");
    const auto base64 = value.find("base64");
    return type != value.end() && base64 != value.end() && type->is_string() && base64->is_string()
        && type->get_ref<const std::string&>() == "data";
}

std::optional<QByteArray> CodableDictionary::fromDataMarker(const Json& value)
{
    if (!hasDataMarkerShape(value))
        return std::nullopt;
    return decodeBase64Strict(QByteArray::fromStdString(value.at("base64").get_ref<const std::string&>()));
}

QByteArray CodableDictionary::encodedJson() const
{
    if (!dict.is_object())
        throw CodingError(CodingError::Kind::invalidValue, "Expected a dictionary");
    const Json wrapped = wrap(dict, 0);
    // dump() throws on text that is not valid UTF-8; callers get a CodingError instead of the
    // library's own exception.
    try {
        return QByteArray::fromStdString(wrapped.dump());
    } catch (const Json::exception& e) {
        throw CodingError(CodingError::Kind::invalidValue, std::string("Invalid value in JSON write: ") + e.what());
    }
}

CodableDictionary CodableDictionary::fromEncodedJson(const QByteArray& json)
{
    Json parsed;
    try {
        // Checking in the parser callback stops at the first level that is too deep, before the
        // whole tree is built. Returning true keeps the parsed value.
        parsed = Json::parse(json.begin(), json.end(), [](int depth, Json::parse_event_t, Json&) {
            if (depth > maxDepth)
                tooDeep();
            return true;
        });
    } catch (const Json::exception& e) {
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("The given data was not valid JSON. ") + e.what());
    }
    if (!parsed.is_object())
        throw CodingError(CodingError::Kind::dataCorrupted, "Expected top-level JSON object");
    CodableDictionary out;
    out.dict = unwrap(std::move(parsed));
    return out;
}

void to_json(Json& j, const CodableDictionary& value)
{
    j = value.encodedJson();
}

void from_json(const Json& j, CodableDictionary& value)
{
    // Both raw bytes and Base64 text are accepted. The target is assigned last, so input that
    // fails to decode leaves it unchanged.
    QByteArray bytes;
    if (j.is_binary()) {
        bytes = *CodableDictionary::bytes(j);
    } else if (j.is_string()) {
        const auto decoded = CodableDictionary::decodeBase64Strict(QByteArray::fromStdString(j.get_ref<const std::string&>()));
        if (!decoded)
            throw CodingError(CodingError::Kind::dataCorrupted, "Encountered Data is not valid Base64.");
        bytes = *decoded;
    } else {
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Data but found another value");
    }
    value = CodableDictionary::fromEncodedJson(bytes);
}

} // namespace tolvane
