/*
 * Finds the machine's sensors once and then serves readings of them. create() queues load() on the
 * global thread pool; load() probes the key catalogues, builds a complete SensorTables and swaps
 * it in under a mutex. Readers take a shared pointer to the current tables and talk to the SMC
 * without holding that mutex. Before the load has finished the tables are empty, so readings come
 * back empty too.
 */
#include "mavrel/sensors/SensorManager.h"

#include <QThreadPool>

#include <algorithm>

namespace mavrel {

std::shared_ptr<SensorManager> SensorManager::create()
{
    return create(nullptr, currentSMCMachineFlags(), true);
}

std::shared_ptr<SensorManager> SensorManager::create(std::shared_ptr<platform::SmcTransport> transport,
                                                     SMCMachineFlags flags, bool startLoading)
{
    // The constructor is private, which puts it out of reach of std::make_shared. The shared_ptr
    // must also own the object before scheduleLoad(), because weak_from_this() is empty until
    // then.
    std::shared_ptr<SensorManager> manager(new SensorManager(std::move(transport), flags));
    if (startLoading)
        manager->scheduleLoad();
    return manager;
}

// Starting with an empty table set instead of null lets readers use tables() without a null check.
SensorManager::SensorManager(std::shared_ptr<platform::SmcTransport> transport, SMCMachineFlags flags)
    : smcManager_(std::move(transport), flags), tables_(std::make_shared<const SensorTables>())
{
}

void SensorManager::scheduleLoad()
{
    // A queued task does not keep the manager alive: if the last owner lets go first, lock() fails
    // and nothing is probed. Once locked, self holds the manager until load() returns.
    std::weak_ptr<SensorManager> weak = weak_from_this();
    // The priority argument orders the task within the pool's queue; it does not change the
    // priority of the thread.
    QThreadPool::globalInstance()->start(
        [weak] {
            if (auto self = weak.lock())
                self->load();
        },
        QThread::HighPriority);
}

std::shared_ptr<const SensorTables> SensorManager::tables() const
{
    // The lock covers only the copy of the pointer. A snapshot already handed out stays valid and
    // unchanged after load() puts a new one in place.
    std::lock_guard lock(tablesMutex_);
    return tables_;
}

std::vector<TemperatureSensor> SensorManager::sensors(const std::vector<QString>& ids) const
{
    const auto t = tables();
    std::vector<TemperatureSensor> out;
    out.reserve(ids.size());
    for (const QString& id : ids)
        if (auto it = t->temperatureSensors.find(id); it != t->temperatureSensors.end())
            out.push_back(it->second);
    return out;
}

std::vector<TemperatureSensor> SensorManager::sortedTemperatureSensors() const
{
    // The temporary pointer lives to the end of the full expression, so the id list stays valid
    // throughout the call.
    return sensors(tables()->sortedTemperatureSensorIDs);
}

void SensorManager::load()
{
    // A second caller arriving during the probe waits here until it is finished, and then returns
    // without probing.
    std::call_once(loadOnce_, [this] {
        const SMCMachineFlags flags = smcManager_.machineFlags();
        auto exists = [this](uint32_t code) {
            try {
                return code != 0 && smcManager_.keyExists(code);
            } catch (const SMCManager::Error&) {
                return false; // a refused test counts as "not present"
            }
        };

        auto t = std::make_shared<SensorTables>();
        // The Intel catalogue is probed on Apple processors as well. Its hits go into both maps,
        // since getTemperatureSensorReadings() picks one of them by the legacy flag.
        for (const auto& key : LegacyTemperatureSensor::allCases()) {
            if (exists(key.code())) {
                t->legacyTemperatureSensors.emplace(key.rawValue(), key);
                t->temperatureSensors.insert_or_assign(key.rawValue(), key.makeSensor());
            }
        }
        if (flags.isAppleCPU) {
            for (const auto& key : ARMTemperatureSensor::allCases()) {
                const QString raw = key.rawValue();
                if (raw.size() != 4)
                    continue;
                if (auto code = fourCharCodeIfValid(raw); code && exists(*code))
                    t->temperatureSensors.insert_or_assign(raw, key.makeSensor()); // the Apple entry wins
            }
        }
        // A fan counts as present when its actual-speed key exists; its name and limits may still
        // be missing.
        for (auto unit : hardwareFanUnit::allCases())
            if (exists(hardwareFanUnit::actualSensor(unit).code()))
                t->fanUnits.emplace(hardwareFanUnit::rawValue(unit), unit);
        for (const auto& [id, unit] : t->fanUnits) {
            // The numbered display name steps in only when the name could not be read.
            const auto name = smcManager_.readFanName(unit);
            const auto [minimum, maximum] = smcManager_.readFanLimits(unit);
            t->fanDevices.emplace_back(id, name ? *name : hardwareFanUnit::localizedName(unit), minimum, maximum,
                                       flags.isLegacySMC);
        }

        // The nested maps fix the order: groups by raw text, then subgroups with unknown first,
        // then display name and key from the sort below. The three ordered tables are filled in
        // the same pass and so agree. A group with keys a, b under unknown and c under cpuCores is
        // listed as a, b, c.
        std::map<SensorGroup, std::map<SensorSubgroup, std::vector<TemperatureSensor>, SensorSubgroupLess>, SensorGroupLess> grouped;
        for (const auto& [_, sensor] : t->temperatureSensors)
            grouped[sensor.group()][sensor.subgroup()].push_back(sensor);
        for (auto& [group, subgroups] : grouped) {
            SubgroupedKeys keys;
            std::vector<QString>& groupKeys = t->groupedTemperatureSensors[group];
            for (auto& [subgroup, list] : subgroups) {
                std::sort(list.begin(), list.end());
                auto& ids = keys[subgroup];
                for (const auto& s : list)
                    ids.push_back(s.id());
                groupKeys.insert(groupKeys.end(), ids.begin(), ids.end());
                t->sortedTemperatureSensorIDs.insert(t->sortedTemperatureSensorIDs.end(), ids.begin(), ids.end());
            }
            // Moved only now, because ids in the inner loop refers into keys.
            t->subGroupedTemperatureSensors.emplace_back(group, std::move(keys));
        }

        {
            std::lock_guard lock(tablesMutex_);
            tables_ = std::move(t);
        }
        // Set after the swap, so whoever sees true also finds the full tables. It stays outside
        // the lock because subscribers run on this thread and may call tables(), which takes the
        // same mutex.
        isLoaded_.set(true);
    });
}

// A sensor whose read fails or whose value is rejected has no entry, so the set of keys can differ
// from one call to the next.
std::map<QString, double> SensorManager::getTemperatureSensorReadings() const
{
    const auto t = tables();
    std::map<QString, double> out;
    auto take = [&](const QString& key, const HardwareSensor& sensor) {
        const auto value = smcManager_.readTemperature(sensor);
        // Outside the window (and NaN) is a bogus reading, not a temperature.
        if (value && *value > 5.0 && *value < 200.0)
            out.emplace(key, *value);
    };
    if (smcManager_.machineFlags().isLegacySMC) {
        for (const auto& [key, sensor] : t->legacyTemperatureSensors)
            take(key, sensor);
    } else {
        for (const auto& [key, sensor] : t->temperatureSensors)
            take(key, sensor);
    }
    return out;
}

std::map<QString, FanSensorReading> SensorManager::getFanSensorReadings() const
{
    const auto t = tables();
    std::map<QString, FanSensorReading> out;
    for (const auto& device : t->fanDevices) {
        auto unit = t->fanUnits.find(device.id);
        if (unit == t->fanUnits.end())
            continue;
        // Speeds are read now, while the maximum behind the fraction is the one stored by load().
        // A failed read still yields an entry for the fan, with that speed empty.
        const auto [actual, target] = smcManager_.readFanSpeeds(unit->second);
        out.insert_or_assign(device.id,
                             FanSensorReading(actual, target, smcManager_.machineFlags().isLegacySMC, device.maximumRpm));
    }
    return out;
}

} // namespace mavrel
