// Round trips through the real daemon on a temporary socket: this benchmark program is the accepted application.
#include "mavrel/routes/Channel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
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

} // namespace
