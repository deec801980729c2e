// The cost of removing a tree as a umask 002 desktop makes it (folders 2775 of the user's private group, files
// 0664), by the daemon's rule (whatever the identity may unlink) and on the user's behalf, where each folder is
// judged for whether others may change it: the second should cost no more than the first.
#include "mavrel/platform/FileRemoval.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::platform;

namespace {

// 40 folders of 25 files, each with 5 folders of 10 files below: 1,240 folders and 3,000 files.
void makeTree(const std::string& top)
{
    const mode_t old = ::umask(002);
    ::mkdir(top.c_str(), 02775);
    for (int i = 0; i < 40; ++i) {
        const std::string a = top + "/d" + std::to_string(i);
        ::mkdir(a.c_str(), 02775);
        for (int f = 0; f < 25; ++f)
            ::close(::open((a + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0664));
        for (int j = 0; j < 5; ++j) {
            const std::string b = a + "/s" + std::to_string(j);
            ::mkdir(b.c_str(), 02775);
            for (int f = 0; f < 10; ++f)
                ::close(::open((b + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0664));
        }
    }
    ::umask(old);
}

void removeTrees(benchmark::State& state, bool onUsersBehalf)
{
    char base[] = "/tmp/mavrel-removal-bench-XXXXXX";
    if (!::mkdtemp(base)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    RemovalRules rules;
    rules.within = QFile::decodeName(base);
    if (onUsersBehalf)
        rules.onlyOwnEntriesOf = ::geteuid();
    const std::string tree = std::string(base) + "/tree";
    for (auto _ : state) {
        state.PauseTiming();
        makeTree(tree);
        state.ResumeTiming();
        if (!removeItemWith(QFile::decodeName(QByteArray::fromStdString(tree)), rules).removed)
            state.SkipWithError("the tree was not removed");
    }
    ::rmdir(base);
}

} // namespace

static void BM_RemoveTreeAsTheIdentityMay(benchmark::State& state) { removeTrees(state, false); }
BENCHMARK(BM_RemoveTreeAsTheIdentityMay)->Unit(benchmark::kMillisecond);

static void BM_RemoveTreeOnTheUsersBehalf(benchmark::State& state) { removeTrees(state, true); }
BENCHMARK(BM_RemoveTreeOnTheUsersBehalf)->Unit(benchmark::kMillisecond);
