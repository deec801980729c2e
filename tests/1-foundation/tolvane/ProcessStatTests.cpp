#include "tolvane/ProcessStat.h"

#include <gtest/gtest.h>

#include <string>

using namespace tolvane;

namespace {
// A stat line with the given name and the fields past it; the numbers are what the fields' positions read.
std::string statLineWith(std::string_view comm, std::string_view rest)
{
    return "4821 (" + std::string(comm) + ") " + std::string(rest);
}

// Fields 3 to 24 (state … rss), then the tail the kernel writes after them.
constexpr std::string_view kFields = "S 7 2215 2215 0 -1 4194560 1284377 0 412 0 98231 12877 0 0 20 0 31 0 1204377 3281084416 101223";
constexpr std::string_view kTail = " 18446744073709551615 1 1 0 0 0 0 0 4096 17663 0 0 0 17 5 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
} // namespace

TEST(ProcessStatLine, ReadsTheFieldsPastTheLastParenthesis)
{
    struct Case {
        const char* what;
        std::string comm;
    };
    const Case cases[] = {
        {"plain", "bash"},
        {"blanks", "Web Content"},
        {"parentheses and blanks", "a) b) (c"},
        {"a name that looks like fields", "x) R 1 2 3"},
        {"empty", ""},
        {"UTF-8 bytes", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = statLineWith(c.comm, std::string(kFields) + std::string(kTail));
        const auto parsed = parseProcessStatLine(line);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->comm, c.comm);
        const ProcessStat& s = parsed->stat;
        EXPECT_EQ(s.state, 'S');
        EXPECT_EQ(s.ppid, 7);
        EXPECT_EQ(s.flags, 4194560u);
        EXPECT_EQ(s.majflt, 412u);
        EXPECT_EQ(s.utime, 98231u);
        EXPECT_EQ(s.stime, 12877u);
        EXPECT_EQ(s.threads, 31u);
        EXPECT_EQ(s.starttime, 1204377u);
        EXPECT_EQ(s.rss, 101223u);
    }
    // The line may end right after field 24, with or without its newline.
    EXPECT_TRUE(parseProcessStatLine(statLineWith("a", kFields)));
    EXPECT_TRUE(parseProcessStatLine(statLineWith("a", std::string(kFields) + "\n")));
}

TEST(ProcessStatLine, LargestValuesFitAndLargerOnesFail)
{
    const std::string max64 = "18446744073709551615";
    const std::string over64 = "18446744073709551616";
    const auto withStartAndRss = [](const std::string& start, const std::string& rss) {
        return statLineWith("a", "R 1 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " + start + " 0 " + rss);
    };
    const auto big = parseProcessStatLine(withStartAndRss(max64, max64));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->stat.starttime, UINT64_MAX);
    EXPECT_EQ(big->stat.rss, UINT64_MAX);
    EXPECT_FALSE(parseProcessStatLine(withStartAndRss(over64, "1")));
    EXPECT_FALSE(parseProcessStatLine(withStartAndRss("1", over64)));
    // A parent id and flags past their types fail instead of wrapping round.
    EXPECT_FALSE(parseProcessStatLine(statLineWith("a", "R 2147483648 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0 1")));
    EXPECT_FALSE(parseProcessStatLine(statLineWith("a", "R 1 0 0 0 -1 4294967296 0 0 0 0 0 0 0 0 20 0 1 0 5 0 1")));
    const auto edge = parseProcessStatLine(statLineWith("a", "R 2147483647 0 0 0 -1 4294967295 0 0 0 0 0 0 0 0 20 0 1 0 5 0 1"));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->stat.ppid, INT32_MAX);
    EXPECT_EQ(edge->stat.flags, UINT32_MAX);
}

TEST(ProcessStatLine, RefusesMalformedLines)
{
    struct Case {
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no name", "4821 S 7 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0 1"},
        {"no closing parenthesis", "4821 (bash S 7 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0 1"},
        {"closing before opening", "4821 )bash( S 7 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0 1"},
        {"cut after the name", "4821 (bash)"},
        {"cut after the parent", "4821 (bash) S 7"},
        {"cut before the resident size", statLineWith("a", "S 7 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0")},
        {"cut inside a name holding ')'", "4821 (a) b"},
        {"letters in the start time", statLineWith("a", "S 7 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 12x 0 1")},
        {"letters in the user time", statLineWith("a", "S 7 0 0 0 -1 0 0 0 0 0 abc 0 0 0 20 0 1 0 5 0 1")},
        {"a negative unsigned field", statLineWith("a", "S 7 0 0 0 -1 0 0 0 0 0 -5 0 0 0 20 0 1 0 5 0 1")},
        {"a negative parent", statLineWith("a", "S -7 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0 1")},
        {"a plus sign", statLineWith("a", "S 7 0 0 0 -1 0 0 0 0 0 +5 0 0 0 20 0 1 0 5 0 1")},
        {"a state of two letters", statLineWith("a", "SS 7 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0 1")},
        {"a line break inside the fields", statLineWith("a", "S 7 0 0 0 -1 0 0 0 0\n0 0 0 0 0 20 0 1 0 5 0 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parseProcessStatLine(c.line));
    }
}
