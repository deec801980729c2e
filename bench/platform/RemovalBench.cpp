// The cost of removing a tree as a umask 002 desktop makes it (folders 2775 of the user's private group, files
// 0664), by the daemon's rule (whatever the identity may unlink) and on the user's behalf, where each folder is
// judged for whether others may change it: the second should cost no more than the first. And 10,000 files 20
// deep on the user's behalf, as the cleaner removes a cache.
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

// 20 folders each inside the one before, each holding 500 files: 10,000 files 20 deep, folders of `mode`.
void makeDeepTree(const std::string& top, mode_t mode)
{
    const mode_t old = ::umask(0);
    std::string folder = top;
    for (int level = 0; level < 20; ++level) {
        ::mkdir(folder.c_str(), mode);
        for (int f = 0; f < 500; ++f)
            ::close(::open((folder + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, (mode & S_IWGRP) ? 0664 : 0600));
        folder += "/d";
    }
    ::umask(old);
}

void removeTrees(benchmark::State& state, bool onUsersBehalf, void (*make)(const std::string&) = makeTree)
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
        make(tree);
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

// The 10,000 files 20 deep on the user's behalf, each folder judged again before each entry: a umask 002
// desktop's 2775 folders of the user's private group, whose ACL is read, and 0700 ones, told by their mode.
static void BM_RemoveDeepTreeOnTheUsersBehalf2775(benchmark::State& state)
{
    removeTrees(state, true, [](const std::string& top) { makeDeepTree(top, 02775); });
}
BENCHMARK(BM_RemoveDeepTreeOnTheUsersBehalf2775)->Unit(benchmark::kMillisecond);

static void BM_RemoveDeepTreeOnTheUsersBehalf0700(benchmark::State& state)
{
    removeTrees(state, true, [](const std::string& top) { makeDeepTree(top, 0700); });
}
BENCHMARK(BM_RemoveDeepTreeOnTheUsersBehalf0700)->Unit(benchmark::kMillisecond);
