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
    saved_ = values_;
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

std::optional<QByteArray> PreferencesFile::encode(const QVariantMap& values, QString* error, QStringList* unreadable)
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
    const auto read = tolvane::atomicfile::read(file, maxPreferencesBytes);
    if (read.result.ok() && read.missing && values.isEmpty())
        return QByteArray(); // Qt writes no file for no values
    if (!read.result.ok() || read.missing) {
        *error = read.result.ok() ? QStringLiteral("the encoded preferences vanished") : read.result.message;
        return std::nullopt;
    }
    // Whatever Qt's saver did, only a text that reads back to exactly these values is published. It is read from
    // a copy under another name: Qt keeps what it wrote to a path in memory, and would answer from that.
    const QString copy = scratch.filePath(QStringLiteral("read-back.conf"));
    if (const auto written = tolvane::atomicfile::replace(copy, read.bytes); !written.ok()) {
        *error = written.message;
        return std::nullopt;
    }
    const QSettings back(copy, QSettings::IniFormat);
    const QStringList keys = back.allKeys();
    bool same = back.status() == QSettings::NoError && keys.size() == values.size();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (back.contains(it.key()) && readsBackAs(back.value(it.key()), it.value()))
            continue;
        same = false;
        if (unreadable)
            unreadable->append(it.key());
    }
    if (!same) {
        *error = QStringLiteral("the encoded preferences did not read back as written");
        return std::nullopt;
    }
    return read.bytes;
}

void PreferencesFile::setDeferred(const QString& key, const QVariant& value)
{
    {
        std::lock_guard lock(mutex_);
        if (value.isValid())
            values_.insert(key, value);
        else
            values_.remove(key);
        pending_ = true;
    }
    saver_.changed();
}

tolvane::atomicfile::Result PreferencesFile::flush()
{
    tolvane::atomicfile::Result result;
    saver_.sync([&] { result = savePending(); });
    return result;
}

void PreferencesFile::setSaveDelay(std::chrono::milliseconds delay) { saver_.setDelay(delay); }

std::optional<QByteArray> PreferencesFile::encodeRefusingUnreadable(QVariantMap& values, QString* error)
{
    QStringList unreadable;
    auto bytes = encode(values, error, &unreadable);
    if (bytes || unreadable.isEmpty())
        return bytes;
    // One value that does not read back must not hold up the others: it goes back to what was saved.
    QVariantMap saved;
    {
        std::lock_guard lock(mutex_);
        saved = saved_;
        for (const QString& key : unreadable) {
            if (values_.value(key) != values.value(key))
                continue; // changed again since; that value is tried with the next save
            if (saved.contains(key))
                values_.insert(key, saved.value(key));
            else
                values_.remove(key);
        }
    }
    for (const QString& key : unreadable) {
        logError(QStringLiteral("Could not save the setting \"%1\": its value does not read back; the saved one is kept.").arg(key));
        if (saved.contains(key))
            values.insert(key, saved.value(key));
        else
            values.remove(key);
    }
    return encode(values, error);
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
    const auto bytes = encodeRefusingUnreadable(values, &error);
    const tolvane::atomicfile::Result result = bytes ? writer_(path_, *bytes) : tolvane::atomicfile::Result{tolvane::atomicfile::Error::ioError, error};
    if (result.ok()) {
        std::lock_guard lock(mutex_);
        saved_ = std::move(values);
    } else {
        std::lock_guard lock(mutex_);
        pending_ = true; // tried again on its own, with the next change, or at the last flush
        logError(QStringLiteral("Could not save the preferences to %1: %2; they are saved again later.").arg(path_, result.message));
    }
    return result;
}

} // namespace mavrel::shell
