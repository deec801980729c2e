// The removal on a user's behalf where folders others may change lie in what it removes, as an ordinary account
// (ann, uid 4200) beside another (mal, 4242) in a child process; every path handed to the removal lies in the test's
// own temporary folder.
#include "AsAnOrdinaryUser.h"
#include "ChildTest.h"
#include "OwnershipSupport.h"

#include "mavrel/platform/FileRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mavrel::platform;

namespace {

constexpr uid_t ann = 4200, mal = 4242;
constexpr gid_t team = 4300;

mavreltest::FakeNames annAndMal()
{
    return mavreltest::FakeNames().user("ann", ann, ann).user("mal", mal, mal).group("team", team, {"ann", "mal"});
}

// A folder (the folders above made as root, 0755) or a file of `owner`:`group` with `mode`.
void folderOf(const QString& path, uid_t owner, gid_t group, mode_t mode)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chown(native.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(native.constData(), mode), 0);
}

void fileOf(const QString& path, uid_t owner, gid_t group, mode_t mode, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(text), text.size());
    f.close();
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chown(native.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(native.constData(), mode), 0);
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// How a folder that may hold another account's entries is made.
struct FolderKind {
    const char* name;
    gid_t group; // 0: ann's private group
    mode_t mode;
    bool aclForMal = false; // mal may write it by its ACL
    bool shared = true;     // others may change it
};

const FolderKind sharedKinds[] = {
    {"1777", 0, 01777},
    {"0777", 0, 0777},
    {"team 2775", team, 02775},
    {"ACL for mal", 0, 0770, true},
    // Others may write, the group may not: the mode's other bits decide alone.
    {"0757", 0, 0757},
    {"0707", 0, 0707},
    {"1703", 0, 01703},
};

// The test's own folder: `root` its path with no link in it, 0755 so that both accounts reach what is made there.
void folderForBoth(const QTemporaryDir& dir, QString& root)
{
    ASSERT_TRUE(dir.isValid());
    root = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
}

// Removes only inside the test's own folder, whatever the rule under test would allow.
RemovalResult removeBelow(const QString& root, const QString& item, const RemovalRules& rules)
{
    if (!item.startsWith(root + "/") || !rules.within.startsWith(root + "/")) {
        ADD_FAILURE() << "refusing to remove outside the test folder: " << item.toStdString();
        return {false, "outside"};
    }
    return removeItemWith(item, rules);
}

RemovalRules annsRules(const QString& within)
{
    RemovalRules rules;
    rules.within = within;
    rules.followLinksOf = ann;
    rules.onlyOwnEntriesOf = ann;
    return rules;
}

// Removes `item` below `root` as ann, in this child, for the call alone.
RemovalResult removeAsAnn(const QString& root, const QString& item, const RemovalRules& rules)
{
    AsAnOrdinaryUser asAnn(ann, ann);
    if (!asAnn.ok()) {
        ADD_FAILURE() << "could not act as ann";
        return {false, "not run as ann"};
    }
    return removeBelow(root, item, rules);
}

// A fresh home of ann's for each row of a table.
QString nextHome(const QString& root, int& row)
{
    const QString home = root + QStringLiteral("/%1/home").arg(row++);
    folderOf(home, ann, ann, 0755);
    return home;
}

// Makes `folder` of `kind`, holding mal's mal.log and mal's 0777 maldir/ with x (and a file of ann's) inside, and
// ann's mine.log and minedir/y beside them. False (with the row skipped) where the file system keeps no ACL.
bool sharedFolderWithBoth(const QString& folder, const FolderKind& kind)
{
    folderOf(folder, ann, kind.group ? kind.group : ann, kind.mode);
    if (kind.aclForMal && !mavreltest::grantWriteByAcl(QFile::encodeName(folder).constData(), mal))
        return false;
    fileOf(folder + "/mal.log", mal, mal, 0644, "mal's log");
    folderOf(folder + "/maldir", mal, mal, 0777);
    fileOf(folder + "/maldir/x", mal, mal, 0644, "mal's x");
    fileOf(folder + "/maldir/ann.txt", ann, ann, 0644, "ann's, in mal's folder");
    fileOf(folder + "/mine.log", ann, ann, 0644, "ann's");
    folderOf(folder + "/minedir", ann, ann, 0755);
    fileOf(folder + "/minedir/y", ann, ann, 0644, "ann's");
    return true;
}

// The first time the walk is about to open `swapped`: it is moved to `moved`, and `owner`'s file, link or folder
// (`swap`) is put in its place, the file and the folder's x holding `text`.
void swapBeforeOpening(const QString& swapped, const QString& moved, const char* swap, uid_t owner, const QByteArray& text, bool& done)
{
    mavrel::platform::testing::setBeforeOpeningFolder([=, &done](const QString& path) {
        if (done || path != swapped)
            return;
        done = true;
        asRootMeanwhile(ann, [&] {
            const QByteArray native = QFile::encodeName(swapped);
            ASSERT_EQ(::rename(native.constData(), QFile::encodeName(moved).constData()), 0);
            if (swap == std::string("file")) {
                fileOf(swapped, owner, owner, 0644, text);
            } else if (swap == std::string("link")) {
                ASSERT_EQ(::symlink("../elsewhere", native.constData()), 0);
                ASSERT_EQ(::lchown(native.constData(), owner, owner), 0);
            } else {
                folderOf(swapped, owner, owner, 0755);
                fileOf(swapped + "/x", owner, owner, 0644, text);
            }
        });
    });
}

} // namespace

// The user's own folder that others may change (1777, 0777, a team's 2775, one whose ACL lets mal write), holding
// mal's file and folder beside the user's: as the item itself, one level below it and several levels below, mal's
// entries stay as they were, the user's go, the shared folder stays, and the item is not removed: its one line says
// how many entries were kept and in which folder. The right way round, the user's own folders no one else may
// change (a umask 002 private group's 2775, 0700, 0755, the user's own sticky folder holding only the user's
// entries) still go whole, another's file in a folder only the user may change too.
TEST(SharedFolderRemoval, AFolderOthersMayChangeGivesOnlyTheUsersOwnEntriesAtEveryDepth)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    struct Placement {
        const char* name;
        const char* item;   // below the user's home
        const char* shared; // the folder others may change, below the home
    };
    const Placement placements[] = {
        {"the item itself", "shared", "shared"},
        {"one level below", "item", "item/shared"},
        {"several levels below", "item", "item/a/b/c/shared"},
    };
    int row = 0;
    for (const FolderKind& kind : sharedKinds) {
        for (const Placement& at : placements) {
            SCOPED_TRACE(std::string(kind.name) + ", " + at.name);
            const QString home = nextHome(root, row);
            const QString item = home + "/" + at.item, shared = home + "/" + at.shared;
            // The user's own folders on the way, each with a file of the user's.
            for (QString f = shared.section('/', 0, -2); f.size() >= item.size(); f = f.section('/', 0, -2)) {
                folderOf(f, ann, ann, 0755);
                fileOf(f + "/own.txt", ann, ann, 0644, "ann's");
            }
            if (!sharedFolderWithBoth(shared, kind)) {
                std::printf("(no ACL on this file system: row %s left out)\n", kind.name);
                continue;
            }
            const RemovalResult r = removeAsAnn(root, item, annsRules(home));
            EXPECT_FALSE(r.removed);
            EXPECT_EQ(r.keptOfOthers, 2);
            EXPECT_EQ(r.failure.toStdString(), ("2 entries of other accounts kept in " + shared).toStdString());
            EXPECT_EQ(contentOf(shared + "/mal.log"), "mal's log");
            EXPECT_EQ(contentOf(shared + "/maldir/x"), "mal's x");
            EXPECT_TRUE(exists(shared + "/maldir/ann.txt")) << "the other account's folder was gone through";
            EXPECT_TRUE(exists(shared));
            for (const char* f : {"mine.log", "minedir"})
                EXPECT_FALSE(exists(shared + "/" + f)) << f;
            for (QString f = shared.section('/', 0, -2); f.size() >= item.size(); f = f.section('/', 0, -2)) {
                EXPECT_TRUE(exists(f)) << f.toStdString() << " holds what was kept";
                EXPECT_FALSE(exists(f + "/own.txt")) << f.toStdString();
            }
        }
    }

    const FolderKind ownKinds[] = {
        {"private group 2775", 0, 02775, false, false},
        {"0700", 0, 0700, false, false},
        {"0755", 0, 0755, false, false},
        {"the user's own sticky 1777", 0, 01777, false, false},
    };
    for (const FolderKind& kind : ownKinds) {
        for (const Placement& at : placements) {
            SCOPED_TRACE(std::string(kind.name) + ", " + at.name);
            const QString home = nextHome(root, row);
            const QString item = home + "/" + at.item, own = home + "/" + at.shared;
            for (QString f = own.section('/', 0, -2); f.size() >= item.size(); f = f.section('/', 0, -2))
                folderOf(f, ann, ann, 02775);
            folderOf(own, ann, ann, kind.mode);
            // As a umask 002 desktop makes them: group-writable by the user's private group.
            folderOf(own + "/minedir", ann, ann, 02775);
            fileOf(own + "/minedir/y", ann, ann, 0664, "ann's");
            fileOf(own + "/mine.log", ann, ann, 0664, "ann's");
            // Only the user may change a folder of the user's that no one else may write: what is in it is the user's
            // to remove, whoever owns it.
            if (!(kind.mode & S_ISVTX))
                fileOf(own + "/mal.log", mal, mal, 0644, "mal's log");
            const RemovalResult r = removeAsAnn(root, item, annsRules(home));
            EXPECT_TRUE(r.removed) << r.failure.toStdString();
            EXPECT_EQ(r.keptOfOthers, 0);
            EXPECT_FALSE(exists(item));
        }
    }
}

// A selection that names another account's entry of a folder others may change (a tampered one): refused, with
// whose it is, and nothing removed, whether the entry is the item or a folder on the way to it, in the folder the
// removal is below or deeper. The right way round, a folder only the user may change gives its entries whoever's.
TEST(SharedFolderRemoval, ASelectionNamingAnotherAccountsEntryOfASharedFolderIsRefused)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    int row = 0;
    for (const FolderKind& kind : sharedKinds) {
        for (const char* at : {"shared", "item/a/shared"}) {
            // The user's own file in the other account's folder too: that folder is not the user's to go through.
            for (const char* named : {"mal.log", "maldir", "maldir/x", "maldir/ann.txt"}) {
                SCOPED_TRACE(std::string(kind.name) + ": " + at + "/" + named);
                const QString home = nextHome(root, row);
                const QString shared = home + "/" + at;
                if (QByteArray(at).contains('/'))
                    folderOf(shared.section('/', 0, -2), ann, ann, 0755);
                if (!sharedFolderWithBoth(shared, kind))
                    continue;
                const RemovalResult r = removeAsAnn(root, shared + "/" + named, annsRules(home));
                EXPECT_FALSE(r.removed);
                EXPECT_NE(r.failure.indexOf("belongs to another user (mal)"), -1) << r.failure.toStdString();
                EXPECT_EQ(contentOf(shared + "/mal.log"), "mal's log");
                EXPECT_EQ(contentOf(shared + "/maldir/x"), "mal's x");
                EXPECT_TRUE(exists(shared + "/maldir/ann.txt"));
            }
        }
    }
    const QString home = root + "/own/home";
    folderOf(home, ann, ann, 0755);
    folderOf(home + "/private", ann, ann, 02775);
    fileOf(home + "/private/mal.log", mal, mal, 0644, "mal's log");
    const RemovalResult r = removeAsAnn(root, home + "/private/mal.log", annsRules(home));
    EXPECT_TRUE(r.removed) << r.failure.toStdString();
}

// A folder that was the user's alone when it was offered and is made one others may change, with another
// account's entries put in, before the walk reaches it: judged as the walk opens it, so they stay. The walk is
// asked to stop at its first entry, which is where the change is made.
TEST(SharedFolderRemoval, AFolderMadeSharedWhileTheWalkRunsIsJudgedAsTheWalkReachesIt)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    const QString home = root + "/home", item = home + "/thumbs", deeper = item + "/z/sub";
    folderOf(home, ann, ann, 0755);
    folderOf(item, ann, ann, 0755);
    fileOf(item + "/a.png", ann, ann, 0644, "ann's");
    folderOf(item + "/z", ann, ann, 0755);
    folderOf(deeper, ann, ann, 0755);
    fileOf(deeper + "/b.png", ann, ann, 0644, "ann's");
    RemovalRules rules = annsRules(home);
    bool changed = false;
    rules.stop = [&] {
        if (!changed) {
            changed = true;
            asRootMeanwhile(ann, [&] {
                ASSERT_EQ(::chmod(QFile::encodeName(deeper).constData(), 01777), 0);
                fileOf(deeper + "/mal.png", mal, mal, 0644, "mal's");
            });
        }
        return false;
    };
    const RemovalResult r = removeAsAnn(root, item, rules);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(r.removed);
    EXPECT_EQ(r.failure.toStdString(), ("1 entry of another account kept in " + deeper).toStdString());
    EXPECT_EQ(contentOf(deeper + "/mal.png"), "mal's");
    EXPECT_FALSE(exists(deeper + "/b.png"));
    EXPECT_FALSE(exists(item + "/a.png"));
}

// Folders of several kinds in one walk, one inside the other: each judged by what it is, whatever the walk answered
// for a folder of the same group before (its kept answer is for a group without an ACL alone). The inner folder
// holds mal's file beside ann's; where it is one others may change mal's stays, where it is ann's alone (a umask
// 002 desktop's private 2775, whatever folder holds it) everything in it goes, root's file too.
TEST(SharedFolderRemoval, EachFolderOfOneWalkIsJudgedByWhatItIsWhateverCameBefore)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    const FolderKind privateGroup{"private group 2775", 0, 02775, false, false};
    struct Case {
        FolderKind outer, inner;
        uid_t innerOthers; // whose file lies in the inner folder beside ann's
    };
    const Case cases[] = {
        {privateGroup, {"ACL for mal, the same group", 0, 02770, true}, mal},
        {privateGroup, {"a team's 2775", team, 02775}, mal},
        {privateGroup, {"0777 of the same group", 0, 0777}, mal},
        {privateGroup, {"0757 of the same group", 0, 0757}, mal},
        {{"a team's 2775", team, 02775}, privateGroup, mal},
        {{"0777", 0, 0777}, privateGroup, mal},
        {privateGroup, privateGroup, 0},
        {{"0755", 0, 0755}, privateGroup, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outer.name) + ", then " + c.inner.name + (c.innerOthers == 0 ? ", root's file" : ""));
        const QString home = nextHome(root, row);
        const QString item = home + "/item", inner = item + "/inner";
        folderOf(item, ann, c.outer.group ? c.outer.group : ann, c.outer.mode);
        fileOf(item + "/own.txt", ann, ann, 0664, "ann's");
        folderOf(inner, ann, c.inner.group ? c.inner.group : ann, c.inner.mode);
        if (c.inner.aclForMal && !mavreltest::grantWriteByAcl(QFile::encodeName(inner).constData(), mal)) {
            std::printf("(no ACL on this file system: row %s left out)\n", c.inner.name);
            continue;
        }
        fileOf(inner + "/theirs.log", c.innerOthers, c.innerOthers, 0644, "theirs");
        fileOf(inner + "/mine.log", ann, ann, 0664, "ann's");
        const RemovalResult r = removeAsAnn(root, item, annsRules(home));
        EXPECT_FALSE(exists(inner + "/mine.log"));
        EXPECT_FALSE(exists(item + "/own.txt"));
        if (c.inner.shared) {
            EXPECT_FALSE(r.removed);
            EXPECT_EQ(r.failure.toStdString(), ("1 entry of another account kept in " + inner).toStdString());
            EXPECT_EQ(contentOf(inner + "/theirs.log"), "theirs");
        } else {
            EXPECT_TRUE(r.removed) << r.failure.toStdString();
            EXPECT_FALSE(exists(item));
        }
    }
}

// Another account's entries kept in two folders at two depths: the line names the one nearest the item and "1
// other folder", whichever the walk reaches first; a walk that also failed says both.
TEST(SharedFolderRemoval, WhatWasKeptIsSaidOfTheNearestFolderAndBesideAFailure)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    int row = 0;
    // Each name once the shallow one and once the deep one's way: one of the two walks reaches the deep one first.
    for (const auto& [shallow, deep] : {std::pair{"a", "b/c"}, std::pair{"b", "a/c"}}) {
        SCOPED_TRACE(std::string(shallow) + " and " + deep);
        const QString home = nextHome(root, row);
        const QString item = home + "/item";
        folderOf(item, ann, ann, 0755);
        for (const QString& shared : {item + "/" + shallow, item + "/" + deep}) {
            folderOf(shared.section('/', 0, -2), ann, ann, 0755);
            folderOf(shared, ann, ann, 01777);
            fileOf(shared + "/mal.log", mal, mal, 0644, "mal's");
        }
        const RemovalResult r = removeAsAnn(root, item, annsRules(home));
        EXPECT_FALSE(r.removed);
        EXPECT_EQ(r.keptOfOthers, 2);
        EXPECT_EQ(r.failure.toStdString(), ("2 entries of other accounts kept in " + item + "/" + shallow + " and 1 other folder").toStdString());
    }
    // One kept, and a folder of ann's she may not write: its file stays and the walk says why, then what it kept.
    const QString home = nextHome(root, row);
    const QString item = home + "/item";
    folderOf(item, ann, ann, 0755);
    folderOf(item + "/shared", ann, ann, 01777);
    fileOf(item + "/shared/mal.log", mal, mal, 0644, "mal's");
    folderOf(item + "/locked", ann, ann, 0755);
    fileOf(item + "/locked/f", ann, ann, 0644, "ann's");
    ASSERT_EQ(::chmod(QFile::encodeName(item + "/locked").constData(), 0555), 0);
    const RemovalResult r = removeAsAnn(root, item, annsRules(home));
    EXPECT_FALSE(r.removed);
    EXPECT_EQ(r.keptOfOthers, 1);
    EXPECT_EQ(r.failure.toStdString(), std::string(std::strerror(EACCES)) + "; 1 entry of another account kept in " + (item + "/shared").toStdString());
    EXPECT_TRUE(exists(item + "/locked/f"));
}

// In a folder others may change and no sticky bit guards (0777, a team's 2775), another account may swap the user's
// folder, the item itself or one deeper, for its own file, link or folder after the walk looked at it and before it
// opens it: what is found then is another's, and it stays.
TEST(SharedFolderRemoval, AFolderSwappedForAnotherAccountsEntryBeforeTheWalkOpensItStays)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    const FolderKind kinds[] = {{"0777", 0, 0777}, {"a team's 2775", team, 02775}};
    const char* const swaps[] = {"file", "link", "folder"};
    // Below the home: the item, the shared folder, and the folder swapped.
    struct Placement {
        const char *name, *item, *shared, *swapped;
    };
    const Placement placements[] = {
        {"the item itself", "shared/item", "shared", "shared/item"},
        {"one level below", "item", "item/shared", "item/shared/sub"},
        {"several levels below", "item", "item/a/b/shared", "item/a/b/shared/sub"},
    };
    int row = 0;
    for (const FolderKind& kind : kinds) {
        for (const Placement& at : placements) {
            for (const char* swap : swaps) {
                SCOPED_TRACE(std::string(kind.name) + ", " + at.name + ", for mal's " + swap);
                const QString home = nextHome(root, row);
                const QString item = home + "/" + at.item, shared = home + "/" + at.shared, swapped = home + "/" + at.swapped;
                for (QString f = shared.section('/', 0, -2); f.size() > home.size(); f = f.section('/', 0, -2))
                    folderOf(f, ann, ann, 0755);
                folderOf(shared, ann, kind.group ? kind.group : ann, kind.mode);
                folderOf(swapped, ann, ann, 0755);
                fileOf(swapped + "/y", ann, ann, 0644, "ann's");
                bool done = false;
                swapBeforeOpening(swapped, home + "/moved", swap, mal, "mal's", done);
                const RemovalResult r = removeAsAnn(root, item, annsRules(home));
                mavrel::platform::testing::setBeforeOpeningFolder({});
                ASSERT_TRUE(done);
                EXPECT_FALSE(r.removed);
                EXPECT_EQ(r.keptOfOthers, 1);
                EXPECT_EQ(r.failure.toStdString(), ("1 entry of another account kept in " + shared).toStdString());
                struct stat st {};
                ASSERT_EQ(::lstat(QFile::encodeName(swapped).constData(), &st), 0) << "mal's " << swap << " was removed";
                EXPECT_EQ(st.st_uid, mal);
                if (swap == std::string("file"))
                    EXPECT_EQ(contentOf(swapped), "mal's");
                if (swap == std::string("folder"))
                    EXPECT_EQ(contentOf(swapped + "/x"), "mal's");
                EXPECT_EQ(contentOf(home + "/moved/y"), "ann's");
            }
        }
    }
}

// The right way round: in the user's own folder no one else may change, what the user's own program put in place
// of a subfolder (a file, a link) before the walk opens it is the user's, and goes.
TEST(SharedFolderRemoval, AFolderSwappedForTheUsersOwnFileInHerOwnFolderGoes)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    int row = 0;
    for (const char* swap : {"file", "link"}) {
        SCOPED_TRACE(std::string("for ann's ") + swap);
        const QString home = nextHome(root, row);
        const QString item = home + "/item", swapped = item + "/own/sub";
        folderOf(item, ann, ann, 0755);
        folderOf(item + "/own", ann, ann, 02775);
        folderOf(swapped, ann, ann, 0755);
        fileOf(swapped + "/y", ann, ann, 0644, "ann's");
        bool done = false;
        swapBeforeOpening(swapped, home + "/moved", swap, ann, "ann's", done);
        const RemovalResult r = removeAsAnn(root, item, annsRules(home));
        mavrel::platform::testing::setBeforeOpeningFolder({});
        ASSERT_TRUE(done);
        EXPECT_TRUE(r.removed) << r.failure.toStdString();
        EXPECT_FALSE(exists(item));
        EXPECT_EQ(contentOf(home + "/moved/y"), "ann's");
    }
}

// Another account's folder in the user's own private folder, which got there while that folder was shared, is the
// other account's to change whatever its mode says (an ACL granting the user write, 0755, the user's own group's
// write): it gives only the user's own entries. Its file stays, the user's own file in it goes where the folder
// lets the user remove it, and the item is not removed, the line naming the folder. Root's folder there is no other
// account's: what the user may remove of it goes.
TEST(SharedFolderRemoval, AnotherAccountsFolderGivesOnlyTheUsersOwnEntriesWhateverItsMode)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    // As setfacl -m u:ann:rwx makes it on mal's 0750 folder.
    const std::string annMayWrite = mavreltest::writeByAclBytes(ann, 0);
    struct Case {
        const char* name;
        gid_t group;
        mode_t mode;
        bool acl;
        bool annsFileGoes; // the folder lets ann unlink ann's own file in it
    };
    const Case cases[] = {
        {"0770, an ACL entry for ann", mal, 0750, true, true},
        {"0755", mal, 0755, false, false},
        {"2775 of ann's private group", ann, 02775, false, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        for (const char* below : {"d2", "d2/a/b/c/d"}) {
            SCOPED_TRACE(std::string(c.name) + ", at " + below);
            const QString home = nextHome(root, row);
            const QString item = home + "/d1", theirs = item + "/" + below + "/theirs";
            for (QString f = theirs.section('/', 0, -2); f.size() >= item.size(); f = f.section('/', 0, -2))
                folderOf(f, ann, ann, 0700);
            folderOf(theirs, mal, c.group, c.mode);
            if (c.acl && ::setxattr(QFile::encodeName(theirs).constData(), "system.posix_acl_access", annMayWrite.data(), annMayWrite.size(), 0) != 0) {
                std::printf("(no ACL on this file system: row %s left out)\n", c.name);
                continue;
            }
            fileOf(theirs + "/mal.bin", mal, mal, 0644, "mal's");
            fileOf(theirs + "/ann.txt", ann, ann, 0644, "ann's");
            fileOf(item + "/mine.txt", ann, ann, 0644, "ann's");
            const RemovalResult r = removeAsAnn(root, item, annsRules(home));
            EXPECT_FALSE(r.removed);
            EXPECT_EQ(r.keptOfOthers, 1);
            EXPECT_NE(r.failure.indexOf("1 entry of another account kept in " + theirs), -1) << r.failure.toStdString();
            EXPECT_EQ(contentOf(theirs + "/mal.bin"), "mal's");
            EXPECT_EQ(exists(theirs + "/ann.txt"), !c.annsFileGoes);
            EXPECT_FALSE(exists(item + "/mine.txt"));
        }
    }
    // Root's folder in ann's private one, whose ACL lets ann write it, holding root's file: root's is no other
    // account's, and the folder only ann and root may change goes whole.
    const QString home = nextHome(root, row), item = home + "/d1";
    folderOf(item, ann, ann, 0700);
    folderOf(item + "/rootdir", 0, 0, 0750);
    if (::setxattr(QFile::encodeName(item + "/rootdir").constData(), "system.posix_acl_access", annMayWrite.data(), annMayWrite.size(), 0) == 0) {
        fileOf(item + "/rootdir/root.bin", 0, 0, 0644, "root's");
        const RemovalResult r = removeAsAnn(root, item, annsRules(home));
        EXPECT_TRUE(r.removed) << r.failure.toStdString();
        EXPECT_FALSE(exists(item));
    }
}

// The user's private folder of many entries made one anyone may write (1777) while the walk is inside it: the
// user frees names the walk has not reached yet and another account makes files of those names. From then on the
// folder gives only the user's own entries: every one of the other account's files stays, the user's go, and the
// item is not removed. The change is made when the walk asks whether to stop before its 40th entry.
TEST(SharedFolderRemoval, AFolderMadeSharedWhileTheWalkIsInsideItGivesOnlyTheUsersOwnEntriesFromThenOn)
{
    MAVREL_IN_CHILD_WITH_CHOWN(false);
    const mavreltest::UseNames names(annAndMal());
    QTemporaryDir dir;
    QString root;
    ASSERT_NO_FATAL_FAILURE(folderForBoth(dir, root));
    const QString home = root + "/home", item = home + "/big";
    folderOf(home, ann, ann, 0755);
    folderOf(item, ann, ann, 0700);
    for (int i = 0; i < 200; ++i)
        fileOf(item + QStringLiteral("/f%1").arg(i, 3, 10, QLatin1Char('0')), ann, ann, 0644, "ann's");
    RemovalRules rules = annsRules(home);
    int asked = 0;
    QStringList taken;
    rules.stop = [&] {
        if (++asked == 40) {
            // Names the walk has not reached are those still there.
            const QStringList left = QDir(item).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            EXPECT_GE(left.size(), 20);
            taken = left.mid(0, 20);
            asRootMeanwhile(ann, [&] {
                ASSERT_EQ(::chmod(QFile::encodeName(item).constData(), 01777), 0);
                for (const QString& name : taken) {
                    ASSERT_EQ(::unlink(QFile::encodeName(item + "/" + name).constData()), 0);
                    fileOf(item + "/" + name, mal, mal, 0644, "mal's");
                }
            });
        }
        return false;
    };
    const RemovalResult r = removeAsAnn(root, item, rules);
    ASSERT_EQ(taken.size(), 20);
    EXPECT_FALSE(r.removed);
    EXPECT_EQ(r.keptOfOthers, 20);
    EXPECT_EQ(r.failure.toStdString(), ("20 entries of other accounts kept in " + item).toStdString());
    for (const QString& name : taken)
        EXPECT_EQ(contentOf(item + "/" + name), "mal's") << name.toStdString();
    EXPECT_EQ(QDir(item).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 20) << "the user's own files all go";
}
