#pragma once
// The application's preferences: typed keys over the preferences file, one change signal per key.
#include "mavrel/shell/PreferencesFile.h"
#include "mavrel/support/Temperature.h"
#include "tolvane/Reactive.h"

#include <QObject>
#include <QRectF>
#include <QSettings>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {
class MonitorSettingsStore;
}

namespace mavrel::shell {

template <class T>
struct SettingsKey {
    QString name;
    T defaultValue;
    // The stored form; nothing when the value cannot be encoded (the stored value is then kept).
    std::function<std::optional<QVariant>(const T&)> encode;
    // The value of a stored form; nothing when it does not decode (the key then reads as its default).
    std::function<std::optional<T>(const QVariant&)> decode;
};

// Sends changed() whenever its key is written or removed through the store.
class SettingsKeyNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

class AppSettings : public QObject {
    Q_OBJECT
public:
    // The user's store (QSettings of organisation "tolvane", application "Mavrel"), made once by the program's
    // start-up and handed to what reads the preferences.
    static std::unique_ptr<AppSettings> forUser();
    // A store over the file `path` with the monitor's store in a folder "monitor" beside it (tests, the gallery).
    static std::unique_ptr<AppSettings> atFile(const QString& path);

    // "enableMonitor" and "monitorSettings" live in the monitor's own store (atomic files), which the menu-bar
    // monitor follows; `monitorStore` is that store (one of its own, in the user's folder, when none is given).
    explicit AppSettings(std::unique_ptr<QSettings> settings, mavrel::MonitorSettingsStore* monitorStore = nullptr, QObject* parent = nullptr);
    ~AppSettings() override;

    template <class T>
    T value(const SettingsKey<T>& key) const
    {
        const QVariant stored = raw(key.name);
        if (!stored.isValid())
            return key.defaultValue;
        if (auto v = key.decode(stored))
            return *v;
        return key.defaultValue;
    }

    // False when the value could not be encoded (or its key was refused); the stored value is then left as it was.
    // The files (the preferences file and the monitor's store) are saved a moment later, off the GUI thread, and
    // at the latest when the stores go; a save that fails is logged and tried again.
    template <class T>
    bool setValue(const SettingsKey<T>& key, const T& value)
    {
        auto encoded = key.encode(value);
        if (!encoded) {
            logEncodingFailure(key.name);
            return false;
        }
        if (!encoded->isValid())
            return removeRaw(key.name);
        return setRaw(key.name, *encoded);
    }

    bool contains(const QString& name) const;
    // The monitor's store these settings write its two keys to.
    mavrel::MonitorSettingsStore& monitorStore() const { return *monitorStore_; }
    SettingsKeyNotifier* notifier(const QString& name);
    // A value under a name of its own, outside the typed keys (window frames); false when it was not saved.
    QVariant rawValue(const QString& name) const { return raw(name); }
    bool setRawValue(const QString& name, const QVariant& value) { return setRaw(name, value); }
    QString fileName() const { return file_->path(); }
    // Saves the pending changes of both stores now (at quit) and waits for it.
    tolvane::atomicfile::Result flush();
    PreferencesFile& file() { return *file_; }

Q_SIGNALS:
    void valueChanged(const QString& name);

private:
    QVariant raw(const QString& name) const;
    bool setRaw(const QString& name, const QVariant& value);
    bool removeRaw(const QString& name);
    bool save(const QString& name, const QVariant& value);
    void emitChanged(const QString& name);
    static void logEncodingFailure(const QString& name);

    bool inMonitorStore(const QString& name) const;
    void useMonitorStore(mavrel::MonitorSettingsStore* store);

    std::unique_ptr<PreferencesFile> file_;
    mavrel::MonitorSettingsStore* monitorStore_ = nullptr;
    std::shared_ptr<mavrel::MonitorSettingsStore> ownMonitorStore_;
    std::map<QString, SettingsKeyNotifier*> notifiers_;
    std::vector<tolvane::Cancellable> monitorChanges_;
};

enum class Theme { system, light, dark };

namespace SettingsKeys {
const SettingsKey<bool>& supressOptimizerDeleteWarning();
const SettingsKey<bool>& showAdvancedOptions();
const SettingsKey<bool>& enableBetaFeatures();
const SettingsKey<std::optional<QRectF>>& lastWindowFrame();
const SettingsKey<bool>& fileAccessGranted();
const SettingsKey<bool>& fullDiskAccessGranted();
const SettingsKey<bool>& newsletterSetupCompleted();
const SettingsKey<qint64>& appsUninstalled();
const SettingsKey<quint64>& bytesCleaned();
const SettingsKey<bool>& nukedHelper();
const SettingsKey<QString>& settingsTheme();
const SettingsKey<TemperatureUnitFormat>& temperatureUnitFormat();
const SettingsKey<bool>& enableMonitor();
const SettingsKey<bool>& showSidebar();
// The monitor model is stored as compact JSON text with sorted keys; its coder belongs to the monitor.
inline const QString monitorSettingsName = QStringLiteral("monitorSettings");
} // namespace SettingsKeys

// Compact JSON with sorted object keys, the stored form of every codable setting.
std::optional<QString> encodeSortedJson(const QVariant& value);

} // namespace mavrel::shell
