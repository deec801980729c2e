#pragma once
// Decoding helpers shared by the disk classes.
#include "tolvane/Json.h"

#include <string>

namespace mavrel::storage_detail {

// Like coding::decode, but a null value counts as a missing key.
template <class T>
void requiredNonNull(const tolvane::Json& j, const char* key, T& out)
{
    const tolvane::Json& v = tolvane::coding::require(j, key);
    if (v.is_null())
        throw tolvane::CodingError(tolvane::CodingError::Kind::keyNotFound,
                                   std::string("Expected non-null value for key \"") + key + "\"");
    tolvane::coding::decode(j, key, out);
}

} // namespace mavrel::storage_detail
