/*
 * Watches the power supplies and keeps the state of the internal battery up to date. A udev event
 * or a poll timer calls the observer's readSources, which takes the list built from sysfs, filters
 * it by type and passes it to Power::onChange; updateBattery then finds the matching registry
 * service and sets battery from its properties. Power::start registers the handler and reads once
 * straight away, and the destructor cancels the registration. TempBatteryMonitor reads nothing
 * itself and only returns the value last set.
 */
#include "mavrel/system/Power.h"

#include "SystemInternal.h"

#include "mavrel/platform/LinuxRegistry.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/SysFs.h"
#include "mavrel/system/SystemPlatform.h"
#include "tolvane/Log.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>

#include <map>

namespace mavrel {

using tolvane::Json;
namespace sysfs = platform::sysfs;

// MARK: types

QString powerSourceType::rawValue(PowerSourceType t)
{
    return t == PowerSourceType::ups ? QStringLiteral("UPS") : QStringLiteral("InternalBattery");
}

std::optional<PowerSourceType> powerSourceType::fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("UPS"))
        return PowerSourceType::ups;
    if (raw == QLatin1String("InternalBattery"))
        return PowerSourceType::internalBattery;
    return std::nullopt;
}

// MARK: Linux power-source information

LinuxPowerSourceInfo::LinuxPowerSourceInfo(platform::SystemRoot root) : root_(std::move(root)) {}

std::optional<Json> LinuxPowerSourceInfo::sourceList() const
{
    const QString base = QStringLiteral("/sys/class/power_supply");
    // Without this directory there are no supplies to report, which is an empty list and not a
    // failure.
    if (!sysfs::isDir(root_, base))
        return Json::array();
    Json list = Json::array();
    const QStringList batteries = platform::SmartBatteryProvider::batteryDirectories(root_);
    // Read once before the loop, so all sources in a list agree on it. If it is unknown, the power
    // state key is left out further down.
    const auto external = platform::SmartBatteryProvider::externalPowerOnline(root_);
    for (const QString& name : sysfs::listDir(root_, base)) {
        const QString dir = base + u'/' + name;
        const auto type = sysfs::readText(root_, dir + QStringLiteral("/type"));
        // Accepts a battery listed either by its full path or by its bare name.
        const bool battery = batteries.contains(dir) || batteries.contains(name);
        // Anything that is neither a battery nor a UPS, such as a mains adapter, is skipped.
        if (!battery && !(type && *type == QLatin1String("UPS")))
            continue;
        Json d = Json::object();
        d["Type"] = battery ? "InternalBattery" : "UPS";
        d["Name"] = name.toStdString();
        d["Transport Type"] = "Internal";
        if (auto serial = sysfs::readText(root_, dir + QStringLiteral("/serial_number")); serial && !serial->isEmpty())
            d["Hardware Serial Number"] = serial->toStdString();
        if (auto present = sysfs::readInt(root_, dir + QStringLiteral("/present")))
            d["Is Present"] = *present != 0;
        // The value is a percentage, so the maximum is set to 100 beside it: 57 means 57 of 100. A
        // reading outside 0 to 100 leaves out both keys.
        if (auto capacity = sysfs::readInt(root_, dir + QStringLiteral("/capacity")); capacity && *capacity >= 0 && *capacity <= 100) {
            d["Current Capacity"] = *capacity;
            d["Max Capacity"] = 100;
        }
        const auto status = sysfs::readText(root_, dir + QStringLiteral("/status"));
        // Only the exact text "Charging" counts; "Full", "Discharging" and "Not charging" all give
        // false.
        if (status)
            d["Is Charging"] = *status == QLatin1String("Charging");
        if (external)
            d["Power Source State"] = *external ? "AC Power" : "Battery Power";
        list.push_back(std::move(d));
    }
    return list;
}

// MARK: Linux change notifications

struct LinuxPowerSourceNotifications::Impl {
    // Owns everything one handler needs: the udev context, its monitor, the notifier on the
    // monitor's socket and the poll timer. Each part may be absent.
    struct Registration {
        udev* ctx = nullptr;
        udev_monitor* monitor = nullptr;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> poll;
        ~Registration()
        {
            // The notifier watches the monitor's socket, which is closed when the monitor goes, so
            // it has to be destroyed first. Left to the member destructors, it would go only after
            // this body had run.
            notifier.reset();
            if (monitor)
                udev_monitor_unref(monitor);
            if (ctx)
                udev_unref(ctx);
        }
    };
    std::chrono::milliseconds pollInterval{60000};
    // Starts at 1, because the observer takes a token of 0 to mean that nothing is registered.
    int nextToken = 1;
    std::map<int, std::unique_ptr<Registration>> registrations;
};

LinuxPowerSourceNotifications::LinuxPowerSourceNotifications(std::chrono::milliseconds pollInterval) : d(std::make_unique<Impl>())
{
    d->pollInterval = pollInterval;
}

// Defined here, where Impl is a complete type, as the unique_ptr needs it to be for deletion.
LinuxPowerSourceNotifications::~LinuxPowerSourceNotifications() = default;

// Returns 0 on success and sets token only then. It fails only if neither the udev monitor nor the
// poll timer could be set up; either one alone is enough.
uint32_t LinuxPowerSourceNotifications::registerHandler(std::function<void()> handler, int& token)
{
    auto reg = std::make_unique<Impl::Registration>();
    reg->ctx = udev_new();
    if (reg->ctx)
        reg->monitor = udev_monitor_new_from_netlink(reg->ctx, "udev");
    bool monitoring = false;
    // The filter is installed before receiving starts, so events of other subsystems do not get
    // queued.
    if (reg->monitor && udev_monitor_filter_add_match_subsystem_devtype(reg->monitor, "power_supply", nullptr) >= 0
        && udev_monitor_enable_receiving(reg->monitor) >= 0) {
        const int fd = udev_monitor_get_fd(reg->monitor);
        if (fd >= 0) {
            reg->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            udev_monitor* monitor = reg->monitor;
            // The raw monitor pointer stays valid for as long as this can run, since the
            // registration destroys the notifier before it releases the monitor.
            QObject::connect(reg->notifier.get(), &QSocketNotifier::activated, [monitor, handler] {
                // Drain every queued event, then read once.
                bool any = false;
                while (udev_device* dev = udev_monitor_receive_device(monitor)) {
                    udev_device_unref(dev);
                    any = true;
                }
                if (any)
                    handler();
            });
            monitoring = true;
        }
    }
    if (!monitoring)
        logNotice(QStringLiteral("PowerSourceObserver: no udev monitor; power supplies are polled every %1 ms").arg(d->pollInterval.count()));
    // The timer runs beside a working monitor too. An interval of 0 or less turns polling off, and
    // then the monitor is required.
    if (d->pollInterval.count() > 0) {
        reg->poll = std::make_unique<QTimer>();
        reg->poll->setInterval(d->pollInterval);
        // A safety net beside the udev events: any second will do, so it shares its wakeup with other timers.
        reg->poll->setTimerType(Qt::VeryCoarseTimer);
        QObject::connect(reg->poll.get(), &QTimer::timeout, handler);
        reg->poll->start();
    }
    if (!monitoring && !reg->poll)
        return 1;
    token = d->nextToken++;
    d->registrations[token] = std::move(reg);
    return 0;
}

void LinuxPowerSourceNotifications::cancel(int token)
{
    // Erasing destroys the registration, and with it the notifier, timer and monitor. An unknown
    // token has no effect.
    d->registrations.erase(token);
}

// MARK: observer

PowerSourceObserver::PowerSourceObserver(std::optional<std::set<PowerSourceType>> types,
                                         std::function<void(const Descriptions&)> onChange,
                                         std::shared_ptr<const PowerSourceInfo> info,
                                         std::shared_ptr<PowerSourceNotifications> notifications)
    : observedTypes(std::move(types)), onChange_(std::move(onChange)), info_(std::move(info)), notifications_(std::move(notifications))
{
    registerLogEmoji(QString::fromUtf8("\u26A1"));
}

void PowerSourceObserver::start()
{
    // Starts out as a failure, so an observer without a notification source logs the warning but
    // still makes the one read below.
    uint32_t status = 1;
    int token = 0;
    // The handler holds a bare this, so the registration must be cancelled before the observer is
    // destroyed; Power's destructor calls stop for that.
    if (notifications_)
        status = notifications_->registerHandler([this] { readSources(); }, token);
    if (status == 0)
        notifyToken_ = token;
    else
        logWarn(QStringLiteral("PowerSourceObserver: failed to register notify (") + QString::number(status) + u')');
    // Read at once, so the first state does not have to wait for an event or for the poll
    // interval.
    readSources();
}

void PowerSourceObserver::stop()
{
    if (notifyToken_ != 0) {
        if (notifications_)
            notifications_->cancel(notifyToken_);
        // Zeroed so that a second stop does nothing and Power::start can register anew.
        notifyToken_ = 0;
    }
}

void PowerSourceObserver::readSources()
{
    if (!info_)
        return;
    auto list = info_->sourceList();
    if (!list || !list->is_array())
        return;
    std::set<QString> wanted;
    if (observedTypes)
        for (auto t : *observedTypes)
            wanted.insert(powerSourceType::rawValue(t));
    Descriptions kept;
    for (const auto& d : *list) {
        if (!d.is_object())
            continue;
        bool drop = false;
        if (observedTypes && !d.empty()) {
            auto type = systemdetail::props::text(d, "Type");
            // Only a description whose type is known and not wanted is dropped; one without a Type
            // text is kept.
            drop = type && !wanted.count(*type);
        }
        if (!drop)
            kept.push_back(d);
    }
    if (!kept.empty() && onChange_)
        onChange_(kept);
}

// MARK: power

Power::Power(std::shared_ptr<platform::Registry> registry, std::shared_ptr<const PowerSourceInfo> info,
             std::shared_ptr<PowerSourceNotifications> notifications)
    : registry_(std::move(registry))
{
    registerLogEmoji(QString::fromUtf8("\u26A1"));
    // The callback holds just a weak reference, so after the destructor has reset alive_ it
    // returns without touching a Power that is being destroyed.
    std::weak_ptr<int> alive = alive_;
    observer_ = std::make_unique<PowerSourceObserver>(
        std::set<PowerSourceType>{PowerSourceType::internalBattery},
        [this, alive](const PowerSourceObserver::Descriptions& d) {
            if (alive.lock())
                onChange(d);
        },
        std::move(info), std::move(notifications));
}

Power::~Power()
{
    // Reset before stop, so the callback is already disarmed while the observer shuts down.
    alive_.reset();
    observer_->stop();
}

std::unique_ptr<Power> Power::machine()
{
    // Its owner keeps it while the event loop runs: its socket notifier must not outlive the loop.
    const auto platform = platform::platformContext();
    return std::make_unique<Power>(platform->registry, std::make_shared<LinuxPowerSourceInfo>(platform->root),
                                   std::make_shared<LinuxPowerSourceNotifications>());
}

void Power::start()
{
    // A nonzero token means a registration is in place, so a repeated start does nothing. After a
    // failed registration it is still 0, and another call tries again.
    if (observer_->notifyToken() != 0)
        return;
    observer_->start();
}

void Power::onChange(const PowerSourceObserver::Descriptions& descriptions)
{
    if (descriptions.empty()) {
        battery.set(std::nullopt);
        return;
    }
    // Only the first battery is followed when there are several.
    updateBattery(descriptions.front());
}

void Power::updateBattery(const Json& description)
{
    if (!registry_) {
        battery.set(std::nullopt);
        return;
    }
    // The service is looked up once and then kept. The serial number narrows the match when the
    // description has one; otherwise any built-in battery service will do.
    if (!batteryService_) {
        Json pairs = Json::object();
        if (auto it = description.find("Hardware Serial Number"); it != description.end())
            pairs["Serial"] = *it;
        pairs["built-in"] = 1;
        batteryService_ = firstServiceMatching(*registry_, QStringLiteral("AppleSmartBattery"), pairs);
    }
    if (!batteryService_) {
        battery.set(std::nullopt);
        return;
    }
    auto properties = registry_->properties(*batteryService_);
    if (!properties) {
        battery.set(std::nullopt);
        // A service whose properties can no longer be read is forgotten, so the next change looks
        // it up afresh.
        batteryService_.reset();
        return;
    }
    battery.set(Battery::fromIOKit(*properties));
}

std::optional<Battery> TempBatteryMonitor::getUpdate(MonitorServicePropertiesCache&)
{
    return power_.battery.value();
}

} // namespace mavrel
