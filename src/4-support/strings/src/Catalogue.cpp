/*
 * Turns a catalogue key and its arguments into display text, in the user's language when a
 * translation is loaded and in the built-in English otherwise. Translations come from
 * tab-separated resource files, and an entry is kept only if its key is known and its placeholders
 * take the same kinds of argument. The table sits in one process-wide slot, filled at the first
 * lookup or by an explicit install. A lookup picks the text, parses it as a printf-like format and
 * fills in the arguments, so the same parser serves the check at load time and the output.
 */
#include "mavrel/strings/Catalogue.h"

#include <tolvane/Log.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <mutex>

namespace mavrel::strings {

namespace {

// Folds conversions that take the same argument into one kind: 'i' and 'u' both become 'd', so a
// translation may swap them. 0 marks an unsupported letter, which parseFormat turns into an error.
char kindOfConversion(QChar c)
{
    switch (c.unicode()) {
    case u'@': return '@';
    case u'd': case u'i': case u'u': return 'd';
    case u'f': case u'F': case u'g': case u'G': case u'e': case u'E': return 'f';
    default: return 0;
    }
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads decimal digits at i; returns -1 when there are none or the number is absurdly long.
int readNumber(QStringView s, qsizetype& i)
{
    const qsizetype start = i;
    int value = 0;
    while (i < s.size() && isDigit(s[i])) {
        if (i - start >= 6)
            return -1;
        value = value * 10 + (s[i].unicode() - u'0');
        ++i;
    }
    return i == start ? -1 : value;
}

QString unescapeCell(QStringView cell, bool* ok)
{
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] != u'\\') {
            out.append(cell[i]);
            continue;
        }
        // The backslash and the character after it are consumed as a pair, so two backslashes
        // followed by n give one backslash and the letter n, not a line break. A backslash at the
        // end of the cell has no partner and fails.
        if (++i >= cell.size()) {
            *ok = false;
            return {};
        }
        switch (cell[i].unicode()) {
        case u'n': out.append(u'\n'); break;
        case u't': out.append(u'\t'); break;
        case u'\\': out.append(u'\\'); break;
        default: *ok = false; return {};
        }
    }
    return out;
}

// The placeholder's kind and the value's type may disagree: numbers are converted to the kind
// asked for, and text given to a numeric placeholder is returned as it is.
QString formatArgument(const FormatSegment& seg, const FormatArgument& arg, const QLocale& locale)
{
    QLocale plain = locale;
    // Numbers keep the locale's digits and decimal sign but lose the grouping: 1234567 gives
    // "1234567", not "1,234,567".
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (seg.kind) {
    case '@':
        if (const auto* text = std::get_if<QString>(&arg))
            return *text;
        if (const auto* integer = std::get_if<qint64>(&arg))
            return QString::number(*integer);
        return QString::number(std::get<double>(arg), 'g', 15);
    case 'd': {
        // A real loses its fraction towards zero, so 3.9 prints as 3; NaN, infinities and
        // magnitudes from 9.0e18 up print as 0. That bound lies just below the qint64 limit of
        // about 9.22e18.
        qint64 value = 0;
        if (const auto* integer = std::get_if<qint64>(&arg))
            value = *integer;
        else if (const auto* real = std::get_if<double>(&arg))
            value = std::isfinite(*real) && std::abs(*real) < 9.0e18 ? qint64(*real) : 0; // out of range is undefined
        else
            return std::get<QString>(arg);
        return plain.toString(value);
    }
    case 'f': {
        double value = 0;
        if (const auto* real = std::get_if<double>(&arg))
            value = *real;
        else if (const auto* integer = std::get_if<qint64>(&arg))
            value = double(*integer);
        else
            return std::get<QString>(arg);
        const int precision = seg.precision >= 0 ? seg.precision : 6;
        char format = 'f';
        switch (seg.conversion) {
        case 'g': case 'G': format = 'g'; break;
        case 'e': case 'E': format = 'e'; break;
        default: break;
        }
        QString text = plain.toString(value, format, precision);
        if (seg.conversion == 'G' || seg.conversion == 'E' || seg.conversion == 'F')
            text = text.toUpper();
        return text;
    }
    default:
        return {};
    }
}

// Rebuilds a placeholder whose argument is missing, so the gap shows in the output instead of
// vanishing. The position is always written and length modifiers are gone: "%.2lf" for the first
// argument comes back as "%1$.2f".
QString placeholderText(const FormatSegment& seg)
{
    QString text = QStringLiteral("%");
    text += QString::number(seg.position) + u'$';
    if (seg.precision >= 0)
        text += u'.' + QString::number(seg.precision);
    text += QChar(seg.conversion);
    return text;
}

// The one process-wide slot of the translation table: resolved from the resources at the first lookup,
// then read without a lock.
struct TableSlot {
    std::once_flag resolved;
    std::atomic<std::shared_ptr<const TranslationTable>> table;
};

TableSlot& tableSlot()
{
    static TableSlot slot;
    return slot;
}

// The returned shared_ptr keeps the table alive for its caller even if installTranslationTable
// swaps in another meanwhile. Null means that the English defaults apply.
std::shared_ptr<const TranslationTable> currentTable()
{
    TableSlot& slot = tableSlot();
    std::call_once(slot.resolved, [&] { slot.table.store(loadTranslationFromResources(QLocale())); });
    return slot.table.load(std::memory_order_acquire);
}

std::atomic<quint64> g_lookups{0};

} // namespace

const CatalogueKey* findCatalogueKey(QStringView key)
{
    const auto keys = catalogueKeys();
    // The table is ordered by case-folded key, then by the key itself.
    const QString folded = key.toString().toLower();
    // This comparison must agree with the order of catalogueKeys(), or entries that exist are
    // missed. "Open" and "open" tie in the first step, and the second puts "Open" first, as 'O' is
    // 0x4F and 'o' is 0x6F.
    auto it = std::lower_bound(keys.begin(), keys.end(), key, [&](const CatalogueKey& entry, QStringView k) {
        const QStringView ek(entry.key);
        const int byFold = ek.compare(folded, Qt::CaseInsensitive);
        if (byFold != 0)
            return byFold < 0;
        return ek.compare(k, Qt::CaseSensitive) < 0;
    });
    if (it != keys.end() && QStringView(it->key) == key)
        return &*it;
    return nullptr;
}

// Splits a format into literal segments (position 0) and placeholders (position from 1) and lists
// the kind of each argument in position order. "%2$@ has %d" gives three segments and the kinds
// "d@". An error empties both lists and leaves valid = false with the reason.
ParsedFormat parseFormat(QStringView format)
{
    ParsedFormat result;
    QString literal;
    QHash<int, char> kinds;
    int sequential = 0;
    auto fail = [&](const QString& why) {
        result.valid = false;
        result.error = why;
        result.segments.clear();
        result.argumentKinds.clear();
        return result;
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            literal.append(c);
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i < format.size() && format[i] == u'%') {
            literal.append(u'%');
            continue;
        }
        FormatSegment seg;
        // Optional "N$".
        qsizetype j = i;
        // The digits are read through j, so i moves only if a '$' follows. In "%5d" i stays on the
        // 5, which is then refused as an unsupported conversion: field widths are not accepted,
        // nor is position 0.
        const int number = readNumber(format, j);
        if (number > 0 && j < format.size() && format[j] == u'$') {
            seg.position = number;
            i = j + 1;
        }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            seg.precision = readNumber(format, i);
            if (seg.precision < 0)
                return fail(QStringLiteral("precision without digits at offset %1").arg(start));
            if (seg.precision > 50)
                return fail(QStringLiteral("precision %1 is too large").arg(seg.precision));
        }
        // Length modifiers carry no meaning here: every integer is 64-bit.
        while (i < format.size() && (format[i] == u'l' || format[i] == u'h' || format[i] == u'q'
                                     || format[i] == u'z' || format[i] == u'j' || format[i] == u't'))
            ++i;
        if (i >= format.size())
            return fail(QStringLiteral("unfinished placeholder at offset %1").arg(start));
        seg.kind = kindOfConversion(format[i]);
        if (seg.kind == 0)
            return fail(QStringLiteral("unsupported placeholder \"%1\"").arg(format.mid(start, i - start + 1)));
        seg.conversion = char(format[i].unicode());
        // Unnumbered placeholders count on their own, whatever numbered ones stand between them:
        // "%d %3$d %d" uses 1, 3 and 2.
        if (seg.position == 0)
            seg.position = ++sequential;
        if (seg.position > 99)
            return fail(QStringLiteral("argument position %1 is too large").arg(seg.position));
        if (auto it = kinds.constFind(seg.position); it != kinds.cend() && *it != seg.kind)
            return fail(QStringLiteral("argument %1 is used with two kinds").arg(seg.position));
        kinds.insert(seg.position, seg.kind);
        if (!literal.isEmpty()) {
            FormatSegment text;
            text.literal = std::move(literal);
            literal.clear();
            result.segments.push_back(std::move(text));
        }
        result.segments.push_back(seg);
    }
    if (!literal.isEmpty()) {
        FormatSegment text;
        text.literal = std::move(literal);
        result.segments.push_back(std::move(text));
    }
    // kinds holds each position once, so n positions without a gap are exactly 1 to n. With 1 and
    // 3 in use the size is 2 and the check stops at 2.
    for (int p = 1; p <= kinds.size(); ++p) {
        if (!kinds.contains(p))
            return fail(QStringLiteral("argument positions leave a gap at %1").arg(p));
        result.argumentKinds.append(kinds.value(p));
    }
    result.valid = true;
    return result;
}

QString formatText(const ParsedFormat& format, std::span<const FormatArgument> arguments, const QLocale& locale)
{
    QString out;
    for (const FormatSegment& seg : format.segments) {
        if (seg.position == 0)
            out += seg.literal;
        else if (std::size_t(seg.position) <= arguments.size())
            out += formatArgument(seg, arguments[std::size_t(seg.position) - 1], locale);
        else
            out += placeholderText(seg);
    }
    return out;
}

QString formatText(QStringView format, std::span<const FormatArgument> arguments, const QLocale& locale)
{
    const ParsedFormat parsed = parseFormat(format);
    if (!parsed.valid)
        return format.toString();
    return formatText(parsed, arguments, locale);
}

// A fault in the layout (header, columns, escapes) discards the whole file with a reason; an entry
// that merely fails add() is noted as rejected and the rest is kept. If a key occurs twice, the
// last accepted text wins.
std::optional<TranslationTable> TranslationTable::fromTsv(const QByteArray& data, QString* error)
{
    auto setError = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty() || QStringView(lines.first()).trimmed() != u"key\tdefault")
        return setError(QStringLiteral("the first line must be \"key<TAB>default\""));
    TranslationTable table;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QStringView line(lines[n]);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0 || line.indexOf(u'\t', tab + 1) >= 0)
            return setError(QStringLiteral("line %1: expected \"key<TAB>text\"").arg(n + 1));
        bool ok = true;
        const QString value = unescapeCell(line.mid(tab + 1), &ok);
        if (!ok)
            return setError(QStringLiteral("line %1: bad escape (use \\n, \\t or \\\\)").arg(n + 1));
        table.add(line.left(tab).toString(), value);
    }
    return table;
}

TranslationTable TranslationTable::fromEntries(const QHash<QString, QString>& entries)
{
    TranslationTable table;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        table.add(it.key(), it.value());
    // QHash iterates in no fixed order; sorting makes the list of rejected keys the same on every
    // run.
    table.m_rejected.sort();
    return table;
}

void TranslationTable::add(const QString& key, const QString& text)
{
    const CatalogueKey* entry = findCatalogueKey(key);
    // An empty text is rejected, so the lookup falls back to English rather than showing nothing.
    if (!entry || text.isEmpty()) {
        m_rejected.append(key);
        return;
    }
    // A translation must take exactly the arguments of its key, or formatting would show the wrong ones.
    const ParsedFormat parsed = parseFormat(text);
    // Kinds are compared by argument position, so the word order may change: for the kinds "@d",
    // "%2$d: %1$@" passes and "%d: %@" does not. Precision is not compared.
    if (!parsed.valid || parsed.argumentKinds != QByteArray(entry->argumentKinds)) {
        m_rejected.append(key);
        return;
    }
    m_entries.insert(key, text);
}

const QString* TranslationTable::find(QStringView key) const
{
    auto it = m_entries.constFind(key.toString());
    return it == m_entries.cend() ? nullptr : &*it;
}

QString translationResourcePath(const QString& languageName)
{
    return QStringLiteral(":/strings/%1.tsv").arg(languageName);
}

// Tries the user's languages in order and, within each, the most specific name first; a file that
// is absent, cannot be opened or is malformed passes the turn to the next name. Null means
// English.
std::shared_ptr<const TranslationTable> loadTranslationFromResources(const QLocale& locale)
{
    for (QString language : locale.uiLanguages()) {
        language.replace(u'-', u'_');
        // "zh_Hans_CN", then "zh_Hans", then "zh".
        QStringList candidates{language};
        for (qsizetype cut = language.lastIndexOf(u'_'); cut > 0; cut = language.lastIndexOf(u'_', cut - 1))
            candidates.append(language.left(cut));
        for (const QString& name : candidates) {
            QFile file(translationResourcePath(name));
            if (!file.exists())
                continue;
            if (!file.open(QIODevice::ReadOnly)) {
                ::logWarn(QStringLiteral("Unable to open translation %1").arg(file.fileName()));
                continue;
            }
            QString error;
            auto table = TranslationTable::fromTsv(file.readAll(), &error);
            if (!table) {
                ::logWarn(QStringLiteral("Ignoring translation %1: %2").arg(file.fileName(), error));
                continue;
            }
            if (!table->rejectedKeys().isEmpty())
                ::logWarn(QStringLiteral("Translation %1: %2 entries do not match their keys and use English")
                                     .arg(file.fileName())
                                     .arg(table->rejectedKeys().size()));
            return std::make_shared<const TranslationTable>(std::move(*table));
        }
        // English is built in: a user who prefers it gets no table, even if a later language has one.
        if (language == u"en" || language.startsWith(u"en_"))
            return nullptr;
    }
    return nullptr;
}

void installTranslationTable(std::shared_ptr<const TranslationTable> table)
{
    TableSlot& slot = tableSlot();
    // Uses up the once flag with an empty call, so that a later first lookup does not load the
    // resources over the installed table. If a load is already running, this waits for it and then
    // replaces its result.
    std::call_once(slot.resolved, [] {});
    slot.table.store(std::move(table), std::memory_order_release);
}

namespace detail {

QString lookupEntry(const CatalogueKey& entry, std::span<const FormatArgument> arguments)
{
    g_lookups.fetch_add(1, std::memory_order_relaxed);
    // Held until the text is formatted, since translated points into this table.
    const auto table = currentTable();
    const QString* translated = table ? table->find(entry.key) : nullptr;
    const QLocale locale; // the current locale, read anew at every lookup
    if (translated)
        return formatText(*translated, arguments, locale);
    return formatText(QStringView(entry.englishDefault), arguments, locale);
}

quint64 lookupCount()
{
    return g_lookups.load(std::memory_order_relaxed);
}

} // namespace detail

} // namespace mavrel::strings
