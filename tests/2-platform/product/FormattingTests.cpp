/*
 * Checks the texts shown for percentages, clock rates, byte counts, plain numbers, dates and
 * durations, together with the shared formatter objects behind them. The texts depend on the
 * default QLocale, so those tests run in a fixture that sets US English and puts the old default
 * back afterwards. The tables pin down where a value is cut off, where it is rounded half away
 * from zero and where ties go to the even digit, because these rules differ from one function to
 * the next.
 */
#include "mavrel/NumberFormatting.h"

#include <tolvane/Formatters.h>
#include <tolvane/Json.h>

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace mavrel;
using tolvane::ByteCountFormatter;

namespace {

// The percent sign is set off by U+2008, a punctuation space, so a comparison with an ordinary
// space would fail.
const QString pct = QStringLiteral("\u2008%");

// Holds the process-wide default locale for the length of one test. A test may switch it again in
// its body, as the German check does, since TearDown restores the value saved before the test
// began.
class Formatting : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

} // namespace

TEST(ShortestText, MatchesTheShortestRoundTripForm)
{
    // Whole numbers keep a ".0", and the switch to an exponent lies between 0.0001 and 1.5e-05 at
    // the small end and between 9007199254740992.0 and 1e+16 at the large end.
    const std::pair<double, const char*> cases[] = {
        {45.0, "45.0"}, {500.0, "500.0"}, {0.1, "0.1"}, {1.5e-05, "1.5e-05"}, {0.0001, "0.0001"},
        {-2.5, "-2.5"}, {0.0, "0.0"}, {1e16, "1e+16"}, {9007199254740992.0, "9007199254740992.0"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(tolvane::shortestText(v), text) << v;
    // Shifting the decimal point is not the same as multiplying: 0.29 * 100 in doubles is
    // 28.999999999999996, which would be cut to 28. The shifted value is exactly 29.0, and the
    // percentage texts below need that for 0.29 and 0.57.
    EXPECT_EQ(tolvane::decimalShifted(0.29, 2), 29.0);
    EXPECT_EQ(tolvane::decimalShifted(0.57, 2), 57.0);
    EXPECT_EQ(tolvane::decimalShifted(1234.5, -3), 1.2345);
    EXPECT_EQ(tolvane::decimalShifted(-0.005, 3), -5.0);
}

TEST_F(Formatting, PercentTexts)
{
    struct Case {
        double value;
        QString (*format)(double);
        const char* expected;
    };
    // percentageString cuts after one decimal (99.99 gives 99.9) and fractionPercentageString cuts
    // to a whole percent (0.456 gives 45, -0.129 gives -12). The two rounded forms go half away
    // from zero, so 12.5 gives 13 and -12.5 gives -13. A value cut to nothing loses its minus
    // sign: -0.04 shows as 0.0.
    const Case cases[] = {
        {45.67, percentageString, "45.6"},
        {45.0, percentageString, "45.0"},
        {99.99, percentageString, "99.9"},
        {57.3, percentageString, "57.3"},
        {-0.04, percentageString, "0.0"},
        {0.456, fractionPercentageString, "45"},
        {0.29, fractionPercentageString, "29"},
        {0.57, fractionPercentageString, "57"},
        {0.58, fractionPercentageString, "58"},
        {1.0, fractionPercentageString, "100"},
        {-0.129, fractionPercentageString, "-12"},
        {0.455, roundedFractionPercentageString, "46"},
        {0.004, roundedFractionPercentageString, "0"},
        {-0.455, roundedFractionPercentageString, "-46"},
        {12.5, roundedPercentageString, "13"},
        {-12.5, roundedPercentageString, "-13"},
        {12.49, roundedPercentageString, "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format(c.value), QString::fromUtf8(c.expected) + pct) << c.value;

    // The decimal sign follows the default locale at the time of the call, so a changed default
    // takes effect at once.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(percentageString(45.67), "45,6" + pct);
    EXPECT_EQ(percentageString(45.0), "45,0" + pct);
}

TEST_F(Formatting, InvalidValuesShowADash)
{
    // 1e30 is finite but far beyond a 64-bit integer, and it gets the same dash as NaN and
    // infinity.
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(), 1e30};
    for (double v : bad) {
        EXPECT_EQ(fractionPercentageString(v), QStringLiteral("–") + pct);
        EXPECT_EQ(roundedPercentageString(v), QStringLiteral("–") + pct);
        EXPECT_EQ(megaHertzString(v), QStringLiteral("– MHz"));
        EXPECT_EQ(storageBytesString(v), QStringLiteral("–"));
    }
    // The largest quint64 does not fit a qint64, so it shows a dash instead of wrapping to a
    // negative size.
    EXPECT_EQ(byteString(std::numeric_limits<quint64>::max()), QStringLiteral("–"));
}

TEST_F(Formatting, ClockRateAndPlainTexts)
{
    EXPECT_EQ(megaHertzString(2899.5), QStringLiteral("2900 MHz"));
    EXPECT_EQ(megaHertzString(2899.4), QStringLiteral("2899 MHz"));
    EXPECT_EQ(stringValue(45.0), QStringLiteral("45.0"));
    EXPECT_EQ(stringValue(qint64(-12)), QStringLiteral("-12"));
    EXPECT_EQ(percentageString(42), "42" + pct);
    // The division drops the remainder: 1999999 bytes are one whole decimal megabyte, not two.
    EXPECT_EQ(bytesToDecimalMegabytes(1999999), 1);
    EXPECT_EQ(bytesToDecimalMegabytes(quint64(5000000)), 5u);
    EXPECT_EQ(megabytesToDecimalBytes(qint64(3)), 3000000);
    EXPECT_DOUBLE_EQ(fractionToPercent(0.25), 25.0);
    EXPECT_DOUBLE_EQ(percentToFraction(25.0), 0.25);
}

TEST_F(Formatting, MegabyteRounding)
{
    EXPECT_EQ(megabyteRounded(1048576.0), 1048576);
    EXPECT_EQ(megabyteRounded(1073741824.0), 1073741824);
    // One byte short of 1024 * 1048576 falls back to 1023 * 1048576 = 1072693248. Sizes go down to
    // a whole multiple of 1048576, never to the nearest one.
    EXPECT_EQ(megabyteRounded(1073741823.0), 1072693248);
    EXPECT_EQ(megabyteRounded(1572864.0), 1048576);
    EXPECT_EQ(megabyteRounded(qint64(1572864)), 1048576);
    EXPECT_EQ(megabyteRounded(qint64(1073741823)), 1072693248);
    // A value under one megabyte is not taken down to 0. It merely loses its fraction.
    EXPECT_EQ(megabyteRounded(12.9), 12);
    // 1.5 MiB shows as whole megabytes when rounded, exact otherwise.
    EXPECT_EQ(memoryBytesString(1572864.0), QStringLiteral("1 MB"));
    // The last argument chooses whether the size is first taken down to whole megabytes: false
    // shows 1.5 MB, true shows 1 MB for the same bytes.
    EXPECT_EQ(byteString(qint64(1572864), ByteCountFormatter::useAll, ByteCountFormatter::CountStyle::memory, false),
              QStringLiteral("1.5 MB"));
    EXPECT_EQ(byteString(qint64(1572864), ByteCountFormatter::useAll, ByteCountFormatter::CountStyle::memory, true),
              QStringLiteral("1 MB"));
    // Storage sizes count in thousands, so 1073741824 bytes are 1.07 GB here, although they are
    // 1024 * 1048576.
    EXPECT_EQ(storageBytesString(1073741824.0), QStringLiteral("1.07 GB"));
}

TEST_F(Formatting, ByteCountTable)
{
    using S = ByteCountFormatter::CountStyle;
    struct Case {
        qint64 bytes;
        S style;
        unsigned units;
        const char* expected;
    };
    const unsigned all = ByteCountFormatter::useAll;
    // File and decimal styles step by 1000, memory style by 1024. KB values show no decimals, MB
    // up to one and GB or TB up to two, with trailing zeros dropped. 999999 bytes would round to
    // 1000 KB and so move up to 1 MB. Limiting the units keeps a value in them even when it no
    // longer fits well: 1,500 KB, or 0 MB for 500 bytes.
    const Case cases[] = {
        {0, S::file, all, "Zero KB"},
        {1, S::file, all, "1 byte"},
        {999, S::file, all, "999 bytes"},
        {1000, S::file, all, "1 KB"},
        {1500, S::file, all, "2 KB"},
        {999499, S::file, all, "999 KB"},
        {999999, S::file, all, "1 MB"},
        {1500000, S::file, all, "1.5 MB"},
        {1000000000, S::file, all, "1 GB"},
        {1234567890, S::file, all, "1.23 GB"},
        {1234567890123LL, S::file, all, "1.23 TB"},
        {1023, S::memory, all, "1,023 bytes"},
        {1024, S::memory, all, "1 KB"},
        {1048576, S::memory, all, "1 MB"},
        {17179869184LL, S::memory, all, "16 GB"},
        {-1500000, S::file, all, "-1.5 MB"},
        {1500000, S::file, ByteCountFormatter::useKB, "1,500 KB"},
        {500, S::file, ByteCountFormatter::useMB, "0 MB"},
        {2500000, S::decimal, ByteCountFormatter::useMB | ByteCountFormatter::useGB, "2.5 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteCountFormatter(c.units, c.style).string(c.bytes), QString::fromUtf8(c.expected)) << c.bytes;
    EXPECT_EQ(byteString(qint64(1234567)), QStringLiteral("1.2 MB"));
    EXPECT_EQ(byteString(123456789, all, S::file, false), QStringLiteral("123.5 MB"));
}

TEST_F(Formatting, NumberFormatters)
{
    EXPECT_EQ(formatters::decimalFraction().string(1234.56), QStringLiteral("1,234.6"));
    EXPECT_EQ(formatters::decimalFraction().string(2.0), QStringLiteral("2"));
    // 0.25 is exact in binary, so this is a true tie and goes to the even digit 2.
    EXPECT_EQ(formatters::decimalFraction().string(0.25), QStringLiteral("0.2")); // ties to even
    EXPECT_EQ(formatters::percentage().string(0.125), QStringLiteral("12.5%"));
    EXPECT_EQ(formatters::percentage().string(0.5), QStringLiteral("50%"));
    EXPECT_EQ(formatters::roundedPercentage().string(0.456), QStringLiteral("46%"));
    // This formatter puts in no thousands separator, unlike decimalFraction, and a result that
    // rounds to zero from below carries no minus sign.
    EXPECT_EQ(formatters::integer().string(12345.6), QStringLiteral("12346"));
    EXPECT_EQ(formatters::integer().string(-0.2), QStringLiteral("0"));
    EXPECT_FALSE(formatters::integer().string(std::nan("")));
    // The free function passes a missing number through as a missing text, so callers need no test
    // of their own.
    EXPECT_FALSE(string(formatters::integer(), std::nullopt));
    EXPECT_EQ(string(formatters::integer(), 7.0), QStringLiteral("7"));
    EXPECT_EQ(formatters::standard().string(12.5, QStringLiteral("km")), QStringLiteral("12.5 km"));
}

TEST_F(Formatting, DatesAndDurations)
{
    const QDateTime local(QDate(2024, 3, 9), QTime(7, 5, 59));
    EXPECT_EQ(formatters::timeAndDay().string(local), QStringLiteral("2024-03-09 07:05"));
    EXPECT_EQ(formatters::timeAndDay().string(tolvane::Date::fromQDateTime(local)), QStringLiteral("2024-03-09 07:05"));

    const auto& full = formatters::daysHoursMinutes();
    // 90061 is 86400 + 3600 + 60 + 1, and the leftover second is dropped because minutes are the
    // smallest unit here.
    EXPECT_EQ(full.string(90061), QStringLiteral("1 day, 1 hour, 1 minute"));
    // Units that are zero are left out, so no "0 hours" appears between days and minutes. When
    // nothing else remains, as for 30 seconds, the smallest unit stands as "0 minutes".
    EXPECT_EQ(full.string(2 * 86400 + 5 * 60 + 59), QStringLiteral("2 days, 5 minutes"));
    EXPECT_EQ(full.string(30), QStringLiteral("0 minutes"));
    EXPECT_FALSE(full.string(std::nan("")));
    const auto& abbreviated = formatters::hourMinutesAbbreviated();
    EXPECT_EQ(abbreviated.string(3 * 3600 + 7 * 60), QStringLiteral("3h 7m"));
    // Without a day unit the hours take over the days: 2 * 24 = 48.
    EXPECT_EQ(abbreviated.string(2 * 86400), QStringLiteral("48h"));
    tolvane::DateComponentsFormatter positional(tolvane::DateComponentsFormatter::hour | tolvane::DateComponentsFormatter::minute
                                                    | tolvane::DateComponentsFormatter::second,
                                                tolvane::DateComponentsFormatter::UnitsStyle::positional);
    // 3723 is 3600 + 2 * 60 + 3. Units after the first are padded to two digits, while the leading
    // one is not.
    EXPECT_EQ(positional.string(3723), QStringLiteral("1:02:03"));
    EXPECT_EQ(positional.string(125), QStringLiteral("2:05"));
    // Under a minute the minutes still show, as "0".
    EXPECT_EQ(positional.string(45), QStringLiteral("0:45"));
    EXPECT_EQ(positional.string(5), QStringLiteral("0:05"));
    EXPECT_EQ(positional.string(3600), QStringLiteral("1:00:00"));
}

TEST(FormattersShared, InstancesAreCreatedOnce)
{
    // Comparing addresses shows that both calls return the same object, so a change made through
    // one reference would reach other users of it.
    EXPECT_EQ(&formatters::fileBytes(), &formatters::fileBytes());
    EXPECT_EQ(formatters::fileBytes().countStyle, ByteCountFormatter::CountStyle::file);
    EXPECT_EQ(formatters::memoryBytes().countStyle, ByteCountFormatter::CountStyle::memory);
    EXPECT_EQ(&formatters::percentage(), &formatters::percentage());
}
