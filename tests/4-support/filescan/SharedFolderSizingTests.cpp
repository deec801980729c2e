// The sizing walk on a user's behalf where folders of several kinds lie in one walk, as an ordinary account (ann,
// uid 4200) beside another (mal, 4242) in a child process.
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"
#include "ScanTree.h"

#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/filescan/FileCollector.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel::filescan;

namespace {

constexpr uid_t ann = 4200, mal = 4242;
constexpr gid_t team = 4300;

void ownedBy(const ScanTree& t, const QByteArray& relative, uid_t owner, gid_t group, mode_t mode)
{
    ASSERT_EQ(::chown(t.inside(relative).constData(), owner, group), 0) << relative.constData();
    ASSERT_EQ(::chmod(t.inside(relative).constData(), mode), 0) << relative.constData();
}

} // namespace

// Two folders one inside the other below the scanned folder, each judged by what it is whatever the walk answered for
// a folder of the same group before: where the inner one is a folder others may change, the other account's file
// in it is neither counted nor summed; where it is ann's alone (a umask 002 desktop's private 2775, whatever holds
// it), everything in it is hers to remove and counts, root's file too.
TEST(SharedFolderSizing, EachFolderOfOneWalkIsJudgedByWhatItIsWhateverCameBefore)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(mavreltest::FakeNames().user("ann", ann, ann).user("mal", mal, mal).group("team", team, {"ann", "mal"}));
    struct Kind {
        const char* name;
        gid_t group;
        mode_t mode;
        bool aclForMal = false;
    };
    const Kind privateGroup{"private group 2775", ann, 02775};
    struct Case {
        Kind outer, inner;
        uid_t theirs; // whose file lies in the inner folder beside ann's
        bool innerShared;
    };
    const Case cases[] = {
        {privateGroup, {"ACL for mal, the same group", ann, 02770, true}, mal, true},
        {privateGroup, {"a team's 2775", team, 02775}, mal, true},
        {privateGroup, {"0777 of the same group", ann, 0777}, mal, true},
        {privateGroup, {"0757 of the same group", ann, 0757}, mal, true},
        {{"a team's 2775", team, 02775}, privateGroup, mal, false},
        {{"0777", ann, 0777}, privateGroup, mal, false},
        {privateGroup, privateGroup, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outer.name) + ", then " + c.inner.name);
        ScanTree t;
        t.folder("item/outer/inner");
        t.file("item/outer/own.bin", 1);
        t.file("item/outer/inner/mine.bin", 10);
        t.file("item/outer/inner/theirs.bin", 100);
        for (const char* f : {"", "item"})
            ownedBy(t, f, ann, ann, 0755);
        ownedBy(t, "item/outer", ann, c.outer.group, c.outer.mode);
        ownedBy(t, "item/outer/inner", ann, c.inner.group, c.inner.mode);
        if (c.inner.aclForMal && !mavreltest::grantWriteByAcl(t.inside("item/outer/inner").constData(), mal)) {
            std::printf("(no ACL on this file system: row %s left out)\n", c.inner.name);
            continue;
        }
        ownedBy(t, "item/outer/own.bin", ann, ann, 0664);
        ownedBy(t, "item/outer/inner/mine.bin", ann, ann, 0664);
        ownedBy(t, "item/outer/inner/theirs.bin", c.theirs, c.theirs, 0644);
        AsAnOrdinaryUser asAnn(ann, ann);
        ASSERT_TRUE(asAnn.ok());
        auto sizes = std::make_shared<SizeCollector>();
        auto files = std::make_shared<FileCollector>();
        DiskScanner scanner;
        const auto result = scanner.scan(QFile::decodeName(t.inside("item")), {sizes, files}, {});
        EXPECT_EQ(sizes->totalSize(), c.innerShared ? 11 : 111);
        EXPECT_EQ(result.totalBytes, c.innerShared ? 11 : 111);
    }
}
