/*
 * Checks a list that keeps at most maxCount elements and gives back what it drops from the front.
 * Appending or inserting one element returns an optional, while adding a range returns a vector
 * ordered oldest first. The limit is applied during an insertion, so a list built or changed past
 * its limit stays long until the next one. The tests read the public elements and maxCount
 * directly to see the state after each call.
 */
#include "mavrel/CappedCollection.h"

#include <gtest/gtest.h>

#include "tolvane/Json.h"

#include <QString>

#include <list>

using mavrel::CappedCollection;

TEST(CappedCollection, AppendDropsTheOldest)
{
    auto c = CappedCollection<int>::withMaxCount(3);
    EXPECT_EQ(c.append(1), std::nullopt);
    EXPECT_EQ(c.append(2), std::nullopt);
    EXPECT_EQ(c.append(3), std::nullopt);
    EXPECT_EQ(c.append(4), 1);
    EXPECT_EQ(c.elements, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(c.last(), 4);
    EXPECT_EQ(c.endIndex(), 3u);
    EXPECT_EQ(c[0], 2);
}

TEST(CappedCollection, AppendManyReturnsEveryDroppedElementOldestFirst)
{
    CappedCollection<int> c(std::vector<int>{1, 2}, 3);
    // Two held plus five new make seven, so with a limit of three the first four go: two old
    // elements and two that came in with this very call.
    EXPECT_EQ(c.append(std::list<int>{3, 4, 5, 6, 7}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c.elements, (std::vector<int>{5, 6, 7}));
}

TEST(CappedCollection, InsertionsTrimFromTheFront)
{
    CappedCollection<int> full(std::vector<int>{1, 2, 3}, 3);
    // The list is briefly {0, 1, 2, 3} and the front element is dropped, which is the one just
    // inserted.
    EXPECT_EQ(full.insert(0, 0), 0); // the inserted element itself goes
    EXPECT_EQ(full.elements, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(full.insert(9, 2), 1);
    EXPECT_EQ(full.elements, (std::vector<int>{2, 9, 3}));
    // Inserting at 1 gives {2, 7, 8, 9, 3}. Two must go, so the old 2 and the new 7 are returned
    // together.
    EXPECT_EQ(full.insert(std::vector<int>{7, 8}, 1), (std::vector<int>{2, 7}));
    EXPECT_EQ(full.elements, (std::vector<int>{8, 9, 3}));
    // A position past the end appends.
    EXPECT_EQ(full.insert(5, 99), 8);
    EXPECT_EQ(full.elements, (std::vector<int>{9, 3, 5}));
}

TEST(CappedCollection, ZeroMaximumEmptiesOnEveryInsertion)
{
    CappedCollection<int> c(std::vector<int>{1, 2}, 0);
    EXPECT_EQ(c.append(std::vector<int>{3}), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(c.last(), std::nullopt);
    EXPECT_EQ(c.append(4), 4);
    EXPECT_TRUE(c.empty());
}

TEST(CappedCollection, DirectChangesTrimNothingUntilTheNextInsertion)
{
    CappedCollection<int> over(std::vector<int>{1, 2, 3, 4, 5}, 2);
    EXPECT_EQ(over.size(), 5u);
    EXPECT_EQ(over.append(6), 1);
    EXPECT_EQ(over.elements, (std::vector<int>{5, 6}));

    CappedCollection<int> c(std::vector<int>{1, 2, 3}, 5);
    c.maxCount = 1;
    EXPECT_EQ(c.size(), 3u);
    // An append with nothing in it still trims to the lowered limit.
    EXPECT_EQ(c.append(std::vector<int>{}), (std::vector<int>{1, 2}));
}

TEST(CappedCollection, BracedCountIsACapNotAnElement)
{
    // Json can itself be built from a number, so the braces could otherwise be taken for a
    // one-element list.
    CappedCollection<tolvane::Json> c{200};
    EXPECT_EQ(c.maxCount, 200);
    EXPECT_TRUE(c.elements.empty());
}

TEST(CappedCollection, LiteralCapsAtItsOwnLength)
{
    auto c = CappedCollection<QString>::literal({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    EXPECT_EQ(c.maxCount, 4);
    EXPECT_EQ(c.append(QStringLiteral("e")), QStringLiteral("a"));
    CappedCollection<QString> copy = c;
    copy.append(QStringLiteral("f"));
    EXPECT_EQ(c.elements.back(), QStringLiteral("e")); // copies are independent
    EXPECT_FALSE(copy == c);
}

TEST(CappedCollection, PushTrimsLikeAppend)
{
    CappedCollection<int> pushed(std::vector<int>{1, 2, 3, 4, 5}, 2);
    CappedCollection<int> appended = pushed;
    pushed.push(6);
    appended.append(6);
    EXPECT_EQ(pushed, appended);
    EXPECT_EQ(pushed.elements, (std::vector<int>{5, 6}));
    CappedCollection<int> none(0);
    none.push(1);
    EXPECT_TRUE(none.empty());
}
