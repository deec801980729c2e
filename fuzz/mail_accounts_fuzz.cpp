// Feeds arbitrary bytes to the mail accounts reader: as a data-class archive, and as the accounts database
// file itself. Neither may crash, hang or write; a dictionary's keys come back only from a well-formed archive,
// and the accounts built from whatever rows were read each own at least one identifier.
#include "mavrel/clean/MailAccounts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace mavrel::clean;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto keys = archivedDictionaryKeys(bytes); keys && dataClassesServeMail(bytes) != keys->contains(QStringLiteral("com.apple.Dataclass.Mail")))
        std::abort();

    const QString path = dir.filePath(QStringLiteral("Accounts4.sqlite"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(bytes);
    }
    const auto records = readMailAccountRecords(path);
    if (records) {
        if (records->size() > static_cast<std::size_t>(mailAccountsMaximumRows))
            std::abort();
        for (const auto& account : mailAccountsFromRecords(*records)) {
            if (account.identifiers.isEmpty())
                std::abort();
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != bytes)
        std::abort(); // the reader wrote to the database
    return 0;
}
