/*
 * Checks JSON trees on their way into and out of dictionary form and converts key names between
 * camel case and snake case. DictionaryEncoder::finish() and DictionaryDecoder::prepare() both
 * require an object at the top and then run the same recursive walk, which enforces the depth
 * limit, valid UTF-8 and finite numbers. They differ in the key function they pass and in that
 * only the encoder can turn non-finite numbers into text. Each works on its own copy, so a failure
 * halfway leaves the caller's value alone.
 */
#include "tolvane/DictionaryCoding.h"

#include <cctype>
#include <cmath>
#include <functional>

namespace tolvane {

namespace {

using KeyFn = std::string (*)(const std::string&);

void requireText(const std::string& s)
{
    if (!isValidUtf8(s))
        throw CodingError(CodingError::Kind::invalidValue, "Text is not valid UTF-8");
}

// Walks the tree in place: checks every value, converts non-finite numbers when asked, renames keys.
void normalise(Json& v, const DictionaryEncoder::NonConformingFloatEncodingStrategy* floats, KeyFn keys, int depth)
{
    if (depth > maximumJsonDepth)
        throw CodingError(CodingError::Kind::invalidValue, "The value is nested too deeply");
    switch (v.type()) {
    case Json::value_t::number_float: {
        const double d = v.get<double>();
        if (std::isfinite(d))
            return;
        // The decoder passes no strategy, so it refuses every non-finite number; the encoder does
        // so unless conversion is switched on.
        if (!floats || !floats->convertToString)
            throw CodingError(CodingError::Kind::invalidValue, "Unable to encode a non-finite floating-point value.");
        // NaN is tested first because NaN > 0 is false, which would label it negative infinity.
        v = std::isnan(d) ? floats->nan : (d > 0 ? floats->positiveInfinity : floats->negativeInfinity);
        return;
    }
    case Json::value_t::string:
        requireText(v.get_ref<const std::string&>());
        return;
    case Json::value_t::binary:
        throw CodingError(CodingError::Kind::invalidValue, "Byte data cannot stand in a dictionary; code it as Base64 text");
    case Json::value_t::discarded:
        throw CodingError(CodingError::Kind::invalidValue, "Invalid value");
    case Json::value_t::array:
        for (auto& e : v)
            normalise(e, floats, keys, depth + 1);
        return;
    case Json::value_t::object: {
        if (keys) {
            // Keys of a JSON object cannot be changed in place, so the members move into a new
            // one. If two keys map to the same name, as "fooBar" and "foo_bar" do in snake case,
            // the one visited last remains.
            Json renamed = Json::object();
            for (auto it = v.begin(); it != v.end(); ++it) {
                requireText(it.key());
                renamed[keys(it.key())] = std::move(it.value());
            }
            v = std::move(renamed);
        }
        // Runs after the swap so that it visits the renamed members. Their keys were checked
        // before renaming, hence the test only when no key function is given.
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!keys)
                requireText(it.key());
            normalise(it.value(), floats, keys, depth + 1);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace

Json DictionaryEncoder::finish(Json encoded) const
{
    if (!encoded.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "The value does not encode as a keyed record, so it has no dictionary form");
    normalise(encoded, &nonConformingFloatEncodingStrategy,
              keyEncodingStrategy == KeyEncodingStrategy::convertToSnakeCase ? &convertToSnakeCase : nullptr, 0);
    return encoded;
}

Json DictionaryDecoder::prepare(const Json& dictionary) const
{
    if (!dictionary.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode a dictionary");
    // Copying is recursive too, so the depth is checked before the copy.
    requireDepthWithin(dictionary);
    Json copy = dictionary;
    normalise(copy, nullptr, keyDecodingStrategy == KeyDecodingStrategy::convertFromSnakeCase ? &convertFromSnakeCase : nullptr, 0);
    return copy;
}

std::string convertToSnakeCase(const std::string& key)
{
    // Words start at an upper-case letter after a lower-case one, and at the last capital of a run
    // of capitals that is followed by a lower-case letter ("URLValue" → "url_value").
    std::string out;
    const size_t n = key.size();
    for (size_t i = 0; i < n; ++i) {
        // The cast is needed because the character functions are undefined for negative char
        // values.
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (std::isupper(c) && i > 0) {
            const unsigned char prev = static_cast<unsigned char>(key[i - 1]);
            const bool nextLower = i + 1 < n && std::islower(static_cast<unsigned char>(key[i + 1]));
            if (std::islower(prev) || std::isdigit(prev) || (std::isupper(prev) && nextLower))
                out += '_';
        }
        out += static_cast<char>(std::tolower(c));
    }
    return out;
}

// Underscores at either end are kept and inner ones are dropped, each run raising the next
// character: "_user_id_" becomes "_userId_" and "a__b" becomes "aB". This does not always undo
// convertToSnakeCase(), since "userID" returns as "userId".
std::string convertFromSnakeCase(const std::string& key)
{
    const size_t first = key.find_first_not_of('_');
    // Without this return a key made only of underscores would reach substr() with npos as its
    // position.
    if (first == std::string::npos)
        return key;
    const size_t last = key.find_last_not_of('_');
    std::string out = key.substr(0, first);
    bool upper = false;
    for (size_t i = first; i <= last; ++i) {
        const char c = key[i];
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    out += key.substr(last + 1);
    return out;
}

bool isValidUtf8(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // The high bits of the lead byte give the number of continuation bytes, and its low bits
        // start the code point. A stray continuation byte matches no pattern and is refused.
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        // The last continuation byte sits at i + extra, which must be below n; a lone 0xC3 at the
        // end gives 1 >= 1 and fails.
        if (i + static_cast<size_t>(extra) >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: 0xC3 0xA9 starts as 3 and becomes (3 << 6) |
            // 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

} // namespace tolvane
