#pragma once
// The catalogue texts this library shows, through the localized catalogue when it is linked.
#include <QString>

namespace mavrel::systemdetail::texts {
QString generalUnknown();
QString generalLoading();
QString releaseDateUnknown();
// One of the "system_info_origin_*" keys, by its full key name.
QString origin(const char* key, const char* englishDefault);
} // namespace mavrel::systemdetail::texts
