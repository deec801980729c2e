#pragma once

// The machinery behind mavrel::Localized: the key table, the placeholder formatter and the translation
// tables. Screens read texts through Localized only; this header is for the catalogue itself, its tests
// and diagnostic tools.

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace mavrel::strings {

// One key of the catalogue, as generated from the data files.
struct CatalogueKey {
    const char16_t* key;
    const char16_t* accessor;
    const char16_t* englishDefault;
    // Argument kinds by position: '@' text, 'd' integer, 'f' real; empty for a static text.
    const char* argumentKinds;
    // The data file that defines the key ("Localizable.tsv", "extra-<area>.tsv" ...).
    const char16_t* sourceFile;

    bool isFormatted() const { return argumentKinds[0] != '\0'; }
};

// Every key, ordered alphabetically without regard to case.
std::span<const CatalogueKey> catalogueKeys();
// The key's entry, or nullptr.
const CatalogueKey* findCatalogueKey(QStringView key);

using FormatArgument = std::variant<QString, qint64, double>;

// A parsed format: literal runs and placeholders, in order. "%%" becomes a literal "%".
struct FormatSegment {
    QString literal;    // used when position == 0
    int position = 0;   // 1-based argument position of a placeholder
    char kind = 0;      // '@', 'd' or 'f'
    char conversion = 0; // the printf letter ('@', 'd', 'i', 'u', 'f', 'g', 'e' ...)
    int precision = -1;
};

struct ParsedFormat {
    bool valid = false;
    QString error;
    std::vector<FormatSegment> segments;
    // Kinds by position, like CatalogueKey::argumentKinds.
    QByteArray argumentKinds;
};

// Parses a printf-style text with the placeholders %@ %d %i %u %f %g %e (optionally "N$", ".P" and a
// length modifier) and %%. Anything else after a "%" makes the format invalid.
ParsedFormat parseFormat(QStringView format);

// Fills in the arguments in one pass; an argument's own text is never scanned for placeholders.
// Integers get no digit grouping. A missing argument leaves its placeholder as written.
QString formatText(const ParsedFormat& format, std::span<const FormatArgument> arguments, const QLocale& locale);
QString formatText(QStringView format, std::span<const FormatArgument> arguments, const QLocale& locale);

// The texts of one language, key -> text. Only entries whose placeholders match their key's are kept.
class TranslationTable {
public:
    TranslationTable() = default;
    // Reads "key<TAB>text" lines after the header "key<TAB>default" (escapes \n \t \\). Returns nullopt
    // and sets error when the data is not such a table. Entries for unknown keys or with placeholders
    // that differ from the key's (kind, position or count) are left out and listed in rejectedKeys().
    static std::optional<TranslationTable> fromTsv(const QByteArray& data, QString* error = nullptr);
    static TranslationTable fromEntries(const QHash<QString, QString>& entries);

    const QString* find(QStringView key) const;
    QStringList keys() const { return m_entries.keys(); }
    qsizetype size() const { return m_entries.size(); }
    const QStringList& rejectedKeys() const { return m_rejected; }

private:
    void add(const QString& key, const QString& text);

    QHash<QString, QString> m_entries;
    QStringList m_rejected;
};

// The resource that holds a language's table: ":/strings/<name>.tsv", name like "de" or "pt_BR".
QString translationResourcePath(const QString& languageName);

// Picks the table of the first of the user's languages that has one (QLocale().uiLanguages()); English
// and languages without a table give no table, so the English defaults apply.
std::shared_ptr<const TranslationTable> loadTranslationFromResources(const QLocale& locale);

// Replaces the table used by later lookups (nullptr: English only). Static texts already read keep
// their text for the process. For tests and tools.
void installTranslationTable(std::shared_ptr<const TranslationTable> table);

// Every accessor of Localized, called with arguments by position (kinds as in argumentKinds), in the
// order of catalogueKeys(). Lets tests and tools reach each generated accessor without naming it.
struct AccessorProbe {
    const char16_t* key;
    QString (*call)(std::span<const FormatArgument> arguments);
};
std::span<const AccessorProbe> accessorProbes();

namespace detail {
const CatalogueKey& catalogueEntry(std::size_t index);
// The single lookup: the current table's text for the key (else the English default), formatted with
// the current locale.
QString lookupEntry(const CatalogueKey& entry, std::span<const FormatArgument> arguments);
// Number of lookups made so far (for tests of the once-per-process rule).
quint64 lookupCount();
} // namespace detail

} // namespace mavrel::strings
