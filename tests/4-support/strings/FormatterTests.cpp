// The placeholder formatter: one pass, positional arguments, locale-aware numbers.
#include "mavrel/strings/Catalogue.h"

#include <gtest/gtest.h>

using namespace mavrel::strings;

namespace {

// The span only borrows the list's backing array, which lives until the caller's full expression
// ends, so it is valid for the whole call. The C locale default keeps expected numbers independent
// of the machine's settings.
QString fmt(const QString& format, std::initializer_list<FormatArgument> args, const QLocale& locale = QLocale::c())
{
    return formatText(QStringView(format), std::span<const FormatArgument>(args.begin(), args.size()), locale);
}

} // namespace

TEST(StringsFormatter, FillsPlaceholdersByKindAndPosition)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would print ...992 and fail. A real given to %d is cut toward zero: -2.9 gives -2.
    const struct { QString format; std::vector<FormatArgument> args; QString expected; } cases[] = {
        {"Fan Speed (%%)", {}, "Fan Speed (%)"},
        {"100%% of %@", {QString("disk")}, "100% of disk"},
        {"%@ (%d copies)", {QString("Photos"), qint64(1)}, "Photos (1 copies)"},
        {"%1$@ used out of %2$@", {QString("1 GB"), QString("2 GB")}, "1 GB used out of 2 GB"},
        {"%2$@ total, %1$@ used", {QString("1 GB"), QString("2 GB")}, "2 GB total, 1 GB used"},
        {"List #%1$d to #%2$d", {qint64(3), qint64(-7)}, "List #3 to #-7"},
        {"%2$d/%1$d/%2$d", {qint64(1), qint64(2)}, "2/1/2"},
        {"%i and %lld and %ld", {qint64(1), qint64(9007199254740993), qint64(-2)}, "1 and 9007199254740993 and -2"},
        {"%d items", {qint64(1234567)}, "1234567 items"},
        {"%.1f%%", {3.14}, "3.1%"},
        {"%.2f", {2.0}, "2.00"},
        {"%f", {0.5}, "0.500000"},
        {"%@", {qint64(42)}, "42"},  // a non-text value shows its description
        {"%d|%d", {1e300, -2.9}, "0|-2"}, // a real out of the integer range is not converted blindly
        {"", {}, ""},
        {"no placeholders", {}, "no placeholders"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatText(QStringView(c.format), c.args, QLocale::c()), c.expected) << c.format.toStdString();
}

TEST(StringsFormatter, ArgumentsAreNeverScannedAgain)
{
    // A second scan would turn the inserted "%2$@" into the second argument and give "x and x".
    EXPECT_EQ(fmt("%@ and %@", {QString("%2$@"), QString("x")}), "%2$@ and x");
    EXPECT_EQ(fmt("%1$@|%2$@", {QString("%1 %@ %d %%"), QString("second")}), "%1 %@ %d %%|second");
    EXPECT_EQ(fmt("Open \"%@\"", {QString("%@%@%@")}), "Open \"%@%@%@\"");
}

// German groups digits with dots and uses a decimal comma; only the comma may appear, so 1234567
// must not become 1.234.567.
TEST(StringsFormatter, NumbersFollowTheLocaleWithoutGrouping)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(fmt("%d", {qint64(1234567)}, german), "1234567");
    EXPECT_EQ(fmt("%.2f", {1234.5}, german), "1234,50");
    EXPECT_EQ(fmt("%.2f", {1234.5}, QLocale(QLocale::English, QLocale::UnitedStates)), "1234.50");
}

TEST(StringsFormatter, RejectsUnsupportedOrInconsistentFormats)
{
    // Among these, "%1$@ %3$@" leaves position 2 without a kind, "%1$@ %1$d" gives one argument
    // two kinds, and "%0$@" fails because positions count from 1.
    const char* bad[] = {"50%", "%s", "%x", "%1$@ %3$@", "%1$@ %1$d", "%.", "%.f", "%l", "50% off", "%0$@", "%.999f"};
    for (const char* f : bad) {
        const ParsedFormat p = parseFormat(QString::fromUtf8(f));
        EXPECT_FALSE(p.valid) << f;
        EXPECT_FALSE(p.error.isEmpty()) << f;
    }
    // Kinds are listed by argument position, not by order in the text, so "%2$@ %1$d" yields "d@".
    // A repeated position counts once, %g and %e report as f, and %u as d.
    const struct { const char* format; QByteArray kinds; } good[] = {
        {"%@", "@"}, {"%d %@", "d@"}, {"%2$@ %1$d", "d@"}, {"%%d", ""}, {"%1$@ %1$@", "@"}, {"%.3g %e %u", "ffd"},
    };
    for (const auto& g : good) {
        const ParsedFormat p = parseFormat(QString::fromUtf8(g.format));
        EXPECT_TRUE(p.valid) << g.format << ": " << p.error.toStdString();
        EXPECT_EQ(p.argumentKinds, g.kinds) << g.format;
    }
}

// The unfilled second "%@" comes out in numbered form, "%2$@", which shows the position that had
// no argument.
TEST(StringsFormatter, InvalidFormatOrMissingArgumentNeverCrashes)
{
    // An unparsable text comes back as written rather than half-formatted.
    EXPECT_EQ(fmt("50% off %@", {QString("x")}), "50% off %@");
    // A placeholder without an argument stays visible instead of reading past the list.
    EXPECT_EQ(fmt("%@ of %@", {QString("a")}), "a of %2$@");
}
