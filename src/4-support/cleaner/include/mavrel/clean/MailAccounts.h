#pragma once
// The mail accounts of the user, read from the accounts database: every top-level account with a description
// and the identifiers of its sub-accounts that serve mail (each names a folder of the message store). The
// database is only ever opened read-only; any failure gives no accounts.
#include "mavrel/clean/MailAttachments.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace mavrel::clean {

// One row of the accounts table, as far as the reader needs it.
struct MailAccountRecord {
    qint64 privateKey = 0;
    std::optional<QByteArray> dataClassProperties;
    std::optional<qint64> parentAccount;
    QString identifier;
    std::optional<QString> accountDescription;
};

// "<home>/Library/Accounts/Accounts4.sqlite"
QString mailAccountsDatabasePath(const QString& home);

// The rows of the accounts database in its own order; none when the file is missing, not a regular file, too
// large or unreadable (warned). Rows without their required columns are skipped; at most `maximumRows`.
inline constexpr int mailAccountsMaximumRows = 10000;
std::optional<std::vector<MailAccountRecord>> readMailAccountRecords(const QString& databasePath);

// The accounts that own at least one mail sub-account, children in record order (grouping only, no I/O).
std::vector<MailAccount> mailAccountsFromRecords(const std::vector<MailAccountRecord>& records);

// True when a keyed archive's top-level object is a dictionary with text keys among which is the mail data
// class. Damaged, hostile or other archives give false.
bool dataClassesServeMail(const QByteArray& archive);
// The keys of a keyed archive whose top-level object is a dictionary with text keys; none otherwise.
std::optional<QStringList> archivedDictionaryKeys(const QByteArray& archive);

// The whole reader, for the cleaner's scan.
std::vector<MailAccount> readMailAccounts(const QString& home);

} // namespace mavrel::clean
