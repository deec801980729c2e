// The generated key table against the catalogue's published tables.
#include "mavrel/strings/Catalogue.h"
#include "mavrel/strings/Localized.h"
#include "StringsTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include <type_traits>

using namespace mavrel;
using namespace mavrel::strings;

namespace {

// The area is the part before the first underscore: "gpu" for gpu_fanSpeedPercent.
QString area(QStringView key)
{
    return key.left(key.indexOf(u'_')).toString();
}

// Rebuilds the accessor name from the key on its own, so the generated names are checked against
// the rule and not against themselves. For used_out_of the words used, out and of give usedOutOf.
QString expectedAccessor(QStringView key)
{
    const auto words = key.split(u'_');
    QString name = words.first().toString();
    // Starts at 1 because the first word stays as it is. Just one letter is raised; upper-casing
    // or lower-casing the rest would break names such as fanSpeedPercent.
    for (qsizetype i = 1; i < words.size(); ++i)
        name += words[i].left(1).toString().toUpper() + words[i].mid(1).toString();
    return name;
}

// Wrapped in a view to compare the characters; comparing the raw pointers would compare addresses.
bool isMainTable(const CatalogueKey& k)
{
    return QStringView(k.sourceFile) == u"Localizable.tsv";
}

} // namespace

// Accessor types follow the placeholders: %@ takes text, %d/%i a 64-bit integer, in position order.
static_assert(std::is_same_v<decltype(&Localized::usedOutOf), QString (*)(const QString&, const QString&)>);
// Checked while compiling, so a changed argument order or integer width stops the build before a
// test runs.
static_assert(std::is_same_v<decltype(&Localized::cleanGroupCopies), QString (*)(const QString&, qint64)>);
static_assert(std::is_same_v<decltype(&Localized::panelOptionRangeList), QString (*)(qint64, qint64)>);
// The percent sign in this text is no placeholder, so the accessor takes no argument.
static_assert(std::is_same_v<decltype(&Localized::gpuFanSpeedPercent), QString (*)()>);
static_assert(std::is_same_v<decltype(&Localized::generalErrorOccurred), QString (*)()>);

TEST(StringsCatalogueTable, KeysAndAccessorNamesAreUniqueAndFollowTheNamingRule)
{
    // Keys and accessors need separate sets: two different keys could still lead to one accessor
    // name, which would clash in the generated class.
    QSet<QString> keys, accessors;
    for (const CatalogueKey& k : catalogueKeys()) {
        const QString key = QString::fromUtf16(k.key);
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
        const QString accessor = QString::fromUtf16(k.accessor);
        EXPECT_FALSE(accessors.contains(accessor)) << accessor.toStdString();
        accessors.insert(accessor);
        EXPECT_EQ(accessor, expectedAccessor(key)) << key.toStdString();
    }
    EXPECT_EQ(keys.size(), qsizetype(catalogueKeys().size()));
    EXPECT_EQ(accessors.size(), qsizetype(catalogueKeys().size()));

    // Capitals inside a word stay; only each following word's first letter changes.
    const struct { const char16_t* key; const char16_t* accessor; } examples[] = {
        {u"general_error_occurred", u"generalErrorOccurred"},
        {u"gpu_fanSpeedPercent", u"gpuFanSpeedPercent"},
        {u"clean_group_copies", u"cleanGroupCopies"},
        {u"used_out_of", u"usedOutOf"},
        {u"gpu_iosurfaceTextureCreationBytes", u"gpuIosurfaceTextureCreationBytes"},
    };
    for (const auto& e : examples) {
        const CatalogueKey* entry = findCatalogueKey(e.key);
        ASSERT_NE(entry, nullptr) << QString::fromUtf16(e.key).toStdString();
        EXPECT_EQ(QStringView(entry->accessor), QStringView(e.accessor));
    }
}

TEST(StringsCatalogueTable, OrderedWithoutRegardToCaseAndFoundByExactKey)
{
    const auto keys = catalogueKeys();
    // The comparison is strict, so two keys that differ in nothing but case fail here as well.
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT(QStringView(keys[i - 1].key).compare(QStringView(keys[i].key), Qt::CaseInsensitive), 0)
            << QString::fromUtf16(keys[i].key).toStdString();
    // Taken by reference because the lookup's result is compared by address: it must be this very
    // table entry, not an equal copy.
    for (const CatalogueKey& k : keys)
        EXPECT_EQ(findCatalogueKey(k.key), &k);
    // Near misses: a key short by one letter, two in the wrong case and an empty one. The order
    // ignores case, but the lookup must not.
    EXPECT_EQ(findCatalogueKey(u"general_unknow"), nullptr);
    EXPECT_EQ(findCatalogueKey(u"GENERAL_UNKNOWN"), nullptr);
    EXPECT_EQ(findCatalogueKey(u"gpu_fanspeedpercent"), nullptr);
    EXPECT_EQ(findCatalogueKey(u""), nullptr);
}

// Counts of the published tables, area by area (total keys, formatted keys).
TEST(StringsCatalogueTable, MainTableCountsMatchThePublishedTables)
{
    // The rows add up to the totals checked below, 834 keys and 66 of them formatted, so a changed
    // row needs those numbers changed with it.
    const struct { QStringList areas; int total; int formatted; } tables[] = {
        {{"about", "agent", "alert", "app", "application"}, 58, 5},
        {{"battery", "benchmark", "cooling", "dashboard"}, 67, 2},
        {{"clean", "collection"}, 52, 5},
        {{"disclosure", "disk"}, 64, 2},
        {{"features", "general"}, 42, 7},
        {{"gpu"}, 90, 0},
        {{"graphics", "grouped", "hardware", "information"}, 60, 3},
        {{"helper", "memory", "monitor"}, 54, 8},
        {{"onboarding", "optimizer"}, 28, 3},
        {{"panel"}, 113, 4},
        {{"power", "sensor"}, 53, 24},
        {{"setting", "settings"}, 16, 0},
        {{"smart", "statistics"}, 33, 0},
        {{"storage"}, 56, 1},
        {{"system"}, 24, 0},
        {{"trim", "uninstaller", "used", "utilities", "visualize"}, 24, 2},
    };
    QMap<QString, int> totalByArea, formattedByArea;
    int total = 0, formatted = 0;
    for (const CatalogueKey& k : catalogueKeys()) {
        // Keys from other source files have no place in these counts.
        if (!isMainTable(k))
            continue;
        ++total;
        totalByArea[area(k.key)]++;
        if (k.isFormatted()) {
            ++formatted;
            formattedByArea[area(k.key)]++;
        }
    }
    EXPECT_EQ(total, 834);
    EXPECT_EQ(formatted, 66);
    EXPECT_EQ(total - formatted, 768);
    int areasCovered = 0;
    for (const auto& t : tables) {
        int tTotal = 0, tFormatted = 0;
        for (const QString& a : t.areas) {
            // value() gives 0 for an unknown area without inserting it. The [] operator would add
            // the area and so distort the size compared at the end.
            tTotal += totalByArea.value(a);
            tFormatted += formattedByArea.value(a);
            // Counts listed areas that really have keys. An area missing from the rows leaves this
            // below the map's size, and one listed twice pushes it above.
            areasCovered += totalByArea.contains(a) ? 1 : 0;
        }
        EXPECT_EQ(tTotal, t.total) << t.areas.join(u',').toStdString();
        EXPECT_EQ(tFormatted, t.formatted) << t.areas.join(u',').toStdString();
    }
    // Every main-table key stands in exactly one of the tables.
    EXPECT_EQ(areasCovered, totalByArea.size());
}

TEST(StringsCatalogueTable, EveryDefaultParsesToItsKeysArguments)
{
    for (const CatalogueKey& k : catalogueKeys()) {
        const QStringView text(k.englishDefault);
        const std::string name = QString::fromUtf16(k.key).toStdString();
        EXPECT_FALSE(text.isEmpty()) << name;
        const ParsedFormat parsed = parseFormat(text);
        // Stops here when the text does not parse, since its argument kinds would then mean
        // nothing.
        ASSERT_TRUE(parsed.valid) << name << ": " << parsed.error.toStdString();
        // The kinds are one letter per argument in position order, such as "@d" for a text
        // followed by an integer. This string fixes the accessor's parameters, so the default must
        // agree with it.
        EXPECT_EQ(parsed.argumentKinds, QByteArray(k.argumentKinds)) << name;
        // The texts use the single character U+2026 instead.
        EXPECT_FALSE(text.contains(u"...")) << name << " spells an ellipsis with full stops";
        EXPECT_FALSE(text.contains(u"{{")) << name << " holds an unfilled setting";
    }
}

// Every generated accessor reads its own key and passes its arguments in position order.
TEST(StringsCatalogueTable, EveryAccessorServesItsOwnKeyWithoutATable)
{
    // Formatted texts are looked up at each call, so a table left by another test would change
    // them.
    strings_test::install(nullptr);
    const auto keys = catalogueKeys();
    const auto probes = accessorProbes();
    // Probes and keys are paired by index. Equal sizes keep the index in range, and the key check
    // in the loop proves that the order agrees.
    ASSERT_EQ(probes.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const CatalogueKey& k = keys[i];
        ASSERT_EQ(QStringView(probes[i].key), QStringView(k.key));
        // Reading the text here would use up its first lookup, which those tests need to count.
        if (strings_test::isUnreadStatic(k.key))
            continue; // kept for the once-per-process tests
        // Each position gets its own value, so swapped arguments change the text: "<arg1>" or 1001
        // for the first, "<arg2>" or 1002 for the second.
        std::vector<FormatArgument> args;
        // The kinds end at the null character, so a key without arguments skips the loop.
        for (int p = 0; k.argumentKinds[p]; ++p) {
            switch (k.argumentKinds[p]) {
            case '@': args.emplace_back(QStringLiteral("<arg%1>").arg(p + 1)); break;
            case 'd': args.emplace_back(qint64(1001 + p)); break;
            default: args.emplace_back(0.5 + p); break;
            }
        }
        // Built straight from the English default, without the accessor, which gives an
        // independent text to compare with.
        const QString expected = formatText(QStringView(k.englishDefault), args, QLocale());
        const QString actual = probes[i].call(args);
        // A formatted text is always compared below. A static one gets there only when it differs,
        // as it may be excused.
        if (k.isFormatted() || actual != expected) {
            // A static text read earlier in this process may hold a translation another test installed.
            const bool earlierTranslation =
                !k.isFormatted() && strings_test::installedTexts().value(QString::fromUtf16(k.key)).contains(actual);
            if (!earlierTranslation) {
                EXPECT_EQ(actual, expected) << QString::fromUtf16(k.key).toStdString();
            }
        }
        // Each argument shows up in the text, none is dropped.
        for (int p = 0; k.argumentKinds[p]; ++p) {
            const QString shown = k.argumentKinds[p] == '@' ? QStringLiteral("<arg%1>").arg(p + 1)
                                                            : QString::number(1001 + p);
            // Real numbers are left out because their digits depend on the format's precision.
            if (k.argumentKinds[p] != 'f') {
                EXPECT_TRUE(expected.contains(shown)) << QString::fromUtf16(k.key).toStdString();
            }
        }
        if (!k.isFormatted()) {
            // A doubled percent sign in the default has to come out single, even when there is no
            // argument to format.
            EXPECT_FALSE(expected.contains(u"%%")) << QString::fromUtf16(k.key).toStdString();
        }
    }
}
