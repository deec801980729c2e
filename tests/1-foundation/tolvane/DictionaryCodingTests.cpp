#include "tolvane/DictionaryCoding.h"
#include "tolvane/PublisherHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolvane;

namespace {

struct Sample {
    QString name;
    double load = 0;
    int64_t ticks = 0;
    bool active = false;
    std::optional<int> note;
    Date when;
    QByteArray raw;
    std::vector<double> cores;
    bool operator==(const Sample&) const = default;
};

void to_json(Json& j, const Sample& s)
{
    j = Json::object();
    j["name"] = s.name;
    j["load"] = s.load;
    j["ticks"] = s.ticks;
    j["active"] = s.active;
    coding::encodeIfPresent(j, "note", s.note);
    j["when"] = s.when;
    j["raw"] = s.raw;
    j["cores"] = s.cores;
}

void from_json(const Json& j, Sample& s)
{
    coding::decode(j, "name", s.name);
    coding::decode(j, "load", s.load);
    coding::decode(j, "ticks", s.ticks);
    coding::decode(j, "active", s.active);
    coding::decodeIfPresent(j, "note", s.note);
    coding::decode(j, "when", s.when);
    coding::decode(j, "raw", s.raw);
    coding::decode(j, "cores", s.cores);
}

Sample sample()
{
    return Sample{QStringLiteral("cpu"), 0.25, 1LL << 40, true, std::nullopt, Date::fromUnix(1700000000.5), QByteArray("\x00\x01", 2), {1.5, 2.0}};
}

} // namespace

TEST(DictionaryCoding, DictionaryFormOfAReport)
{
    const Json d = DictionaryEncoder().encode(sample());
    ASSERT_TRUE(d.is_object());
    EXPECT_DOUBLE_EQ(d.at("when").get<double>(), 1700000000.5 - 978307200.0);
    EXPECT_EQ(d.at("raw"), "AAE=");
    EXPECT_FALSE(d.contains("note")); // absent, not null
    EXPECT_EQ(d.at("ticks").get<int64_t>(), 1LL << 40);
}

TEST(DictionaryCoding, RoundTripComparesEqual)
{
    Sample s = sample();
    s.note = 3;
    EXPECT_EQ(DictionaryDecoder().decode<Sample>(DictionaryEncoder().encode(s)), s);
    EXPECT_EQ(DictionaryDecoder().decode<Sample>(DictionaryEncoder().encode(sample())), sample());
}

TEST(DictionaryCoding, NonFiniteNumbersFailUnlessConverted)
{
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        Sample s = sample();
        s.load = bad;
        EXPECT_THROW(DictionaryEncoder().encode(s), CodingError);
        s = sample();
        s.cores.push_back(bad);
        EXPECT_THROW(DictionaryEncoder().encode(s), CodingError);
    }
    DictionaryEncoder enc;
    enc.nonConformingFloatEncodingStrategy = {true, "+inf", "-inf", "nan"};
    Sample s = sample();
    s.load = std::nan("");
    s.cores = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const Json d = enc.encode(s);
    EXPECT_EQ(d.at("load"), "nan");
    EXPECT_EQ(d.at("cores"), Json::array({"+inf", "-inf"}));
}

TEST(DictionaryCoding, MissingAndMistypedKeysFail)
{
    Json d = DictionaryEncoder().encode(sample());
    d.erase("ticks");
    try {
        DictionaryDecoder().decode<Sample>(d);
        FAIL();
    } catch (const CodingError& e) {
        EXPECT_EQ(e.kind(), CodingError::Kind::keyNotFound);
    }
    d = DictionaryEncoder().encode(sample());
    d["active"] = "yes";
    try {
        DictionaryDecoder().decode<Sample>(d);
        FAIL();
    } catch (const CodingError& e) {
        EXPECT_EQ(e.kind(), CodingError::Kind::typeMismatch);
    }
}

TEST(DictionaryCoding, ValuesJsonCannotHoldFail)
{
    EXPECT_THROW(DictionaryEncoder().encode(std::vector<int>{1, 2}), CodingError); // not a keyed record
    EXPECT_THROW(DictionaryEncoder().encode(Json{{"s", std::string("\xFF")}}), CodingError);
    EXPECT_THROW(DictionaryEncoder().encode(Json{{"b", Json::binary({1, 2})}}), CodingError);
    EXPECT_THROW(DictionaryDecoder().decode<Sample>(Json::array()), CodingError);
    Json withNaN = DictionaryEncoder().encode(sample());
    withNaN["load"] = std::nan("");
    EXPECT_THROW(DictionaryDecoder().decode<Sample>(withNaN), CodingError);
}

// Outside dictionaries can nest arbitrarily deep; preparing one for decoding must fail cleanly, not overflow the stack
// (the tree is parsed without recursion, as it would arrive).
TEST(DictionaryCoding, HostileNestingFailsBeforeItIsCopied)
{
    const Json deep = Json::parse("{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}");
    for (auto strategy : {DictionaryDecoder::KeyDecodingStrategy::useDefaultKeys, DictionaryDecoder::KeyDecodingStrategy::convertFromSnakeCase}) {
        DictionaryDecoder decoder;
        decoder.keyDecodingStrategy = strategy;
        EXPECT_THROW(decoder.decode<Sample>(deep), CodingError);
    }
    const Json fine = Json::parse("{\"a\": " + std::string(100, '[') + std::string(100, ']') + "}");
    EXPECT_TRUE(jsonDepthWithin(fine));
    EXPECT_FALSE(jsonDepthWithin(fine, 100)); // the object and a hundred arrays
    EXPECT_TRUE(jsonDepthWithin(fine, 101));
}

TEST(DictionaryCoding, KeyStrategies)
{
    struct Case {
        const char* camel;
        const char* snake;
    };
    const Case cases[] = {{"usedMB", "used_mb"}, {"myURLValue", "my_url_value"}, {"plain", "plain"},
                          {"cpuUsage", "cpu_usage"}, {"a", "a"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(convertToSnakeCase(c.camel), c.snake) << c.camel;
    EXPECT_EQ(convertFromSnakeCase("cpu_usage"), "cpuUsage");
    EXPECT_EQ(convertFromSnakeCase("_private_key_"), "_privateKey_");
    EXPECT_EQ(convertFromSnakeCase("___"), "___");

    DictionaryEncoder enc;
    enc.keyEncodingStrategy = DictionaryEncoder::KeyEncodingStrategy::convertToSnakeCase;
    const Json d = enc.encode(Json{{"cpuUsage", Json{{"innerKey", 1}}}});
    EXPECT_EQ(d, (Json{{"cpu_usage", Json{{"inner_key", 1}}}}));
    DictionaryDecoder dec;
    dec.keyDecodingStrategy = DictionaryDecoder::KeyDecodingStrategy::convertFromSnakeCase;
    EXPECT_EQ(dec.decode<Json>(d), (Json{{"cpuUsage", Json{{"innerKey", 1}}}}));
}

TEST(DictionaryCoding, Utf8Validation)
{
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true}, {"abc", true}, {"\xC3\xA9", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x90\x9E", true},
        {"\xC3", false}, {"\xC0\xAF", false} /* overlong */, {"\xED\xA0\x80", false} /* surrogate */,
        {"\xF4\x90\x80\x80", false} /* past U+10FFFF */, {"\x80", false}, {"\xE2\x82", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.text), c.valid);
}

namespace {
struct Style {
    Published<int> size{12};
    Published<QString> name{QStringLiteral("plain")};
};
void to_json(Json& j, const Style& s)
{
    j = Json::object();
    j["size"] = s.size;
    j["name"] = s.name;
}
void from_json(const Json& j, Style& s)
{
    coding::decode(j, "size", s.size);
    coding::decode(j, "name", s.name);
}
} // namespace

TEST(PublishedCoding, CodesAsThePlainValue)
{
    Style s;
    s.size = 30;
    const Json j = s;
    EXPECT_EQ(j, (Json{{"size", 30}, {"name", "plain"}}));

    Style restored;
    from_json(Json{{"size", 44}, {"name", "bold"}}, restored);
    EXPECT_EQ(restored.size.value(), 44);
    EXPECT_EQ(restored.name.value(), QStringLiteral("bold"));
    EXPECT_THROW(from_json(Json{{"name", "bold"}}, restored), CodingError);
    EXPECT_THROW(from_json(Json{{"size", "big"}, {"name", "bold"}}, restored), CodingError);
}

namespace {
enum class Kind { reads, writes };
void to_json(Json& j, Kind k) { j = k == Kind::reads ? "reads" : "writes"; }
void from_json(const Json& j, Kind& k)
{
    const auto text = j.get<std::string>();
    if (text != "reads" && text != "writes")
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize Kind from invalid String value " + text);
    k = text == "reads" ? Kind::reads : Kind::writes;
}
} // namespace

TEST(MapCoding, TextIntegerAndOtherKeys)
{
    const std::map<QString, int> byText{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    EXPECT_EQ(coding::encodeMap(byText), (Json{{"a", 1}, {"b", 2}}));
    const std::map<int, double> byInt{{-3, 0.5}, {10, 1.5}};
    EXPECT_EQ(coding::encodeMap(byInt), (Json{{"-3", 0.5}, {"10", 1.5}}));
    const std::map<Kind, int64_t> byKind{{Kind::reads, 5}, {Kind::writes, 7}};
    EXPECT_EQ(coding::encodeMap(byKind), Json::array({"reads", 5, "writes", 7}));

    std::map<QString, int> t;
    coding::decodeMap(coding::encodeMap(byText), t);
    EXPECT_EQ(t, byText);
    std::map<int, double> i;
    coding::decodeMap(coding::encodeMap(byInt), i);
    EXPECT_EQ(i, byInt);
    std::map<Kind, int64_t> k;
    coding::decodeMap(coding::encodeMap(byKind), k);
    EXPECT_EQ(k, byKind);

    EXPECT_THROW(coding::decodeMap(Json{{"1x", 1.0}}, i), CodingError);
    EXPECT_THROW(coding::decodeMap(Json{{"", 1.0}}, i), CodingError);
    EXPECT_THROW(coding::decodeMap(Json::array({"reads", 5, "writes"}), k), CodingError);
    EXPECT_THROW(coding::decodeMap(Json::array({"sideways", 5}), k), CodingError);
    EXPECT_THROW(coding::decodeMap(Json{{"a", "x"}}, t), CodingError);
}
