/*
 * Checks the tolvane helpers by exact results: number text, timing reports, a thrown error, a weak
 * holder, bundle details and work deferred to the main thread. Most tests build small values in
 * place and compare complete strings, so a change in spacing or punctuation fails them. The bundle
 * tests follow one path, from a JSON dictionary to an Info, then to its text, JSON and hash. The
 * last test needs the main event loop to be run, because deferred work does not happen inside the
 * call that asks for it.
 */
#include "tolvane/Bundle.h"
#include "tolvane/Utilities.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cmath>
#include <limits>
#include <sstream>
#include <thread>
#include <unordered_set>

using namespace tolvane;

TEST(ShortestDecimalText, Table)
{
    struct Case {
        double value;
        const char* text;
    };
    // The rows pin where plain digits give way to an exponent: 0.0001 stays plain but 0.00001
    // becomes "1e-05", and 1e16 is written out while 2e20 is not. Whole numbers keep ".0", and an
    // exponent has at least two digits.
    const Case cases[] = {
        {500, "500.0"}, {2.5, "2.5"}, {0.000015, "1.5e-05"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
        {0.1, "0.1"}, {1.0 / 3.0, "0.3333333333333333"}, {-45, "-45.0"}, {0, "0.0"}, {-0.0, "-0.0"},
        {1e16, "10000000000000000.0"}, {2e20, "2e+20"}, {123456.789, "123456.789"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"}, {std::numeric_limits<double>::infinity(), "inf"}, {std::nan(""), "nan"},
    };
    // Comparing text rather than numbers lets the table check -0.0, which equals 0, and NaN, which
    // equals nothing.
    for (const auto& c : cases)
        EXPECT_EQ(shortestDecimalText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(Measure, PrintedForms)
{
    // 0.000015 has the short text "1.5e-05"; the report turns the "e" into a multiplication by a
    // power of ten and keeps the "-05" as it is. A title also indents the lines below it with
    // tabs.
    EXPECT_EQ(measurementReport(QStringLiteral("parse"), 0.000015, 100),
              QStringLiteral("parse \u25BF\n\tExecution time: 1.5 \u00D7 10^-05s\n\tNumber of tests: 100\n\n"));
    EXPECT_EQ(measurementReport(std::nullopt, 2.5, 3), QStringLiteral("Execution time: 2.5s\nNumber of tests: 3\n\n"));
}

TEST(Measure, RunsSetupAndBlockOncePerTestAndPrintsToTheStream)
{
    int setups = 0;
    int runs = 0;
    std::ostringstream out;
    const double mean = measure(std::nullopt, 1, true, [&] { ++setups; }, [&] { ++runs; }, &out);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(runs, 1);
    // The block does almost nothing, so a mean of exactly 0.0 is accepted.
    EXPECT_GE(mean, 0.0);
    const std::string text = out.str();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Execution time: ", 0), 0u) << text;
    EXPECT_NE(text.find("s\nNumber of tests: 1\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\t'), std::string::npos);

    std::ostringstream silent;
    // The counters carry on from the first call, so 1 + 5 gives 6. With printing off, the stream
    // stays empty although a title and a stream are given.
    measure(QStringLiteral("x"), 5, false, [&] { ++setups; }, [&] { ++runs; }, &silent);
    EXPECT_EQ(setups, 6);
    EXPECT_EQ(runs, 6);
    EXPECT_TRUE(silent.str().empty());
}

TEST(MeasureDeathTest, ZeroTestsStops)
{
    // The death test runs the call in a child process, so the stop does not end the whole test
    // run.
    EXPECT_DEATH(measure(std::nullopt, 0, false, {}, [] {}), "Number of tests must be greater than 0");
}

TEST(SimpleErrorType, CarriesItsText)
{
    try {
        throw SimpleError::error(QStringLiteral("No such key"));
    } catch (const SimpleError& e) {
        EXPECT_EQ(e.errorDescription(), QStringLiteral("No such key"));
        EXPECT_STREQ(e.what(), "No such key");
        EXPECT_EQ(AppLogger::describe(e), QStringLiteral("SimpleError: error(\"No such key\") \u2013 No such key"));
    }
}

TEST(WeakObjectContainerType, NeverKeepsItsObject)
{
    auto* object = new QObject;
    WeakObjectContainer<QObject> q(object);
    EXPECT_EQ(q.object(), object);
    // The container does not own the object, so the test deletes it; the container must then give
    // null, not the old address.
    delete object;
    EXPECT_EQ(q.object(), nullptr);
    EXPECT_EQ(WeakObjectContainer<QObject>(nullptr).object(), nullptr);

    struct Plain {
        int v = 4;
    };
    auto shared = std::make_shared<Plain>();
    WeakObjectContainer<Plain> w(shared);
    ASSERT_TRUE(w.object());
    EXPECT_EQ(w.object()->v, 4);
    // A count of 1 means that only shared owns the object: the container adds no share, and
    // nothing returned by the calls above still holds one.
    EXPECT_EQ(shared.use_count(), 1);
    shared.reset();
    EXPECT_FALSE(w.object());
}

TEST(BuildConfigurationType, Suffixes)
{
    EXPECT_STREQ(suffix(BuildConfiguration::_release), "");
    EXPECT_STREQ(suffix(BuildConfiguration::_debug), "-debug");
    EXPECT_NE(Build::debug, Build::release);
}

TEST(BundleInfo, FieldsFromTheInfoDictionary)
{
    // The version and the name are numbers on purpose: a value of the wrong type reads as absent,
    // not as converted text.
    const Bundle b(QStringLiteral("org.tolvane.Mavrel"), Json{{"CFBundleShortVersionString", 2.1}, {"CFBundleVersion", "415"}, {"CFBundleName", 3}});
    const auto info = b.info();
    EXPECT_EQ(info.id, QStringLiteral("org.tolvane.Mavrel"));
    EXPECT_FALSE(info.version.has_value()); // a number, not text
    EXPECT_EQ(info.build, QStringLiteral("415"));
    EXPECT_FALSE(b.name().has_value());
    // A null JSON value is not even an object, yet reading from it must give empty fields.
    EXPECT_FALSE(Bundle(std::nullopt, Json()).info().build.has_value());
    EXPECT_EQ(Bundle(std::nullopt, Json{{"CFBundleName", "Mavrel"}}).name(), QStringLiteral("Mavrel"));
}

TEST(BundleInfo, TextForms)
{
    const Bundle::Info full{QStringLiteral("a.b"), QStringLiteral("2.1"), QStringLiteral("415")};
    EXPECT_EQ(full.fullVersion(), QStringLiteral("2.1 (415)"));
    EXPECT_EQ(full.debugDescription(), QStringLiteral("Bundle ID a.b, Version 2.1, Build 415"));
    const Bundle::Info none;
    EXPECT_EQ(none.fullVersion(), QStringLiteral("- (-)"));
    EXPECT_EQ(none.debugDescription(), QStringLiteral("Bundle ID -, Version -, Build -"));
}

TEST(BundleInfo, CodingEqualityAndHash)
{
    const Bundle::Info onlyId{QStringLiteral("x"), std::nullopt, std::nullopt};
    // Absent fields are left out of the JSON, not written as null.
    EXPECT_EQ(Json(onlyId), (Json{{"id", "x"}}));
    Bundle::Info decoded;
    from_json(Json::object(), decoded);
    EXPECT_EQ(decoded, Bundle::Info{});
    // Decoding is stricter than reading the info dictionary: a number in place of text throws
    // here.
    EXPECT_THROW(from_json(Json{{"version", 2}}, decoded), CodingError);

    // The build is present but holds an empty text, which must stay distinct from no build at all.
    const Bundle::Info emptyBuild{std::nullopt, std::nullopt, QString()};
    EXPECT_FALSE(emptyBuild == Bundle::Info{});
    EXPECT_NE(emptyBuild.hash(), Bundle::Info{}.hash());
    // Canonically equivalent texts are equal and hash alike.
    const Bundle::Info composed{QStringLiteral("caf\u00E9"), std::nullopt, std::nullopt};
    // Here the accent is a separate combining character, so a plain QString comparison would find
    // the two texts different.
    const Bundle::Info decomposed{QStringLiteral("cafe\u0301"), std::nullopt, std::nullopt};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(composed.hash(), decomposed.hash());
    std::unordered_set<Bundle::Info> set{composed, decomposed, emptyBuild, Bundle::Info{}};
    // Four values go in, but the composed and decomposed forms count as one, leaving 3.
    EXPECT_EQ(set.size(), 3u);
}

TEST(BundleInfo, MainBundleCarriesThisBuild)
{
    const auto info = Bundle::main().info();
    EXPECT_EQ(info.version, QStringLiteral(MAVREL_VERSION));
    EXPECT_EQ(info.build, QStringLiteral(MAVREL_BUILD));
    // Both macros must be string literals, since they are joined here with the literals next to
    // them.
    EXPECT_EQ(info.fullVersion(), QStringLiteral(MAVREL_VERSION " (" MAVREL_BUILD ")"));
}

TEST(MainAfter, ZeroDelayStillRunsLaterOnTheMainThread)
{
    bool ran = false;
    bool onMain = false;
    mainAfter(0, [&] {
        ran = true;
        onMain = isMainThread();
    });
    EXPECT_FALSE(ran); // never inside the call
    // This has to be an ASSERT: onMain means nothing until the callback has run.
    ASSERT_TRUE(processMainEventsUntil([&] { return ran; }, std::chrono::seconds(20)));
    EXPECT_TRUE(onMain);

    bool fromWorker = false;
    // The worker is joined before events are processed, so the request must outlive the thread
    // that made it.
    std::thread([&] { mainAfter(0.01, [&] { fromWorker = isMainThread(); }); }).join();
    EXPECT_TRUE(processMainEventsUntil([&] { return fromWorker; }, std::chrono::seconds(20)));
}
