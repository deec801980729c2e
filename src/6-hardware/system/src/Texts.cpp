/*
 * Supplies display strings from the Localized catalogue to the rest of the library. The three
 * plain functions forward straight to one catalogue entry, while origin picks its entry at run
 * time by searching a table that pairs key names with catalogue functions. A key missing from that
 * table falls back to the English text passed in by the caller. Nothing is cached here, so every
 * call asks the catalogue again.
 */
#include "Texts.h"

#include <cstring>

#include "mavrel/strings/Localized.h"

namespace mavrel::systemdetail::texts {

QString generalUnknown() { return Localized::generalUnknown(); }
QString generalLoading() { return Localized::generalLoading(); }
QString releaseDateUnknown() { return Localized::systemInfoReleaseDateUnknown(); }

QString origin(const char* key, const char* englishDefault)
{
    struct Row {
        const char* key;
        // A function pointer rather than a finished QString, so only the matching row's text is
        // fetched, and at the time of the call.
        QString (*text)();
    };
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
    // Compares characters, not pointers, so a key built at run time matches too. The match is
    // exact and case-sensitive, and key must be a non-null, null-terminated string.
    for (const auto& r : rows)
        if (std::strcmp(r.key, key) == 0)
            return r.text();
    // Reached for a key without a row: "system_info_origin_mars" with "Mars" gives "Mars",
    // untranslated.
    return QString::fromUtf8(englishDefault);
}

} // namespace mavrel::systemdetail::texts
