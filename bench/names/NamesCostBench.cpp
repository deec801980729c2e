// The cleaner's and the uninstaller's scans of a home made under umask 002 (its items group-writable, of the
// user's private group), for each of which the rule of who else may change an item asks the name service who holds
// the group; and the calls the scans make of the name service. The accounts are those the system lists:
// listed_accounts.sh runs it with generated ones bound over /etc/passwd and /etc/group in a mount namespace.
//   CleanerScan      the cleaner's whole scan of a home of $MAVREL_BENCH_HOME_FILES files (20,000 unless set), its
//                    cache folder behind the user's own link
//   UninstallerScan  the uninstaller's scan of the same home, which keeps 40 applications and their leftovers
// Counters: ns_calls per timed scan (calls into the C library's name service: each entry of an enumeration, each
// lookup by id or name, each login's groups; and each call of a source's own module made directly, through
// dlsym), getgrouplist (of those, the logins' groups, the C library's or a module's) and module_calls (the
// modules' own); first_ms, first_ns_calls, first_getgrouplist and first_module_calls of the process's first scan,
// which gathers what the name service lists (run each benchmark in a process of its own to see it cold); accounts,
// as many as are listed.
#include "CoreBenchMain.h"
#include "BenchHome.h"

#include <mavrel/clean/CleanScanner.h>
#include <mavrel/filescan/MetadataQuery.h>
#include <mavrel/uninstall/ApplicationScanner.h>
#include <mavrel/uninstall/Leftovers.h>
#include <tolvane/Dispatch.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include <dlfcn.h>
#include <grp.h>
#include <nss.h>
#include <pwd.h>
#include <sys/stat.h>

// The name service's calls, counted on their way to the C library.
namespace {
std::atomic<long> nsCalls{0}, loginCalls{0}, moduleCalls{0};

template <class F>
F next(const char* name)
{
    static_assert(sizeof(F) == sizeof(void*));
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
int getgrouplist(const char* user, gid_t group, gid_t* groups, int* ngroups)
{
    ++nsCalls;
    ++loginCalls;
    static const auto real = next<int (*)(const char*, gid_t, gid_t*, int*)>("getgrouplist");
    return real(user, group, groups, ngroups);
}
int getgrent_r(struct group* g, char* b, size_t n, struct group** r)
{
    ++nsCalls;
    static const auto real = next<int (*)(struct group*, char*, size_t, struct group**)>("getgrent_r");
    return real(g, b, n, r);
}
int getpwent_r(struct passwd* p, char* b, size_t n, struct passwd** r)
{
    ++nsCalls;
    static const auto real = next<int (*)(struct passwd*, char*, size_t, struct passwd**)>("getpwent_r");
    return real(p, b, n, r);
}
int getgrgid_r(gid_t gid, struct group* g, char* b, size_t n, struct group** r)
{
    ++nsCalls;
    static const auto real = next<int (*)(gid_t, struct group*, char*, size_t, struct group**)>("getgrgid_r");
    return real(gid, g, b, n, r);
}
int getpwuid_r(uid_t uid, struct passwd* p, char* b, size_t n, struct passwd** r)
{
    ++nsCalls;
    static const auto real = next<int (*)(uid_t, struct passwd*, char*, size_t, struct passwd**)>("getpwuid_r");
    return real(uid, p, b, n, r);
}
int getgrnam_r(const char* name, struct group* g, char* b, size_t n, struct group** r)
{
    ++nsCalls;
    static const auto real = next<int (*)(const char*, struct group*, char*, size_t, struct group**)>("getgrnam_r");
    return real(name, g, b, n, r);
}
int getpwnam_r(const char* name, struct passwd* p, char* b, size_t n, struct passwd** r)
{
    ++nsCalls;
    static const auto real = next<int (*)(const char*, struct passwd*, char*, size_t, struct passwd**)>("getpwnam_r");
    return real(name, p, b, n, r);
}
}

// A source's module asked directly: each of its functions the code looks up (a group by id, a login's groups) is
// handed back as a counting stand-in calling it, one stand-in for each function found, a few of each kind.
namespace {
using GroupById = enum nss_status (*)(gid_t, struct group*, char*, size_t, int*);
using LoginGroups = enum nss_status (*)(const char*, gid_t, long*, long*, gid_t**, long, int*);
constexpr int standIns = 8;
std::atomic<void*> byId[standIns], logins[standIns];

template <int I>
enum nss_status countedById(gid_t gid, struct group* g, char* b, size_t n, int* e)
{
    ++nsCalls;
    ++moduleCalls;
    return reinterpret_cast<GroupById>(byId[I].load())(gid, g, b, n, e);
}
template <int I>
enum nss_status countedLogins(const char* user, gid_t group, long* start, long* size, gid_t** groups, long limit, int* e)
{
    ++nsCalls;
    ++moduleCalls;
    ++loginCalls;
    return reinterpret_cast<LoginGroups>(logins[I].load())(user, group, start, size, groups, limit, e);
}

template <std::size_t... I>
void* standIn(std::atomic<void*> (&reals)[standIns], void* real, bool login, std::index_sequence<I...>)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    void* const byIdStandIns[] = {reinterpret_cast<void*>(&countedById<I>)...};
    void* const loginStandIns[] = {reinterpret_cast<void*>(&countedLogins<I>)...};
    for (std::size_t i = 0; i < standIns; ++i) {
        if (!reals[i] || reals[i] == real) {
            reals[i] = real;
            return login ? loginStandIns[i] : byIdStandIns[i];
        }
    }
    return real;
}

bool endsWith(const char* name, const char* end)
{
    const std::size_t n = std::strlen(name), e = std::strlen(end);
    return n >= e && std::strcmp(name + n - e, end) == 0;
}
} // namespace

extern "C" void* dlsym(void* handle, const char* name)
{
    static const auto real = [] {
        void* f = ::dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        return reinterpret_cast<void* (*)(void*, const char*)>(f ? f : ::dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
    }();
    void* found = real(handle, name);
    if (!found || std::strncmp(name, "_nss_", 5) != 0)
        return found;
    if (endsWith(name, "_getgrgid_r"))
        return standIn(byId, found, false, std::make_index_sequence<standIns>());
    if (endsWith(name, "_initgroups_dyn"))
        return standIn(logins, found, true, std::make_index_sequence<standIns>());
    return found;
}

namespace {

struct Home {
    QTemporaryDir dir;
    QString root;
    Home()
    {
        const int files = qEnvironmentVariableIsSet("MAVREL_BENCH_HOME_FILES") ? qEnvironmentVariableIntValue("MAVREL_BENCH_HOME_FILES") : 20'000;
        ::umask(002);
        root = dir.path() + "/home002";
        mavrelbench::buildHome(root, files, 2000);
        mavrelbench::addApplications(root, 40);
        // The user keeps the cache elsewhere, behind a link of the user's own, which the scans follow only through
        // folders no one else may change.
        const QString h = root + "/home/user";
        mavrelbench::benchFolder(h + "/data");
        if (!QDir().rename(h + "/.cache", h + "/data/cache") || !QFile::link("data/cache", h + "/.cache")) {
            std::fprintf(stderr, "cannot move the cache\n");
            std::exit(1);
        }
    }
};

const Home& home()
{
    static Home built;
    return built;
}

void cleanerScan()
{
    using namespace mavrel::clean;
    auto scanner = std::make_shared<CleanScanner>(CleanPaths::underRoot(home().root), [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); },
                                                  [] { return std::vector<MailAccount>{}; });
    scanner->start();
    if (!tolvane::processMainEventsUntil([&] { return !scanner->isRunning(); }, std::chrono::minutes(60))) {
        std::fprintf(stderr, "the scan did not end\n");
        std::exit(1);
    }
}

void uninstallerScan()
{
    using namespace mavrel::uninstall;
    const std::atomic<bool> stop{false};
    const auto result = ApplicationScanner::scanNow(UninstallPaths::underRoot(home().root), {}, stop);
    if (result.applications.empty()) {
        std::fprintf(stderr, "the uninstaller found no application\n");
        std::exit(1);
    }
}

long listedAccounts()
{
    long n = 0;
    ::setpwent();
    while (::getpwent())
        ++n;
    ::endpwent();
    return n;
}

// The process's first scan apart (it gathers what the name service lists), then the timed ones.
void benchScan(benchmark::State& state, void (*scan)())
{
    const long accounts = listedAccounts();
    const long calls0 = nsCalls, logins0 = loginCalls, modules0 = moduleCalls;
    const auto t0 = std::chrono::steady_clock::now();
    scan();
    const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const long calls1 = nsCalls, logins1 = loginCalls, modules1 = moduleCalls;
    for (auto _ : state)
        scan();
    const auto scans = static_cast<double>(state.iterations());
    state.counters["first_ms"] = firstMs;
    state.counters["first_ns_calls"] = static_cast<double>(calls1 - calls0);
    state.counters["first_getgrouplist"] = static_cast<double>(logins1 - logins0);
    state.counters["first_module_calls"] = static_cast<double>(modules1 - modules0);
    state.counters["module_calls"] = static_cast<double>(moduleCalls - modules1) / scans;
    state.counters["ns_calls"] = static_cast<double>(nsCalls - calls1) / scans;
    state.counters["getgrouplist"] = static_cast<double>(loginCalls - logins1) / scans;
    state.counters["accounts"] = static_cast<double>(accounts);
}

void CleanerScan(benchmark::State& state)
{
    benchScan(state, cleanerScan);
}

void UninstallerScan(benchmark::State& state)
{
    benchScan(state, uninstallerScan);
}

} // namespace

// A fixed number of scans ($MAVREL_BENCH_SCANS, 5 unless set), so that only the process's first is cold.
const int scans = qEnvironmentVariableIsSet("MAVREL_BENCH_SCANS") ? qEnvironmentVariableIntValue("MAVREL_BENCH_SCANS") : 5;
BENCHMARK(CleanerScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(scans);
BENCHMARK(UninstallerScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(scans);

int main(int argc, char** argv)
{
    return mavrelbench::coreBenchMain(argc, argv, [] { home(); });
}
