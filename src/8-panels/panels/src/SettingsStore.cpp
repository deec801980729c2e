/*
 * Keeps each setting as a file of its own in one folder and tells subscribers of every write that
 * reached the disk. Nothing is cached: a read opens the file again, and one mutex keeps reads,
 * writes and backups of a store apart. The functions at the end put the monitor model and its
 * enable switch on top of this, with publishers that give the current value first and then each
 * later write made through the same store object.
 */
#include "mavrel/monitor/panels/SettingsStore.h"

#include "tolvane/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace mavrel {

SettingsStore::SettingsStore(QString folder) : folder_(std::move(folder)) {}

SettingsStore& SettingsStore::shared()
{
    static SettingsStore store(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Mavrel"));
    return store;
}

bool SettingsStore::isValidKey(const QString& key)
{
    // The key becomes part of a file name, so the form has no separator and no dot: "../x" fails,
    // as do an empty key and one of 65 letters.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return form.match(key).hasMatch();
}

QString SettingsStore::path(const QString& key) const { return folder_ + QLatin1Char('/') + key + QStringLiteral(".json"); }

std::optional<QByteArray> SettingsStore::read(const QString& key) const
{
    if (!isValidKey(key))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    QFile f(path(key));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty array, not nullopt.
    return f.readAll();
}

bool SettingsStore::write(const QString& key, const QByteArray& text)
{
    if (!isValidKey(key)) {
        logError(QStringLiteral("Refused to store the setting key %1.").arg(key));
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        QDir().mkpath(folder_);
        // The text goes to a temporary file that takes the real name only at commit, so a failure
        // on the way leaves the earlier setting whole.
        QSaveFile f(path(key));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
            logError(QStringLiteral("Could not store the setting %1: %2.").arg(key, f.errorString()));
            return false;
        }
    }
    // Sent after the lock's block has ended, since a receiver may read or write this store in its
    // turn.
    written_.send({key, text});
    return true;
}

std::optional<QString> SettingsStore::backup(const QString& key, const QByteArray& text)
{
    if (!isValidKey(key))
        return std::nullopt;
    // In UTC to the millisecond: 14:07:09.042 ends the stamp with T140709042. The dot and hyphen
    // in the file's name keep a backup out of reach of read() and write().
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
    const QString file = folder_ + QLatin1Char('/') + key + QStringLiteral(".backup-") + stamp + QStringLiteral(".json");
    std::lock_guard lock(mutex_);
    QDir().mkpath(folder_);
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        logError(QStringLiteral("Could not back up the setting %1: %2.").arg(key, f.errorString()));
        return std::nullopt;
    }
    return file;
}

tolvane::Publisher<QByteArray> SettingsStore::changes(const QString& key) const
{
    return written_.publisher().filter([key](const std::pair<QString, QByteArray>& w) { return w.first == key; }).map(
        [](const std::pair<QString, QByteArray>& w) { return w.second; });
}

bool SettingsStore::boolValue(const QString& key, bool fallback) const
{
    const auto text = read(key);
    if (!text)
        return fallback;
    // " true\n" counts as true; "True" or "1" gives the fallback.
    const QByteArray t = text->trimmed();
    if (t == "true")
        return true;
    if (t == "false")
        return false;
    return fallback;
}

void SettingsStore::setBool(const QString& key, bool value) { write(key, value ? QByteArrayLiteral("true") : QByteArrayLiteral("false")); }

namespace monitorKeys {

std::shared_ptr<MonitorSettings> readModel(const SettingsStore& store, DecodeReport* report, bool* usable)
{
    return MonitorSettings::decodeText(store.read(monitorSettings).value_or(QByteArray()), report, usable);
}

bool writeModel(SettingsStore& store, const MonitorSettings& model)
{
    // Encoded in full before the store is touched.
    QByteArray text;
    try {
        text = model.encodeText();
    } catch (const std::exception& error) {
        logError(QStringLiteral("Could not encode the monitor model; the stored one is kept: %1.").arg(QString::fromUtf8(error.what())));
        return false;
    }
    return store.write(monitorSettings, text);
}

tolvane::Publisher<std::shared_ptr<MonitorSettings>> modelPublisher(const SettingsStore& store)
{
    // Held as a plain pointer: the store must outlive the publisher and its subscriptions.
    const SettingsStore* s = &store;
    using P = tolvane::Publisher<std::shared_ptr<MonitorSettings>>;
    return P([s](P::Receiver r) {
        // Subscribed before the first read, so that a write between the two is not missed.
        auto c = s->changes(monitorSettings).sink([r](const QByteArray& text) { r(MonitorSettings::decodeText(text)); });
        r(readModel(*s));
        return c;
    });
}

tolvane::Publisher<bool> enablePublisher(const SettingsStore& store)
{
    const SettingsStore* s = &store;
    using P = tolvane::Publisher<bool>;
    return P([s](P::Receiver r) {
        // Agrees with boolValue's fallback of true below: only "false" turns it off.
        auto c = s->changes(enableMonitor).sink([r](const QByteArray& text) { r(text.trimmed() != "false"); });
        r(s->boolValue(enableMonitor, true));
        return c;
    });
}

} // namespace monitorKeys

} // namespace mavrel
