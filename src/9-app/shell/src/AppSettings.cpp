/*
 * Keeps the application's settings behind one name-based interface backed by two stores: the two
 * names that inMonitorStore() accepts live in the monitor's store, the rest in a preferences file.
 * The SettingsKeys functions pair a name with a default, an encoder to QVariant and a decoder
 * back, and a nullopt from either means the value could not be converted. File-held writes are
 * queued and announced at once through emitChanged(), while monitor-held writes are announced when
 * that store publishes them. Disk errors surface in flush(), not in the setters.
 */
#include "mavrel/shell/AppSettings.h"

#include "mavrel/monitor/panels/MonitorSettingsStore.h"
#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <mutex>

namespace mavrel::shell {

namespace {

template <class T>
SettingsKey<T> plainKey(const char* name, T def)
{
    // The encoder cannot fail. The decoder relies on QVariant's own conversions, so a number held
    // as the text "1024" still decodes to 1024.
    return {QString::fromLatin1(name), def, [](const T& v) -> std::optional<QVariant> { return QVariant::fromValue(v); },
            [](const QVariant& v) -> std::optional<T> {
                if (!v.canConvert<T>())
                    return std::nullopt;
                return v.value<T>();
            }};
}

SettingsKey<bool> boolKey(const char* name, bool def)
{
    return {QString::fromLatin1(name), def, [](const bool& v) -> std::optional<QVariant> { return v; },
            [](const QVariant& v) -> std::optional<bool> {
                // QSettings' text form reads back as "true"/"false".
                if (v.typeId() == QMetaType::Bool)
                    return v.toBool();
                // Values from the monitor's store arrive here as text, since raw() hands them out
                // as QString. The match is exact: "yes" or "TRUE" gives nullopt rather than a
                // guess.
                const QString s = v.toString();
                if (s == QLatin1String("true") || s == QLatin1String("1"))
                    return true;
                if (s == QLatin1String("false") || s == QLatin1String("0"))
                    return false;
                return std::nullopt;
            }};
}

std::optional<QJsonValue> parseJsonText(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    // Wrapping lets a bare JSON string or number be parsed as well as an object.
    const QByteArray text = "[" + stored.toString().toUtf8() + "]";
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // The size check catches what the wrapping would let through: empty text becomes [] with no
    // element, and 1,2 becomes [1,2] with two. Neither is a single value.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

} // namespace

// Wraps the value in a one-element array because QJsonDocument takes only an array or object at
// the top, then cuts off the two brackets. The string system becomes ["system"], 10 characters,
// and mid(1, 8) leaves "system" with its quotation marks. parseJsonText() is the inverse.
std::optional<QString> encodeSortedJson(const QVariant& value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isUndefined())
        return std::nullopt;
    // QJsonObject keeps its keys sorted, so the compact text has them in ascending order at every level.
    const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

std::unique_ptr<AppSettings> AppSettings::forUser()
{
    return std::make_unique<AppSettings>(std::make_unique<QSettings>(QStringLiteral("tolvane"), QStringLiteral("Mavrel")));
}

std::unique_ptr<AppSettings> AppSettings::atFile(const QString& path)
{
    auto monitor = std::make_shared<mavrel::MonitorSettingsStore>(QFileInfo(path).absolutePath() + QStringLiteral("/monitor"));
    auto store = std::make_unique<AppSettings>(std::make_unique<QSettings>(path, QSettings::IniFormat), monitor.get());
    // The constructor was given a plain pointer and so took no ownership; handing over the shared
    // pointer here keeps the monitor's store alive as long as the settings.
    store->ownMonitorStore_ = std::move(monitor);
    return store;
}

AppSettings::AppSettings(std::unique_ptr<QSettings> settings, mavrel::MonitorSettingsStore* monitorStore, QObject* parent)
    : QObject(parent), file_(std::make_unique<PreferencesFile>(*settings))
{
    // With no store passed in, one is created on the user's folder and owned here. A store passed
    // in is not owned, so it has to outlive this object unless ownership is added afterwards, as
    // atFile() does.
    if (!monitorStore) {
        ownMonitorStore_ = std::make_shared<mavrel::MonitorSettingsStore>(mavrel::MonitorSettingsStore::userFolder());
        monitorStore = ownMonitorStore_.get();
    }
    useMonitorStore(monitorStore);
}

void AppSettings::useMonitorStore(mavrel::MonitorSettingsStore* store)
{
    // Earlier subscriptions go first, so after a switch of stores a change in the old one is no
    // longer announced here.
    monitorChanges_.clear();
    monitorStore_ = store;
    // Writes made through the monitor's store (the Monitor page) reach this store's observers too.
    for (const QString& key : {monitorKeys::enableMonitor, monitorKeys::monitorSettings})
        monitorChanges_.push_back(monitorStore_->changes(key).sink([this, key](const QByteArray&) {
            // Runs directly when the store publishes on this object's thread and is queued to that
            // thread otherwise, so observers are called where this object lives. The new bytes are
            // ignored: observers get the name and read the value again.
            QMetaObject::invokeMethod(this, [this, key] { emitChanged(key); }, Qt::AutoConnection);
        }));
}

AppSettings::~AppSettings() { monitorChanges_.clear(); }

// Decides the store for reads, writes and removals. The same two names are subscribed in
// useMonitorStore(); one added here alone would be written but never announced, because setRaw()
// leaves the announcement to that subscription.
bool AppSettings::inMonitorStore(const QString& name) const
{
    return name == monitorKeys::enableMonitor || name == monitorKeys::monitorSettings;
}

bool AppSettings::contains(const QString& name) const
{
    if (inMonitorStore(name))
        return monitorStore_->read(name).has_value();
    return file_->contains(name);
}

SettingsKeyNotifier* AppSettings::notifier(const QString& name)
{
    // One notifier per name, made on the first request and returned again later, so everyone
    // watching a name shares the same signal.
    auto& n = notifiers_[name];
    if (!n)
        n = new SettingsKeyNotifier;
    n->setParent(this);
    return n;
}

QVariant AppSettings::raw(const QString& name) const
{
    if (inMonitorStore(name)) {
        const auto text = monitorStore_->read(name);
        // Trimming drops a trailing line break, so "true\n" matches the exact comparison in
        // boolKey(). A missing text gives an invalid QVariant.
        return text ? QVariant(QString::fromUtf8(text->trimmed())) : QVariant();
    }
    return file_->value(name);
}

bool AppSettings::setRaw(const QString& name, const QVariant& value)
{
    if (inMonitorStore(name)) {
        // The monitor's store announces the write, which reaches emitChanged() through its change publisher.
        const QByteArray text = value.typeId() == QMetaType::Bool ? QByteArray(value.toBool() ? "true" : "false") : value.toString().toUtf8();
        return monitorStore_->write(name, text);
    }
    if (!save(name, value))
        return false;
    emitChanged(name);
    return true;
}

bool AppSettings::removeRaw(const QString& name)
{
    if (inMonitorStore(name)) {
        // The monitor's store keeps no "absent" state: its readers fall back to the default on an empty text.
        return monitorStore_->write(name, QByteArray());
    }
    // An invalid QVariant stands for removal, the same convention the lastWindowFrame encoder
    // uses.
    if (!save(name, QVariant()))
        return false;
    emitChanged(name);
    return true;
}

bool AppSettings::save(const QString& name, const QVariant& value)
{
    // Changes come from GUI slots, often in bursts (a dragged splitter): the file is saved off the GUI thread,
    // once per burst, and whatever is pending when the store goes.
    file_->setDeferred(name, value);
    // True means the change is queued, not that it is on disk.
    return true;
}

tolvane::atomicfile::Result AppSettings::flush()
{
    // Both stores are flushed before either result is looked at, so a failure in one does not stop
    // the other. If both fail, the file's error is the one returned.
    const bool monitorSaved = monitorStore_->flush();
    const tolvane::atomicfile::Result result = file_->flush();
    if (result.ok() && !monitorSaved)
        return {tolvane::atomicfile::Error::ioError, QStringLiteral("the monitor's settings could not be saved")};
    return result;
}

void AppSettings::emitChanged(const QString& name)
{
    // find() avoids creating a notifier for a name nobody has asked about.
    if (auto it = notifiers_.find(name); it != notifiers_.end())
        Q_EMIT it->second->changed();
    Q_EMIT valueChanged(name);
}

void AppSettings::logEncodingFailure(const QString& name)
{
    logError(QStringLiteral("Could not encode the setting \"%1\"; its stored value is kept.").arg(name));
}

namespace SettingsKeys {

// The function's name, turned into text by #fn, is also the stored name, so renaming a function
// makes the setting fall back to its default. Each key is built once, on first call.
#define MAVREL_BOOL_KEY(fn, def)                                     \
    const SettingsKey<bool>& fn()                                     \
    {                                                                 \
        static const SettingsKey<bool> key = boolKey(#fn, def);       \
        return key;                                                   \
    }

MAVREL_BOOL_KEY(supressOptimizerDeleteWarning, false)
MAVREL_BOOL_KEY(showAdvancedOptions, false)
MAVREL_BOOL_KEY(enableBetaFeatures, false)
MAVREL_BOOL_KEY(fileAccessGranted, false)
MAVREL_BOOL_KEY(fullDiskAccessGranted, false)
MAVREL_BOOL_KEY(newsletterSetupCompleted, false)
MAVREL_BOOL_KEY(nukedHelper, false)
MAVREL_BOOL_KEY(enableMonitor, true)
MAVREL_BOOL_KEY(showSidebar, true)
#undef MAVREL_BOOL_KEY

const SettingsKey<std::optional<QRectF>>& lastWindowFrame()
{
    // The two optional levels differ: an outer nullopt means conversion failed, an inner empty one
    // means there is no frame. A frame at 10, 20 sized 800 by 600 is stored as
    // [[10,20],[800,600]].
    static const SettingsKey<std::optional<QRectF>> key{
        QStringLiteral("lastWindowFrame"), std::nullopt,
        [](const std::optional<QRectF>& r) -> std::optional<QVariant> {
            if (!r)
                return QVariant(); // absent: removes the stored value
            // JSON has no infinity or NaN; Qt would write null, which the decoder below rejects.
            for (double v : {r->x(), r->y(), r->width(), r->height()})
                if (!std::isfinite(v))
                    return std::nullopt;
            const QVariantList form{QVariantList{r->x(), r->y()}, QVariantList{r->width(), r->height()}};
            auto text = encodeSortedJson(form);
            if (!text)
                return std::nullopt;
            return *text;
        },
        [](const QVariant& stored) -> std::optional<std::optional<QRectF>> {
            auto json = parseJsonText(stored);
            if (!json || !json->isArray())
                return std::nullopt;
            const QJsonArray a = json->toArray();
            // Checks the whole shape before indexing: exactly two pairs, origin then size.
            if (a.size() != 2 || !a[0].isArray() || !a[1].isArray() || a[0].toArray().size() != 2 || a[1].toArray().size() != 2)
                return std::nullopt;
            const QJsonArray o = a[0].toArray(), s = a[1].toArray();
            for (const auto& v : {o[0], o[1], s[0], s[1]})
                if (!v.isDouble())
                    return std::nullopt;
            return std::optional<QRectF>(QRectF(o[0].toDouble(), o[1].toDouble(), s[0].toDouble(), s[1].toDouble()));
        }};
    return key;
}

const SettingsKey<qint64>& appsUninstalled()
{
    static const SettingsKey<qint64> key = plainKey<qint64>("appsUninstalled", 0);
    return key;
}

const SettingsKey<quint64>& bytesCleaned()
{
    static const SettingsKey<quint64> key = plainKey<quint64>("bytesCleaned", 0);
    return key;
}

const SettingsKey<QString>& settingsTheme()
{
    // Stored as the bare word, unlike temperatureUnitFormat below, whose text carries JSON
    // quotation marks.
    static const SettingsKey<QString> key = plainKey<QString>("settingsTheme", QStringLiteral("system"));
    return key;
}

const SettingsKey<TemperatureUnitFormat>& temperatureUnitFormat()
{
    static const SettingsKey<TemperatureUnitFormat> key{
        QStringLiteral("temperatureUnitFormat"), TemperatureUnitFormat::system,
        [](const TemperatureUnitFormat& f) -> std::optional<QVariant> {
            auto text = encodeSortedJson(temperatureUnitFormat::rawValue(f));
            if (!text)
                return std::nullopt;
            return *text;
        },
        [](const QVariant& stored) -> std::optional<TemperatureUnitFormat> {
            // The stored form is a JSON string: the bare word without quotation marks does not decode.
            auto json = parseJsonText(stored);
            if (!json || !json->isString())
                return std::nullopt;
            return temperatureUnitFormat::fromRawValue(json->toString());
        }};
    return key;
}

} // namespace SettingsKeys

} // namespace mavrel::shell
