#pragma once
// Values to property dictionaries and back, through the coding mechanism of Json.h. The dictionary is
// the JSON object of the value: absent optionals left out, dates as seconds since 2001-01-01, byte data
// as Base64 text. A value that cannot be JSON (a NaN or infinite number, text that is not UTF-8, byte
// data) fails with CodingError, as does a value whose top level is not a keyed record.
#include "tolvane/Json.h"

#include <string>

namespace tolvane {

class DictionaryEncoder {
public:
    enum class KeyEncodingStrategy { useDefaultKeys, convertToSnakeCase };
    // By default a non-finite number fails; with convertToString it becomes the given text.
    struct NonConformingFloatEncodingStrategy {
        bool convertToString = false;
        std::string positiveInfinity;
        std::string negativeInfinity;
        std::string nan;
    };

    KeyEncodingStrategy keyEncodingStrategy = KeyEncodingStrategy::useDefaultKeys;
    NonConformingFloatEncodingStrategy nonConformingFloatEncodingStrategy;

    template <class T>
    Json encode(const T& value) const
    {
        Json j;
        try {
            j = value;
        } catch (const CodingError&) {
            throw;
        } catch (const Json::exception& e) {
            throw CodingError(CodingError::Kind::invalidValue, e.what());
        }
        return finish(std::move(j));
    }

    // Checks and converts an encoded tree into the dictionary form.
    Json finish(Json encoded) const;
};

class DictionaryDecoder {
public:
    enum class KeyDecodingStrategy { useDefaultKeys, convertFromSnakeCase };
    KeyDecodingStrategy keyDecodingStrategy = KeyDecodingStrategy::useDefaultKeys;

    template <class T>
    T decode(const Json& dictionary) const
    {
        const Json prepared = prepare(dictionary);
        try {
            return prepared.get<T>();
        } catch (const CodingError&) {
            throw;
        } catch (const Json::out_of_range& e) {
            throw CodingError(CodingError::Kind::keyNotFound, e.what());
        } catch (const Json::exception& e) {
            throw CodingError(CodingError::Kind::typeMismatch, e.what());
        }
    }

    // Checks that the dictionary is one JSON can hold and applies the key strategy.
    Json prepare(const Json& dictionary) const;
};

// "myURLValue" → "my_url_value", "a_b" → "a_b".
std::string convertToSnakeCase(const std::string& key);
// "my_url_value" → "myUrlValue"; leading and trailing underscores are kept.
std::string convertFromSnakeCase(const std::string& key);
bool isValidUtf8(std::string_view text);

} // namespace tolvane
