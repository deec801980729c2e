#pragma once
// The application's stored settings that the monitor follows: one file per key in the settings folder, written
// through the atomic writer (tolvane/AtomicFile.h): a kill or a full disk during a write leaves the old text.
// A write is in memory (and announced) at once; the files are saved a moment later on the store's own queue,
// once per burst of changes, so the GUI thread that makes the change never writes; flush() and the destructor
// save what is pending.
#include "mavrel/monitor/panels/MonitorSettings.h"
#include "tolvane/AtomicFile.h"
#include "tolvane/DeferredSave.h"
#include "tolvane/Reactive.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace mavrel {

class MonitorSettingsStore {
public:
    // Keys are plain names ([A-Za-z0-9_]); anything else is refused, so a key can never reach outside the folder.
    explicit MonitorSettingsStore(QString folder);
    // Saves what is still pending.
    ~MonitorSettingsStore();
    MonitorSettingsStore(const MonitorSettingsStore&) = delete;
    MonitorSettingsStore& operator=(const MonitorSettingsStore&) = delete;
    // The user's settings folder (XDG config home, "Mavrel"), where the application's store lives.
    static QString userFolder();

    // A settings file larger than this is not read.
    static constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;

    const QString& folder() const { return folder_; }
    // None when nothing is stored. A text not saved yet reads as written. A file that cannot be read (not a regular
    // file, over the cap, unreadable) is moved aside under the backup name, logged, and reads as none.
    std::optional<QByteArray> read(const QString& key) const;
    // False (and logged) when the key is refused. The file is saved later (see above); a save that fails is
    // logged, keeps the old text, and the change stays pending: it is tried again on its own (with back-off), with
    // the next change, and at the last flush.
    bool write(const QString& key, const QByteArray& text);
    // Saves the pending changes now and waits for it; false (logged) when one of them could not be saved.
    bool flush();
    // How long a change waits for the next one before the files are saved.
    static constexpr std::chrono::milliseconds defaultSaveDelay{500};
    void setSaveDelay(std::chrono::milliseconds delay) { saver_.setDelay(delay); }
    void setRetryDelays(std::chrono::milliseconds first, std::chrono::milliseconds last) { saver_.setRetryDelays(first, last); }
    // True while the key holds a text that its file does not hold yet.
    bool isPending(const QString& key) const;
    // Keeps a copy of a text beside the key ("<key>.backup-<UTC time>.json"); answers the file written, if any.
    std::optional<QString> backup(const QString& key, const QByteArray& text);
    // Every text written under the key, on the writing thread.
    tolvane::Publisher<QByteArray> changes(const QString& key) const;

    bool boolValue(const QString& key, bool fallback) const;
    bool setBool(const QString& key, bool value); // false when it could not be stored (logged)

    static bool isValidKey(const QString& key);

    // What the default panels of the models read from this store are fitted to: the program sets a query over its
    // hardware models, tests their own; without one, the machine's power sources and no sensors.
    void setHardwareQuery(std::function<panelDefaults::MachineHardware()> query);
    panelDefaults::MachineHardware hardware() const;

private:
    QString path(const QString& key) const;
    QString backupPath(const QString& key) const;
    void setAside(const QString& key, const QString& reason) const;
    tolvane::atomicfile::Result storeFile(const QString& file, const QByteArray& text);
    // On the save's queue: writes the pending texts.
    bool savePending();

    QString folder_;
    mutable std::mutex mutex_;
    std::map<QString, QByteArray> pending_; // written, not saved yet
    tolvane::Subject<std::pair<QString, QByteArray>> written_;
    std::function<panelDefaults::MachineHardware()> hardwareQuery_;
    // Last: its delayed saves, which read the members above, go first.
    tolvane::DeferredSave saver_{"Monitor Settings", defaultSaveDelay, [this] { return savePending(); }};
};

// The typed keys of the monitor.
namespace monitorKeys {
inline const QString monitorSettings = QStringLiteral("monitorSettings");
inline const QString enableMonitor = QStringLiteral("enableMonitor");

// The stored model, or the default model when nothing usable is stored.
std::shared_ptr<MonitorSettings> readModel(const MonitorSettingsStore& store, DecodeReport* report = nullptr, bool* usable = nullptr);
// Encodes and stores the model. When it cannot be encoded the stored text is kept and the failure logged.
bool writeModel(MonitorSettingsStore& store, const MonitorSettings& model);
// The current model at once, then a freshly decoded model for every write.
tolvane::Publisher<std::shared_ptr<MonitorSettings>> modelPublisher(const MonitorSettingsStore& store);
// "enableMonitor" (default true): the current value at once, then every write.
tolvane::Publisher<bool> enablePublisher(const MonitorSettingsStore& store);
} // namespace monitorKeys

} // namespace mavrel
