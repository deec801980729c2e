/*
 * Checks the texts that the widget formats make of plain numbers, from percentages and byte counts
 * to temperatures and time intervals. The result depends on process-wide state, namely Qt's
 * default locale and the temperature unit reader. Tests on the fixture get both pinned, while the
 * plain tests near the end set them and must put them back. Times are measured from the current
 * clock, so those inputs carry spare seconds to keep a slow run from changing the text.
 */
#include "DataTestSupport.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/monitor/data/WidgetDataFormat.h"

#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>

#include <thread>

#include <cmath>
#include <limits>

using namespace mavrel;
using F = WidgetDataFormat;
using widgetDataFormat::format;

namespace {
class WidgetDataFormatTest : public data_test::EnglishLocale {};
} // namespace

TEST_F(WidgetDataFormatTest, EnglishTexts)
{
    // One row is one call of format with its exact expected text; compact selects the short form.
    struct Case {
        F format;
        double value;
        bool compact;
        const char* expected;
    };
    // Rounding differs by format. Percentages and integers go half to even, so 37.5 and 38.5 both
    // give 38, and 1234.5 gives 1234. Speeds, rates and decibels are cut towards zero, so -0.5 RPM
    // counts as 0 and reads Inactive. Temperatures go half away from zero: 54.5 gives 55 and -21.5
    // gives -22. Compact storage takes its value as a fraction (0.25 is 25%), while the long form
    // takes bytes.
    const Case cases[] = {
        {F::roundedPercent, 0.375, false, "38%"}, // half to even at the last digit
        {F::roundedPercent, 0.385, true, "38%"},
        {F::percent, 0.4375, false, "43.8%"},
        {F::percent, 0.4375, true, "44%"},
        {F::percent, 0.4237, false, "42.4%"},
        {F::percent, 0.42, false, "42%"},
        {F::integer, 1234.5, false, "1234"},
        {F::integer, 1235.5, true, "1236"},
        {F::rpm, 0, false, "Inactive"},
        {F::rpm, 0, true, "0 RPM"},
        {F::rpm, 1199.9, false, "1199 RPM"},
        {F::rpm, -0.5, false, "Inactive"},
        {F::mbps, 866.7, false, "866 Mbps"},
        {F::decibel, 25.9, false, "25 dB"},
        {F::decibelMilliWatt, -67.9, false, "-67 dBm"},
        {F::storageBytes, 0.25, true, "25%"},
        {F::storageBytes, 0.25, false, "Zero KB"},
        {F::storageBytes, 2000, false, "2 KB"},
        {F::memoryBytes, 1572864, false, "1 MB"}, // 1.5 MiB shows in whole MiB
        {F::memoryBytes, 1610612736, false, "1.5 GB"}, // from 1 GiB every byte counts
        {F::memoryBytes, 1048576, false, "1 MB"},
        {F::watt, 5.5, false, "5.5 W"},
        {F::watt, 12.34567, false, "12.346 W"},
        {F::hertz, 1.2e9, false, "1,200,000,000 Hz"},
        {F::temperature, 54.5, false, "55°C"},
        {F::temperature, 54.5, true, "55°"},
        {F::temperature, -21.5, false, "-22°C"},
        {F::temperature, 21.5, false, "22°C"},
    };
    for (const auto& c : cases) {
        const auto text = format(c.format, c.value, c.compact);
        ASSERT_TRUE(text) << c.expected;
        EXPECT_EQ(text->toStdString(), c.expected) << static_cast<int>(c.format) << " " << c.value << " compact " << c.compact;
    }
    // The byte rule belongs to the foundation: the texts match its formatter at the cut counts.
    EXPECT_EQ(format(F::memoryBytes, 1572864), formatters::memoryBytes().string(1048576));
    // 1610612736 is 1.5 × 1024³, so it reaches the formatter uncut, while 1572864 is first brought
    // down to one whole MiB, 1048576.
    EXPECT_EQ(format(F::memoryBytes, 1610612736), formatters::memoryBytes().string(1610612736));
}

TEST_F(WidgetDataFormatTest, TemperatureFollowsTheSettingOnEveryCall)
{
    unit = TemperatureUnitFormat::fahrenheit;
    // Whole degrees Celsius first: 54.4 → 54 °C → 129.2 °F → 129 °F.
    EXPECT_EQ(format(F::temperature, 54.4), QStringLiteral("129°F"));
    // The compact form drops the unit letter but keeps the converted number.
    EXPECT_EQ(format(F::temperature, 54.4, true), QStringLiteral("129°"));
    unit = TemperatureUnitFormat::kelvin;
    const auto kelvin = format(F::temperature, 54.5, true);
    ASSERT_TRUE(kelvin);
    EXPECT_TRUE(kelvin->endsWith(u'K')) << kelvin->toStdString(); // the Kelvin letter stays in the compact form
    unit = TemperatureUnitFormat::system; // en_US measures in Fahrenheit
    EXPECT_EQ(format(F::temperature, 0), QStringLiteral("32°F"));
    // Going back to Celsius takes effect at once, so no unit may be cached between calls.
    unit = TemperatureUnitFormat::celsius;
    EXPECT_EQ(format(F::temperature, 0), QStringLiteral("0°C"));
}

TEST_F(WidgetDataFormatTest, Times)
{
    // Formatting reads the clock again a little later. The extra 20 seconds in the first interval
    // leave 40 more before the minute count would turn from 5 to 6.
    const double now = QDateTime::currentSecsSinceEpoch();
    const auto threeDays = format(F::time, now - (3 * 86400 + 2 * 3600 + 5 * 60 + 20));
    EXPECT_EQ(threeDays, QStringLiteral("3 days, 2 hours, 5 minutes"));
    EXPECT_EQ(format(F::time, now - 7 * 86400 - 30), QStringLiteral("7 days"));
    EXPECT_EQ(format(F::time, now - 90), QStringLiteral("1 minute"));
    EXPECT_EQ(format(F::time, now - 10), QStringLiteral("0 minutes"));
    // Seven days and some seconds still read as an interval, but eight days and an hour are
    // written as a local date and time.
    const double eightDaysAgo = now - 8 * 86400 - 3600;
    EXPECT_EQ(format(F::time, eightDaysAgo), QDateTime::fromSecsSinceEpoch(static_cast<qint64>(eightDaysAgo)).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // A date ahead of now is written as an interval, not as a date.
    const auto ahead = format(F::time, now + 2 * 3600 + 90);
    ASSERT_TRUE(ahead);
    EXPECT_TRUE(ahead->contains(QStringLiteral("hour"))) << ahead->toStdString();
}

TEST_F(WidgetDataFormatTest, ValuesWithoutANumberGiveNoText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The loop reaches every format only while decibelMilliWatt is the last enumerator and the
    // values have no gaps, so a format added after it needs a new bound.
    for (int f = 0; f <= static_cast<int>(F::decibelMilliWatt); ++f) {
        // 9223372036854775808 is 2^63, the first double above the 64-bit signed range, and -1e19
        // lies below that range. Casting such a value to a 64-bit integer would be undefined, so
        // even formats that could print it give no text.
        for (double v : {nan, inf, -inf, 1e300, -1e19, 9223372036854775808.0}) {
            for (bool compact : {false, true})
                EXPECT_FALSE(format(static_cast<F>(f), v, compact)) << f << " " << v << " " << compact;
        }
    }
    // The largest counts that fit still show.
    EXPECT_TRUE(format(F::rpm, 9.2e18));
    EXPECT_TRUE(format(F::memoryBytes, -5e18));
}

TEST(TemperatureSettingTest, TheStoredUnitIsReadOnEveryCall)
{
    // A store of our own under a temporary folder, read from a fresh thread so that no store object opened
    // before points elsewhere.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Without a reader the unit comes from the stored setting, which is what this test needs.
    widgetDataFormat::setTemperatureUnitReader(nullptr);
    std::vector<std::optional<QString>> texts;
    std::thread([&] {
        const char* key = widgetDataFormat::temperatureUnitSettingKey;
        // Quotes around a stored unit are tolerated, as the kelvin entry shows. The empty entry
        // removes the key, which covers a setting that was never made.
        for (const char* stored : {"celsius", "\"kelvin\"", "fahrenheit", "bogus", ""}) {
            QSettings settings;
            if (*stored)
                settings.setValue(QLatin1String(key), QString::fromLatin1(stored));
            else
                settings.remove(QLatin1String(key));
            texts.push_back(format(F::temperature, 0));
        }
    }).join();
    // The thread has been joined by now, so the locale is not changed under it and the texts can
    // be read without a lock.
    QLocale::setDefault(saved);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], QStringLiteral("0°C"));
    // 0 °C is 273.15 K, shown in whole kelvins.
    EXPECT_EQ(texts[1], QStringLiteral("273 K"));
    EXPECT_EQ(texts[2], QStringLiteral("32°F"));
    EXPECT_EQ(texts[3], QStringLiteral("32°F")); // an unknown unit means the locale's own (Fahrenheit in en_US)
    EXPECT_EQ(texts[4], QStringLiteral("32°F"));
}

TEST(LocaleTextTest, IntervalsFollowThePluralRulesInEveryLocale)
{
    const QLocale saved;
    const double now = QDateTime::currentSecsSinceEpoch();
    struct Case {
        QLocale locale;
        double ago;
        const char* expected;
    };
    // The C locale (LANG=C, containers) speaks the catalogue's English.
    const Case cases[] = {
        {QLocale::c(), 3600 + 60 + 10, "1 hour, 1 minute"},
        {QLocale::c(), 86400 + 2 * 3600 + 10, "1 day, 2 hours"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 3600 + 10, "1 hour"},
        {QLocale(QLocale::German, QLocale::Germany), 3600 + 10, "1 Stunde"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        const auto text = format(F::time, now - c.ago);
        // The locale goes back before the comparison, so neither the checks nor the next round
        // start from the case's locale.
        QLocale::setDefault(saved);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.locale.name().toStdString();
    }
}

TEST(LocaleTextTest, OtherLocalesUseTheirOwnWords)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    widgetDataFormat::setTemperatureUnitReader([] { return TemperatureUnitFormat::celsius; });
    const auto hertz = format(F::hertz, 1.2e9);
    const double now = QDateTime::currentSecsSinceEpoch();
    // Two days and three hours call for the plural words, Tage and Stunden, that are looked for
    // below.
    const auto interval = format(F::time, now - (2 * 86400 + 3 * 3600 + 60 + 10));
    // Reader and locale are restored before the assertions, because a failing ASSERT leaves the
    // test at once and would pass German settings on to later tests.
    widgetDataFormat::setTemperatureUnitReader(nullptr);
    QLocale::setDefault(saved);
    EXPECT_EQ(hertz, QStringLiteral("1.200.000.000 Hz"));
    ASSERT_TRUE(interval);
    EXPECT_TRUE(interval->contains(QStringLiteral("Tage"))) << interval->toStdString();
    EXPECT_TRUE(interval->contains(QStringLiteral("Stunden"))) << interval->toStdString();
}
