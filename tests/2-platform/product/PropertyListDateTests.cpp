// Dates through the XML form: what the writer gives is what the reader takes, at the ends of the years the form
// carries, with fractions of a second, and for a binary list whose date lies beyond them.
#include "mavrel/PropertyList.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <limits>
#include <optional>

using namespace mavrel;

namespace {

constexpr double firstSecondOfYear1 = -62135596800; // 0001-01-01T00:00:00Z, in seconds since 1970
constexpr double firstSecondOfYear10000 = 253402300800;

QByteArray dateDocument(const QByteArray& text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<date>" + text + "</date>\n</plist>\n";
}

// The text between <date> and </date> of a written document.
QByteArray writtenDateText(const QByteArray& xml)
{
    const qsizetype start = xml.indexOf("<date>");
    const qsizetype end = xml.indexOf("</date>");
    if (start < 0 || end < start)
        return {};
    return xml.mid(start + 6, end - start - 6);
}

std::optional<PropertyListError::Kind> writeRefusal(const PlistValue& value)
{
    try {
        PropertyList::serializeXml(value);
    } catch (const PropertyListError& e) {
        return e.kind();
    }
    return std::nullopt;
}

} // namespace

TEST(PropertyListDates, ABinaryDateBeyondYear9999IsReadButNotWrittenAsXml)
{
    QFile f(QStringLiteral(MAVREL_FIXTURES_DIR "/plist/date-year-15848.bplist"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    PropertyList::Format format{};
    const PlistValue value = PropertyList::parse(f.readAll(), &format);
    EXPECT_EQ(format, PropertyList::Format::binary);
    ASSERT_TRUE(value.date());
    EXPECT_EQ(value.date()->toQDateTime().toUTC().date().year(), 15848);
    // Refused as a value the form cannot carry, as the reader refuses the text it would have been.
    EXPECT_EQ(writeRefusal(value), PropertyListError::Kind::notRepresentable);
    EXPECT_THROW(PropertyList::parse(dateDocument("15848-01-27T16:53:20.955078Z")), PropertyListError);
}

TEST(PropertyListDates, EveryDateWrittenReadsBackAsTheSameValueAndEveryOtherIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double unix;
        const char* text; // null: refused
    };
    const Case cases[] = {
        {"the first second of year 1", firstSecondOfYear1, "0001-01-01T00:00:00Z"},
        {"half a second into year 1", firstSecondOfYear1 + 0.5, "0001-01-01T00:00:00.5Z"},
        {"a quarter second before year 1", firstSecondOfYear1 - 0.25, nullptr},
        {"year 0", firstSecondOfYear1 - 86400.0 * 366, nullptr},
        {"a negative year", firstSecondOfYear1 - 86400.0 * 800, nullptr},
        {"before 1970, with a fraction", -0.5, "1969-12-31T23:59:59.5Z"},
        {"a microsecond after a second near 2001", 1578020645.000001, "2020-01-03T03:04:05.000001Z"},
        {"the last second of 9999", firstSecondOfYear10000 - 1, "9999-12-31T23:59:59Z"},
        {"a hundredth before year 10000", firstSecondOfYear10000 - 0.01, "9999-12-31T23:59:59.99Z"},
        {"year 10000", firstSecondOfYear10000, nullptr},
        {"year 15848", 437949651200.955078, nullptr},
        {"not a number", nan, nullptr},
        {"infinity", inf, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlistValue value(tolvane::Date::fromUnix(c.unix));
        if (!c.text) {
            EXPECT_EQ(writeRefusal(value), PropertyListError::Kind::notRepresentable);
            continue;
        }
        QByteArray xml;
        ASSERT_NO_THROW(xml = PropertyList::serializeXml(value));
        EXPECT_EQ(writtenDateText(xml), c.text);
        PlistValue back;
        ASSERT_NO_THROW(back = PropertyList::parse(xml));
        EXPECT_EQ(back, value);
    }
}

// Finer than a microsecond, a date is written as the nearest one: just short of a whole second that is the second
// itself, never the second before it with a stray tenth.
TEST(PropertyListDates, ADateJustShortOfAWholeSecondIsWrittenAsThatSecond)
{
    struct Case {
        const char* what;
        tolvane::Date date;
        const char* text;
    };
    const Case cases[] = {
        {"a tenth of a microsecond before 2001", tolvane::Date{-1e-7}, "2001-01-01T00:00:00Z"},
        {"a fifth of a microsecond before a second of 2001", tolvane::Date{1.0 - 2e-7}, "2001-01-01T00:00:01Z"},
        {"a quarter microsecond before a second of 2020", tolvane::Date::fromUnix(1578020645.99999976), "2020-01-03T03:04:06Z"},
        {"a third of a microsecond before a second of 1938", tolvane::Date::fromUnix(-999999999.00000036), "1938-04-24T22:13:21Z"},
        // More than half a microsecond short: the last microsecond before it.
        {"six tenths of a microsecond before a second", tolvane::Date{1.0 - 6e-7}, "2001-01-01T00:00:00.999999Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray xml;
        ASSERT_NO_THROW(xml = PropertyList::serializeXml(PlistValue(c.date)));
        EXPECT_EQ(writtenDateText(xml).toStdString(), c.text);
        PlistValue back;
        ASSERT_NO_THROW(back = PropertyList::parse(xml));
        ASSERT_TRUE(back.date());
        EXPECT_LE(std::fabs(back.date()->timeIntervalSince(c.date)), 5e-7) << "read back " << back.date()->timeIntervalSince(c.date) << " s away";
    }
}

TEST(PropertyListDates, ADateTextIsReadOnlyWhereItsValueCanBeWrittenAndIsWrittenAsItWasRead)
{
    struct Case {
        const char* text;
        const char* written; // null: refused at reading
    };
    const Case cases[] = {
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"0001-01-01T00:00:00.25Z", "0001-01-01T00:00:00.25Z"},
        {"0000-12-31T23:59:59Z", nullptr},
        {"-0001-01-01T00:00:00Z", nullptr},
        {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.5Z"},
        {"2020-01-02T03:04:05Z", "2020-01-02T03:04:05Z"},
        {"2020-01-02T03:04:05.000001Z", "2020-01-02T03:04:05.000001Z"},
        // Finer than the writer goes: the nearest microsecond.
        {"2020-01-02T03:04:05.1234567Z", "2020-01-02T03:04:05.123457Z"},
        {"2020-01-02T03:04:05.9999996Z", "2020-01-02T03:04:06Z"},
        {"1969-12-31T23:59:59.9999999Z", "1970-01-01T00:00:00Z"},
        // Far from 2001 a value holds no microseconds: the fraction is written as given, not as the value's digits.
        {"9999-12-31T23:59:59.99Z", "9999-12-31T23:59:59.99Z"},
        {"4000-06-30T12:00:00.1Z", "4000-06-30T12:00:00.1Z"},
        // The nearest value is the first second of 10000, which cannot be written: refused already.
        {"9999-12-31T23:59:59.999999Z", nullptr},
        {"10000-01-01T00:00:00Z", nullptr},
        {"15848-01-27T16:53:20.955078Z", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlistValue read;
        try {
            read = PropertyList::parse(dateDocument(c.text));
        } catch (const PropertyListError& e) {
            EXPECT_EQ(e.kind(), PropertyListError::Kind::malformed);
            EXPECT_FALSE(c.written) << "refused: " << e.what();
            continue;
        }
        ASSERT_TRUE(c.written) << "read as a date";
        ASSERT_TRUE(read.date());
        QByteArray xml;
        ASSERT_NO_THROW(xml = PropertyList::serializeXml(read));
        EXPECT_EQ(writtenDateText(xml), c.written);
        // The same value again where the text was written as read; the text written stays as it is at any rate.
        const PlistValue again = PropertyList::parse(xml);
        if (qstrcmp(c.text, c.written) == 0) {
            EXPECT_EQ(again, read);
        }
        EXPECT_EQ(PropertyList::serializeXml(again), xml);
    }
}
