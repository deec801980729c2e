// The path rule of the deleting routes, as a pure function: nothing here touches the file system, so system
// folders can be named freely.
#include "mavrel/daemon/FileRemoval.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* path;
    bool mayBeTried;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << '"' << c.path << '"';
}

class PathRuleTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRuleTest, RefusesTheRootTopLevelFoldersAndUnnormalisedPaths)
{
    const PathCase c = GetParam();
    const auto refusal = mavrel::daemon::refusalForPath(QString::fromUtf8(c.path));
    EXPECT_EQ(!refusal.has_value(), c.mayBeTried) << c.path << (refusal ? " refused: " + refusal->toStdString() : std::string(" allowed"));
}

INSTANTIATE_TEST_SUITE_P(Table, PathRuleTest,
                         ::testing::Values(
                             // The root and every top-level folder, whatever it is called.
                             PathCase{"/", false}, PathCase{"/etc", false}, PathCase{"/tmp", false}, PathCase{"/usr", false},
                             PathCase{"/home", false}, PathCase{"/root", false}, PathCase{"/var", false}, PathCase{"/boot", false},
                             PathCase{"/proc", false}, PathCase{"/sys", false}, PathCase{"/dev", false}, PathCase{"/anything", false},
                             // Spellings that reach them or climb out of where they seem to point.
                             PathCase{"//", false}, PathCase{"//etc", false}, PathCase{"/etc/", false}, PathCase{"/tmp/.", false},
                             PathCase{"/tmp/..", false}, PathCase{"/tmp/x/../..", false}, PathCase{"/home/user/../../etc", false},
                             PathCase{"/home/./user", false}, PathCase{"/home//user", false}, PathCase{"/home/user/", false},
                             // Not absolute, empty, NUL inside, too long.
                             PathCase{"", false}, PathCase{"etc/passwd", false}, PathCase{"./etc", false}, PathCase{"~/x", false},
                             // Deeper paths may be tried (whose rights apply is decided elsewhere).
                             PathCase{"/tmp/x", true}, PathCase{"/etc/passwd", true}, PathCase{"/home/user/Downloads/a b", true},
                             PathCase{"/home/user/..hidden", true}, PathCase{"/home/user/.x", true}, PathCase{"/var/log/old.log", true}));

TEST(PathRule, RefusesNulAndOverlongPaths)
{
    EXPECT_TRUE(mavrel::daemon::refusalForPath(QStringLiteral("/home/user/a") + QChar(0) + QStringLiteral("b")));
    EXPECT_TRUE(mavrel::daemon::refusalForPath(QStringLiteral("/home/") + QString(5000, QLatin1Char('a'))));
    EXPECT_FALSE(mavrel::daemon::refusalForPath(QStringLiteral("/home/") + QString(200, QLatin1Char('a'))));
}

} // namespace

// Which root area a path lies below, as the daemon lays them out (the system's own, and below a system root of a
// test's): only a path below an area's own folder; a sibling whose name begins with an area's lies in none.
TEST(PathRule, APathLiesInARootAreaOnlyBelowItsOwnFolder)
{
    const QStringList areas = mavrel::platform::systemRemovalAreas();
    const QStringList below = {QStringLiteral("/srv/root/var/log"), QStringLiteral("/srv/root/opt")};
    const struct {
        const char* path;
        const QStringList& areas;
        const char* area;
    } cases[] = {
        {"/var/log/f", areas, "/var/log"},
        {"/var/log/sub/f", areas, "/var/log"},
        {"/var/cache/app", areas, "/var/cache"},
        {"/var/crash/core.1", areas, "/var/crash"},
        {"/opt/app/lib", areas, "/opt"},
        {"/var/logs-old/f", areas, ""},
        {"/var/log-old", areas, ""},
        {"/var/cache2/f", areas, ""},
        {"/optional/f", areas, ""},
        {"/var/log", areas, ""},
        {"/opt", areas, ""},
        {"/home/user/var/log/f", areas, ""},
        {"/srv/root/var/log/f", below, "/srv/root/var/log"},
        {"/srv/root/var/logs-old/f", below, ""},
        {"/var/log/f", below, ""},
        {"/srv/root/opt/x", below, "/srv/root/opt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mavrel::daemon::systemAreaHolding(QString::fromUtf8(c.path), c.areas).toStdString(), c.area) << c.path;
}
