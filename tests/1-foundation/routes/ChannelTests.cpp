// The route layer in one process: typed calls, sequences, errors, overlapping calls and the server check.
#include "mavrel/routes/Channel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <unistd.h>

using namespace mavrel::routes;
using tolvane::Json;

namespace {

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("s.sock"));
        fd_ = listenOnPath(path_);
        ASSERT_GE(fd_, 0);
        server_.setErrorHandler([this](const QString& e) {
            std::lock_guard lock(m_);
            errors_ << e;
        });
        server_.on(Routes::ping, [](const RequestContext& ctx, const QString& m) {
            if (m == QLatin1String("fail"))
                throw HandlerError("asked to fail");
            return m + QStringLiteral(" from ") + QString::number(ctx.peer.uid);
        });
        server_.on(Routes::testStream, [](const RequestContext&, NoMessage, const std::function<void(const QString&)>& send) {
            for (int i = 0; i < 3; ++i)
                send(QString::number(i));
        });
        server_.on(Routes::deleteFiles, [](const RequestContext&, const std::vector<QString>& paths) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return std::vector<bool>(paths.size(), true);
        });
    }
    void TearDown() override
    {
        server_.stop();
        ::close(fd_);
    }
    QStringList errors()
    {
        std::lock_guard lock(m_);
        return errors_;
    }

    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
    RouteServer server_;
    std::mutex m_;
    QStringList errors_;
};

TEST_F(ChannelTest, TypedCallsSequencesAndErrors)
{
    server_.start(fd_);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    EXPECT_EQ(client.call(Routes::ping, QStringLiteral("hi")), QStringLiteral("hi from %1").arg(::geteuid()));
    std::vector<QString> got;
    client.stream(Routes::testStream, NoMessage{}, std::function<void(const QString&)>([&](const QString& v) { got.push_back(v); }));
    EXPECT_EQ(got, (std::vector<QString>{"0", "1", "2"}));
    try {
        client.call(Routes::ping, QStringLiteral("fail"));
        FAIL();
    } catch (const RouteError& e) {
        EXPECT_EQ(e.kind(), RouteError::Kind::remote);
        EXPECT_STREQ(e.what(), "asked to fail");
    }
    try {
        client.call(Routes::getTrimStatus);
        FAIL();
    } catch (const RouteError& e) {
        EXPECT_EQ(e.kind(), RouteError::Kind::remote);
    }
    // The connection is still good after an error answer.
    EXPECT_EQ(client.call(Routes::ping, QStringLiteral("again")).left(5), QStringLiteral("again"));
}

TEST_F(ChannelTest, OverlappingCallsEachGetTheirOwnAnswer)
{
    server_.start(fd_);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    std::vector<std::future<std::vector<bool>>> calls;
    for (int i = 1; i <= 6; ++i)
        calls.push_back(std::async(std::launch::async, [&client, i] {
            return client.call(Routes::deleteFiles, std::vector<QString>(static_cast<size_t>(i), QStringLiteral("/x/y")));
        }));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(calls[static_cast<size_t>(i - 1)].get().size(), static_cast<size_t>(i));
}

TEST_F(ChannelTest, ClientTrustsOnlyTheExpectedServer)
{
    server_.start(fd_);
    RouteClient wrongOwner(path_, ServerRequirement{::geteuid() + 1, {}});
    RouteClient wrongProgram(path_, ServerRequirement{::geteuid(), QStringLiteral("/usr/libexec/not-this")});
    for (RouteClient* c : {&wrongOwner, &wrongProgram}) {
        try {
            c->call(Routes::ping, QStringLiteral("x"));
            FAIL();
        } catch (const RouteError& e) {
            EXPECT_EQ(e.kind(), RouteError::Kind::untrustedServer);
        }
    }
    RouteClient nobodyThere(dir_.filePath(QStringLiteral("none.sock")), ServerRequirement{::geteuid(), {}});
    EXPECT_THROW(nobodyThere.call(Routes::ping, QStringLiteral("x")), RouteError);
}

TEST_F(ChannelTest, RefusedPeersAreClosedBeforeAnyRequestIsRead)
{
    server_.setPeerPolicy([](const PeerCredentials&) { return QStringLiteral("not welcome"); });
    server_.start(fd_);
    RouteClient client(path_, ServerRequirement{::geteuid(), {}});
    try {
        client.call(Routes::ping, QStringLiteral("x"));
        FAIL();
    } catch (const RouteError& e) {
        EXPECT_EQ(e.kind(), RouteError::Kind::connectionLost);
    }
    EXPECT_TRUE(errors().join(QLatin1Char('\n')).contains(QLatin1String("not welcome")));
}

} // namespace
