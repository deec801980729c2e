/*
 * Checks the small helpers of mavrel and tolvane against fixed results, on ordinary input and at
 * the edges: bytes and hex, text, maps and sets, sequences, numbers, JSON coding and checked
 * conversions. The tests share no state and can run in any order. Mode and Record are small local
 * types that give the templates something to work on. Where a helper may have no result,
 * EXPECT_FALSE checks for the missing value, so a found 0 or an empty text would not pass as one.
 */
#include "mavrel/Helpers.h"

#include <tolvane/Collections.h>

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <array>
#include <map>
#include <set>
#include <vector>

using namespace mavrel;

TEST(BytesHelpers, HexAndOffsets)
{
    EXPECT_EQ(hexDescription(QByteArray("\x0a\xff", 2)), QStringLiteral("0aff"));
    EXPECT_EQ(hexDescription(QByteArray()), QString());
    EXPECT_EQ(dataFromHex("0aFF"), QByteArray("\x0a\xff", 2));
    // The sign is taken as part of the pair, which then reads as the number 15.
    EXPECT_EQ(dataFromHex("+f"), QByteArray("\x0f", 1));
    EXPECT_FALSE(dataFromHex("abc"));
    EXPECT_FALSE(dataFromHex("zz"));
    // One bad pair in the middle refuses the whole text; the good bytes around it are not handed
    // back.
    EXPECT_FALSE(dataFromHex("00zz00"));
    // Not the reverse of the empty case above: no bytes describe as empty text, but empty text
    // gives no bytes value at all.
    EXPECT_FALSE(dataFromHex(""));
    EXPECT_FALSE(dataFromHex(QStringLiteral("e\u0301f")));   // two characters, one not hexadecimal
    EXPECT_EQ(utf8String(QByteArray("h\xc3\xa9")), QStringLiteral("hé"));
    // 0xc3 opens a two-byte sequence and 0x28 cannot continue it, so there is no text, not one
    // with a replacement character.
    EXPECT_FALSE(utf8String(QByteArray("\xc3\x28")));

    const QByteArray five("\x01\x02\x03\x04\x05", 5);
    // Four bytes from offset 2 would end at 6, one past the end.
    EXPECT_FALSE(value<quint32>(five, 2));
    // Bytes 02 03 04 05, lowest first, from an offset that is not aligned for the type.
    EXPECT_EQ(value<quint32>(five, 1), 0x05040302u);
    EXPECT_EQ(value<quint8>(five, 4), 5u);
    EXPECT_FALSE(value<quint8>(five, 5));
    // Offset plus size would overflow here, so a bounds check that adds the two could wrap and let
    // the read through.
    EXPECT_FALSE(value<quint64>(five, std::numeric_limits<qsizetype>::max()));
}

TEST(TextHelpers, SlicesDigitsAndPositions)
{
    EXPECT_EQ(slice("model [MacBookPro] x", "[", "]"), QStringLiteral("MacBookPro"));
    EXPECT_FALSE(slice("model [MacBookPro x", "[", "]"));
    EXPECT_FALSE(slice("no markers", "[", "]"));
    EXPECT_EQ(slice("a]b[c]", "[", "]"), QStringLiteral("c")); // the second marker is searched after the first
    EXPECT_EQ(digits(QStringLiteral("A1-b2 c3٤")), QStringLiteral("123٤"));
    // The second text is a set of characters: "- " as a whole does not occur in "a-b c", yet both
    // of its characters go.
    EXPECT_EQ(removingCharacters(QStringLiteral("a-b c"), QStringLiteral("- ")), QStringLiteral("abc"));
    // Positions count characters: an emoji and a combined letter are one character each.
    const QString text = QStringLiteral("😀e\u0301xyz");
    // Seven UTF-16 units: two for the emoji, two for the e with its accent, three for xyz.
    EXPECT_EQ(characterCount(text), 5);
    // The last argument is an end that is left out, not a length: characters 1 and 2 come back,
    // where a length of 3 would add the y.
    EXPECT_EQ(subString(text, 1, 3), QStringLiteral("e\u0301x"));
    EXPECT_EQ(indexDistance(text, QStringLiteral("y")), 3);
    EXPECT_EQ(indexDistance(text, QStringLiteral("e")), std::nullopt); // only part of a character
    EXPECT_FALSE(indexDistance(text, QStringLiteral("q")));
    // indexOf counts UTF-16 units and gives 6 for z; the helper turns that into character 4.
    EXPECT_EQ(characterOffset(text, text.indexOf(u'z')), 4);
}

TEST(CollectionHelpers, DictionariesAndSets)
{
    std::map<QString, int> a{{"x", 1}, {"y", 2}};
    // The second map wins for a shared key: y goes from 2 to 20, x stays and z is added.
    update(a, std::map<QString, int>{{"y", 20}, {"z", 30}});
    EXPECT_EQ(a, (std::map<QString, int>{{"x", 1}, {"y", 20}, {"z", 30}}));
    QHash<QString, int> h{{"x", 1}};
    update(h, QHash<QString, int>{{"x", 2}, {"w", 3}});
    EXPECT_EQ(h.value("x"), 2);
    EXPECT_EQ(h.value("w"), 3);

    std::map<QString, std::map<QString, int>> nested{{"a", {{"p", 1}}}, {"b", {{"q", 2}}}};
    EXPECT_EQ(mergingValues(nested), (std::map<QString, int>{{"p", 1}, {"q", 2}}));

    const std::map<QString, int> m{{"a", 1}, {"B", 2}, {"b", 3}};
    // "B" and "b" both become "b". Without a way to combine their values the clash throws instead
    // of losing one; with the sum below they give 2 + 3 = 5.
    EXPECT_THROW(mapKeys(m, [](const QString& k) { return k.toLower(); }), std::invalid_argument);
    const auto summed = mapKeys(m, [](const QString& k) { return k.toLower(); }, [](int x, int y) { return x + y; });
    EXPECT_EQ(summed, (std::map<QString, int>{{"a", 1}, {"b", 5}}));
    const auto upper = compactMapKeys(m, [](const QString& k) -> std::optional<QString> {
        return k == "a" ? std::nullopt : std::optional<QString>(k + "!");
    });
    EXPECT_EQ(upper, (std::map<QString, int>{{"B!", 2}, {"b!", 3}}));

    EXPECT_FALSE(intersects(std::set<int>{1, 2}, std::set<int>{3, 4}));
    EXPECT_FALSE(intersects(std::set<int>{}, std::vector<int>{1}));
    EXPECT_TRUE(intersects(QSet<int>{1, 2}, std::vector<int>{5, 2}));
}

namespace {
enum class Mode { automatic, manual };
const std::array<Mode, 2> allModes{Mode::automatic, Mode::manual};
// One spelling is all lower case and one is not, so the test below passes only if case is ignored
// in the raw value as well as in the text looked up.
const char* raw(Mode m) { return m == Mode::automatic ? "auto" : "Manual"; }
} // namespace

TEST(CollectionHelpers, RawValuesIgnoringCaseAndArithmetic)
{
    EXPECT_EQ(fromRawValueIgnoreCase<Mode>("AUTO", allModes, raw), Mode::automatic);
    EXPECT_EQ(fromRawValueIgnoreCase<Mode>("manual", allModes, raw), Mode::manual);
    EXPECT_FALSE(fromRawValueIgnoreCase<Mode>("other", allModes, raw));

    EXPECT_EQ(gcd(12, 18), 6);
    EXPECT_EQ(gcd(0, 0), 0);
    EXPECT_EQ(gcd(0, 7), 7);
    EXPECT_EQ(lcm(4, 6), 12);
    // The greatest common divisor is 0 here, so a formula that divides by it needs this case
    // handled apart.
    EXPECT_EQ(lcm(0, 0), 0);
    EXPECT_EQ(leastCommonMultiple(std::vector<int>{4, 6}), 12);
    // Each number divides 48, so the result stays at 48, far below the product.
    EXPECT_EQ(leastCommonMultiple(std::vector<int>{1, 2, 4, 6, 12, 24, 48}), 48);
    EXPECT_EQ(leastCommonMultiple(std::vector<int>{}), 1);
    EXPECT_EQ(SimpleError("Unknown error").errorDescription(), QStringLiteral("Unknown error"));
}

TEST(TolvaneCollections, SequenceOperations)
{
    using namespace tolvane;
    EXPECT_EQ(chunked(std::vector<int>{1, 2, 3, 4, 5}, 2), (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5}}));
    EXPECT_EQ(chunked(std::vector<int>{1, 2, 3, 4, 5}, 7), (std::vector<std::vector<int>>{{1, 2, 3, 4, 5}}));
    EXPECT_TRUE(chunked(std::vector<int>{}, 2).empty());
    EXPECT_TRUE(chunked(std::vector<int>{1}, -1).empty());
    std::vector<QString> v{"a", "b", "c", "d"};
    // The target index counts after the item is taken out: without "a" the list is b, c, d, and
    // index 2 lies between c and d.
    rearrange(v, 0, 2);
    EXPECT_EQ(v, (std::vector<QString>{"b", "c", "a", "d"}));
    EXPECT_EQ(removingDuplicates(std::vector<int>{3, 1, 3, 2, 1}), (std::vector<int>{3, 1, 2}));
    std::vector<QString> dup{"x", "y", "x"};
    removeDuplicates(dup);
    EXPECT_EQ(dup, (std::vector<QString>{"x", "y"}));
    EXPECT_EQ(compact(std::vector<std::optional<int>>{1, std::nullopt, 2}), (std::vector<int>{1, 2}));

    EXPECT_EQ(lastIndex(std::vector<int>{}), -1);
    EXPECT_EQ(lastIndex(std::vector<int>{7}), 0);
    const std::vector<int> three{1, 2, 3};
    EXPECT_EQ(safeAt(three, 0), 1);
    EXPECT_EQ(safeAt(three, 2), 3);
    EXPECT_FALSE(safeAt(three, 3));
    EXPECT_FALSE(safeAt(three, -1));
    EXPECT_EQ(total(three), 6);
    EXPECT_DOUBLE_EQ(averageAsDouble(std::vector<int>{1, 2}), 1.5);
    EXPECT_EQ(average(std::vector<int>{1, 2}), 1);
    EXPECT_EQ(average(std::vector<int>{-1, -2}), -1); // integer division truncates toward zero
    EXPECT_DOUBLE_EQ(average(std::vector<double>{1, 2}), 1.5);
    EXPECT_EQ(average(std::vector<int>{}), 0);
    EXPECT_EQ(averageAsDouble(std::vector<int>{}), 0.0);
}

TEST(TolvaneCollections, NumberOperations)
{
    using namespace tolvane;
    EXPECT_EQ(clamped(5.0, ClosedRange<double>{0, 1}), 1.0);
    // The upper end is not part of the range, so the result is the closest double below 1; for
    // integers, below, it is one less than the end.
    EXPECT_EQ(clamped(5.0, HalfOpenRange<double>{0, 1}), std::nextafter(1.0, 0.0));
    EXPECT_EQ(clamped(5.0, PartialRangeFrom<double>{7}), 7.0);
    EXPECT_EQ(clamped(15, ClosedRange<int>{0, 10}), 10);
    EXPECT_EQ(clamped(15, HalfOpenRange<int>{0, 10}), 9);
    EXPECT_EQ(clamped(15, PartialRangeUpTo<int>{10}), 9);
    EXPECT_EQ(clamped(15, PartialRangeFrom<int>{20}), 20);
    EXPECT_EQ(clamped(15, PartialRangeThrough<int>{5}), 5);
    EXPECT_EQ(clamped(-3, ClosedRange<int>{0, 10}), 0);
    // An empty range: one less than its end would be 3, below its start, so the start wins.
    EXPECT_EQ(clamped(7, HalfOpenRange<int>{4, 4}), 4);
    EXPECT_DOUBLE_EQ(mapped(5.0, {0, 10}, {100, 200}), 150.0);
    // No clamping to the target range: 20 is twice the source span, so 100 + 2 * 100.
    EXPECT_DOUBLE_EQ(mapped(20.0, {0, 10}, {100, 200}), 300.0);
    EXPECT_TRUE(std::isnan(mapped(1.0, {1, 1}, {0, 1})));  // 0 / 0
    EXPECT_TRUE(std::isinf(mapped(0.0, {1, 1}, {0, 1})));  // -1 / 0
    EXPECT_DOUBLE_EQ(quadBezier(0.0, 3.0, 7.0, 11.0), 3.0);
    EXPECT_DOUBLE_EQ(quadBezier(1.0, 3.0, 7.0, 11.0), 11.0);
    EXPECT_DOUBLE_EQ(quadBezier(0.5, 4.0, 8.0, 16.0), 0.25 * 4 + 0.5 * 8 + 0.25 * 16);
    EXPECT_EQ(intValue(-2.7), -2);
    EXPECT_EQ(intValue(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(intValue(std::nan("")), 0);
    // A double cannot hold 2^64 - 1; the conversion and the literal both round to 2^64.
    EXPECT_DOUBLE_EQ(doubleValue(std::numeric_limits<quint64>::max()), 18446744073709551615.0);
}

namespace {
struct Record {
    int kept = 0;
    tolvane::CodableIgnored<QString> scratch;
};
void to_json(tolvane::Json& j, const Record& r)
{
    j["kept"] = r.kept;
    // Must add no key, not even a null one: the test below expects the object to hold "kept"
    // alone.
    tolvane::coding::encode(j, "scratch", r.scratch);
}
void from_json(const tolvane::Json& j, Record& r)
{
    tolvane::coding::decode(j, "kept", r.kept);
    tolvane::coding::decode(j, "scratch", r.scratch);
}
} // namespace

TEST(TolvaneCollections, CodableIgnoredTakesNoPartInCoding)
{
    Record r;
    r.kept = 3;
    r.scratch.wrappedValue = QStringLiteral("secret");
    const tolvane::Json j = r;
    EXPECT_EQ(j, tolvane::Json::parse(R"({"kept":3})"));
    // Text, nothing, and a nested array under "scratch": whatever its shape, it must neither stop
    // the decoding nor reach the field.
    for (const char* text : {R"({"kept":4,"scratch":"x"})", R"({"kept":4})", R"({"kept":4,"scratch":[1,{"a":null}]})"}) {
        const Record back = tolvane::Json::parse(text).get<Record>();
        EXPECT_EQ(back.kept, 4);
        EXPECT_FALSE(back.scratch.wrappedValue) << text;
    }
}

TEST(CheckedConversions, NotANumberCountsAsZeroAndEndsHold)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(mavrel::finiteOrZero(nan), 0.0);
    // Infinity becomes 0 here, but checkedIntegral below takes it to the end of the integer range;
    // the two are not interchangeable.
    EXPECT_EQ(mavrel::finiteOrZero(inf), 0.0);
    EXPECT_EQ(mavrel::finiteOrZero(-inf), 0.0);
    EXPECT_EQ(mavrel::finiteOrZero(-2.5), -2.5);
    EXPECT_EQ(mavrel::clampedFinite(nan, 0, 1), 0.0);
    EXPECT_EQ(mavrel::clampedFinite(1.7, 0, 1), 1.0);
    // Not a number turns into 0 first and is then clamped, so it ends at the lower bound of 0.5.
    EXPECT_EQ(mavrel::clampedFinite(nan, 0.5, 1), 0.5);
    struct Case {
        double in;
        int64_t out;
    };
    // Fractions are cut toward zero. The double written 9223372036854775807.0 is really 2^63, one
    // more than int64_t holds, so a plain cast of it would be undefined.
    const Case cases[] = {{nan, 0}, {99.9, 99}, {-99.9, -99}, {1e300, INT64_MAX}, {-1e300, INT64_MIN},
                          {9223372036854775807.0, INT64_MAX}, {inf, INT64_MAX}, {-inf, INT64_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(mavrel::checkedIntegral<int64_t>(c.in), c.out) << c.in;
    EXPECT_EQ(mavrel::checkedIntegral<uint8_t>(-3.0), 0);
    EXPECT_EQ(mavrel::checkedIntegral<uint8_t>(300.0), 255);
    // Unsigned 5 - 9 would wrap round to a huge number; the helper stops at 0.
    EXPECT_EQ(mavrel::saturatingSubtract<uint64_t>(5, 9), 0u);
    EXPECT_EQ(mavrel::saturatingSubtract<uint64_t>(9, 5), 4u);
}
