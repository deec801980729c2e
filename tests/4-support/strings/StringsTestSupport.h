#pragma once

#include "mavrel/strings/Catalogue.h"
#include "mavrel/strings/Localized.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace strings_test {

// Static texts are fixed at their first read for the whole process, so a test that runs after one that
// installed a translation may see that translation. Every installed text is recorded here.
inline QHash<QString, QSet<QString>>& installedTexts()
{
    static QHash<QString, QSet<QString>> texts;
    return texts;
}

inline void install(std::shared_ptr<const mavrel::strings::TranslationTable> table)
{
    if (table) {
        for (const QString& key : table->keys())
            installedTexts()[key].insert(*table->find(key));
    }
    mavrel::strings::installTranslationTable(std::move(table));
}

// Static texts that no other test reads; each run of a once-per-process test takes one not yet read, so
// the tests also hold when the runner repeats them in one process.
struct UnreadStatic {
    QString (*accessor)();
    const char16_t* key;
};
inline const UnreadStatic kUnreadStatics[] = {
    {&mavrel::Localized::benchmarkRead, u"benchmark_read"},
    {&mavrel::Localized::benchmarkWrite, u"benchmark_write"},
    {&mavrel::Localized::storageTitle, u"storage_title"},
    {&mavrel::Localized::settingsTitle, u"settings_title"},
    {&mavrel::Localized::aboutAcknowledgements, u"about_acknowledgements"},
    {&mavrel::Localized::aboutVisitWebsite, u"about_visit_website"},
    {&mavrel::Localized::appMenuBarZoom, u"app_menu_bar_zoom"},
    {&mavrel::Localized::appMenuBarWindow, u"app_menu_bar_window"},
};

inline bool isUnreadStatic(QStringView key)
{
    for (const UnreadStatic& s : kUnreadStatics)
        if (key == QStringView(s.key))
            return true;
    return false;
}

} // namespace strings_test
