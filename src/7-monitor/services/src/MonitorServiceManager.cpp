/*
 * Turns service reports into the readings of the widget entries that views show, and tells the
 * loop which costly services are wanted. receive() hands each batch to the main thread, where
 * update() sends every known report to its conversion and a single change announcement follows.
 * The populate methods build tables of entries keyed by position, and the conversions find an
 * entry by the same position, so both sides must number devices, interfaces and sensors alike. The
 * device lists kept by the constructor supply those positions for GPUs and network interfaces.
 */
#include "mavrel/monitor/services/MonitorServiceManager.h"

#include "Now.h"

#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/monitor/services/MavrelServiceManager.h"
#include "mavrel/sensors/SensorManager.h"
#include "tolvane/Log.h"

#include <algorithm>

#include <QStringList>

namespace mavrel {

using S = WidgetStatistic;
using Reading = WidgetValueReading;

namespace {
// Leaves the value absent, so the reading's own rule may present the fraction as the value. Use
// valueReading() where a missing value has to stay missing.
Reading fractionReading(std::optional<float> fraction, double timestamp)
{
    return Reading(std::nullopt, fraction, std::nullopt, timestamp);
}

// With no value and a fraction of 0.4, the result keeps the fraction 0.4 but has no value.
Reading valueReading(std::optional<double> value, std::optional<float> fraction, double timestamp)
{
    Reading r(value, fraction, std::nullopt, timestamp);
    // The reading's own rule would show a lone fraction as the value; a value that is absent stays absent here.
    if (!value)
        r.value.reset();
    return r;
}

// An absent number stays absent instead of turning into 0.
std::optional<float> asFloat(std::optional<double> v)
{
    return v ? std::optional<float>(float(*v)) : std::nullopt;
}
} // namespace

// An empty clock is replaced by the default one, so now_ can be called without a check.
MonitorServiceManager::MonitorServiceManager(ServiceManager* loop, MonitorDeviceSources sources, Now now)
    : MonitorDataProvider(std::move(sources))
    , loop_(loop)
    , now_(now ? std::move(now) : Now(monitordetail::now1970))
{
    // The accessor is called through this because the constructor's parameter has the same name
    // and has already been moved from.
    if (this->sources().gpuList)
        lists_.push_back(this->sources().gpuList->devices().receiveOnMain().sink(
            [this](const std::vector<MonitorGPUDevice>& devices) { gpuDevices_ = devices; }));
    // Positions count active interfaces only: with the first active, the second inactive and the
    // third active, the third gets position 1. The network tables have to be numbered the same
    // way, as updateNetworkServices() looks entries up by this position.
    if (this->sources().networkList)
        lists_.push_back(this->sources().networkList->interfaces().receiveOnMain().sink([this](const std::vector<MonitorNetworkInterface>& all) {
            // Each delivery is a complete list, so it replaces the previous one.
            activeInterfaces_.clear();
            for (const auto& i : all)
                if (i.active)
                    activeInterfaces_.push_back(i);
        }));
    start();
    // Joined last, since batches may arrive from here on and the device lists are connected by
    // then.
    if (loop_)
        loop_->addReceiver(this);
}

MonitorServiceManager::~MonitorServiceManager()
{
    // The energy subscription is stored in the loop and would stay there after this object is
    // gone; an empty one withdraws it.
    if (loop_ && energySubscribed_)
        loop_->setSubscription(energySubscriptionKey, {});
    if (loop_)
        loop_->removeReceiver(this);
    // A delivery still waiting for the main thread finds its weak pointer expired and returns
    // before it uses this object.
    alive_.reset();
}

// ---- Tracking ----

void MonitorServiceManager::updateTracking(const std::set<WidgetStatistic>& tracked)
{
    // Compares against the old set, so this has to run before trackedStatistics_ is replaced.
    // Going from CPU usage and wired RAM to wired RAM alone clears the CPU usage entries and
    // leaves the others.
    for (S statistic : trackedStatistics_) {
        if (tracked.count(statistic))
            continue;
        clearHistories(statistic);
        logInfo(QStringLiteral("Cleared data object for %1.").arg(widgetStatistic::rawValue(statistic)),
                tolvane::SourceLocation(__FILE__, "updateTracking(for:)", __LINE__));
    }
    // An unchanged set asks for no new registration.
    if (tracked == trackedStatistics_)
        return;
    trackedStatistics_ = tracked;
    QStringList names;
    for (S statistic : trackedStatistics_)
        names << QLatin1Char('"') + widgetStatistic::rawValue(statistic) + QLatin1Char('"');
    logInfo(QStringLiteral("Update tracked stats: [%1]").arg(names.join(QStringLiteral(", "))),
            tolvane::SourceLocation(__FILE__, "updateTracking(for:)", __LINE__));
    // Sent after the new set is stored, so a listener that looks at it sees the current
    // statistics.
    needsDaemonRegistration_.send(tolvane::Unit{});
}

void MonitorServiceManager::updateShown(const std::set<WidgetStatistic>& shown)
{
    const bool energy = shown.count(S::processEnergyUsage) > 0;
    // The loop is called only when the wish for energy readings changes, not on each change of
    // what is shown. If energy is no longer shown, the subscription passed on is empty, which
    // withdraws it.
    if (loop_ && energy != energySubscribed_) {
        energySubscribed_ = energy;
        ServiceSubscription subscription;
        if (energy)
            subscription[DaemonService::processEnergyUsage] = {StatisticUpdateFrequency::medium};
        loop_->setSubscription(energySubscriptionKey, subscription);
    }
    // Separate from the energy subscription above: the demand lets the process services run at
    // all, while the subscription sets the rate for energy.
    const bool showsProcesses = std::any_of(shown.begin(), shown.end(), widgetStatistic::isProcessList);
    if (showsProcesses) {
        // One demand serves all process lists and is held until the last of them is hidden;
        // showing a second list does not ask again.
        if (!processDemand_ && loop_)
            processDemand_ = loop_->demand(MavrelServiceManager::processServices());
        return;
    }
    // Without a demand no list was being fed on this object's behalf, so there is nothing to end
    // or clear.
    if (!processDemand_)
        return;
    processDemand_.reset();
    // A list opened again later starts empty rather than showing processes as they were.
    for (S statistic : widgetStatistic::processLists)
        clearHistories(statistic);
}

void MonitorServiceManager::clearHistories(WidgetStatistic statistic)
{
    // The entries themselves stay in the table and lose only their contents, so views that hold
    // them remain connected. A statistic without a table is passed over, as are null entries.
    if (const Table* table = tableOf(statistic))
        for (const auto& [index, entry] : *table)
            if (entry)
                entry->clear();
}

// ---- Delivery ----

void MonitorServiceManager::receive(const ServiceBatchPtr& batch, const std::vector<int>&)
{
    // The queued work holds a weak pointer to alive_ and a share of the batch: the reports live
    // until they are delivered, but this object is not kept alive.
    std::weak_ptr<int> alive = alive_;
    // With the loop's other receivers, in the beat's one delivery to the main thread.
    mainAfterBeat([this, alive, batch] {
        if (!alive.lock())
            return;
        // A raw identifier that matches no known service is skipped.
        for (const auto& [raw, report] : *batch)
            if (auto service = daemonService::fromRawValue(raw))
                update(*service, report);
        // One announcement per beat: the views that show these readings draw again once.
        sendWillChange();
    });
}

void MonitorServiceManager::update(DaemonService service, const MonitorReport& report)
{
    // A report that fails to convert is logged here, so the batch's other reports still reach
    // their entries and the announcement is still sent.
    try {
        switch (service) {
        case DaemonService::battery: updateBattery(*report.as<Battery>()); break;
        case DaemonService::power: updatePower(*report.as<PowerReport>()); break;
        case DaemonService::gpuUsage: updateGPUUsage(*report.as<GPUUsageReport>()); break;
        case DaemonService::ram: updateRAMUsage(*report.as<RAMUsageReport>()); break;
        case DaemonService::cpu: updateCPUUsage(*report.as<CPUUsageReport>()); break;
        case DaemonService::storageUsage: updateStorageUsage(*report.as<StorageUsageReport>()); break;
        case DaemonService::sensors: updateSensors(*report.as<SensorReport>()); break;
        case DaemonService::networkService: updateNetworkServices(*report.as<NetworkServiceReport>()); break;
        case DaemonService::processCPUUsage: {
            // The holder keeps the report alive, because r and the rows taken from it are
            // references into it. The one-line cases above need none: their temporary lives until
            // the call returns.
            const auto holder = report.as<ProcessCPUReport>();
            const auto& r = *holder;
            updateRankedRows<ProcessCPUReport::ProcessCPUActivity>(S::processCPUUsage, r.topTasks, r.timestamp, [&](const auto& a) {
                return fractionReading(float(a.usageFraction), r.timestamp);
            });
            break;
        }
        case DaemonService::processRAMUsage: {
            const auto holder = report.as<ProcessRAMReport>();
            const auto& r = *holder;
            auto bytes = [&](const ProcessRAMReport::ProcessRAMActivity& a) {
                return valueReading(double(a.usageBytes), float(a.usageFraction), r.timestamp);
            };
            // One report carries two rankings of the same kind of row, so both lists share the
            // conversion. A process can stand at a different position in each.
            updateRankedRows<ProcessRAMReport::ProcessRAMActivity>(S::processRAMUsage, r.memoryUsages, r.timestamp, bytes);
            updateRankedRows<ProcessRAMReport::ProcessRAMActivity>(S::processRAMRealUsage, r.realMemoryUsages, r.timestamp, bytes);
            break;
        }
        case DaemonService::processEnergyUsage: {
            const auto holder = report.as<ProcessEnergyReport>();
            const auto& r = *holder;
            updateRankedRows<ProcessEnergyReport::ProcessEnergyActivity>(S::processEnergyUsage, r.topTasks, r.timestamp, [&](const auto& a) {
                return fractionReading(float(a.usageFraction), r.timestamp);
            });
            break;
        }
        // Nothing is shown from these here; MavrelServiceManager keeps their histories.
        case DaemonService::gpuStatistics:
        case DaemonService::storageSmart:
        case DaemonService::storageStatistics:
            break;
        }
    } catch (const std::exception& e) {
        logError(e, tolvane::SourceLocation(__FILE__, "update(for:update:)", __LINE__));
    }
}

// The position in the table is the rank. With five rows and three processes, rows 0 to 2 take the
// processes in order, and rows 3 and 4 are cleared if they still hold a reading. The table decides
// how many processes are shown, so a longer list is cut off.
template <class Activity>
void MonitorServiceManager::updateRankedRows(WidgetStatistic statistic, const std::vector<Activity>& list, double,
                                             std::function<WidgetValueReading(const Activity&)> reading)
{
    const Table* table = tableOf(statistic);
    if (!table)
        return;
    for (const auto& [index, entry] : *table) {
        auto* row = valueEntry(*table, index);
        if (!row)
            continue;
        if (index >= 0 && size_t(index) < list.size()) {
            const auto& a = list[size_t(index)];
            // Name and path are set along with the reading, since another process may hold this
            // rank at every beat.
            row->update(reading(a), a.info.name, WidgetDataFormat::percent, std::nullopt, a.info.path);
        } else if (row->lastReading()) {
            // A row whose process dropped out of the list shows nothing rather than a stale process.
            row->clear();
        }
    }
}

// ---- Conversions ----

void MonitorServiceManager::updateCPUUsage(const CPUUsageReport& r)
{
    // Cores are keyed by their order in the report: the third core goes to the entry at position
    // 2.
    std::map<int, Reading> cores;
    for (size_t i = 0; i < r.cores.size(); ++i)
        cores[int(i)] = fractionReading(float(r.cores[i].usageFraction), r.timestamp);
    update(S::cpuCore, cores);
    update(S::cpuUsage, fractionReading(float(r.total.usageFraction), r.timestamp));
    update(S::cpuUserUsage, fractionReading(float(r.total.userFraction), r.timestamp));
    update(S::cpuSystemUsage, fractionReading(float(r.total.systemFraction), r.timestamp));
}

void MonitorServiceManager::updateRAMUsage(const RAMUsageReport& r)
{
    const auto& m = r.ramUsage;
    const double t = r.timestamp;
    update(S::ramWired, valueReading(double(m.wired), float(m.wiredFraction), t));
    update(S::ramActive, valueReading(double(m.active), float(m.activeFraction), t));
    update(S::ramAvailable, valueReading(double(m.available), float(m.availableFraction), t));
    // When the compressed amount is not known, its entry is left as it is rather than set to zero.
    if (m.compressedKnown)
        update(S::ramCompressed, valueReading(double(m.compressed), float(m.compressedFraction), t));
    // Pressure has no amount behind it, so only a fraction is passed.
    update(S::memoryPressure, fractionReading(float(m.pressureFraction), t));
    // A machine without swap has no swap row, rather than one reading "Zero KB".
    if (r.swapUsage.total > 0)
        update(S::memorySwapFile, valueReading(double(r.swapUsage.used), float(r.swapUsage.fractionUsed), t));
}

void MonitorServiceManager::updateBattery(const Battery& b)
{
    // The time comes from the clock given to the constructor, whereas the other conversions use
    // the report's own timestamp.
    const double t = now_();
    update(S::batteryCharge, fractionReading(b.charge.percentage, t));
    update(S::batteryHealth, fractionReading(b.capacity.health, t));
    // A battery that reports no cycle count gets a reading without a value, not a count of 0.
    update(S::batteryCycles, valueReading(b.capacity.cycleCount ? std::optional<double>(double(*b.capacity.cycleCount)) : std::nullopt,
                                          std::nullopt, t));
}

void MonitorServiceManager::updatePower(const PowerReport& r)
{
    // Dates travel as seconds since 1970 in the numeric value; a missing date becomes a missing
    // value.
    auto seconds = [](const std::optional<tolvane::Date>& d) {
        return d ? std::optional<double>(d->timeIntervalSince1970()) : std::nullopt;
    };
    const double t = r.timestamp;
    update(S::uptime, valueReading(seconds(r.bootTime), std::nullopt, t));
    update(S::sleepTime, valueReading(seconds(r.sleepTime), std::nullopt, t));
    update(S::wakeTime, valueReading(seconds(r.wakeTime), std::nullopt, t));
    // Reasons are text, so they use the reading's third field and leave both numbers absent.
    update(S::sleepReason, Reading(std::nullopt, std::nullopt, r.sleepReason ? std::optional<QString>(sleepReason::localizedName(*r.sleepReason)) : std::nullopt, t));
    update(S::wakeReason, Reading(std::nullopt, std::nullopt, r.wakeReason ? std::optional<QString>(wakeReason::localizedName(*r.wakeReason)) : std::nullopt, t));
}

void MonitorServiceManager::updateGPUUsage(const GPUUsageReport& r)
{
    // Samples arrive by registry ID, but the entries are keyed by the device's position in
    // gpuDevices_. With devices 7 and 9 in the list, the sample for 9 goes to position 1. A sample
    // whose device is not in the list is dropped.
    std::map<int, GPUUsageSample> byIndex;
    for (const auto& [id, sample] : r.samples)
        for (size_t i = 0; i < gpuDevices_.size(); ++i)
            if (gpuDevices_[i].registryID == id) {
                byIndex.emplace(int(i), sample);
                break;
            }
    const double t = r.timestamp;
    update(S::gpuUsage, byIndex, [t](const GPUUsageSample& s, WidgetValueData& e) { e.update(fractionReading(float(s.usageFraction), t)); });
    // The fraction takes 100 degrees as full: 65 gives the value 65 and the fraction 0.65. Without
    // a temperature the entry still gets an empty reading, so an earlier temperature does not stay
    // on show as current.
    update(S::gpuTemperature, byIndex, [t](const GPUUsageSample& s, WidgetValueData& e) {
        if (s.temperature)
            e.update(valueReading(double(*s.temperature), float(*s.temperature) / 100.0f, t));
        else
            e.update(valueReading(std::nullopt, std::nullopt, t));
    });
    // Only the used share of the core clock is known, no frequency: it goes into the fraction, as the memory
    // clock's does, so no share is ever shown as hertz.
    update(S::gpuCoreClock, byIndex, [t](const GPUUsageSample& s, WidgetValueData& e) { e.update(fractionReading(float(s.coreClockUsedFraction), t)); });
    // The amount and its share may each be absent on their own; a share without an amount is not
    // shown as the amount.
    update(S::gpuMemoryUsage, byIndex, [t](const GPUUsageSample& s, WidgetValueData& e) {
        e.update(valueReading(s.memoryUsed, asFloat(s.memoryUsedFraction), t));
    });
    update(S::gpuMemoryClock, byIndex, [t](const GPUUsageSample& s, WidgetValueData& e) { e.update(fractionReading(float(s.memoryClockUsedFraction), t)); });
}

void MonitorServiceManager::updateStorageUsage(const StorageUsageReport& r)
{
    const Table* table = tableOf(S::storageUsage);
    if (!table)
        return;
    const double t = r.timestamp;
    // A std::function, because the lambda has to call itself by name. It captures the report and
    // time by reference, so it must not be kept beyond this call.
    std::function<void(const DiskWidgetDataPtr&)> visit = [&](const DiskWidgetDataPtr& disk) {
        if (!disk)
            return;
        auto it = r.diskSpaceReadings.find(disk->id());
        if (it == r.diskSpaceReadings.end())
            return; // nothing below a volume without a reading is visited
        disk->update(DiskWidgetData::Reading{it->second, t});
        for (const auto& child : disk->children())
            visit(child);
    };
    for (const auto& [index, entry] : *table) {
        auto drive = std::dynamic_pointer_cast<StorageWidgetData>(entry);
        // A drive without a space reading is skipped together with its volumes. The check also
        // guarantees that the lookup of the drive's space below finds an entry.
        if (!drive || !r.diskSpaceReadings.count(drive->id()))
            continue;
        // Volumes are brought up to date before the drive that contains them.
        for (const auto& child : drive->children())
            visit(child);
        auto space = r.diskSpaceReadings.find(drive->id());
        auto health = r.driveHealthReadings.find(drive->id());
        // Health is optional: a drive without a health reading still shows its space.
        drive->update(StorageWidgetData::Reading{space->second, health == r.driveHealthReadings.end() ? std::nullopt : std::optional<int64_t>(health->second), t});
    }
}

void MonitorServiceManager::updateSensors(const SensorReport& r)
{
    // The report holds readings by identifier only; the manager supplies the groups and the order
    // that give each one its position.
    const auto& manager = sources().sensorManager;
    if (!manager)
        return;
    const double t = r.timestamp;
    for (const auto& [group, keys] : manager->groupedTemperatureSensors()) {
        // Entries follow the group's known sensors; a sensor without a reading leaves its own entry alone, so
        // the readings after it keep their names.
        const auto sensors = manager->sensors(keys);
        // For three sensors where the second has no reading, this holds positions 0 and 2, and the
        // entry at 1 is not touched.
        std::map<int, Reading> readings;
        for (size_t i = 0; i < sensors.size(); ++i) {
            auto it = r.temperatureReadings.find(sensors[i].id());
            if (it != r.temperatureReadings.end())
                readings[int(i)] = valueReading(it->second, float(it->second) / 100.0f, t);
        }
        update(temperatureStatistic(group), readings);
    }
    // A group's combined temperature goes to a statistic of its own, as one reading without a
    // position. The fraction again takes 100 degrees as full.
    for (const auto& [group, temperature] : r.groupTemperatureReadings)
        update(groupTemperatureStatistic(group), valueReading(temperature, float(temperature) / 100.0f, t));
    // Fans are placed by their order in the manager's list, and one missing from the report keeps
    // its earlier reading.
    const auto fans = manager->fanDevices();
    std::map<int, Reading> fanReadings;
    for (size_t i = 0; i < fans.size(); ++i) {
        auto it = r.fanReadings.find(fans[i].id);
        if (it == r.fanReadings.end())
            continue;
        // The speed and the fraction are independent: a fan with no known speed can still show its
        // fraction.
        fanReadings[int(i)] = valueReading(it->second.currentRpm ? std::optional<double>(double(*it->second.currentRpm)) : std::nullopt,
                                           it->second.fraction, t);
    }
    update(S::fanSpeed, fanReadings);
}

void MonitorServiceManager::updateNetworkServices(const NetworkServiceReport& r)
{
    const double t = r.timestamp;
    // Either table may be missing; the other one is still updated.
    const Table* services = tableOf(S::networkService);
    const Table* interfaces = tableOf(S::networkInterface);
    for (size_t i = 0; i < activeInterfaces_.size(); ++i) {
        const auto& itf = activeInterfaces_[i];
        const bool wireless = itf.type == MonitorNetworkInterfaceType::wifi;
        // Stays null for a wired interface, and for a Wi-Fi one the report says nothing about, so
        // it is checked before each use.
        const WirelessState* state = nullptr;
        if (wireless)
            if (auto it = r.wirelessStates.find(itf.bsdName); it != r.wirelessStates.end())
                state = &it->second;
        const auto& service = itf.activeService;
        // The service table can have gaps where an interface has no service, so a position without
        // an entry is normal and is skipped.
        if (services)
            if (auto it = services->find(int(i)); it != services->end())
                if (auto entry = std::dynamic_pointer_cast<NetworkServiceWidgetData>(it->second)) {
                    // Built from nothing each time, so details the interface has lost, such as its
                    // SSID or router, disappear from the new reading.
                    NetworkServiceWidgetData::Reading reading;
                    if (wireless) {
                        reading.ssid = itf.ssid;
                        reading.mode = itf.mode;
                        if (state)
                            reading.linkQuality = state->linkQuality;
                    }
                    if (service) {
                        reading.publicIP = service->publicIP;
                        // Only the first address and the first mask are shown; an empty list
                        // leaves the field absent, and the check is needed before first() can be
                        // called.
                        if (!service->addresses.isEmpty())
                            reading.localIP = service->addresses.first();
                        if (!service->subnetMasks.isEmpty())
                            reading.subnetMask = service->subnetMasks.first();
                        reading.router = service->router;
                    }
                    reading.timestamp = t;
                    entry->update(reading);
                }
        if (interfaces)
            if (auto it = interfaces->find(int(i)); it != interfaces->end())
                if (auto entry = std::dynamic_pointer_cast<NetworkInterfaceWidgetData>(it->second)) {
                    NetworkInterfaceWidgetData::Reading reading;
                    if (wireless) {
                        reading.channel = itf.channel;
                        reading.bssid = itf.bssid;
                    }
                    if (state) {
                        reading.transmitRate = state->transmitRate;
                        reading.rssi = state->rssi;
                        reading.noise = state->noise;
                        reading.signalNoiseRatio = state->signalNoiseRatio;
                        // The interface entry wants a fraction, so a link quality of 80 becomes
                        // 0.8. The service entry above takes the number as reported.
                        if (state->linkQuality)
                            reading.linkQuality = float(*state->linkQuality) / 100.0f;
                    }
                    reading.timestamp = t;
                    entry->update(reading);
                }
    }
}

// ---- Entry layout ----

void MonitorServiceManager::populateStorageData(const std::vector<std::shared_ptr<Drive>>& drives, WidgetStatistic statistic)
{
    populateStorageData(drives, statistic, std::nullopt, std::nullopt);
}

void MonitorServiceManager::populateNetworkServiceData(const std::vector<MonitorNetworkInterface>& interfaces)
{
    Table t;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        const auto& itf = interfaces[i];
        // An interface without a service (loopback) is no network service; its index stays that of the interface.
        if (!itf.hasService && !itf.activeService)
            continue;
        // The service's own name comes first; the interface's display name stands in when there is
        // no active service or it has no name.
        const auto name = itf.activeService && itf.activeService->name ? itf.activeService->name : itf.displayName;
        t[int(i)] = NetworkServiceWidgetData::create(name, {}, std::nullopt, itf.bsdName, itf.type);
    }
    setTable(S::networkService, std::move(t));
}

void MonitorServiceManager::populateNetworkInterfaceData(const std::vector<MonitorNetworkInterface>& interfaces)
{
    Table t;
    // Every interface gets an entry, including those that the service table leaves out, so a
    // position means the same interface in both tables when they are filled from the same list.
    for (size_t i = 0; i < interfaces.size(); ++i)
        t[int(i)] = NetworkInterfaceWidgetData::create(interfaces[i].hardwareDisplayName, {}, std::nullopt, interfaces[i].bsdName,
                                                       interfaces[i].type, interfaces[i].macAddress);
    setTable(S::networkInterface, std::move(t));
}

void MonitorServiceManager::populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& values)
{
    // Only the number of values matters here, as the entries are created without titles. The table
    // starts empty, so entries from an earlier, longer list are gone afterwards.
    Table t;
    for (size_t i = 0; i < values.size(); ++i)
        t[int(i)] = WidgetValueData::create(statistic);
    setTable(statistic, std::move(t));
}

void MonitorServiceManager::populateIndexedData(WidgetStatistic statistic, int count)
{
    // Starts from the present table instead of an empty one. With four entries and a count of 2,
    // positions 0 and 1 get new entries and 2 and 3 stay; a count of 0 changes none.
    Table t = tableOf(statistic) ? *tableOf(statistic) : Table{};
    for (int i = 0; i < count; ++i)
        t[i] = WidgetValueData::create(statistic, widgetStatistic::indexedTitle(statistic, i));
    setTable(statistic, std::move(t));
}

void MonitorServiceManager::populateIndexedData(WidgetStatistic statistic, const std::vector<QString>& titles,
                                                const std::optional<std::vector<std::optional<QImage>>>& icons)
{
    Table t = tableOf(statistic) ? *tableOf(statistic) : Table{};
    // The icon list may be absent or shorter than the titles; titles beyond its end get no icon.
    // As above, entries past the last title are kept.
    for (size_t i = 0; i < titles.size(); ++i)
        t[int(i)] = WidgetValueData::create(statistic, titles[i], {}, icons && i < icons->size() ? (*icons)[i] : std::nullopt);
    setTable(statistic, std::move(t));
}

void MonitorServiceManager::populateData(WidgetStatistic statistic)
{
    // A statistic with a single reading still gets a table, with its one entry at position 0, so
    // clearing and lookup work as they do for lists.
    setTable(statistic, {{0, WidgetValueData::create(statistic)}});
}

} // namespace mavrel
