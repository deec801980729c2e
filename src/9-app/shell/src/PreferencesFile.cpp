#include "mavrel/shell/PreferencesFile.h"

#include "tolvane/Log.h"

#include <QFile>
#include <QSettings>
#include <QFileInfo>
#include <QTemporaryDir>

namespace mavrel::shell {

namespace {

constexpr qint64 maxPreferencesBytes = 16 * 1024 * 1024;

// INI reads most values back as text; a value counts as kept when it reads back equal, or as the same text.
bool readsBackAs(const QVariant& stored, const QVariant& original)
{
    if (stored.typeId() == original.typeId())
        return stored == original;
    if (original.typeId() == QMetaType::QByteArray || stored.typeId() == QMetaType::QByteArray)
        return false;
    return stored.toString() == original.toString();
}

QString scratchParent()
{
    // The runtime folder is private to the user and lives in memory; without one, the temporary folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() || !QFileInfo(runtime).isDir() ? QString() : runtime + QStringLiteral("/mavrel-preferences-XXXXXX");
}

tolvane::atomicfile::Result writeWithAtomicFile(const QString& path, const QByteArray& bytes)
{
    tolvane::atomicfile::ReplaceOptions options;
    options.newFileMode = 0600;
    options.createFolder = true;
    return tolvane::atomicfile::replace(path, bytes, options);
}

} // namespace

PreferencesFile::PreferencesFile(const QSettings& settings) : path_(settings.fileName()), writer_(writeWithAtomicFile)
{
    load(settings);
}

PreferencesFile::PreferencesFile(const QString& path) : path_(path), writer_(writeWithAtomicFile)
{
    const QSettings settings(path, QSettings::IniFormat);
    load(settings);
}

PreferencesFile::~PreferencesFile() { flush(); }

void PreferencesFile::load(const QSettings& settings)
{
    for (const QString& key : settings.allKeys())
        values_.insert(key, settings.value(key));
}

QVariant PreferencesFile::value(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return values_.value(key);
}

bool PreferencesFile::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

std::optional<QByteArray> PreferencesFile::encode(const QVariantMap& values, QString* error)
{
    const QString parent = scratchParent();
    QTemporaryDir scratch = parent.isEmpty() ? QTemporaryDir() : QTemporaryDir(parent);
    if (!scratch.isValid()) {
        *error = QStringLiteral("no private scratch folder: %1").arg(scratch.errorString());
        return std::nullopt;
    }
    const QString file = scratch.filePath(QStringLiteral("preferences.conf"));
    {
        QSettings out(file, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            out.setValue(it.key(), it.value());
        out.sync();
        if (out.status() != QSettings::NoError) {
            *error = QStringLiteral("the preferences could not be encoded");
            return std::nullopt;
        }
    }
    // Whatever Qt's saver did, only a text that reads back to exactly these values is published.
    const QSettings back(file, QSettings::IniFormat);
    const QStringList keys = back.allKeys();
    bool same = back.status() == QSettings::NoError && keys.size() == values.size();
    for (auto it = values.begin(); same && it != values.end(); ++it)
        same = back.contains(it.key()) && readsBackAs(back.value(it.key()), it.value());
    if (!same) {
        *error = QStringLiteral("the encoded preferences did not read back as written");
        return std::nullopt;
    }
    const auto read = tolvane::atomicfile::read(file, maxPreferencesBytes);
    if (read.result.ok() && read.missing && values.isEmpty())
        return QByteArray(); // Qt writes no file for no values
    if (!read.result.ok() || read.missing) {
        *error = read.result.ok() ? QStringLiteral("the encoded preferences vanished") : read.result.message;
        return std::nullopt;
    }
    return read.bytes;
}

tolvane::atomicfile::Result PreferencesFile::set(const QString& key, const QVariant& value)
{
    tolvane::atomicfile::Result result;
    // On the queue, so that it never races a deferred save.
    saver_.sync([&] {
        std::lock_guard lock(mutex_);
        QVariantMap next = values_;
        if (value.isValid())
            next.insert(key, value);
        else
            next.remove(key);
        QString error;
        const auto bytes = encode(next, &error);
        if (!bytes) {
            result = {tolvane::atomicfile::Error::ioError, error};
            return;
        }
        result = writer_(path_, *bytes);
        if (result.ok()) {
            values_ = std::move(next);
            pending_ = false; // the deferred changes were in what was written
        }
    });
    return result;
}

void PreferencesFile::setDeferred(const QString& key, const QVariant& value)
{
    quint64 generation;
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex_);
        if (value.isValid())
            values_.insert(key, value);
        else
            values_.remove(key);
        pending_ = true;
        generation = ++generation_;
        delay = saveDelay_;
    }
    // Only the last change of a burst saves: the earlier ones find a newer generation.
    saver_.asyncAfter(std::chrono::duration<double>(delay).count(), [this, generation] {
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_)
                return;
        }
        savePending();
    });
}

tolvane::atomicfile::Result PreferencesFile::flush()
{
    tolvane::atomicfile::Result result;
    saver_.sync([&] { result = savePending(); });
    return result;
}

void PreferencesFile::setSaveDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    saveDelay_ = delay;
}

tolvane::atomicfile::Result PreferencesFile::savePending()
{
    QVariantMap values;
    {
        std::lock_guard lock(mutex_);
        if (!pending_)
            return {};
        values = values_;
        pending_ = false;
    }
    // Encoded and written without the lock: readers on the GUI thread never wait for the disk.
    QString error;
    const auto bytes = encode(values, &error);
    const tolvane::atomicfile::Result result = bytes ? writer_(path_, *bytes) : tolvane::atomicfile::Result{tolvane::atomicfile::Error::ioError, error};
    if (!result.ok()) {
        std::lock_guard lock(mutex_);
        pending_ = true; // tried again with the next change, or at the last flush
        logError(QStringLiteral("Could not save the preferences to %1: %2; they are saved again later.").arg(path_, result.message));
    }
    return result;
}

} // namespace mavrel::shell
