// The dictionary decoders on arbitrary bytes: every input must either decode or fail with CodingError, and
// whatever decodes must encode again and decode to the same dictionary.
#include "tolvane/CodableDictionary.h"
#include "tolvane/DictionaryCoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The keyed-record decoder prepares whatever JSON arrives, however deep (the parser itself does not recurse).
    const auto parsed = tolvane::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_object()) {
        for (auto keys : {tolvane::DictionaryDecoder::KeyDecodingStrategy::useDefaultKeys,
                          tolvane::DictionaryDecoder::KeyDecodingStrategy::convertFromSnakeCase}) {
            tolvane::DictionaryDecoder decoder;
            decoder.keyDecodingStrategy = keys;
            try {
                (void)decoder.prepare(parsed);
            } catch (const tolvane::CodingError&) {
            }
        }
    }
    tolvane::CodableDictionary decoded;
    try {
        decoded = tolvane::CodableDictionary::fromEncodedJson(bytes);
    } catch (const tolvane::CodingError&) {
        return 0;
    }
    try {
        const QByteArray again = decoded.encodedJson();
        const auto back = tolvane::CodableDictionary::fromEncodedJson(again);
        if (back.dict != decoded.dict)
            std::abort();
        // The wire form through the coding mechanism as well.
        tolvane::Json slot = decoded;
        tolvane::CodableDictionary viaSlot;
        from_json(slot, viaSlot);
        if (viaSlot.dict != decoded.dict)
            std::abort();
    } catch (const tolvane::CodingError&) {
        // A decoded dictionary always encodes again.
        std::abort();
    }
    return 0;
}
