/*
 * Keeps settings as one JSON file per key in a folder, with an in-memory map of texts that are not
 * yet on disk. A write goes into that map, is announced to subscribers and is saved later through
 * the saver; reads look in the map first, so they see a value before its file exists. The mutex
 * guards the map and the hardware query, and the saving path releases it while it writes. The
 * functions at the end put the monitor model and the enable switch on top of these texts. Their
 * publishers hold a plain pointer to the store, which must outlive them and their subscriptions.
 */
#include "mavrel/monitor/panels/MonitorSettingsStore.h"

#include "tolvane/AtomicFile.h"
#include "tolvane/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace mavrel {

MonitorSettingsStore::MonitorSettingsStore(QString folder) : folder_(std::move(folder)) {}

// Saves what is still pending, since texts not yet in a file would be lost with the map.
MonitorSettingsStore::~MonitorSettingsStore() { flush(); }

// The store reaches its files through no link; a configuration folder the user linked elsewhere is resolved once
// here, so the store works on the real folder.
QString MonitorSettingsStore::userFolder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The folder has to exist first: canonicalFilePath() returns an empty string for a path that
    // does not. That is also why the unresolved path serves as fallback when creation fails.
    QDir().mkpath(config);
    const QString real = QFileInfo(config).canonicalFilePath();
    return (real.isEmpty() ? config : real) + QStringLiteral("/Mavrel");
}

// The key is pasted into a file name by path() and backupPath(), so a slash or a dot does not
// match: "../x" is refused. The functions that touch files for a key from outside check this
// first.
bool MonitorSettingsStore::isValidKey(const QString& key)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return form.match(key).hasMatch();
}

QString MonitorSettingsStore::path(const QString& key) const { return folder_ + QLatin1Char('/') + key + QStringLiteral(".json"); }

QString MonitorSettingsStore::backupPath(const QString& key) const
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
    return folder_ + QLatin1Char('/') + key + QStringLiteral(".backup-") + stamp + QStringLiteral(".json");
}

std::optional<QByteArray> MonitorSettingsStore::read(const QString& key) const
{
    if (!isValidKey(key))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    // Must come before the file: until savePending() has stored the text, the file is missing or
    // holds the previous value.
    if (auto it = pending_.find(key); it != pending_.end())
        return it->second;
    // Never blocks on a FIFO, never follows a link, never takes more than the cap into memory.
    auto file = tolvane::atomicfile::read(path(key), maximumFileBytes);
    // A missing file is the normal state of an unset key, so it is neither logged nor set aside
    // like a file that fails to read.
    if (file.missing)
        return std::nullopt;
    if (file.result.ok())
        return std::move(file.bytes);
    setAside(key, file.result.message);
    return std::nullopt;
}

// Called by read() with mutex_ already held. The key's file is renamed, not copied, so the next
// read finds it missing and does not report the same failure again.
void MonitorSettingsStore::setAside(const QString& key, const QString& reason) const
{
    // What cannot be read is kept under the backup name, and the key reads as unset: the defaults are used and the
    // next write stores a fresh file.
    const QString aside = backupPath(key);
    // Both names are resolved against this one descriptor, so the rename stays inside the opened
    // folder. RENAME_NOREPLACE makes it fail rather than overwrite an earlier backup of the same
    // name; the file then stays where it is.
    const int folder = tolvane::atomicfile::openWithoutLinks(QFile::encodeName(folder_), O_PATH | O_DIRECTORY);
    const bool moved = folder >= 0
                       && ::renameat2(folder, QFile::encodeName(key + QStringLiteral(".json")).constData(), folder,
                                      QFile::encodeName(QFileInfo(aside).fileName()).constData(), RENAME_NOREPLACE)
                              == 0;
    if (folder >= 0)
        ::close(folder);
    if (moved)
        logError(QStringLiteral("Could not read the setting %1 (%2); it is kept in %3 and the defaults are used.").arg(key, reason, aside));
    else
        logError(QStringLiteral("Could not read the setting %1 (%2); the defaults are used.").arg(key, reason));
}

// True means the text was accepted, not that it is on disk; flush() tells about that. A second
// write of the same key before the save replaces the first, so just the latest text is stored.
bool MonitorSettingsStore::write(const QString& key, const QByteArray& text)
{
    if (!isValidKey(key)) {
        logError(QStringLiteral("Refused to store the setting key %1.").arg(key));
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        pending_[key] = text;
    }
    // Sent after the lock is released, so a subscriber may call read() from its receiver, and
    // after the text is pending, so that read() returns the new value.
    written_.send({key, text});
    saver_.changed();
    return true;
}

bool MonitorSettingsStore::isPending(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return pending_.count(key) > 0;
}

bool MonitorSettingsStore::flush()
{
    bool saved = true;
    // The lambda writes to a local by reference, so it has to run before sync() returns.
    saver_.sync([&] { saved = savePending(); });
    return saved;
}

bool MonitorSettingsStore::savePending()
{
    std::map<QString, QByteArray> texts;
    {
        std::lock_guard lock(mutex_);
        texts = pending_;
    }
    // Written without the lock, so a reader never waits for the disk; a text stays pending (and read from
    // memory) until its file holds it.
    bool saved = true;
    // One failed key does not stop the others. Its text stays in pending_, where read() goes on
    // finding it and the next save tries it again.
    for (const auto& [key, text] : texts) {
        const auto result = storeFile(path(key), text);
        if (!result.ok()) {
            logError(QStringLiteral("Could not store the setting %1; the stored one is kept and the change saved again later: %2.").arg(key, result.message));
            saved = false;
            continue;
        }
        std::lock_guard lock(mutex_);
        // The text is compared because write() may have replaced it during the save. If "true" was
        // being stored while "false" came in, the entry no longer matches and stays for the next
        // save; erasing by key alone would lose "false".
        if (auto it = pending_.find(key); it != pending_.end() && it->second == text)
            pending_.erase(it);
    }
    return saved;
}

tolvane::atomicfile::Result MonitorSettingsStore::storeFile(const QString& file, const QByteArray& text)
{
    // Creates the parent of the settings folder; the folder itself is left to replace() through
    // createFolder.
    QDir().mkpath(QFileInfo(folder_).path());
    return tolvane::atomicfile::replace(file, text, {.createFolder = true});
}

// Goes straight to disk and not through pending_, so a returned path means the copy was stored.
// Nothing is returned for an invalid key or a failed store, and the key's own file is not touched.
std::optional<QString> MonitorSettingsStore::backup(const QString& key, const QByteArray& text)
{
    if (!isValidKey(key))
        return std::nullopt;
    const QString file = backupPath(key);
    std::lock_guard lock(mutex_);
    const auto result = storeFile(file, text);
    if (!result.ok()) {
        logError(QStringLiteral("Could not back up the setting %1: %2.").arg(key, result.message));
        return std::nullopt;
    }
    return file;
}

// Delivers the texts written from now on and not the current value; the publishers below add that
// themselves.
tolvane::Publisher<QByteArray> MonitorSettingsStore::changes(const QString& key) const
{
    return written_.publisher().filter([key](const std::pair<QString, QByteArray>& w) { return w.first == key; }).map(
        [](const std::pair<QString, QByteArray>& w) { return w.second; });
}

// Surrounding whitespace is ignored but case counts: "true\n" is true, while "TRUE" gives the
// fallback, as does an unset key.
bool MonitorSettingsStore::boolValue(const QString& key, bool fallback) const
{
    const auto text = read(key);
    if (!text)
        return fallback;
    const QByteArray t = text->trimmed();
    if (t == "true")
        return true;
    if (t == "false")
        return false;
    return fallback;
}

void MonitorSettingsStore::setHardwareQuery(std::function<panelDefaults::MachineHardware()> query)
{
    std::lock_guard lock(mutex_);
    hardwareQuery_ = std::move(query);
}

panelDefaults::MachineHardware MonitorSettingsStore::hardware() const
{
    // The query is copied out and called without the lock, so it may take its time or use the
    // store itself. Without a query only the battery is looked up, because no sensor manager is
    // passed.
    std::function<panelDefaults::MachineHardware()> query;
    {
        std::lock_guard lock(mutex_);
        query = hardwareQuery_;
    }
    return query ? query() : panelDefaults::liveHardware(nullptr);
}

bool MonitorSettingsStore::setBool(const QString& key, bool value) { return write(key, value ? QByteArrayLiteral("true") : QByteArrayLiteral("false")); }

namespace monitorKeys {

// An unset key is turned into empty text, which decodeText() answers with the default panels for
// this hardware and usable set to false.
std::shared_ptr<MonitorSettings> readModel(const MonitorSettingsStore& store, DecodeReport* report, bool* usable)
{
    return MonitorSettings::decodeText(store.read(monitorSettings).value_or(QByteArray()), store.hardware(), report, usable);
}

bool writeModel(MonitorSettingsStore& store, const MonitorSettings& model)
{
    QByteArray text;
    // Encoding comes before any write, so a failure leaves both the pending text and the file as
    // they were.
    try {
        text = model.encodeText();
    } catch (const std::exception& error) {
        logError(QStringLiteral("Could not encode the monitor model; the stored one is kept: %1.").arg(QString::fromUtf8(error.what())));
        return false;
    }
    return store.write(monitorSettings, text);
}

tolvane::Publisher<std::shared_ptr<MonitorSettings>> modelPublisher(const MonitorSettingsStore& store)
{
    const MonitorSettingsStore* s = &store;
    using P = tolvane::Publisher<std::shared_ptr<MonitorSettings>>;
    return P([s](P::Receiver r) {
        // Subscribing before sending the current model leaves no gap in which a write could be
        // missed. Each delivery is a newly decoded object, so receivers do not share a model with
        // one another or with the writer.
        auto c = s->changes(monitorSettings).sink([r, s](const QByteArray& text) { r(MonitorSettings::decodeText(text, s->hardware())); });
        r(readModel(*s));
        return c;
    });
}

tolvane::Publisher<bool> enablePublisher(const MonitorSettingsStore& store)
{
    const MonitorSettingsStore* s = &store;
    using P = tolvane::Publisher<bool>;
    return P([s](P::Receiver r) {
        // Anything but "false" counts as enabled, which agrees with boolValue() and its fallback
        // of true: an unreadable value gives the same answer at the start and on a change.
        auto c = s->changes(enableMonitor).sink([r](const QByteArray& text) { r(text.trimmed() != "false"); });
        r(s->boolValue(enableMonitor, true));
        return c;
    });
}

} // namespace monitorKeys

} // namespace mavrel
