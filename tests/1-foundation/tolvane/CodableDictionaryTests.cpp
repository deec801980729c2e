#include "tolvane/CodableDictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolvane;

namespace {
Json parseWire(const CodableDictionary& d) { return Json::parse(d.encodedJson().toStdString()); }
QByteArray threeBytes() { return QByteArray::fromRawData("\x01\xFF\x7F", 3); }
} // namespace

TEST(CodableDictionary, ByteDataBecomesTheTwoMemberMarkerAndComesBack)
{
    CodableDictionary d{{"blob", CodableDictionary::data(threeBytes())}, {"n", 7}};
    const Json wire = parseWire(d);
    EXPECT_EQ(wire.at("blob"), (Json{{"type", "data"}, {"base64", "Af9/"}}));
    EXPECT_EQ(wire.at("blob").size(), 2u);
    EXPECT_EQ(wire.at("n"), 7);

    const auto back = CodableDictionary::fromEncodedJson(d.encodedJson());
    EXPECT_EQ(CodableDictionary::bytes(back.dict.at("blob")), threeBytes());
    EXPECT_EQ(back.dict.at("n"), 7);
}

TEST(CodableDictionary, MarkersAtEveryDepth)
{
    CodableDictionary d;
    d.dict["outer"] = Json::array({Json{{"inner", Json::array({CodableDictionary::data("ab"), 1, "text"})}}, CodableDictionary::data("")});
    const Json wire = parseWire(d);
    EXPECT_EQ(wire["outer"][0]["inner"][0], (Json{{"type", "data"}, {"base64", "YWI="}}));
    EXPECT_EQ(wire["outer"][1], (Json{{"type", "data"}, {"base64", ""}}));

    const auto back = CodableDictionary::fromEncodedJson(d.encodedJson());
    EXPECT_EQ(CodableDictionary::bytes(back.dict["outer"][0]["inner"][0]), QByteArray("ab"));
    EXPECT_EQ(back.dict["outer"][0]["inner"][1], 1);
    EXPECT_EQ(back.dict["outer"][0]["inner"][2], "text");
    const auto empty = CodableDictionary::bytes(back.dict["outer"][1]);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST(CodableDictionary, MarkerLikeDictionariesOnTheWayIn)
{
    struct Case {
        const char* name;
        Json member;
        Json expected; // what the member decodes to
    };
    const Case cases[] = {
        // A caller-built marker is not escaped: it comes back as byte data.
        {"caller marker", Json{{"type", "data"}, {"base64", "YWJj"}}, CodableDictionary::data("abc")},
        // A dictionary with a member beyond the marker's two is not a marker: nothing of it is dropped.
        {"extra member", Json{{"type", "data"}, {"base64", "YWJj"}, {"x", 1}},
         Json{{"type", "data"}, {"base64", "YWJj"}, {"x", 1}}},
        // Invalid Base64 keeps the dictionary as read.
        {"bad base64", Json{{"type", "data"}, {"base64", "!!!"}}, Json{{"type", "data"}, {"base64", "!!!"}}},
        {"line break", Json{{"type", "data"}, {"base64", "YW\nJj"}}, Json{{"type", "data"}, {"base64", "YW\nJj"}}},
        {"missing fill", Json{{"type", "data"}, {"base64", "YQ"}}, Json{{"type", "data"}, {"base64", "YQ"}}},
        // No base64 member: searched further, so a nested marker is unwrapped.
        {"no base64", Json{{"type", "data"}, {"inner", {{"type", "data"}, {"base64", "AA=="}}}},
         Json{{"type", "data"}, {"inner", CodableDictionary::data(QByteArray(1, '\0'))}}},
        {"other type", Json{{"type", "date"}, {"base64", "AA=="}}, Json{{"type", "date"}, {"base64", "AA=="}}},
        {"non-text base64", Json{{"type", "data"}, {"base64", 5}}, Json{{"type", "data"}, {"base64", 5}}},
    };
    for (const auto& c : cases) {
        const Json top{{"k", c.member}};
        const auto back = CodableDictionary::fromEncodedJson(QByteArray::fromStdString(top.dump()));
        EXPECT_EQ(back.dict.at("k"), c.expected) << c.name;
    }
}

TEST(CodableDictionary, EmptyDictionaryAndTopLevelChecks)
{
    CodableDictionary empty;
    EXPECT_EQ(empty.encodedJson(), QByteArray("{}"));
    EXPECT_TRUE(CodableDictionary::fromEncodedJson("{}").dict.empty());

    for (const char* text : {"[1,2]", "\"text\"", "3", "true", "null"}) {
        try {
            CodableDictionary::fromEncodedJson(text);
            ADD_FAILURE() << text;
        } catch (const CodingError& e) {
            EXPECT_EQ(e.kind(), CodingError::Kind::dataCorrupted);
            EXPECT_STREQ(e.what(), "Expected top-level JSON object") << text;
        }
    }
    for (const char* text : {"", "{", "{\"a\":}", "{\"a\":1}x", "{\"\xff\":1}", "{\"a\":[1e400]}", "{\"a\":-1e999}"}) {
        try {
            CodableDictionary::fromEncodedJson(text);
            ADD_FAILURE() << text;
        } catch (const CodingError& e) {
            EXPECT_EQ(e.kind(), CodingError::Kind::dataCorrupted) << text;
        }
    }
}

TEST(CodableDictionary, NumbersBooleansAndNullKeepTheirKind)
{
    const QByteArray text = R"({"big":18446744073709551615,"neg":-5,"f":1.5,"b":true,"z":null,"s":"é"})";
    const auto d = CodableDictionary::fromEncodedJson(text);
    EXPECT_EQ(d.dict["big"].get<uint64_t>(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(d.dict["neg"].get<int64_t>(), -5);
    EXPECT_DOUBLE_EQ(d.dict["f"].get<double>(), 1.5);
    EXPECT_TRUE(d.dict["b"].is_boolean());
    EXPECT_TRUE(d.dict["z"].is_null());
    EXPECT_EQ(CodableDictionary::fromEncodedJson(d.encodedJson()).dict, d.dict);
}

TEST(CodableDictionary, UnwritableValuesFailToEncode)
{
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        CodableDictionary d{{"list", Json::array({1, bad})}};
        EXPECT_THROW(d.encodedJson(), CodingError);
    }
    CodableDictionary text{{"s", std::string("\xC3\x28")}};
    EXPECT_THROW(text.encodedJson(), CodingError);
}

TEST(CodableDictionary, HostileNestingFailsCleanly)
{
    const QByteArray deep = "{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    EXPECT_THROW(CodableDictionary::fromEncodedJson(deep), CodingError);

    Json nested = Json::array();
    for (int i = 0; i < CodableDictionary::maxDepth + 10; ++i)
        nested = Json::array({nested});
    CodableDictionary d{{"a", nested}};
    EXPECT_THROW(d.encodedJson(), CodingError);

    // Within the limit it still round-trips.
    Json ok = Json::array({1});
    for (int i = 0; i < 100; ++i)
        ok = Json::array({ok});
    CodableDictionary fine{{"a", ok}};
    EXPECT_EQ(CodableDictionary::fromEncodedJson(fine.encodedJson()).dict, fine.dict);
}

TEST(CodableDictionary, TravelsThroughTheCodingMechanismAsOneByteDataValue)
{
    struct Reply {
        CodableDictionary properties;
    };
    CodableDictionary d{{"IOClass", "AppleSmartBattery"}, {"Serial", CodableDictionary::data(threeBytes())}};
    Json envelope;
    envelope["reply"] = d;
    ASSERT_TRUE(envelope["reply"].is_string());
    // The slot holds Base64 of the JSON text.
    const auto json = CodableDictionary::decodeBase64Strict(QByteArray::fromStdString(envelope["reply"].get<std::string>()));
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(Json::parse(json->toStdString()).at("IOClass"), "AppleSmartBattery");

    CodableDictionary back;
    from_json(envelope["reply"], back);
    EXPECT_EQ(back.dict.at("IOClass"), "AppleSmartBattery");
    EXPECT_EQ(CodableDictionary::bytes(back.dict.at("Serial")), threeBytes());

    CodableDictionary fail;
    EXPECT_THROW(from_json(Json(12), fail), CodingError);
    EXPECT_THROW(from_json(Json("not base64!"), fail), CodingError);
    EXPECT_THROW(from_json(Json(QByteArray("[1]").toBase64().toStdString()), fail), CodingError);
}

TEST(CodableDictionary, StrictBase64)
{
    struct Case {
        const char* text;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"", QByteArray()},        {"YQ==", QByteArray("a")}, {"YWI=", QByteArray("ab")}, {"YWJj", QByteArray("abc")},
        {"YQ", std::nullopt},      {"YQ=", std::nullopt},     {"Y===", std::nullopt},     {"YQ==YQ==", std::nullopt},
        {"YW J", std::nullopt},    {"YWJj\n", std::nullopt},  {"YW-_", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodableDictionary::decodeBase64Strict(c.text), c.expected) << c.text;
}
