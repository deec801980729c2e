// The generated accessors: English defaults, once-per-process static texts, translations and fallback.
#include "mavrel/strings/Catalogue.h"
#include "mavrel/strings/Localized.h"
#include "StringsTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <iterator>
#include <latch>
#include <thread>
#include <vector>

using namespace mavrel;
using namespace mavrel::strings;

namespace {

// Leaves the process English-only and in the C locale for the next test.
class StringsAccessor : public ::testing::Test {
protected:
    // No table means English defaults, whatever a former test installed.
    void SetUp() override { strings_test::install(nullptr); }
    void TearDown() override
    {
        strings_test::install(nullptr);
        // One test changes the default locale, which would otherwise carry over to the number
        // formatting in later tests.
        QLocale::setDefault(QLocale::c());
    }

    // Builds the table through fromEntries, which leaves out entries that do not fit their key. A
    // mistyped entry therefore shows up as English text, not as an error here.
    static void install(const QHash<QString, QString>& entries)
    {
        strings_test::install(std::make_shared<const TranslationTable>(TranslationTable::fromEntries(entries)));
    }
};

// Hands out a static text that the tests have not read yet, since a second read could no longer
// show the first lookup. Each call uses one up for the whole process: with two callers per
// repetition, the first run takes entries 0 and 1 and the second takes 2 and 3. Null means that
// the list is used up, and callers then skip.
const strings_test::UnreadStatic* nextUnreadStatic()
{
    static std::atomic<std::size_t> next{0};
    const std::size_t i = next.fetch_add(1);
    return i < std::size(strings_test::kUnreadStatics) ? &strings_test::kUnreadStatics[i] : nullptr;
}

} // namespace

TEST_F(StringsAccessor, EnglishDefaultsExactlyAsPublished)
{
    // The accessors run while this array is built, so the fixture must have removed the table by
    // then. Static texts first read here keep their English for the rest of the process.
    const struct { QString actual; QString expected; } cases[] = {
        {Localized::gpuFanSpeedPercent(), u"Fan Speed (%)"_qs},
        {Localized::generalLoading(), u"Loading\u2026"_qs},
        {Localized::appMenuBarFind(), u"Find"_qs},
        {Localized::appMenuBarFindAction(), u"Find\u2026"_qs},
        {Localized::systemInfoOriginFoxconnChengdu(), u"Foxconn \u2014 Chengdu, China"_qs},
        {Localized::systemInfoOriginFoxconnShenzhen(), u"Foxconn \u2013 Shenzhen, China"_qs},
        {Localized::trimEnabledStatus(), u"Trim is enabled and working\nin the background.\n\nEverything looks great!"_qs},
        {Localized::generalActionOpenItem(u"a.txt"_qs), u"Open \"a.txt\""_qs},
        {Localized::usedOutOf(u"1 GB"_qs, u"2 GB"_qs), u"1 GB used out of 2 GB"_qs},
        {Localized::memoryUsedOf(u"3 GB"_qs, u"8 GB"_qs), u"3 GB of 8 GB"_qs},
        {Localized::coolingFanNumber(2), u"Fan #2"_qs},
        {Localized::panelOptionRangeList(1, 12), u"List #1 to #12"_qs},
        // No singular form is chosen for a count of one.
        {Localized::cleanGroupCopies(u"Photos"_qs, 1), u"Photos (1 copies)"_qs},
        {Localized::cleanGroupCopies(u"Photos"_qs, 3), u"Photos (3 copies)"_qs},
        {Localized::helperNewerVersionRemovalError(u"E42"_qs),
         u"An unexpected error occurred that prevented the removal of the current helper tool. Error: E42. "
         "Please report this to us at "_qs + QStringLiteral(MAVREL_SUPPORT_FORUM_URL) + u"."_qs},
    };
    // EXPECT rather than ASSERT, so one wrong text does not hide the others.
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST_F(StringsAccessor, TextArgumentHoldingPlaceholdersIsNotExpanded)
{
    // Arguments are put in once and not scanned again: the "%2$@" given as first argument is not
    // replaced by the second, and the "%%" in the second stays doubled.
    EXPECT_EQ(Localized::usedOutOf(u"%2$@"_qs, u"%1$@ %d %%"_qs), u"%2$@ used out of %1$@ %d %%"_qs);
    EXPECT_EQ(Localized::agentUninstallErrorReturned(u"%@"_qs), u"Helper returned error: %@"_qs);
}

TEST_F(StringsAccessor, StaticTextIsLookedUpOncePerProcess)
{
    const strings_test::UnreadStatic* text = nextUnreadStatic();
    if (!text)
        GTEST_SKIP() << "every once-per-process text of this test was read by an earlier repetition";
    // The counter runs on through the whole process, so just differences from this value mean
    // anything.
    const quint64 before = detail::lookupCount();
    const QString first = text->accessor();
    EXPECT_EQ(first, QString::fromUtf16(findCatalogueKey(text->key)->englishDefault));
    // The first read costs exactly one lookup.
    EXPECT_EQ(detail::lookupCount(), before + 1);
    // A later translation reaches no static text already read.
    install({{QString::fromUtf16(text->key), u"Traduit"_qs}});
    // The translation for this very key is installed by now, yet the kept text comes back and the
    // counter stands still.
    EXPECT_EQ(text->accessor(), first);
    EXPECT_EQ(detail::lookupCount(), before + 1);
    // Formatted texts are looked up at every call.
    Localized::coolingFanNumber(1);
    Localized::coolingFanNumber(1);
    // One lookup for the static text plus two for the formatted calls makes three; the same
    // argument twice does not save the second lookup.
    EXPECT_EQ(detail::lookupCount(), before + 3);
}

TEST_F(StringsAccessor, ConcurrentFirstReadsShareOneLookup)
{
    const strings_test::UnreadStatic* text = nextUnreadStatic();
    if (!text)
        GTEST_SKIP() << "every once-per-process text of this test was read by an earlier repetition";
    constexpr int kThreads = 8;
    const quint64 before = detail::lookupCount();
    // Holds the threads back until all eight have arrived, so that their first reads overlap as
    // far as possible. Without it the first thread could finish before the last one starts, and
    // the test would show little.
    std::latch start(kThreads);
    // Sized in advance, so each thread writes its own element and the vector does not move; no
    // lock is needed.
    std::vector<QString> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[std::size_t(i)] = text->accessor();
        });
    // Joining comes before the results and the counter are read, as it makes the threads' writes
    // visible here.
    for (auto& t : threads)
        t.join();
    // Eight readers and one lookup: whoever comes second waits for the first result instead of
    // looking the text up again.
    EXPECT_EQ(detail::lookupCount(), before + 1);
    for (const QString& r : results)
        EXPECT_EQ(r, results.front());
    // The loop has compared each result with the first, so checking one for emptiness is enough.
    EXPECT_FALSE(results.front().isEmpty());
}

TEST_F(StringsAccessor, FormattedTextFollowsTheCurrentLocaleStaticTextDoesNot)
{
    // Read before the translation is installed, so the text is fixed from here on at the latest.
    // It is compared with itself later, which holds even if another test read it first.
    const QString staticBefore = Localized::generalPreferences();
    install({{u"general_preferences"_qs, u"R\u00e9glages"_qs}});
    EXPECT_EQ(Localized::coolingFanNumber(7), u"Fan #7"_qs);
    // A locale with its own digits shows that the locale is read at each call.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // If both locales wrote the same digit, the next comparison would pass without proving
    // anything.
    ASSERT_NE(arabic.toString(7), u"7"_qs) << "this Qt build lacks Arabic digits";
    QLocale::setDefault(arabic);
    EXPECT_EQ(Localized::coolingFanNumber(7), u"Fan #"_qs + arabic.toString(7));
    // Neither the installed "Réglages" nor the Arabic locale reaches the text already read.
    EXPECT_EQ(Localized::generalPreferences(), staticBefore);
}

TEST_F(StringsAccessor, TranslationMayReorderPositionalArguments)
{
    // The numbers in the placeholders pick the argument, not their place in the sentence: "2 Go"
    // is the second argument and comes out first.
    install({{u"used_out_of"_qs, u"%2$@ au total, %1$@ utilis\u00e9s"_qs},
             {u"cooling_fan_number"_qs, u"Ventilateur %d"_qs}});
    EXPECT_EQ(Localized::usedOutOf(u"1 Go"_qs, u"2 Go"_qs), u"2 Go au total, 1 Go utilis\u00e9s"_qs);
    EXPECT_EQ(Localized::coolingFanNumber(3), u"Ventilateur 3"_qs);
    // Keys without a translation keep their English default.
    EXPECT_EQ(Localized::memoryUsedOf(u"a"_qs, u"b"_qs), u"a of b"_qs);
}

TEST_F(StringsAccessor, MismatchedTranslationFallsBackToEnglish)
{
    const QHash<QString, QString> entries{
        {u"used_out_of"_qs, u"%@ utilis\u00e9s"_qs},                  // one argument too few
        {u"memory_used_of"_qs, u"%1$@ / %2$@ / %3$@"_qs},             // one too many
        {u"clean_group_copies"_qs, u"%d (%@ copies)"_qs},             // kinds swapped
        {u"cooling_fan_number"_qs, u"Ventilateur %s"_qs},             // unsupported conversion
        {u"panel_option_range_list"_qs, u"Liste %1$d \u00e0 %3$d"_qs}, // position gap
        {u"general_unknown"_qs, u"Inconnu %@"_qs},                    // a static key given a placeholder
        {u"general_not_a_key"_qs, u"Rien"_qs},                        // no such key
        {u"general_items_selected"_qs, u"%d s\u00e9lectionn\u00e9s"_qs},
    };
    // Each entry is checked against its key's placeholders when the table is built, so a bad one
    // cannot reach an accessor. Of the eight entries one passes and seven are listed as rejected.
    const TranslationTable table = TranslationTable::fromEntries(entries);
    EXPECT_EQ(table.size(), 1);
    // The expected list is in alphabetical order although QHash has none, so the table has to sort
    // its rejected keys.
    EXPECT_EQ(table.rejectedKeys(),
              QStringList({u"clean_group_copies"_qs, u"cooling_fan_number"_qs, u"general_not_a_key"_qs,
                           u"general_unknown"_qs, u"memory_used_of"_qs, u"panel_option_range_list"_qs,
                           u"used_out_of"_qs}));
    strings_test::install(std::make_shared<const TranslationTable>(table));
    // For a rejected key the accessor behaves as if no translation existed. One bad entry does not
    // spoil the table, as the last check with its French text shows.
    EXPECT_EQ(Localized::usedOutOf(u"1"_qs, u"2"_qs), u"1 used out of 2"_qs);
    EXPECT_EQ(Localized::memoryUsedOf(u"1"_qs, u"2"_qs), u"1 of 2"_qs);
    EXPECT_EQ(Localized::cleanGroupCopies(u"A"_qs, 2), u"A (2 copies)"_qs);
    EXPECT_EQ(Localized::coolingFanNumber(4), u"Fan #4"_qs);
    EXPECT_EQ(Localized::panelOptionRangeList(1, 2), u"List #1 to #2"_qs);
    EXPECT_EQ(Localized::generalUnknown(), u"Unknown"_qs);
    EXPECT_EQ(Localized::generalItemsSelected(5), u"5 s\u00e9lectionn\u00e9s"_qs);
}

// A plain TEST is enough here: parsing returns a table of its own, and nothing is installed for
// the process.
TEST(StringsTranslationTable, ReadsTsvWithEscapesAndRejectsMalformedData)
{
    QString error;
    const auto table = TranslationTable::fromTsv(
        "key\tdefault\r\ntrim_enabled_status\tA\\nB\\tC\\\\D\r\n\r\ngeneral_unknown\tInconnu\n");
    ASSERT_TRUE(table.has_value());
    ASSERT_NE(table->find(u"trim_enabled_status"), nullptr);
    EXPECT_EQ(*table->find(u"trim_enabled_status"), u"A\nB\tC\\D"_qs);
    EXPECT_EQ(*table->find(u"general_unknown"), u"Inconnu"_qs);
    // A key that is not in the data gives null, not an empty text, so callers can tell it from a
    // translation.
    EXPECT_EQ(table->find(u"general_loading"), nullptr);

    // Broken syntax refuses the data as a whole, unlike a placeholder mismatch, which costs a
    // single entry. Each row but the first has a correct header, so the named defect is what gets
    // it refused.
    const struct { QByteArray data; const char* why; } bad[] = {
        {"general_unknown\tInconnu\n", "no header"},
        {"key\tdefault\ngeneral_unknown Inconnu\n", "no tab"},
        {"key\tdefault\ngeneral_unknown\tIn\tconnu\n", "two tabs"},
        {"key\tdefault\ngeneral_unknown\tIn\\qconnu\n", "unknown escape"},
        {"key\tdefault\ngeneral_unknown\tInconnu\\\n", "trailing backslash"},
        {"key\tdefault\n\tInconnu\n", "empty key"},
    };
    for (const auto& b : bad) {
        // Cleared for each case, or a message left from the case before would satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(TranslationTable::fromTsv(b.data, &error).has_value()) << b.why;
        EXPECT_FALSE(error.isEmpty()) << b.why;
    }
}

TEST(StringsTranslationTable, ResourceTableChosenByPreferredLanguage)
{
    // Stops early when the resource is not built in, since the checks that follow would then fail
    // for a misleading reason.
    ASSERT_TRUE(QFile::exists(translationResourcePath(u"fr"_qs)));

    // There is one French table for both regions, so the Canadian locale has to fall back from
    // region to language.
    for (const QLocale& locale : {QLocale(QLocale::French, QLocale::France), QLocale(QLocale::French, QLocale::Canada)}) {
        const auto fr = loadTranslationFromResources(locale);
        ASSERT_TRUE(fr) << locale.name().toStdString();
        ASSERT_NE(fr->find(u"used_out_of"), nullptr);
        EXPECT_EQ(*fr->find(u"cooling_fan_number"), u"Ventilateur n\u00b0 %d"_qs);
        EXPECT_EQ(*fr->find(u"trim_enabled_status"), u"Trim est activ\u00e9\net fonctionne."_qs);
        // The fixture's entry with an extra argument and its unknown key are refused.
        EXPECT_EQ(fr->find(u"general_loading"), nullptr);
        // The two refused keys are reported while the other entries of the table stay usable.
        EXPECT_EQ(fr->rejectedKeys(), QStringList({u"general_loading"_qs, u"general_not_a_key"_qs}));
    }
    // A script-qualified language finds its table by dropping the region first.
    const auto zh = loadTranslationFromResources(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China));
    ASSERT_TRUE(zh);
    ASSERT_NE(zh->find(u"general_unknown"), nullptr);
    EXPECT_EQ(*zh->find(u"general_unknown"), u"\u672a\u77e5"_qs);

    // English is built in; a language without a table also gets the English defaults.
    EXPECT_FALSE(loadTranslationFromResources(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(loadTranslationFromResources(QLocale(QLocale::German, QLocale::Germany)));
}

TEST_F(StringsAccessor, AccessorsReadTheInstalledResourceTable)
{
    // Goes the whole way from resource to accessor. The formatted keys used below are looked up at
    // each call, so they show the table at once; the last one gets its English default because the
    // table has no usable entry for it.
    strings_test::install(loadTranslationFromResources(QLocale(QLocale::French, QLocale::France)));
    EXPECT_EQ(Localized::usedOutOf(u"1 Go"_qs, u"2 Go"_qs), u"2 Go au total, 1 Go utilis\u00e9s"_qs);
    EXPECT_EQ(Localized::coolingFanNumber(1), u"Ventilateur n\u00b0 1"_qs);
    EXPECT_EQ(Localized::cleanGroupCopies(u"A"_qs, 2), u"A (2 copies)"_qs);
}

// Cases named with the area tables: counts keep the plural, arguments are inserted unchanged, typographic
// characters stay single characters.
TEST_F(StringsAccessor, AreaTableCases)
{
    // Counts of 0 and 1 are the ones where a singular might slip in. The "50%% off" argument keeps
    // both percent signs. In the onboarding case, section() takes the first two lines joined by
    // their line break; the second is empty, so the expected text ends in "\n" and a blank line
    // after the sentence is proved too.
    const struct { QString actual; QString expected; } cases[] = {
        {Localized::cleanDeleteFailMessage(1), u"1 items could not be deleted."_qs},
        {Localized::cleanViewItems(1), u"Show 1 Items"_qs},
        {Localized::diskContainerChildrenSharedWith(1), u"Shared with 1 volumes"_qs},
        {Localized::generalDeleteItems(1), u"Delete 1 items"_qs},
        {Localized::generalConfirmDeleteItemsTitle(1), u"Are you sure you want to delete 1 items permanently?"_qs},
        {Localized::generalItemsSelected(1), u"1 items selected"_qs},
        {Localized::groupedItems(0), u"0 items"_qs},
        {Localized::groupedItems(1), u"1 items"_qs},
        {Localized::optimizerDeleteConfirmationPlural(1), u"Are you sure you want to delete 1 items?"_qs},
        {Localized::optimizerDeleteSuccess(1), u"Deleted 1 items"_qs},
        {Localized::uninstallerViewApps(0), u"View 0 Applications"_qs},
        {Localized::uninstallerViewApps(1), u"View 1 Applications"_qs},
        {Localized::diskAvailablePurgeableDescription(u"10 GB"_qs, u"2 GB"_qs), u"10 GB (2 GB purgeable)"_qs},
        {Localized::panelNewNameNumber(u"Panel"_qs, 2), u"Panel (2)"_qs},
        {Localized::sensorCpuDiodeLetter(u"A"_qs), u"CPU A Diode"_qs},
        {Localized::sensorFbdimmRiserSlotAmbIc(u"B"_qs, 3), u"FBDIMM Riser B Slot 3 AMB IC"_qs},
        {Localized::storageBenchmarkChooseDirectoryOn(u"Data 100%"_qs), u"Choose a directory on Data 100%"_qs},
        {Localized::generalActionOpenItem(u"50%% off"_qs), u"Open \"50%% off\""_qs},
        {Localized::onboardingDiskAccessWarningMessage(u"Desktop, Documents"_qs).section(u'\n', 0, 1),
         u"Unable to grant permissions for Desktop, Documents.\n"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);

    // Seven letters and one ellipsis character make 8; three full stops would make 10.
    EXPECT_EQ(Localized::generalLoading().size(), 8);
    EXPECT_EQ(Localized::generalLoading().back(), QChar(0x2026));
    EXPECT_EQ(Localized::panelOptionShortcutBrowse().size(), 7);
    EXPECT_EQ(Localized::panelOptionShortcutBrowse().back(), QChar(0x2026));
    // "Fan Speed (%)" has 13 characters. A percent sign left doubled would give 14, and the count
    // below would be 2.
    EXPECT_EQ(Localized::gpuFanSpeedPercent().size(), 13);
    EXPECT_EQ(Localized::gpuFanSpeedPercent().count(u'%'), 1);
}

TEST_F(StringsAccessor, TranslationsReorderNumberedArguments)
{
    // The second entry moves an integer ahead of a text. That is allowed because the kind belongs
    // to the argument's number: %2$d is still the integer and %1$@ still the text.
    install({{u"panel_option_range_list"_qs, u"#%2$d \u2190 #%1$d"_qs},
             {u"sensor_fbdimm_riser_slot_amb_ic"_qs, u"Slot %2$d / Riser %1$@"_qs},
             {u"memory_used_of"_qs, u"%2$@ dont %1$@"_qs}});
    // Arguments 1 and 9 come out as 9 and then 1.
    EXPECT_EQ(Localized::panelOptionRangeList(1, 9), u"#9 \u2190 #1"_qs);
    EXPECT_EQ(Localized::sensorFbdimmRiserSlotAmbIc(u"A"_qs, 4), u"Slot 4 / Riser A"_qs);
    EXPECT_EQ(Localized::memoryUsedOf(u"1 GB"_qs, u"4 GB"_qs), u"4 GB dont 1 GB"_qs);
}
