// The "application" of the daemon tests: the daemon is started with this program as the one accepted client.
//   mavrel-daemon-testclient SOCKET call ROUTE [JSON]   one request; prints the reply payload as JSON, or
//                                                        "error <kind> <message>" (exit status 1)
//   mavrel-daemon-testclient SOCKET items ROUTE [JSON]  one request; prints each item sent ahead of the reply on
//                                                        its own line, then "reply" and the reply payload
//   mavrel-daemon-testclient SOCKET signs ROUTE [JSON]  one request on a connection of its own; prints how many
//                                                        items came ahead, whether any sign of life came, then
//                                                        "reply" and the reply payload
//   mavrel-daemon-testclient SOCKET stream              testStream; prints each element on its own line
//   mavrel-daemon-testclient SOCKET raw KIND            sends a hostile frame on a second connection, then
//                                                        pings on the first: prints "closed ok" when only the
//                                                        hostile connection was dropped
// The daemon's uid is taken from the socket file's owner.
#include "mavrel/routes/Channel.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace mavrel::routes;
using tolvane::Json;

namespace {

int rawConnect(const char* path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path, sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The command line's ROUTE [JSON] sent on `connection` as request "1".
bool sentRequest(Connection& connection, int argc, char** argv)
{
    Json request{{routeKey, argv[3]}, {requestIdKey, "1"}};
    if (argc >= 5)
        request[payloadKey] = Json::parse(argv[4]);
    return connection.fd() >= 0 && connection.send(request);
}

QByteArray hostileBytes(const std::string& kind)
{
    const auto framed = frameBytes;
    if (kind == "oversized")
        return QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(1024, 'x');
    if (kind == "zero")
        return QByteArray(4, '\0');
    if (kind == "badjson")
        return framed("{\"__route\": \"ping\", ");
    if (kind == "notobject")
        return framed("[1,2,3]");
    if (kind == "deep")
        return framed(QByteArray(100000, '['));
    if (kind == "badutf8")
        return framed("{\"__route\":\"ping\",\"__request_id\":\"1\",\"__payload\":\"\xff\xfe\"}");
    if (kind == "noroute")
        return framed("{\"__payload\":1}");
    if (kind == "emptyarrays") {
        // A request just under the size cap made of nothing but empty arrays: cheap to send, costly to build.
        QByteArray body = "{\"__route\":\"ping\",\"__request_id\":\"1\",\"__payload\":[[]";
        const int target = static_cast<int>(maximumRequestFrameSize) - 16;
        body.reserve(target + 8);
        while (body.size() < target)
            body += ",[]";
        return framed(body + "]}");
    }
    if (kind == "truncated")
        return framed("{\"__route\":\"ping\",\"__request_id\":\"1\"}").left(12);
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const char* socketPath = argv[1];
    const std::string mode = argv[2];
    struct stat st {};
    if (::stat(socketPath, &st) != 0)
        return 2;
    RouteClient client(QString::fromLocal8Bit(socketPath), ServerRequirement{st.st_uid, {}});
    try {
        if (mode == "call" && argc >= 4) {
            const Json payload = argc >= 5 ? Json::parse(argv[4]) : Json();
            const Json reply = client.request(argv[3], payload);
            std::printf("%s\n", reply.dump().c_str());
            return 0;
        }
        if (mode == "items" && argc >= 4) {
            const Json payload = argc >= 5 ? Json::parse(argv[4]) : Json();
            const Json reply = client.request(argv[3], payload, [](const Json& item) { std::printf("%s\n", item.dump().c_str()); });
            std::printf("reply %s\n", reply.dump().c_str());
            return 0;
        }
        if (mode == "signs" && argc >= 4) {
            Connection connection(rawConnect(socketPath));
            if (!sentRequest(connection, argc, argv))
                return 1;
            int items = 0;
            bool alive = false;
            for (;;) {
                Json frame;
                if (connection.read(frame, 60000) != Connection::Read::frame)
                    return 1;
                if (frame.value(sequenceKey, std::string()) != "element") {
                    std::printf("items %d alive %s\nreply %s\n", items, alive ? "yes" : "no", frame.value(payloadKey, Json()).dump().c_str());
                    return 0;
                }
                if (frame.contains(aliveKey))
                    alive = true;
                else
                    ++items;
            }
        }
        // Asks, and goes away as soon as the first frame of the answer comes (a sign of life, or a path's outcome).
        if (mode == "gone" && argc >= 4) {
            Connection connection(rawConnect(socketPath));
            if (!sentRequest(connection, argc, argv))
                return 1;
            Json frame;
            if (connection.read(frame, 60000) != Connection::Read::frame)
                return 1;
            std::printf("gone after %s\n", frame.contains(aliveKey) ? "a sign of life" : "an outcome");
            return 0;
        }
        if (mode == "stream") {
            client.stream(Routes::testStream, NoMessage{}, std::function<void(const QString&)>([](const QString& v) {
                std::printf("%s\n", qPrintable(v));
                std::fflush(stdout);
            }));
            std::printf("end\n");
            return 0;
        }
        if (mode == "raw" && argc >= 4) {
            // The first connection is opened (and used) before the hostile one, so both are live at once.
            if (client.call(Routes::ping, QStringLiteral("before")) != QStringLiteral("Received"))
                return 1;
            const int fd = rawConnect(socketPath);
            if (fd < 0)
                return 1;
            const QByteArray bytes = hostileBytes(argv[3]);
            [[maybe_unused]] auto n = ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
            if (std::string(argv[3]) == "truncated")
                ::shutdown(fd, SHUT_WR);
            char c;
            timeval tv{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
            const ssize_t r = ::recv(fd, &c, 1, 0);
            ::close(fd);
            const bool closed = r == 0 || (r < 0 && errno == ECONNRESET);
            const bool othersFine = client.call(Routes::ping, QStringLiteral("after")) == QStringLiteral("Received");
            std::printf("%s %s\n", closed ? "closed" : "open", othersFine ? "ok" : "broken");
            return 0;
        }
    } catch (const RouteError& e) {
        std::printf("error %d %s\n", static_cast<int>(e.kind()), e.what());
        return 1;
    }
    return 2;
}
