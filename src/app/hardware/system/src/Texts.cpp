/*
 * Provides the system-information texts in two interchangeable sets of functions, of which one is
 * compiled. The catalogue set needs both the build flag and the catalogue header; otherwise the
 * English set is used. Callers see the same signatures either way, and pass origin() a default
 * that covers keys the catalogue table lacks.
 */
#include "Texts.h"

#include <cstring>

#if defined(MAVREL_SYSTEM_HAVE_STRINGS) && __has_include(<mavrel/strings/Localized.h>)
#include <mavrel/strings/Localized.h>
#define MAVREL_SYSTEM_LOCALIZED 1
#endif

namespace mavrel::systemdetail::texts {

#ifdef MAVREL_SYSTEM_LOCALIZED
QString generalUnknown() { return Localized::generalUnknown(); }
QString generalLoading() { return Localized::generalLoading(); }
QString releaseDateUnknown() { return Localized::systemInfoReleaseDateUnknown(); }

// Finds the catalogue text by exact key; the key must not be null, since strcmp reads it.
QString origin(const char* key, const char* englishDefault)
{
    struct Row {
        const char* key;
        QString (*text)();
    };
    // Built once, on the first call. The rows hold accessor addresses, so only the matching text
    // is fetched, and it is fetched again on each call.
    static const Row rows[] = {
        {"system_info_origin_fountain_colorado", &Localized::systemInfoOriginFountainColorado},
        {"system_info_origin_fremont_california", &Localized::systemInfoOriginFremontCalifornia},
        {"system_info_origin_austin_texas", &Localized::systemInfoOriginAustinTexas},
        {"system_info_origin_usa", &Localized::systemInfoOriginUsa},
        {"system_info_origin_mexico", &Localized::systemInfoOriginMexico},
        {"system_info_origin_cork", &Localized::systemInfoOriginCork},
        {"system_info_origin_foxconn_pardubice", &Localized::systemInfoOriginFoxconnPardubice},
        {"system_info_origin_singapore", &Localized::systemInfoOriginSingapore},
        {"system_info_origin_malaysia", &Localized::systemInfoOriginMalaysia},
        {"system_info_origin_korea", &Localized::systemInfoOriginKorea},
        {"system_info_origin_taiwan", &Localized::systemInfoOriginTaiwan},
        {"system_info_origin_foxconn_zhengzhou", &Localized::systemInfoOriginFoxconnZhengzhou},
        {"system_info_origin_shanghai", &Localized::systemInfoOriginShanghai},
        {"system_info_origin_foxconn_china", &Localized::systemInfoOriginFoxconnChina},
        {"system_info_origin_foxconn_chengdu", &Localized::systemInfoOriginFoxconnChengdu},
        {"system_info_origin_honhai_foxconn", &Localized::systemInfoOriginHonhaiFoxconn},
        {"system_info_origin_china", &Localized::systemInfoOriginChina},
        {"system_info_origin_techcom_quanta", &Localized::systemInfoOriginTechcomQuanta},
        {"system_info_origin_foxconn_shenzhen", &Localized::systemInfoOriginFoxconnShenzhen},
        {"system_info_origin_pentragon_shanghai", &Localized::systemInfoOriginPentragonShanghai},
        {"system_info_origin_refurbished", &Localized::systemInfoOriginRefurbished},
    };
    for (const auto& r : rows)
        if (std::strcmp(r.key, key) == 0)
            return r.text();
    // A key without a row falls back to the caller's text, read as UTF-8.
    return QString::fromUtf8(englishDefault);
}
#else
QString generalUnknown() { return QStringLiteral("Unknown"); }
// The ellipsis is the single character U+2026. Decoding it with fromUtf8 relies on the compiler
// storing narrow literals as UTF-8.
QString generalLoading() { return QString::fromUtf8("Loading\u2026"); }
QString releaseDateUnknown() { return QStringLiteral("Unknown"); }
// Without the catalogue the key plays no part and the caller's default is the answer.
QString origin(const char*, const char* englishDefault) { return QString::fromUtf8(englishDefault); }
#endif

} // namespace mavrel::systemdetail::texts
