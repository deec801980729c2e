#pragma once
// The preferences file, kept in memory and saved whole through the program's one atomic writer.
// The text is Qt's own INI form (so the file stays readable by QSettings): it is produced in a private scratch
// folder, read back and compared with the values, and only then handed to the writer. A save that fails leaves
// the stored file and the value in memory as they were, and the caller gets the reason.
#include "tolvane/AtomicFile.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <mutex>

class QSettings;

namespace mavrel::shell {

class PreferencesFile {
public:
    // Takes the path and the current values of `settings`; the file is never written through it.
    explicit PreferencesFile(const QSettings& settings);
    explicit PreferencesFile(const QString& path);

    QString path() const { return path_; }
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    // An invalid value removes the key.
    tolvane::atomicfile::Result set(const QString& key, const QVariant& value);

    // The bytes of the INI text for `values`, checked by reading them back; none with the reason in *error.
    static std::optional<QByteArray> encode(const QVariantMap& values, QString* error);

    using Writer = std::function<tolvane::atomicfile::Result(const QString& path, const QByteArray& bytes)>;
    // Tests replace the writer to simulate a full disk.
    void setWriterForTesting(Writer writer) { writer_ = std::move(writer); }

private:
    void load(const QSettings& settings);

    QString path_;
    mutable std::mutex mutex_;
    QVariantMap values_;
    Writer writer_;
};

} // namespace mavrel::shell
