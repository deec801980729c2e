// Registers a prefix for this whole file, so it stays apart from the other logging tests.
#include "tolvane/Log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace tolvane;

namespace {
// Keeps the text of each record. The lock is needed because the second test has four threads
// writing into one sink; the tests read the lines without it, once the writers are done.
class RegistrationSink : public LogSink {
public:
    void write(const LogRecord& r) override
    {
        std::lock_guard lock(m);
        lines.push_back(r.line);
    }
    std::mutex m;
    std::vector<QString> lines;
};
} // namespace

TEST(LogRegistration, RegisterFromTheCallSiteCoversEveryLineOfThisFile)
{
    auto sink = std::make_shared<RegistrationSink>();
    auto previous = AppLogger::setSink(sink);
    registerLogEmoji(QStringLiteral("\U0001F916"));
    EXPECT_EQ(AppLogger::emojiForFile(QString::fromUtf8(__FILE__)), QStringLiteral("\U0001F916"));
    logInfo(QStringLiteral("hello"));
    // Has to stay directly above the logError call: __LINE__ + 1 is the line number expected in
    // that call's location.
    const int line = __LINE__ + 1;
    logError(QStringLiteral("bad"));
    AppLogger::setSink(previous);
    ASSERT_EQ(sink->lines.size(), 2u);
    EXPECT_EQ(sink->lines[0], QStringLiteral("\U0001F916 hello"));
    EXPECT_TRUE(sink->lines[1].startsWith(QStringLiteral("\U0001F916 [LogRegistrationTests.cpp:%1] ").arg(line)))
        << sink->lines[1].toStdString();
    EXPECT_TRUE(sink->lines[1].endsWith(QStringLiteral(" bad")));
}

TEST(LogRegistration, RegistrationsWhileOtherThreadsLog)
{
    auto sink = std::make_shared<RegistrationSink>();
    auto previous = AppLogger::setSink(sink);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // The thread number is part of the path, so threads never share an entry, and i %
                // 10 makes each thread register each of its ten paths 20 times. What the threads
                // do share is the registry, 40 entries in the end, and the sink.
                const QString file = QStringLiteral("/race/File%1_%2.cpp").arg(t).arg(i % 10);
                AppLogger::registerEmoji(QStringLiteral("R"), file);
                log(LogLevel::notice, QStringLiteral("m"), file, QStringLiteral("f()"), i);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    AppLogger::setSink(previous);
    ASSERT_EQ(sink->lines.size(), 800u);
    for (const auto& l : sink->lines)
        EXPECT_EQ(l, QStringLiteral("R m"));
}
