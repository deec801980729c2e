#pragma once
// The reading rules the kinds' model codecs share.
#include "mavrel/monitor/widgets/WidgetKindModels.h"

#include <set>
#include <string>

namespace mavrel::kindcoding {

const tolvane::Json& requiredMember(const tolvane::Json& j, const char* key);
// Throws unless the model is an object.
void requireObject(const tolvane::Json& j);
// The member when present and not null.
const tolvane::Json* optionalMember(const tolvane::Json& j, const char* key);
std::string textMember(const tolvane::Json& v, const char* key);
// The indexes 0 … count − 1.
std::set<int> range(int count);

} // namespace mavrel::kindcoding
