/*
 * Checks how mail accounts are found, from the inside out: first whether an account's archived
 * data classes name mail, then how child records are grouped under their parents, and last the
 * reading of a whole SQLite database. The archives are made in memory, the databases inside a
 * temporary tree. In all three, damaged, missing or unsuitable input has to end in no mail or no
 * accounts.
 */
#include "ScanTree.h"
#include "KeyedArchive.h"

#include "mavrel/clean/MailAccounts.h"

#include <sqlite3.h>

#include <random>

using namespace mavrel::clean;

namespace {

const QString mailClass = "com.apple.Dataclass.Mail";

// An optional left empty is stored as SQL NULL. The fields stand in another order than those of
// MailAccountRecord, where the data classes come second.
struct AccountRow {
    qint64 key;
    std::optional<qint64> parent;
    QString identifier;
    std::optional<QString> description;
    std::optional<QByteArray> classes;
};

// Writes an accounts database inside the test's own folder.
void writeAccountsDatabase(const QString& path, const std::vector<AccountRow>& rows)
{
    sqlite3* db = nullptr;
    // The ASSERT macros return from this function only, so a caller goes on after a failure here.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE ZACCOUNT (Z_PK INTEGER PRIMARY KEY, ZACTIVE INTEGER, ZAUTHENTICATED INTEGER, ZDATACLASSPROPERTIES BLOB,"
                           " ZACCOUNTTYPE INTEGER, ZPARENTACCOUNT INTEGER, ZIDENTIFIER VARCHAR, ZUSERNAME VARCHAR, ZOWNINGBUNDLEID VARCHAR,"
                           " ZACCOUNTDESCRIPTION VARCHAR, ZAUTHENTICATIONTYPE VARCHAR)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const auto& r : rows) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO ZACCOUNT (Z_PK, ZACTIVE, ZAUTHENTICATED, ZACCOUNTTYPE, ZPARENTACCOUNT, ZIDENTIFIER,"
                                         " ZACCOUNTDESCRIPTION, ZDATACLASSPROPERTIES) VALUES (?, 1, 1, 1, ?, ?, ?, ?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int64(st, 1, r.key);
        r.parent ? sqlite3_bind_int64(st, 2, *r.parent) : sqlite3_bind_null(st, 2);
        // These byte arrays are named so that they outlive the bind calls; SQLITE_TRANSIENT then
        // makes SQLite take its own copy.
        const QByteArray id = r.identifier.toUtf8(), desc = r.description.value_or(QString()).toUtf8();
        sqlite3_bind_text(st, 3, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        r.description ? sqlite3_bind_text(st, 4, desc.constData(), int(desc.size()), SQLITE_TRANSIENT) : sqlite3_bind_null(st, 4);
        r.classes ? sqlite3_bind_blob(st, 5, r.classes->constData(), int(r.classes->size()), SQLITE_TRANSIENT) : sqlite3_bind_null(st, 5);
        // An EXPECT, so that the statement is still finalized and the database closed when an
        // insert fails.
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// Makes the order of the accounts irrelevant while that of each account's identifiers still
// counts. Of two accounts with one name the later would replace the earlier, so the tests use
// distinct names.
std::map<QString, QStringList> accountMap(const std::vector<MailAccount>& accounts)
{
    std::map<QString, QStringList> out;
    for (const auto& a : accounts)
        out[a.name] = a.identifiers;
    return out;
}

} // namespace

TEST(MailAccounts, KeyedArchivesServeMailOnlyAsDictionariesWithTheMailKey)
{
    EXPECT_EQ(archivedDictionaryKeys(keyedArchive({"a", mailClass})), (QStringList{"a", mailClass}));
    EXPECT_TRUE(dataClassesServeMail(keyedArchive({"com.apple.Dataclass.Calendars", mailClass})));
    EXPECT_TRUE(dataClassesServeMail(keyedArchive({mailClass}, "NSDictionary")));
    EXPECT_FALSE(dataClassesServeMail(keyedArchive({"com.apple.Dataclass.Calendars"})));
    EXPECT_FALSE(dataClassesServeMail(keyedArchive({mailClass}, "NSArray", true)));  // an array holding the text
    EXPECT_FALSE(dataClassesServeMail(keyedArchive({mailClass}, "NSSet")));          // keys, but not a dictionary
    EXPECT_FALSE(dataClassesServeMail(keyedArchive(QStringList{"Mail"}))); // a different text
    // The trailer is read from the file's end, so with five bytes gone the last 32 start inside
    // the offset table and each field is read from the wrong place.
    QByteArray damaged = keyedArchive({mailClass});
    damaged.chop(5);
    EXPECT_FALSE(dataClassesServeMail(damaged));
    EXPECT_FALSE(dataClassesServeMail(QByteArray()));
    EXPECT_FALSE(dataClassesServeMail("<plist><dict/></plist>"));
}

TEST(MailAccounts, HostileArchivesEndWithoutServingMail)
{
    // Objects that refer to themselves: an array holding itself as the dictionary's keys, and a class
    // reference that points back at the dictionary.
    {
        BinaryPlistWriter w;
        // Taken before the array is added, this is the index the array then gets: 0, so its one
        // element is itself.
        const int self = w.nextIndex();
        const int loop = w.array({self});
        const int root = w.dict({{w.text("NS.keys"), loop}, {w.text("$class"), w.uid(1)}});
        const int top = w.dict({{w.text("$top"), w.dict({{w.text("root"), w.uid(0)}})}, {w.text("$objects"), w.array({root})}});
        EXPECT_FALSE(dataClassesServeMail(w.finish(top)));
    }
    {
        BinaryPlistWriter w;
        const int self = w.nextIndex();
        // Object 0 is a dictionary whose only key and only value are object 0, and it is the top
        // object too.
        const int cyclic = w.dict({{self, self}});
        EXPECT_FALSE(dataClassesServeMail(w.finish(cyclic)));
    }
    // Every archive made by flipping, cutting or repeating bytes of a mail archive is read to an end; none that
    // lost the mail key's text can serve mail.
    const QByteArray good = keyedArchive({"com.apple.Dataclass.Calendars", mailClass});
    // Without this the rounds below could pass just because no archive ever serves mail.
    ASSERT_TRUE(dataClassesServeMail(good));
    // A fixed seed gives the same numbers on each run, so a round named in a failure can be
    // repeated with the same build.
    std::mt19937 random(20261216);
    // Gives a position from 0 to n - 1; the lower bound of 1 keeps the remainder from dividing by
    // zero.
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint32(std::max<qsizetype>(n, 1))); };
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes = good;
        const int edits = 1 + int(random() % 4);
        // Truncating may leave nothing, and the other edits need a byte to index, so an empty
        // array ends the edits early.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            switch (random() % 4) {
            case 0: bytes[pick(bytes.size())] = char(random()); break;
            case 1: bytes.truncate(pick(bytes.size())); break;
            // Copies 1 to 16 bytes to another place, fewer where the end cuts them short, which
            // shifts what follows away from its recorded offset.
            case 2: bytes.insert(pick(bytes.size()), bytes.mid(pick(bytes.size()), 1 + pick(16))); break;
            // Hits one of the last 32 bytes, where an FF can turn a size, a count or the table's
            // position into a huge number.
            default: bytes[bytes.size() - 1 - pick(std::min<qsizetype>(bytes.size(), 32))] = char(0xFF); break; // the trailer
            }
        }
        const bool serves = dataClassesServeMail(bytes);
        // Checked one way only: an edit may miss everything that matters, so an altered archive is
        // allowed to serve mail as long as the text is still there.
        if (serves) {
            EXPECT_TRUE(bytes.contains(mailClass.toLatin1())) << "round " << round;
        }
    }
}

TEST(MailAccounts, AccountsAreGroupedFromTheirMailChildren)
{
    const QByteArray mail = keyedArchive({mailClass}), notes = keyedArchive({"com.apple.Dataclass.Notes"});
    // Each record gives key, data classes, parent key, identifier and description.
    const std::vector<MailAccountRecord> records{
        {1, {}, {}, "top-1", "Work"},
        {2, mail, 1, "W-A", {}},
        {3, notes, 1, "W-notes", {}},                 // serves something else
        {4, mail, 1, "W-B", {}},                      // second child, after the first
        {5, {}, {}, "top-2", "Lonely"},               // no mail child: not returned
        {6, {}, {}, "top-3", {}},                     // no description: not a parent
        {7, mail, 6, "orphan-1", {}},
        {8, mail, 99, "orphan-2", {}},                // parent key matches nothing
        {9, mail, {}, "mail-top", "Mail Top"},        // serves mail without a parent: not a child
        {10, mail, 9, "M-1", {}},
        {11, keyedArchive(QStringList{}), 9, "M-empty", {}},
        {12, {}, 9, "M-none", {}},                    // no data classes at all
    };
    // Children keep the order of their records. Account 9 appears through its child 10 alone; its
    // own identifier "mail-top" is not in the list.
    EXPECT_EQ(accountMap(mailAccountsFromRecords(records)),
              (std::map<QString, QStringList>{{"Work", {"W-A", "W-B"}}, {"Mail Top", {"M-1"}}}));
}

TEST(MailAccounts, TheDatabaseIsReadReadOnlyAndEveryFailureGivesNoAccounts)
{
    ScanTree t;
    t.folder("home/user/Library/Accounts");
    const QString home = t.root() + "/home/user";
    const QString path = mailAccountsDatabasePath(home);
    EXPECT_TRUE(readMailAccounts(home).empty()); // no database
    writeAccountsDatabase(path, {{1, {}, "top", "Personal", {}}, {2, 1, "ABC-1", {}, keyedArchive({mailClass})}});
    // Made read-only once the rows are written, so a reader asking for write access is refused.
    // Root is not held back by these bits, which is why the bytes are compared as well.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(accountMap(readMailAccounts(home)), (std::map<QString, QStringList>{{"Personal", {"ABC-1"}}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // SQLite puts its rollback journal beside the database under this name, so one left here would
    // mean a write was begun.
    EXPECT_FALSE(QFile::exists(path + "-journal"));

    // Not a database, or a link in its place: nothing.
    ScanTree other;
    other.folder("home/user/Library/Accounts");
    // The name is written out and has to match what mailAccountsDatabasePath returns; otherwise
    // this would pass merely because no database is there.
    other.file("home/user/Library/Accounts/Accounts4.sqlite", 100);
    EXPECT_TRUE(readMailAccounts(other.root() + "/home/user").empty());
    ScanTree linked;
    linked.folder("home/user/Library/Accounts");
    // The link leads to the database that was read successfully above, so the refusal comes from
    // the link and not from what it leads to.
    linked.link(QFile::encodeName(path), "home/user/Library/Accounts/Accounts4.sqlite");
    // Asks for the records themselves, since an empty account list could also come from a database
    // that was read but holds no mail.
    EXPECT_FALSE(readMailAccountRecords(mailAccountsDatabasePath(linked.root() + "/home/user")).has_value());
}
