/*
 * Checks that element changes travel through the observable containers to subscribers, and that
 * containers and defaulted fields have the intended JSON form. An Item announces its own change,
 * the array that holds it passes this on through objectWillChange(), and itemsPublisher() reports
 * a replaced list. Subscriptions are kept in local variables, so they last as long as the scope
 * that counts the calls. The later tests encode and decode through the to_json and from_json
 * overloads defined beside the types.
 */
#include "mavrel/support/CodableDefault.h"
#include "mavrel/support/Observable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mavrel;
using tolvane::Json;

namespace {
struct Item : ObservableObject {
    int value = 0;
    explicit Item(int v = 0) : value(v) {}
    void change(int v)
    {
        // Sent before the store, so a subscriber that reads value while being called still gets
        // the old number.
        sendWillChange();
        value = v;
    }
    bool operator==(const Item& o) const { return value == o.value; }
};
void to_json(Json& j, const Item& i) { j = i.value; }
// Writes value directly, without sendWillChange(), so decoding an element announces nothing.
void from_json(const Json& j, Item& i) { i.value = j.get<int>(); }

// The two publishers are counted apart, so a test can tell a forwarded element change from a
// replaced list.
struct Counter {
    int willChange = 0;
    int items = 0;
};
} // namespace

TEST(ObservableArray, CreationIsSilentAndElementChangesAreForwardedNotPublished)
{
    auto a = std::make_shared<Item>(1), b = std::make_shared<Item>(2), c = std::make_shared<Item>(3);
    Counter n;
    auto arr = ObservableArray<Item>::create({a, b, c});
    auto c1 = arr->objectWillChange().sink([&](const auto&) { ++n.willChange; });
    auto c2 = arr->itemsPublisher().sink([&](const auto&) { ++n.items; });
    // The sinks are attached after create(), so a zero here also shows that subscribing replays no
    // earlier announcement.
    EXPECT_EQ(n.willChange, 0);
    // Changed through the test's own pointer: the array learns of it by its subscription to the
    // element. The list still holds the same three pointers, so nothing is published.
    b->change(5);
    EXPECT_EQ(n.willChange, 1);
    EXPECT_EQ(n.items, 0);
}

TEST(ObservableArray, AssigningResubscribesToTheNewElementsOnly)
{
    auto old = std::make_shared<Item>(1), fresh = std::make_shared<Item>(2);
    auto arr = ObservableArray<Item>::create({old});
    Counter n;
    std::vector<size_t> seenCounts;
    auto c1 = arr->objectWillChange().sink([&](const auto&) { ++n.willChange; });
    // The sink calls back into the array, so setItems() must not publish while holding a lock that
    // count() would wait for.
    auto c2 = arr->itemsPublisher().sink([&](const auto& items) {
        ++n.items;
        seenCounts.push_back(arr->count()); // published before it is stored
        seenCounts.push_back(items.size());
    });
    arr->setItems({fresh});
    EXPECT_EQ(n.willChange, 1);
    EXPECT_EQ(n.items, 1);
    EXPECT_EQ(seenCounts, (std::vector<size_t>{1, 1}));
    // The old element has left the list, so its change must leave the total at 1.
    old->change(9);
    EXPECT_EQ(n.willChange, 1);
    fresh->change(9);
    EXPECT_EQ(n.willChange, 2);

    // Appending is an announcement itself (2 to 3) and subscribes to the element again, so its
    // next change makes 4.
    arr->append(old);
    EXPECT_EQ(n.willChange, 3);
    old->change(4);
    EXPECT_EQ(n.willChange, 4);
}

TEST(ObservableArray, DuplicateElementAnnouncesTwice)
{
    auto a = std::make_shared<Item>(1);
    auto arr = ObservableArray<Item>::create({a, a});
    int n = 0;
    // The array subscribes once per position, not once per distinct element: one change of an
    // element held twice gives 2.
    auto c = arr->objectWillChange().sink([&](const auto&) { ++n; });
    a->change(2);
    EXPECT_EQ(n, 2);
}

TEST(TimestampedObservableArray, MovesOnEveryAnnouncement)
{
    auto a = std::make_shared<Item>(1);
    auto arr = TimestampedObservableArray<Item>::create({a});
    // Creation does not count as an announcement, so the timestamp is still 0.
    EXPECT_EQ(arr->changeTimestamp(), 0);
    a->change(3);
    const double now = tolvane::Date::now().timeIntervalSinceReferenceDate;
    EXPECT_NEAR(arr->changeTimestamp(), now, 2.0);
    arr->setItems({});
    EXPECT_NEAR(arr->changeTimestamp(), now, 2.0);
}

// An element kept elsewhere keeps announcing after the arrays that held it are gone.
TEST(ObservableArray, AnElementOutlivingItsArraysNeverCallsIntoThem)
{
    auto shared = std::make_shared<Item>(1);
    int announced = 0;
    {
        auto plain = ObservableArray<Item>::create({shared});
        auto stamped = TimestampedObservableArray<Item>::create({shared});
        auto c = plain->objectWillChange().sink([&](const tolvane::Unit&) { ++announced; });
        shared->change(2);
        EXPECT_EQ(announced, 1);
        // One subscription for each array. The sink c is attached to the plain array, not to the
        // element, and is not counted here.
        EXPECT_EQ(shared->objectWillChange().subscriberCount(), 2u);
    }
    EXPECT_EQ(shared->objectWillChange().subscriberCount(), 0u);
    // Both arrays are destroyed by now; a subscription left behind would call into freed memory.
    shared->change(3);
    EXPECT_EQ(announced, 1);
}

// A reader on another thread gets whole collections while a writer replaces them.
TEST(ObservableArray, ReadersOnOtherThreadsSeeWholeCollections)
{
    // Starts empty, which the reader accepts, as its inner loop then has nothing to check.
    auto array = ObservableArray<Item>::create();
    std::atomic<bool> done{false};
    std::atomic<bool> torn{false};
    std::thread reader([&] {
        while (!done) {
            // The elements and the size must come from one snapshot. Two calls of items() could
            // fall on either side of a write and look like a torn collection.
            const auto items = array->items();
            // Every collection written holds n elements of value n.
            for (const auto& item : items)
                if (!item || item->value != int(items.size()))
                    torn = true;
        }
    });
    for (int round = 0; round < 3000; ++round) {
        // Sizes run from 1 to 17 and start over: round 16 writes 17 elements, round 17 writes one.
        // Neighbouring rounds thus differ in both length and value, and a mixture shows.
        const int n = 1 + round % 17;
        ObservableArray<Item>::Items items;
        for (int i = 0; i < n; ++i)
            items.push_back(std::make_shared<Item>(n));
        array->setItems(std::move(items));
    }
    // Must come before join(), or the reader would loop forever.
    done = true;
    reader.join();
    EXPECT_FALSE(torn.load());
    // The last round is 2999, and 2999 % 17 is 7, so 8 elements remain.
    EXPECT_EQ(array->count(), size_t(1 + 2999 % 17));
}

TEST(CodableObservableArray, StoredFormIsThePlainList)
{
    auto arr = ObservableArray<Item>::create({std::make_shared<Item>(1), std::make_shared<Item>(2)});
    const Json encoded = encodeObservableArray(*arr);
    EXPECT_EQ(encoded, Json::parse("[1,2]"));
    auto decoded = CodableObservableArray<Item>::decode(encoded);
    EXPECT_EQ(decoded->count(), 2u);
    int n = 0;
    auto c = decoded->objectWillChange().sink([&](const auto&) { ++n; });
    // Decoded elements must be subscribed to just like those passed to create().
    decoded->items()[0]->change(7);
    EXPECT_EQ(n, 1);
    EXPECT_THROW(CodableObservableArray<Item>::decode(Json::object()), tolvane::CodingError);
    // An empty array is stored as an empty list, not as null.
    EXPECT_EQ(encodeObservableArray(*ObservableArray<Item>::create()), Json::array());
}

TEST(CodableObservableDictionary, StoredFormIsThePlainDictionary)
{
    auto d = CodableObservableDictionary<Item>::decode(Json::parse(R"({"a":1,"b":2})"));
    EXPECT_EQ(d->count(), 2u);
    EXPECT_EQ(encodeObservableDictionary(*d), Json::parse(R"({"a":1,"b":2})"));
    EXPECT_THROW(CodableObservableDictionary<Item>::decode(Json::array()), tolvane::CodingError);
}

namespace {
enum class Shape { a, b };
} // namespace
// Stands outside the unnamed namespace because a template can be specialised only from a namespace
// that encloses it.
template <>
struct mavrel::EnumCases<Shape> {
    // The order matters: the first case listed is the default that FirstCase gives, here Shape::a.
    static std::vector<Shape> all() { return {Shape::a, Shape::b}; }
};
namespace {
void to_json(Json& j, Shape s) { j = s == Shape::a ? "a" : "b"; }
void from_json(const Json& j, Shape& s) { s = j.get<std::string>() == "a" ? Shape::a : Shape::b; }

// Each field carries its default in its type, so the coding functions below name just the key. A
// key must be spelled the same in both.
struct Settings {
    CodableDefault<defaults::True> enabled;
    CodableDefault<defaults::Zero> count;
    CodableDefault<defaults::Empty<std::vector<int>>> list;
    CodableDefault<defaults::FirstCase<Shape>> shape;
};
void to_json(Json& j, const Settings& s)
{
    // Makes a record whose fields all have their defaults encode as {} rather than null.
    j = Json::object();
    coding::encodeDefault(j, "enabled", s.enabled);
    coding::encodeDefault(j, "count", s.count);
    coding::encodeDefault(j, "list", s.list);
    coding::encodeDefault(j, "shape", s.shape);
}
void from_json(const Json& j, Settings& s)
{
    coding::decodeDefault(j, "enabled", s.enabled);
    coding::decodeDefault(j, "count", s.count);
    coding::decodeDefault(j, "list", s.list);
    coding::decodeDefault(j, "shape", s.shape);
}
} // namespace

TEST(CodableDefault, MissingOrNullDecodesToDefaultAndDefaultsAreLeftOut)
{
    struct Case {
        const char* stored;
        bool enabled;
        int64_t count;
        size_t listSize;
        Shape shape;
        const char* reencoded;
    };
    // The row with count 0, an empty list and shape "a" encodes to {}: a field is left out because
    // of its value, even when the input spelled it out.
    const Case cases[] = {
        {"{}", true, 0, 0, Shape::a, "{}"},
        {R"({"enabled":null,"count":null})", true, 0, 0, Shape::a, "{}"},
        {R"({"enabled":false})", false, 0, 0, Shape::a, R"({"enabled":false})"},
        {R"({"count":5,"list":[3]})", true, 5, 1, Shape::a, R"({"count":5,"list":[3]})"},
        {R"({"count":0,"list":[],"shape":"a"})", true, 0, 0, Shape::a, "{}"},
        {R"({"shape":"b"})", true, 0, 0, Shape::b, R"({"shape":"b"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto s = Json::parse(c.stored).get<Settings>();
        EXPECT_EQ(s.enabled.wrappedValue, c.enabled);
        EXPECT_EQ(s.count.wrappedValue, c.count);
        EXPECT_EQ(s.list.wrappedValue.size(), c.listSize);
        EXPECT_EQ(s.shape.wrappedValue, c.shape);
        EXPECT_EQ(Json(s), Json::parse(c.reencoded));
    }
}

TEST(CodableDefault, WrongTypeFailsTheWholeRecord)
{
    // Falling back to the default is for a missing or null value; a value of the wrong type throws
    // instead of quietly becoming 0.
    EXPECT_THROW(Json::parse(R"({"count":"five"})").get<Settings>(), tolvane::CodingError);
}
