// Round trips through the real daemon on a temporary socket: this benchmark program is the accepted application.
#include "mavrel/routes/Channel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mavrel::routes;

namespace {

class Daemon {
public:
    Daemon()
    {
        socket_ = dir_.filePath(QStringLiteral("d.sock"));
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        self[n > 0 ? n : 0] = '\0';
        const QByteArray sock = QFile::encodeName(socket_);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl(MAVREL_DAEMON_BINARY, MAVREL_DAEMON_BINARY, "--socket", sock.constData(), "--application", self, "--log-stderr",
                    "--authority", "deny", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            struct stat st {};
            if (::stat(sock.constData(), &st) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        client_ = std::make_unique<RouteClient>(socket_, ServerRequirement{::geteuid(), {}});
    }
    ~Daemon()
    {
        client_.reset();
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    RouteClient& client() { return *client_; }
    pid_t pid() const { return pid_; }
    const QString& socket() const { return socket_; }
    QString scratch(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString socket_;
    pid_t pid_ = -1;
    std::unique_ptr<RouteClient> client_;
};

Daemon& daemon()
{
    static Daemon d;
    return d;
}

void BM_PingRoundTrip(benchmark::State& state)
{
    auto& client = daemon().client();
    const QString message = QStringLiteral("Ping from app");
    for (auto _ : state)
        benchmark::DoNotOptimize(client.call(Routes::ping, message));
}
BENCHMARK(BM_PingRoundTrip);

// One request naming 10,000 small files.
void BM_DeleteFiles10000(benchmark::State& state)
{
    auto& d = daemon();
    const QString folder = d.scratch(QStringLiteral("files"));
    std::vector<QString> paths;
    for (int i = 0; i < 10000; ++i)
        paths.push_back(folder + QStringLiteral("/file-%1.txt").arg(i));
    for (auto _ : state) {
        state.PauseTiming();
        QDir().mkpath(folder);
        for (const QString& p : paths) {
            const int fd = ::open(QFile::encodeName(p).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            [[maybe_unused]] auto n = ::write(fd, "small file\n", 11);
            ::close(fd);
        }
        state.ResumeTiming();
        const auto results = d.client().call(Routes::deleteFiles, paths);
        if (results.size() != paths.size() || std::find(results.begin(), results.end(), false) != results.end())
            state.SkipWithError("not every file was deleted");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}
BENCHMARK(BM_DeleteFiles10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------- what one request may cost ----------------

QByteArray procStatusField(pid_t pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    const qsizetype at = text.indexOf(field);
    return at < 0 ? QByteArray() : text.mid(at + qstrlen(field), text.indexOf('\n', at) - at - qstrlen(field)).replace("kB", "").trimmed();
}

// The request bodies that cost the daemon most for their size, each as large as a request may be.
QByteArray hostileBody(int shape)
{
    const int target = static_cast<int>(maximumRequestFrameSize) - 64;
    QByteArray body = R"({"__route":"ping","__request_id":"1","__payload":)";
    auto fill = [&](const QByteArray& first, const QByteArray& next, std::size_t count, const QByteArray& close) {
        body += first;
        for (std::size_t i = 1; i < count && body.size() + next.size() < target; ++i)
            body += next;
        body += close;
    };
    switch (shape) {
    case 0: fill("[[]", ",[]", SIZE_MAX, "]"); break;                             // refused: too many values
    case 1: fill("[[]", ",[]", maximumRequestElements - 4, "]"); break;           // the most values allowed
    case 2: fill("[\"" + QByteArray(60, 'p') + "\"", ",\"" + QByteArray(60, 'p') + "\"", maximumRequestElements - 4, "]"); break;
    case 3: {                                                                      // as many keys as allowed
        body += "{";
        for (std::size_t i = 0; i + 6 < maximumRequestElements / 2 && body.size() < target - 64; ++i)
            body += (i ? ",\"" : "\"") + QByteArray::number(qulonglong(i)) + QByteArray(40, 'k') + "\":[]";
        body += "}";
        break;
    }
    default: body += "\"" + QByteArray(target - body.size() - 4, 's') + "\""; break; // one long text
    }
    return body + "}";
}

const char* const hostileShapeNames[] = {"empty arrays to the size cap (refused)", "the most empty arrays allowed",
                                          "the most texts of 60 bytes allowed", "the most keys of 45 bytes allowed", "one text to the size cap"};

// Sends one request on a connection of its own and waits for its answer or for the daemon to close it.
bool sendAndAwait(const QString& socketPath, const QByteArray& frame)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return false;
    }
    for (qsizetype sent = 0; sent < frame.size();) {
        const ssize_t n = ::send(fd, frame.constData() + sent, static_cast<size_t>(frame.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    // Until the answer has come (nothing more for a moment) or the daemon closed the connection.
    char buf[65536];
    pollfd pfd{fd, POLLIN, 0};
    bool answered = false;
    while (::poll(&pfd, 1, answered ? 200 : 30000) > 0 && ::recv(fd, buf, sizeof(buf), 0) > 0)
        answered = true;
    ::close(fd);
    return true;
}

// Peak resident growth of the daemon for one request of each shape: the counter "worst_MiB" is the most any
// iteration cost. The daemon's peak is reset before each request (clear_refs), so each is measured alone; with
// every connection slot busy at once the daemon may hold that many times this.
void BM_RequestWorstMemory(benchmark::State& state)
{
    Daemon d; // a fresh daemon for each shape, whose allocator has kept nothing from the others
    const int shape = static_cast<int>(state.range(0));
    const QByteArray frame = frameBytes(hostileBody(shape));
    double worst = 0;
    for (auto _ : state) {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(d.pid()));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
            state.SkipWithError("cannot reset the daemon's peak resident memory (needs root or the same user)");
            return;
        }
        clear.close();
        const double before = procStatusField(d.pid(), "VmRSS:").toDouble();
        if (!sendAndAwait(d.socket(), frame)) {
            state.SkipWithError("cannot reach the daemon");
            return;
        }
        worst = std::max(worst, (procStatusField(d.pid(), "VmHWM:").toDouble() - before) / 1024.0);
    }
    state.counters["worst_MiB"] = worst;
    state.counters["frame_MiB"] = frame.size() / 1048576.0;
    state.SetLabel(hostileShapeNames[shape]);
}
BENCHMARK(BM_RequestWorstMemory)->DenseRange(0, 4)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace
