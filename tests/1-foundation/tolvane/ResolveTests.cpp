// The path resolver's rules, the same whichever way it opens: openat2, or a walk of one component at a time when
// openat2 is missing (ENOSYS) or refused by a sandbox's filter (EPERM).
#include <mavrel/paths/Resolve.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace mavrel;

namespace {

struct Openat2Answer {
    const char* name;
    int answer; // 0: the kernel's own
    bool walk = false;
};

class ResolveEveryWay : public ::testing::TestWithParam<Openat2Answer> {
protected:
    void SetUp() override
    {
        paths::testing::answerOpenat2With(GetParam().answer);
        paths::testing::useComponentWalk(GetParam().walk);
    }
    void TearDown() override
    {
        paths::testing::answerOpenat2With(0);
        paths::testing::useComponentWalk(false);
    }
};

QByteArray nativeOf(const QString& path)
{
    return QFile::encodeName(path);
}

// The outcome of one open: 0 when it opened, else its errno.
int outcomeOf(int fd)
{
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace

TEST_P(ResolveEveryWay, EachRuleOpensAndRefusesAlike)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString b = dir.path();
    ASSERT_TRUE(QDir(b).mkpath("home/real/sub"));
    ASSERT_TRUE(QDir(b).mkpath("shared"));
    ASSERT_TRUE(QDir(b).mkpath("data"));
    ASSERT_EQ(::chmod(nativeOf(b + "/home").constData(), 0755), 0);
    ASSERT_EQ(::chmod(nativeOf(b + "/shared").constData(), 0777), 0);
    QFile f(b + "/data/file");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::symlink(nativeOf(b + "/data").constData(), nativeOf(b + "/home/linked").constData()), 0);
    ASSERT_EQ(::symlink("real/sub", nativeOf(b + "/home/inner").constData()), 0);
    ASSERT_EQ(::symlink("../../data", nativeOf(b + "/home/real/out").constData()), 0);
    ASSERT_EQ(::symlink(nativeOf(b + "/data").constData(), nativeOf(b + "/shared/linked").constData()), 0);
    const int home = ::open(nativeOf(b + "/home").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(home, 0);
    const uid_t user = ::geteuid();
    struct Case {
        const char* name;
        int dirfd;
        QByteArray path;
        unsigned rule;
        int outcome;
    };
    const QByteArray base = nativeOf(b);
    const Case cases[] = {
        {"no links: a plain path", AT_FDCWD, base + "/data/file", paths::noLinks, 0},
        {"no links: a link on the way", AT_FDCWD, base + "/home/linked/file", paths::noLinks, ELOOP},
        {"no links: the last one a link", AT_FDCWD, base + "/home/linked", paths::noLinks, ELOOP},
        {"own links: the user's link", AT_FDCWD, base + "/home/linked/file", paths::usersOwnLinks, 0},
        {"own links: the user's link last", AT_FDCWD, base + "/home/linked", paths::usersOwnLinks, 0},
        {"own links: a link in a folder all may write", AT_FDCWD, base + "/shared/linked/file", paths::usersOwnLinks, ELOOP},
        {"beneath: a relative link inside", home, "inner", paths::beneath, 0},
        {"beneath: a link that leads out", home, "real/out/file", paths::beneath, EXDEV},
        {"beneath: an absolute link", home, "linked/file", paths::beneath, EXDEV},
        {"beneath: dot-dot above", home, "../data/file", paths::beneath, EXDEV},
        {"beneath: an absolute path", home, base + "/data/file", paths::beneath, EXDEV},
        {"beneath, no links: a link inside", home, "inner", paths::noLinks | paths::beneath, ELOOP},
        {"beneath, same mount: a plain folder", home, "real/sub", paths::noLinks | paths::beneath | paths::noMountCrossing, 0},
        {"missing", AT_FDCWD, base + "/data/none", paths::noLinks, ENOENT},
    };
    for (const auto& c : cases) {
        const int fd = paths::resolveOpen(c.dirfd, std::string_view(c.path.constData(), static_cast<std::size_t>(c.path.size())), O_RDONLY, c.rule, user);
        EXPECT_EQ(outcomeOf(fd), c.outcome) << c.name;
    }
    ::close(home);
}

INSTANTIATE_TEST_SUITE_P(Resolve, ResolveEveryWay,
                         ::testing::Values(Openat2Answer{"kernel", 0}, Openat2Answer{"missing", ENOSYS}, Openat2Answer{"filtered", EPERM},
                                           Openat2Answer{"walked", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Decided once per answer: only an openat2 that opens "/" is used; the answer of one refused folder later changes
// nothing.
TEST(Resolve, Openat2IsUsedOnlyWhenItOpensTheRoot)
{
    const std::pair<int, bool> cases[] = {{ENOSYS, false}, {EPERM, false}, {EINVAL, false}};
    for (const auto& [answer, used] : cases) {
        paths::testing::answerOpenat2With(answer);
        EXPECT_EQ(paths::testing::usesOpenat2(), used) << answer;
        // The walk still opens what the rule allows.
        const int fd = paths::resolveOpen(AT_FDCWD, "/", O_PATH | O_DIRECTORY, paths::noLinks);
        EXPECT_GE(fd, 0) << answer;
        if (fd >= 0)
            ::close(fd);
    }
    paths::testing::answerOpenat2With(0);
    const int probe = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, "/", nullptr, 0));
    if (probe < 0 && (errno == ENOSYS || errno == EPERM))
        GTEST_SKIP() << "openat2 is not usable here";
    EXPECT_TRUE(paths::testing::usesOpenat2());
}
