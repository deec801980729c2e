/*
 * Checks which symbolic links a write to a user's chosen path may follow, and how an atomic
 * replace reports a failed folder sync. The table test builds a new folder tree for each case it
 * runs, lets the case change links, modes or owners, writes through files::writeUserDestination,
 * and then compares the result, the message and the bytes on disk. Group membership comes from
 * fake names installed for the length of that test, so the outcome does not hang on the machine's
 * own accounts. The later tests change the working folder or the injected sync error and put it
 * back before they check anything.
 */
#include "tolvane/AtomicFile.h"
#include "tolvane/Files.h"

#include "OwnershipSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

namespace {

// The POSIX calls below take bytes in the file system's encoding. The temporary array lives until
// the end of the full expression, so constData() on it is valid inside the call but must not be
// kept.
QByteArray nativeName(const QString& p) { return QFile::encodeName(p); }

// Has to differ from the group 4242 of the fake user "other", since the fake names give this one
// two members. Root can chown to the bare number without such a group existing on the system.
constexpr gid_t destinationSharedGroup = 4244;

// A file that can't be opened yields a marker instead of empty bytes, so a missing file is not
// mistaken for an empty one.
QByteArray bytesAt(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The QFile destructor flushes and closes, so the bytes are in the file once this returns. A
// failed ASSERT leaves only this helper; the calling test records the failure and goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// The layout under a temporary folder: "home" (0755) holds the user's links, "shared" a folder anyone may write,
// "data/docs" the real folder the links lead to, with a file of the user's in it.
TEST(UserDestination, ExportsFollowTheUsersOwnLinksAndNoOneElses)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        const char* destination;                    // below the temporary folder
        std::function<void(const QString& base)> prepare; // after the common layout
        // Decides both the expected ok() and which contents the target must hold afterwards.
        bool written;
        QString says = {}; // in the refusal, "%1" the temporary folder
        bool needsRoot = false;
    };
    const QString othersMayChange = QStringLiteral(" may be changed by another user or group, so it is not followed");
    // The uid in the text has to match the one the cases pass to lchown and chown.
    const QString anotherUsers = QStringLiteral(" belongs to another user (uid 65534), so it is not followed");
    // The target is stored as text and a relative one is resolved from the link's own folder:
    // "../data/docs" at home/Documents leads to data/docs below the temporary folder.
    const auto link = [](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(nativeName(target).constData(), nativeName(at).constData()), 0) << at.toStdString();
    };
    const Case cases[] = {
        {"a real folder", "data/docs/mine.pdf", [](const QString&) {}, true},
        {"the user's relative link", "home/Documents/mine.pdf",
         [&](const QString& b) { link("../data/docs", b + "/home/Documents"); }, true},
        {"a chain of the user's links", "home/Docs/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Documents");
             // Two steps: home/Docs leads to home/Documents beside it, and that one to data/docs.
             link("Documents", b + "/home/Docs");
         },
         true},
        {"the user's link into a folder of the user's that others may write", "home/Documents/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Documents");
             // Only the parent is opened up; data/docs stays 0755. One such folder on the way is
             // enough for a refusal.
             ASSERT_EQ(::chmod(nativeName(b + "/data").constData(), 0777), 0);
         },
         false, "the folder \"%1/data\"" + othersMayChange},
        {"a link in a folder anyone may write", "shared/out/mine.pdf",
         [&](const QString& b) { link("../data/docs", b + "/shared/out"); }, false, "the folder \"%1/shared\"" + othersMayChange},
        {"a link deeper, behind a trusted one", "home/Documents/open/sub/mine.pdf",
         [&](const QString& b) {
             ASSERT_TRUE(QDir(b).mkpath("data/open"));
             ASSERT_EQ(::chmod(nativeName(b + "/data/open").constData(), 0777), 0);
             // The way runs home/Documents to data, then data/open, then its link sub to
             // data/docs. The first link passes, and the refusal has to name data/open, the folder
             // that holds the second one.
             link("../data", b + "/home/Documents");
             link("../docs", b + "/data/open/sub");
         },
         false, "the folder \"%1/data/open\"" + othersMayChange},
        {"the file itself a link", "home/mine.pdf", [&](const QString& b) { link("../data/docs/mine.pdf", b + "/home/mine.pdf"); },
         false},
        {"another user's link", "home/Documents/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Documents");
             // lchown changes the link itself; chown would follow it and hand over data/docs
             // instead.
             ASSERT_EQ(::lchown(nativeName(b + "/home/Documents").constData(), 65534, 65534), 0);
         },
         false, "the link \"%1/home/Documents\"" + anotherUsers, true},
        {"the user's link in another user's folder", "home/Documents/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Documents");
             // chown is not recursive, so the link inside still belongs to the user and the folder
             // alone causes the refusal.
             ASSERT_EQ(::chown(nativeName(b + "/home").constData(), 65534, 65534), 0);
         },
         false, "the folder \"%1/home\"" + anotherUsers, true},
        {"the user's link into the user's folder the private group may write (umask 002)", "home/Desktop/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Desktop");
             // The same mode as in the next case, but the folder keeps the group it was made with,
             // so group write alone is no ground for refusal.
             ASSERT_EQ(::chmod(nativeName(b + "/data/docs").constData(), 0775), 0);
         },
         true},
        {"the user's link into a folder a group shared with another user may write", "home/Desktop/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Desktop");
             // The owner stays the user, so the refusal can come only from the group and its write
             // bit.
             ASSERT_EQ(::chown(nativeName(b + "/data/docs").constData(), ::geteuid(), destinationSharedGroup), 0);
             ASSERT_EQ(::chmod(nativeName(b + "/data/docs").constData(), 0775), 0);
         },
         false, "the folder \"%1/data/docs\"" + othersMayChange, true},
        {"the user's link into a folder on the way a group shared with another user may write", "home/Desktop/mine.pdf",
         [&](const QString& b) {
             link("../data/docs", b + "/home/Desktop");
             // Here data/docs keeps its group and mode; the shared group sits on its parent.
             ASSERT_EQ(::chown(nativeName(b + "/data").constData(), ::geteuid(), destinationSharedGroup), 0);
             ASSERT_EQ(::chmod(nativeName(b + "/data").constData(), 0775), 0);
         },
         false, "the folder \"%1/data\"" + othersMayChange, true},
        // A loop is no refusal of the rule's: the system's words for it.
        {"a loop of the user's links", "home/Desktop/mine.pdf", [&](const QString& b) { link("Desktop", b + "/home/Desktop"); }, false,
         QString::fromLocal8Bit(std::strerror(ELOOP))},
        // The home lies in the shared temporary folder, as a guest session's does: the way passes that sticky
        // folder, which keeps the user's own folder in it.
        {"the user's absolute link through the shared temporary folder", "home/Desktop/mine.pdf",
         [&](const QString& b) { link(b + "/data/docs", b + "/home/Desktop"); }, true},
    };
    // The user's primary group is the user's alone; destinationSharedGroup has another member.
    const mavreltest::UseNames groups(mavreltest::FakeNames()
                                          .user("user", ::geteuid(), ::getegid())
                                          .user("other", 4242, 4242)
                                          .group("shared", destinationSharedGroup, {"user", "other"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue; // ownership by another user needs chown; CI runs these as root
        // Made anew for each case and removed at the end of the round, so links, modes and owners
        // don't carry over.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString base = dir.path();
        ASSERT_TRUE(QDir(base).mkpath("home"));
        ASSERT_TRUE(QDir(base).mkpath("shared"));
        ASSERT_TRUE(QDir(base).mkpath("data/docs"));
        // Modes are set with chmod because those of newly made folders depend on the umask; under
        // 002, for instance, they would come out group-writable.
        ASSERT_EQ(::chmod(nativeName(base + "/home").constData(), 0755), 0);
        ASSERT_EQ(::chmod(nativeName(base + "/shared").constData(), 0777), 0);
        ASSERT_EQ(::chmod(nativeName(base + "/data").constData(), 0755), 0);
        ASSERT_EQ(::chmod(nativeName(base + "/data/docs").constData(), 0755), 0);
        writeBytes(base + "/data/docs/mine.pdf", "before");
        // Runs last, since the cases link to the folders made above and override their modes.
        c.prepare(base);

        const auto result = files::writeUserDestination(base + "/" + c.destination, "after");
        EXPECT_EQ(result.ok(), c.written) << result.message.toStdString();
        // A case without a text, such as the file that is itself a link, is checked only by its
        // result and the bytes on disk.
        if (!c.says.isEmpty()) {
            EXPECT_TRUE(result.message.contains(c.says.arg(base))) << result.message.toStdString();
            // Compares two yes-or-no answers, so the wording must also be absent where it isn't
            // expected: the loop case fails if its message speaks of a folder that may be changed.
            EXPECT_EQ(result.message.contains(QStringLiteral("may be changed")), c.says.contains(QStringLiteral("may be changed")))
                << result.message.toStdString();
            // A refusal of the rule's says what the user can do.
            EXPECT_EQ(result.message.endsWith(QStringLiteral("so it is not followed. Choose a folder only you may change.")),
                      c.says.contains(QStringLiteral("may be changed")) || c.says.contains(QStringLiteral("belongs to another user")))
                << result.message.toStdString();
        }
        // The written cases all lead to this one file by their different ways, and a refusal must
        // leave its old contents untouched.
        EXPECT_EQ(bytesAt(base + "/data/docs/mine.pdf"), c.written ? QByteArray("after") : QByteArray("before"));
    }
}

// A relative destination is taken from the working folder, as the dialogs' answers are.
TEST(UserDestination, ARelativeDestinationIsMadeAbsolute)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto result = files::writeUserDestination("report.pdf", "x");
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is removed.
    QDir::setCurrent(before);
    EXPECT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(bytesAt(dir.filePath("report.pdf")), "x");
}

// The folder's sync after the rename fails: the new contents are in place, so the outcome is "written, not
// durable", never a failure that would have the caller report a lost write.
TEST(AtomicFileDurability, AFailedFolderSyncAfterTheRenameStillCountsAsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("store.json");
    writeBytes(path, "old");
    struct Case {
        // The errno the folder sync is made to fail with; 0 leaves the sync alone.
        int syncError;
        atomicfile::Error error;
        bool durable;
    };
    for (const Case& c : {Case{0, atomicfile::Error::none, true}, Case{EIO, atomicfile::Error::notDurable, false}}) {
        atomicfile::testing::failFolderSync(c.syncError);
        // The number makes each round's contents differ from the last, so the bytes read back
        // below must come from this replace.
        const auto result = atomicfile::replace(path, QByteArray("new ") + QByteArray::number(c.syncError));
        // Switched off before the checks, so the injected error does not reach the replace after
        // the loop or other tests.
        atomicfile::testing::failFolderSync(0);
        EXPECT_EQ(result.error, c.error) << c.syncError;
        // ok() holds for notDurable too, although error is set; only durable() and the message
        // tell the two outcomes apart.
        EXPECT_TRUE(result.ok()) << c.syncError;
        EXPECT_EQ(result.durable(), c.durable) << c.syncError;
        EXPECT_EQ(result.message.isEmpty(), c.durable) << c.syncError;
        EXPECT_EQ(bytesAt(path), QByteArray("new ") + QByteArray::number(c.syncError));
    }
    // The rest of the writer's refusals stay failures.
    EXPECT_FALSE(atomicfile::replace(dir.filePath("missing/x"), "x").ok());
}
