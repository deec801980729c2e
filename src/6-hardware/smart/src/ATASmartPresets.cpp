// Attribute presets (the drive database's "-v" options and their legacy forms) and the drive database lookup.
#include "mavrel/smart/ATASmartProcessing.h"

#include "ATASmartInternal.h"
#include "DriveDatabaseTable.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace mavrel::smart {

namespace detail {

void tableFault(const char* what)
{
    std::fprintf(stderr, "ATASmartProcessing: %s\n", what);
    std::abort();
}

} // namespace detail

using namespace detail;

namespace {

const format_name_entry kFormatNames[] = {
    {"raw8", 1}, {"raw16", 2}, {"raw48", 3}, {"hex48", 4}, {"raw56", 5}, {"hex56", 6}, {"raw64", 7},
    {"hex64", 8}, {"raw16(raw16)", 9}, {"raw16(avg16)", 10}, {"raw24(raw8)", 11}, {"raw24/raw24", 12},
    {"raw24/raw32", 13}, {"sec2hour", 14}, {"min2hour", 15}, {"halfmin2hour", 16}, {"msec24hour32", 17},
    {"tempminmax", 18}, {"temp10x", 19},
};

const legacy_preset_entry kLegacyPresets[] = {
    {"9,halfminutes", "9,halfmin2hour,Power_On_Half_Minutes"},
    {"9,minutes", "9,min2hour,Power_On_Minutes"},
    {"9,seconds", "9,sec2hour,Power_On_Seconds"},
    {"9,temp", "9,tempminmax,Temperature_Celsius"},
    {"192,emergencyretractcyclect", "192,raw48,Emerg_Retract_Cycle_Ct"},
    {"193,loadunload", "193,raw24/raw24"},
    {"194,10xCelsius", "194,temp10x,Temperature_Celsius_x10"},
    {"194,unknown", "194,raw48,Unknown_Attribute"},
    {"197,increasing", "197,raw48+,Total_Pending_Sectors"},
    {"198,offlinescanuncsectorct", "198,raw48,Offline_Scan_UNC_SectCt"},
    {"198,increasing", "198,raw48+,Total_Offl_Uncorrectabl"},
    {"200,writeerrorcount", "200,raw48,Write_Error_Count"},
    {"201,detectedtacount", "201,raw48,Detected_TA_Count"},
    {"220,temp", "220,tempminmax,Temperature_Celsius"},
};

// Replaces every whole-word occurrence (bounded by blanks or the ends of the text); inserted text is not rescanned.
QString replaceWholeWords(const QString& text, const QString& oldForm, const QString& currentForm)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype at = text.indexOf(oldForm, i);
        if (at < 0)
            break;
        const bool startOk = at == 0 || text[at - 1] == QLatin1Char(' ');
        const qsizetype end = at + oldForm.size();
        const bool endOk = end == text.size() || text[end] == QLatin1Char(' ');
        if (startOk && endOk) {
            out += text.mid(i, at - i);
            out += currentForm;
            i = end;
        } else {
            out += text.mid(i, at - i + 1);
            i = at + 1;
        }
    }
    out += text.mid(i);
    return out;
}

bool isTrimmable(QChar c)
{
    return c != QLatin1Char('\n') && c != QLatin1Char('\r') && (c == QLatin1Char('\t') || c.category() == QChar::Separator_Space);
}

std::optional<std::int64_t> parseDecimal(const QString& word)
{
    if (word.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (word[0] == QLatin1Char('+') || word[0] == QLatin1Char('-'))
        i = 1;
    if (i == word.size())
        return std::nullopt;
    for (qsizetype k = i; k < word.size(); ++k)
        if (word[k] < QLatin1Char('0') || word[k] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qlonglong v = word.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<ata_attr_raw_format> formatNamed(const QString& name)
{
    for (const auto& e : kFormatNames)
        if (name == QLatin1String(e.name))
            return e.format;
    return std::nullopt;
}

bool isPlaceholderRecord(const drive_settings& r)
{
    return std::strcmp(r.modelfamily, "DEFAULT") == 0 || std::strncmp(r.modelfamily, "VERSION:", 8) == 0 ||
           std::strncmp(r.modelfamily, "$Id", 3) == 0;
}

struct CompiledRecord {
    std::optional<QRegularExpression> model;
    std::optional<QRegularExpression> firmware;
    bool firmwareEmpty = true;
};

const std::vector<CompiledRecord>& compiledRecords()
{
    static const std::vector<CompiledRecord> compiled = [] {
        std::vector<CompiledRecord> out;
        const auto all = DriveDatabase::entries();
        out.reserve(all.size());
        for (const auto& r : all) {
            if (!r.modelregexp || !r.firmwareregexp)
                tableFault("a drive database record has a null pattern");
            CompiledRecord c;
            QRegularExpression m(QString::fromUtf8(r.modelregexp), QRegularExpression::CaseInsensitiveOption);
            if (m.isValid()) {
                m.optimize();
                c.model = std::move(m);
            }
            c.firmwareEmpty = r.firmwareregexp[0] == '\0';
            if (!c.firmwareEmpty) {
                QRegularExpression f(QString::fromUtf8(r.firmwareregexp), QRegularExpression::CaseInsensitiveOption);
                if (f.isValid()) {
                    f.optimize();
                    c.firmware = std::move(f);
                }
            }
            out.push_back(std::move(c));
        }
        return out;
    }();
    return compiled;
}

} // namespace

// ---------------- presets ----------------

std::span<const format_name_entry> formatNameTable() { return kFormatNames; }
std::span<const legacy_preset_entry> legacyPresetTable() { return kLegacyPresets; }

const ATASmartAttributeDefinition& unknownAttributeDefinition()
{
    static const ATASmartAttributeDefinition d{QStringLiteral("Unknown Attribute"), 0, 0, QString()};
    return d;
}

AttributeDefinitionTable parseAttributePresets(const QString& presetsIn)
{
    AttributeDefinitionTable table{};
    QString presets = presetsIn;
    for (const auto& p : kLegacyPresets)
        presets = replaceWholeWords(presets, QLatin1String(p.oldForm), QLatin1String(p.currentForm));

    const QStringList pieces = presets.split(QStringLiteral("-v"), Qt::SkipEmptyParts);
    for (const QString& rawPiece : pieces) {
        qsizetype b = 0, e = rawPiece.size();
        while (b < e && isTrimmable(rawPiece[b]))
            ++b;
        while (e > b && isTrimmable(rawPiece[e - 1]))
            --e;
        const QString piece = rawPiece.mid(b, e - b);
        QStringList words;
        QString word;
        for (QChar c : piece) {
            if (c == QLatin1Char(' ') || c == QLatin1Char(',')) {
                words << word;
                word.clear();
            } else {
                word += c;
            }
        }
        words << word;
        if (words.size() < 2)
            continue;
        const auto id = parseDecimal(words[0]);
        if (!id)
            continue;
        QString formatWord = words[1];
        std::optional<QString> name;
        if (words.size() > 2 && !words[2].isEmpty())
            name = words[2];
        QString typeWord;
        if (words.size() > 3)
            typeWord = words[3];
        QString byteorder;
        const QStringList fparts = formatWord.split(QLatin1Char(':'));
        if (fparts.size() >= 2) {
            byteorder = fparts[1];
            formatWord = fparts[0];
        }
        std::int64_t flags = 0;
        if (formatWord.contains(QLatin1Char('+'))) {
            flags = AttributeFlag::flagIncreasing;
            formatWord.remove(QLatin1Char('+'));
        }
        const auto format = formatNamed(formatWord);
        if (!format)
            return table;
        if (byteorder.contains(QLatin1Char('v')))
            flags |= AttributeFlag::flagNoNormalValue | AttributeFlag::flagNoWorstValue;
        if (byteorder.contains(QLatin1Char('w')))
            flags |= AttributeFlag::flagNoWorstValue;
        if (byteorder.isEmpty() && (*format == fRaw64 || *format == fHex64))
            flags |= AttributeFlag::flagNoNormalValue | AttributeFlag::flagNoWorstValue;
        if (typeWord == QLatin1String("SSD"))
            flags |= AttributeFlag::flagSSDOnly;
        else if (typeWord == QLatin1String("HDD"))
            flags |= AttributeFlag::flagHDDOnly;
        if (*id < 0 || *id > 255) // no slot for it
            continue;
        table[static_cast<std::size_t>(*id)] = ATASmartAttributeDefinition{name, *format, flags, byteorder};
    }
    return table;
}

// ---------------- drive database ----------------

std::span<const drive_settings> DriveDatabase::entries()
{
    return {detail::kDriveDatabaseEntries, detail::kDriveDatabaseEntryCount};
}

AttributeDefinitionTable DriveDatabase::defaultAttributeDefinitions()
{
    for (const auto& r : entries()) {
        if (!r.modelfamily)
            tableFault("a drive database record has a null family");
        if (std::strcmp(r.modelfamily, "DEFAULT") == 0) {
            if (!r.presets)
                tableFault("the DEFAULT record has null presets");
            return parseAttributePresets(QString::fromUtf8(r.presets));
        }
    }
    tableFault("the drive database has no DEFAULT record");
}

const drive_settings* DriveDatabase::findSettings(const QString& model, const QString& firmware)
{
    const auto all = entries();
    const auto& compiled = compiledRecords();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& r = all[i];
        if (model == QLatin1String("DEFAULT")) {
            if (!r.modelfamily)
                tableFault("a drive database record has a null family");
            if (std::strcmp(r.modelfamily, "DEFAULT") == 0)
                return &r;
        }
        if (isPlaceholderRecord(r))
            continue;
        const auto& c = compiled[i];
        if (!c.model || !c.model->match(model).hasMatch())
            continue;
        if (c.firmwareEmpty || (c.firmware && c.firmware->match(firmware).hasMatch()))
            return &r;
    }
    return nullptr;
}

} // namespace mavrel::smart
