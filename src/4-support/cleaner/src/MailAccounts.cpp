#include "mavrel/clean/MailAccounts.h"

#include <mavrel/PropertyList.h>
#include <tolvane/Log.h>

#include <QFile>
#include <QHash>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>

namespace mavrel::clean {

namespace {

// An accounts database is a few hundred kilobytes; anything far larger is not one.
constexpr qint64 mailAccountsMaximumFileBytes = 64LL * 1024 * 1024;

// The object a UID refers to, or null.
const PlistValue* archivedObject(const PlistValue::Array& objects, const PlistValue* ref)
{
    if (!ref || !ref->uid() || *ref->uid() >= objects.size())
        return nullptr;
    return &objects[static_cast<std::size_t>(*ref->uid())];
}

// A text object: a plain string, or a mutable string's "NS.string".
std::optional<QString> archivedText(const PlistValue::Array& objects, const PlistValue* ref)
{
    const PlistValue* object = archivedObject(objects, ref);
    if (!object)
        return std::nullopt;
    if (auto s = object->string(); s && *s != QLatin1String("$null"))
        return s;
    if (const PlistValue* inner = object->find(QStringLiteral("NS.string")))
        return inner->string();
    return std::nullopt;
}

bool archivedIsDictionaryClass(const PlistValue::Array& objects, const PlistValue& object)
{
    const PlistValue* cls = archivedObject(objects, object.find(QStringLiteral("$class")));
    if (!cls)
        return false;
    const PlistValue* classes = cls->find(QStringLiteral("$classes"));
    if (classes && classes->array()) {
        for (const auto& c : *classes->array()) {
            if (c.string() == QStringLiteral("NSDictionary"))
                return true;
        }
    }
    const auto name = cls->find(QStringLiteral("$classname")) ? cls->find(QStringLiteral("$classname"))->string() : std::nullopt;
    return name == QStringLiteral("NSDictionary") || name == QStringLiteral("NSMutableDictionary");
}

// A text column, or none for NULL and other types.
std::optional<QString> mailColumnText(sqlite3_stmt* st, int column)
{
    if (column < 0 || sqlite3_column_type(st, column) != SQLITE_TEXT)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(st, column));
}

std::optional<qint64> mailColumnInteger(sqlite3_stmt* st, int column)
{
    if (column < 0 || sqlite3_column_type(st, column) != SQLITE_INTEGER)
        return std::nullopt;
    return static_cast<qint64>(sqlite3_column_int64(st, column));
}

struct MailSqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct MailSqliteFinalize {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

} // namespace

QString mailAccountsDatabasePath(const QString& home)
{
    return home + QStringLiteral("/Library/Accounts/Accounts4.sqlite");
}

std::optional<QStringList> archivedDictionaryKeys(const QByteArray& archive)
{
    PlistValue root;
    try {
        root = PropertyList::parse(archive);
    } catch (const PropertyListError&) {
        return std::nullopt;
    }
    const PlistValue* objectsValue = root.find(QStringLiteral("$objects"));
    const PlistValue* top = root.find(QStringLiteral("$top"));
    if (!objectsValue || !objectsValue->array() || !top)
        return std::nullopt;
    const PlistValue::Array& objects = *objectsValue->array();
    const PlistValue* object = archivedObject(objects, top->find(QStringLiteral("root")));
    if (!object || !object->dictionary() || !archivedIsDictionaryClass(objects, *object))
        return std::nullopt;
    const PlistValue* keys = object->find(QStringLiteral("NS.keys"));
    if (!keys || !keys->array())
        return std::nullopt;
    QStringList out;
    for (const auto& ref : *keys->array()) {
        auto text = archivedText(objects, &ref);
        if (!text)
            return std::nullopt; // a key that is not text: not a dictionary with text keys
        out << *text;
    }
    return out;
}

bool dataClassesServeMail(const QByteArray& archive)
{
    const auto keys = archivedDictionaryKeys(archive);
    return keys && keys->contains(QStringLiteral("com.apple.Dataclass.Mail"));
}

std::optional<std::vector<MailAccountRecord>> readMailAccountRecords(const QString& databasePath)
{
    const QByteArray path = QFile::encodeName(databasePath);
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return std::nullopt; // no database: no accounts, nothing to say
    if (!S_ISREG(st.st_mode) || st.st_size > mailAccountsMaximumFileBytes) {
        tolvane::logWarn(QStringLiteral("Error when reading database: not a regular file of a plausible size"));
        return std::nullopt;
    }
    sqlite3* raw = nullptr;
    // A plain path (no URI form) opened read-only: nothing is ever written, not even a journal.
    const int opened = sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, MailSqliteClose> db(raw);
    if (opened != SQLITE_OK) {
        tolvane::logWarn(QStringLiteral("Error when reading database: ") + QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory"));
        return std::nullopt;
    }
    sqlite3_stmt* rawSt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT * FROM ZACCOUNT", -1, &rawSt, nullptr) != SQLITE_OK) {
        tolvane::logWarn(QStringLiteral("Error when reading database: ") + QString::fromUtf8(sqlite3_errmsg(db.get())));
        return std::nullopt;
    }
    std::unique_ptr<sqlite3_stmt, MailSqliteFinalize> stmt(rawSt);
    QHash<QString, int> column;
    for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i)
        column.insert(QString::fromUtf8(sqlite3_column_name(stmt.get(), i)), i);
    const auto at = [&](const char* name) { return column.value(QString::fromLatin1(name), -1); };
    std::vector<MailAccountRecord> records;
    int rc = SQLITE_ROW;
    while (records.size() < static_cast<std::size_t>(mailAccountsMaximumRows) && (rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        auto key = mailColumnInteger(stmt.get(), at("Z_PK"));
        auto identifier = mailColumnText(stmt.get(), at("ZIDENTIFIER"));
        if (!key || !identifier)
            continue; // a row without its required columns is skipped
        MailAccountRecord r;
        r.privateKey = *key;
        r.identifier = *identifier;
        r.parentAccount = mailColumnInteger(stmt.get(), at("ZPARENTACCOUNT"));
        r.accountDescription = mailColumnText(stmt.get(), at("ZACCOUNTDESCRIPTION"));
        if (const int c = at("ZDATACLASSPROPERTIES"); c >= 0 && sqlite3_column_type(stmt.get(), c) == SQLITE_BLOB)
            r.dataClassProperties = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt.get(), c)), sqlite3_column_bytes(stmt.get(), c));
        records.push_back(std::move(r));
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        tolvane::logWarn(QStringLiteral("Error when reading database: ") + QString::fromUtf8(sqlite3_errmsg(db.get())));
        return std::nullopt;
    }
    return records;
}

std::vector<MailAccount> mailAccountsFromRecords(const std::vector<MailAccountRecord>& records)
{
    std::vector<std::pair<QString, qint64>> children;
    for (const auto& r : records) {
        if (r.parentAccount && r.dataClassProperties && dataClassesServeMail(*r.dataClassProperties))
            children.emplace_back(r.identifier, *r.parentAccount);
    }
    std::vector<MailAccount> parents;
    QHash<qint64, std::size_t> parentIndex;
    for (const auto& r : records) {
        if (!r.parentAccount && r.accountDescription && !parentIndex.contains(r.privateKey)) {
            parentIndex.insert(r.privateKey, parents.size());
            parents.push_back({*r.accountDescription, {}});
        }
    }
    for (const auto& [identifier, parent] : children) {
        if (auto it = parentIndex.find(parent); it != parentIndex.end())
            parents[*it].identifiers << identifier;
    }
    tolvane::logInfo(QStringLiteral("Fetched %1 account records. %2 parents, %3 children.").arg(records.size()).arg(parents.size()).arg(children.size()));
    std::erase_if(parents, [](const MailAccount& a) { return a.identifiers.isEmpty(); });
    return parents;
}

std::vector<MailAccount> readMailAccounts(const QString& home)
{
    const auto records = readMailAccountRecords(mailAccountsDatabasePath(home));
    if (!records)
        return {};
    tolvane::logInfo(QStringLiteral("Fetched %1 account records.").arg(records->size()));
    return mailAccountsFromRecords(*records);
}

} // namespace mavrel::clean
