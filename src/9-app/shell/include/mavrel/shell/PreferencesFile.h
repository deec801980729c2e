#pragma once
// The preferences file, kept in memory and saved whole through the program's one atomic writer.
// The text is Qt's own INI form (so the file stays readable by QSettings): it is produced in a private scratch
// folder, read back and compared with the values, and only then handed to the writer. A value that does not read
// back is refused on its own (logged, its key back to what was saved) and the others are saved; a save that fails
// leaves the stored file as it was.
// Every write happens on the file's own queue. A change is in memory at once and saved a moment later, together
// with the changes that follow it closely; flush() and the destructor save what is pending.
#include "tolvane/AtomicFile.h"
#include "tolvane/DeferredSave.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <mutex>

class QSettings;

namespace mavrel::shell {

class PreferencesFile {
public:
    // Takes the path and the current values of `settings`; the file is never written through it.
    explicit PreferencesFile(const QSettings& settings);
    explicit PreferencesFile(const QString& path);
    // Saves what is still pending.
    ~PreferencesFile();
    PreferencesFile(const PreferencesFile&) = delete;
    PreferencesFile& operator=(const PreferencesFile&) = delete;

    // How long a deferred change waits for the next one before the file is saved.
    static constexpr std::chrono::milliseconds defaultSaveDelay{500};

    QString path() const { return path_; }
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    // An invalid value removes the key. The change is in memory now, the file saved later off the caller's thread
    // (see above). A save that fails is logged, and the change stays pending: it is tried again on its own (with
    // back-off), with the next change, and at the last flush.
    void setDeferred(const QString& key, const QVariant& value);
    // Saves the pending changes now and waits for it; ok when nothing was pending.
    tolvane::atomicfile::Result flush();
    void setSaveDelay(std::chrono::milliseconds delay);
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds last) { saver_.setRetryDelays(first, last); }
    // Whether no save waits to run or runs now.
    bool isIdle() const { return saver_.isIdle(); }

    // The bytes of the INI text for `values`, checked by reading them back; none with the reason in *error, and
    // the keys whose values did not read back in *unreadable.
    static std::optional<QByteArray> encode(const QVariantMap& values, QString* error, QStringList* unreadable = nullptr);

    using Writer = std::function<tolvane::atomicfile::Result(const QString& path, const QByteArray& bytes)>;
    // Tests replace the writer to simulate a full disk.
    void setWriterForTesting(Writer writer) { writer_ = std::move(writer); }

private:
    void load(const QSettings& settings);
    // On the queue: writes the values when changes are pending.
    tolvane::atomicfile::Result savePending();
    // On the queue: the bytes of `values`, without the keys whose values do not read back (put back to what
    // was saved, in `values` and in memory).
    std::optional<QByteArray> encodeRefusingUnreadable(QVariantMap& values, QString* error);

    QString path_;
    mutable std::mutex mutex_;
    QVariantMap values_;
    QVariantMap saved_; // what the file holds, as far as this object knows
    Writer writer_;
    bool pending_ = false;
    // Last: its delayed saves, which read the members above, go first.
    tolvane::DeferredSave saver_{"Preferences", defaultSaveDelay, [this] { return savePending().ok(); }};
};

} // namespace mavrel::shell
