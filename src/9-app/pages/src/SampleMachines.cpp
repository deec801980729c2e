/*
 * Builds complete MachineState values from invented but repeatable data, so pages can be filled
 * without reading real hardware. Each public function fills in the identity, drives, GPUs and
 * sensor tables of one machine and then passes the state through finish, which derives the
 * histories and the disk index from them. The drives, GPUs and sensor tables therefore have to be
 * in place before finish runs. Histories are keyed by the same drive ids, GPU ids and sensor ids
 * that the device objects carry, and their values come from a sine wave or from constants, with no
 * clock or random source.
 */
#include "mavrel/pages/SampleMachines.h"

#include "mavrel/smart/SmartReport.h"

#include <cmath>

namespace mavrel::pages::samples {

namespace {

using Histories = MavrelServiceManager::Histories;

// A smooth wave of a reading, the same on every run.
double wave(int i, double base, double amplitude, double period = 17) { return base + amplitude * std::sin(i / period * 6.2831853); }

// Builds one partition as a plain Disk with no parent. Used and free space are set only when there
// is a mount point; an unmounted partition leaves both untouched.
std::shared_ptr<Disk> partition(const QString& id, const QString& name, uint64_t size, DiskType type, std::optional<QString> mount)
{
    auto d = std::make_shared<Disk>(nullptr, id);
    d->name = name;
    d->size = size;
    d->type = type;
    d->mountPoint = mount;
    d->isInternal = true;
    d->isWritable = true;
    if (mount) {
        d->usedSpace = size / 3;
        // Free space is the remainder, not two thirds worked out separately, so integer rounding
        // can't lose bytes: 536870912 gives 178956970 used and 357913942 free, which add up to the
        // size again.
        d->freeSpace = size - size / 3;
    }
    return d;
}

// Builds a whole disk with its partitions. The protocol string steers several fields by exact
// comparison, so a new spelling falls into the else branches: anything but "NVMe" gets the ATA
// health capability, and anything but "SATA HDD" counts as solid state, including "USB".
std::shared_ptr<Drive> drive(const QString& id, const QString& name, uint64_t size, bool internal, const QString& protocol, int partitions)
{
    auto d = std::make_shared<Drive>(nullptr, id);
    d->name = name;
    d->size = size;
    d->isInternal = internal;
    d->isRemovable = !internal;
    d->driveDescription = protocol + QStringLiteral(" ") + (internal ? QStringLiteral("Internal") : QStringLiteral("External"));
    d->diskProtocol = protocol;
    // The vendor is the first word of the name, so "Drive 7" gives "Drive". A name without spaces
    // is taken whole.
    d->vendor = name.section(QLatin1Char(' '), 0, 0);
    // The last three characters of the id end the serial number: nvme0n1 gives 0N1 and sda gives
    // SDA.
    d->serial = QStringLiteral("S5GXNX0R") + id.right(3).toUpper();
    d->revision = QStringLiteral("2B2QEXM7");
    d->blockSize = 512;
    d->smartCapability = protocol == QStringLiteral("NVMe") ? Drive::SmartCapability::nvme : Drive::SmartCapability::ata;
    d->smartStatus = Drive::SmartStatus::ok;
    d->driveType = protocol == QStringLiteral("SATA HDD") ? Drive::DriveType::rotational : Drive::DriveType::solidState;
    d->locationDescription = internal ? QStringLiteral("Internal") : QStringLiteral("External");
    d->type = DiskType::gptWholeDisk;
    // Follows Linux naming, where a disk name ending in a digit needs a "p" before the partition
    // number: nvme0n1 becomes nvme0n1p1, while sda becomes sda1.
    const QString sep = id.startsWith(QStringLiteral("nvme")) ? QStringLiteral("p") : QString();
    // The first partition is a 512 MiB EFI one and the others share the rest equally. A size of
    // 1000204886016 with 3 partitions leaves 999668015104 bytes, so two partitions of 499834007552
    // each. The size must be larger than the EFI partition, because the subtraction is unsigned.
    if (partitions > 0) {
        d->children.push_back(partition(id + sep + QStringLiteral("1"), QStringLiteral("EFI System"), 536870912, DiskType::efi,
                                        QStringLiteral("/boot/efi")));
        // With one partition the loop body doesn't run, which also keeps the division by
        // partitions - 1 away from zero. Partition 2 is the mounted root; later ones are named
        // "data 3" and so on and stay unmounted.
        for (int p = 2; p <= partitions; ++p)
            d->children.push_back(partition(id + sep + QString::number(p), p == 2 ? QStringLiteral("root") : QStringLiteral("data %1").arg(p),
                                            (size - 536870912) / uint64_t(partitions - 1), DiskType::thirdPartyFs,
                                            p == 2 ? std::optional<QString>(QStringLiteral("/")) : std::nullopt));
    }
    // The id list repeats the children in the same order, so it is filled only after the last
    // partition has been added.
    for (const auto& c : d->children)
        d->childrenIds << c->id();
    return d;
}

// Builds a GPU whose kind, description, family, clocks and driver all follow from lowPower, so an
// integrated and a discrete device can't end up with mixed fields. The id is also the key under
// which addGpuHistories stores its readings.
std::shared_ptr<const GPUDevice> gpu(uint64_t id, const QString& name, bool lowPower, const QString& vendor, std::optional<uint64_t> vram)
{
    auto g = std::make_shared<GPUDevice>();
    g->name = name;
    g->mtlDeviceID = id;
    g->isLowPower = lowPower;
    g->vendor = vendor;
    g->kind = lowPower ? GPUDevice::Kind::integrated : GPUDevice::Kind::discrete;
    g->description = lowPower ? QStringLiteral("Low-Power Internal GPU") : QStringLiteral("Internal GPU");
    g->vram = vram;
    g->revisionId = QStringLiteral("0x00c1");
    g->partID = QStringLiteral("0x73ff");
    g->family = lowPower ? QStringLiteral("Gen12") : QStringLiteral("Navi 23");
    g->clockMHz = lowPower ? 1300.f : 2635.f;
    // The integrated device has no memory clock at all instead of a zero, in line with
    // addGpuHistories, which pushes no memory clock readings for it.
    g->memoryClockMHz = lowPower ? std::nullopt : std::optional<float>(1000.f);
    g->driverBundle = lowPower ? QStringLiteral("kernel.i915") : QStringLiteral("kernel.amdgpu");
    return g;
}

// Fills the CPU and RAM histories with one report per tick, then adds a single report of each
// process list. Those lists are therefore present even when ticks is zero.
void addProcessorHistories(Histories& h, int ticks, int cores)
{
    for (int i = 0; i < ticks; ++i) {
        std::vector<CPUUsageSample> samples;
        for (int c = 0; c < cores; ++c) {
            // User time swings between 100 and 500 and system time between 60 and 180, out of
            // 1000. Together they reach at most 680, so the unsigned remainder below can't wrap;
            // larger amplitudes must keep that sum within 1000. Adding the core number to the tick
            // shifts the user wave, so the cores don't move in step.
            const uint64_t user = uint64_t(wave(i + c, 30, 20) * 10), system = uint64_t(wave(i, 12, 6) * 10);
            samples.emplace_back(user, system, 1000 - user - system, 0);
        }
        // The time rises by one with each tick, which keeps the reports in order.
        h.cpuReports.push(std::make_shared<const CPUUsageReport>(samples, 1.7e9 + i));
        RAMUsageReport ram;
        const uint64_t gib = 1ull << 30;
        // The amounts are divided by 1024 because meminfo counts in KiB: 16 GiB is passed as
        // 16777216. The second value moves between 6 and 8 GiB.
        ram.ramUsage = RAMUsageSample::fromMeminfo({16 * gib / 1024, uint64_t(wave(i, 7, 1) * gib / 1024), gib / 1024, std::nullopt});
        // Swap is given in bytes, unlike the call above. The last two amounts, 3.2 and 0.8 GiB,
        // add up to the first, 4 GiB.
        ram.swapUsage = SwapUsageSample(4 * gib, uint64_t(3.2 * gib), uint64_t(0.8 * gib));
        h.ramReports.push(std::make_shared<const RAMUsageReport>(ram));
    }
    ProcessCPUReport cpu;
    ProcessRAMReport mem;
    const char* names[] = {"firefox", "Xorg", "gnome-shell", "code", "pipewire", "systemd-journald"};
    // The desktop applications among them name their entries' icons.
    const char* icons[] = {"firefox", "", "", "code", "", ""};
    // Dividing by i + 1 makes the entries fall in size, so both lists come out sorted with the
    // largest first: CPU shares of 0.35, 0.175 and so on, and memory of 1 GiB, 512 MiB and so on.
    // The bound must match the length of both arrays.
    for (int i = 0; i < 6; ++i) {
        ProcessCPUReport::ProcessCPUActivity a;
        a.usageFraction = 0.35 / (i + 1);
        a.info.name = QString::fromLatin1(names[i]);
        a.info.icon = QString::fromLatin1(icons[i]);
        cpu.topTasks.push_back(a);
        ProcessRAMReport::ProcessRAMActivity r;
        r.usageBytes = (1ull << 30) / uint64_t(i + 1);
        r.usageFraction = 0.1 / (i + 1);
        // Both lists share the same process info, so a name shows the same icon in each.
        r.info = a.info;
        mem.memoryUsages.push_back(r);
    }
    h.processCPUReports.push(std::make_shared<const ProcessCPUReport>(cpu));
    h.processRAMReports.push(std::make_shared<const ProcessRAMReport>(mem));
}

// An NVMe health log as the S.M.A.R.T. reader gives it: a warm drive at 97 % with one value to watch.
tolvane::Json sampleHealthReport()
{
    using namespace smart;
    // Sets the shown text and the number separately; nothing here derives one from the other, so a
    // changed entry needs both updated.
    auto value = [](QString name, QString text, std::optional<double> current, SmartValueType type, SmartAttributeType attribute,
                    SmartStatus state) {
        SmartValue v;
        v.name = std::move(name);
        v.formattedValue = std::move(text);
        v.current = current;
        v.valueType = type;
        v.attributeType = attribute;
        v.state = state;
        return v;
    };
    using VT = SmartValueType;
    using AT = SmartAttributeType;
    // The written amount is counted in NVMe data units of 512000 bytes: 94140625 units make 48.2
    // TB, as its text says. The warning on the unsafe shutdowns stands beside an overall status of
    // ok, so a page meets a value to watch on a drive that still passes.
    std::vector<SmartValue> values{
        value(QStringLiteral("Critical Warning"), QStringLiteral("0"), 0, VT::number, AT::preFail, SmartStatus::ok),
        value(QStringLiteral("Temperature"), QStringLiteral("44 °C"), 44, VT::temperature, AT::oldAge, SmartStatus::ok),
        value(QStringLiteral("Available Spare"), QStringLiteral("100 %"), 100, VT::percentage, AT::preFail, SmartStatus::ok),
        value(QStringLiteral("Percentage Used"), QStringLiteral("3 %"), 3, VT::percentage, AT::oldAge, SmartStatus::ok),
        value(QStringLiteral("Data Units Written"), QStringLiteral("48.2 TB"), 94140625, VT::bytes, AT::oldAge, SmartStatus::ok),
        value(QStringLiteral("Power On Hours"), QStringLiteral("5,812 hours"), 5812, VT::time, AT::oldAge, SmartStatus::ok),
        value(QStringLiteral("Unsafe Shutdowns"), QStringLiteral("61"), 61, VT::number, AT::oldAge, SmartStatus::warning),
        value(QStringLiteral("Media and Data Integrity Errors"), QStringLiteral("0"), 0, VT::number, AT::preFail, SmartStatus::ok)};
    const SmartReport report(std::move(values), 97, SmartStatus::ok, SmartReport::Kind::nvme, std::nullopt, std::nullopt, QByteArray(512, '\0'),
                             std::nullopt);
    tolvane::Json j;
    to_json(j, report);
    return j;
}

// Adds one space report and four statistics histories for each drive, keyed by drive id. An empty
// drive list gives an empty collector, not a null one.
void addStorageHistories(Histories& h, const std::vector<std::shared_ptr<const Drive>>& drives, int ticks)
{
    auto collector = std::make_shared<StorageReportCollector>();
    for (const auto& d : drives) {
        auto& c = collector->reports[d->id()];
        DiskSpace space;
        // A drive of unknown size counts as zero bytes. The divisor below is then raised to 1, so
        // the used fraction is 0 and not the result of dividing zero by zero.
        space.total = d->size.value_or(0);
        // Two fifths of the drive are free. Dividing before multiplying keeps the intermediate
        // value below the total: 1000 bytes give 400 free, 600 used and a fraction of 0.6.
        space.free = space.total / 5 * 2;
        space.available = space.free;
        space.used = space.total - space.free;
        space.fraction = float(double(space.used) / double(std::max<uint64_t>(1, space.total)));
        c.usageReports.push(space);
        // Only the first drive gets a health report, so lists of several drives also show entries
        // without one. The comparison is by pointer, and front() is valid because the loop runs
        // only when there is a drive.
        if (d == drives.front())
            c.smartReports.push(sampleHealthReport());
        // The histories are created with their length limit before the first push. The index
        // operator used below then finds these entries instead of making default ones.
        for (auto t : {DiskStatisticsType::readBytes, DiskStatisticsType::writeBytes, DiskStatisticsType::readOperations,
                       DiskStatisticsType::writeOperations})
            c.statistics.try_emplace(t, CappedCollection<double>(StorageReportCollector::historyLength));
        for (int i = 0; i < ticks; ++i) {
            c.statistics[DiskStatisticsType::readBytes].push(std::max(0.0, wave(i, 4e6, 3e6, 11)));
            // This wave dips to zero because base and amplitude are equal, and the lower bound
            // catches a tiny negative rounding result.
            c.statistics[DiskStatisticsType::writeBytes].push(std::max(0.0, wave(i, 2e6, 2e6, 7)));
            c.statistics[DiskStatisticsType::readOperations].push(std::max(0.0, wave(i, 300, 200, 11)));
            c.statistics[DiskStatisticsType::writeOperations].push(std::max(0.0, wave(i, 120, 100, 7)));
        }
    }
    h.storageReportsCollector = collector;
}

// Adds usage and statistics for each GPU under its device id, so two GPUs with the same id would
// share one set of histories.
void addGpuHistories(Histories& h, const std::vector<std::shared_ptr<const GPUDevice>>& gpus, int ticks)
{
    auto collector = std::make_shared<GPUReportCollector>();
    using T = GPUPerformanceStatisticType;
    for (const auto& g : gpus) {
        auto& c = collector->reports[g->mtlDeviceID];
        // All five kinds are created for each GPU, even those that get no values later, so a
        // lookup finds an empty history and not a missing one.
        for (auto t : {T::deviceUtilization, T::coreClockMHz, T::temperature, T::totalPower, T::memoryClockMHz})
            c.statistics.try_emplace(t, CappedCollection<int64_t>(GPUReportCollector::maxCount));
        for (int i = 0; i < ticks; ++i) {
            GPUUsageSample u;
            // The wave runs from 0.05 to 0.55, already inside the clamp, which matters only if the
            // numbers are changed. The utilization history below stores the same value as a whole
            // percentage, with its fraction cut off.
            u.usageFraction = std::clamp(wave(i, 0.3, 0.25, 9), 0.0, 1.0);
            u.memoryUsedFraction = 0.421;
            c.usages.push(u);
            c.statistics[T::deviceUtilization].push(int64_t(u.usageFraction * 100));
            c.statistics[T::coreClockMHz].push(int64_t(wave(i, 1800, 600)));
            // An integrated GPU reports no temperature: the card falls back to the sensors.
            if (!g->isLowPower) {  // integrated: these histories stay empty
                c.statistics[T::temperature].push(int64_t(wave(i, 55, 8)));
                c.statistics[T::totalPower].push(int64_t(wave(i, 40, 25)));
                c.statistics[T::memoryClockMHz].push(int64_t(1000));
            }
        }
    }
    h.gpuReportsCollector = collector;
}

// Builds the sensor tables that addSensorHistories later walks. CPU and storage sensors are always
// included, while fans and GPU sensors depend on the two flags.
std::shared_ptr<SensorTables> sensorTables(bool fans, bool gpuSensors)
{
    auto t = std::make_shared<SensorTables>();
    // Registers one sensor in three places that must agree: the table by id, the list of groups
    // with their subgroups, and the flat id list of each group. Adding to only one of them would
    // leave a reading without a group, or a group naming an unknown sensor.
    auto add = [&](const QString& id, const QString& name, SensorGroup g, SensorSubgroup sg) {
        t->temperatureSensors.emplace(id, TemperatureSensor(name, g, sg, std::nullopt, id));
        bool found = false;
        // The subgrouped table is a sequence of pairs, so the group is searched for and appended
        // when it is new. Groups thus keep the order of their first sensor: CPU, then GPU if
        // present, then storage.
        for (auto& [group, map] : t->subGroupedTemperatureSensors)
            if (group == g) {
                map[sg].push_back(id);
                found = true;
            }
        if (!found)
            t->subGroupedTemperatureSensors.push_back({g, SubgroupedKeys{{sg, {id}}}});
        t->groupedTemperatureSensors[g].push_back(id);
    };
    add(QStringLiteral("coretemp/temp1"), QStringLiteral("Package"), SensorGroup::cpu, SensorSubgroup::unknown);
    // Sensor numbers start at 2 because temp1 is the package, so Core 0 is temp2 and Core 1 is
    // temp3. The latter is the id addSensorHistories skips.
    for (int c = 0; c < 4; ++c)
        add(QStringLiteral("coretemp/temp%1").arg(c + 2), QStringLiteral("Core %1").arg(c), SensorGroup::cpu, SensorSubgroup::cpuCores);
    if (gpuSensors) {
        add(QStringLiteral("amdgpu/temp1"), QStringLiteral("GPU Edge"), SensorGroup::gpu, SensorSubgroup::gpuOne);
        add(QStringLiteral("i915/temp1"), QStringLiteral("Integrated GPU"), SensorGroup::gpu, SensorSubgroup::integratedGpu);
    }
    add(QStringLiteral("nvme/temp1"), QStringLiteral("NVMe Composite"), SensorGroup::storage, SensorSubgroup::unknown);
    if (fans) {
        FanDevice f;
        f.id = QStringLiteral("fan1");
        f.name = QStringLiteral("Left Side Fan");
        f.minimumRpm = 1200;
        f.maximumRpm = 5779;
        t->fanDevices.push_back(f);
        // The same object is changed and pushed again, so the second fan keeps the speed limits of
        // the first.
        f.id = QStringLiteral("fan2");
        f.name = QStringLiteral("Right Side Fan");
        t->fanDevices.push_back(f);
    }
    return t;
}

// Builds one report per tick from the tables. Sensor readings come first because the group means
// are worked out from them.
void addSensorHistories(Histories& h, const SensorTables& tables, int ticks)
{
    auto collector = std::make_shared<SensorReportCollector>();
    for (int i = 0; i < ticks; ++i) {
        SensorReport r;
        int k = 0;
        for (const auto& [id, sensor] : tables.temperatureSensors) {
            // One sensor never answers: it is left out alone.
            if (id == QStringLiteral("coretemp/temp3"))
                continue;
            // Each further sensor runs 6 degrees warmer and 3 ticks ahead, so the curves stay
            // apart: the first moves between 39 and 51 and the second between 45 and 57. The
            // counter advances only for sensors that answer.
            r.temperatureReadings[id] = wave(i + k * 3, 45 + k * 6, 6);
            ++k;
        }
        for (const auto& [group, ids] : tables.groupedTemperatureSensors) {
            double sum = 0;
            int n = 0;
            // The mean covers only sensors with a reading. The CPU group has five ids, one of them
            // silent, so its sum is divided by four.
            for (const auto& id : ids)
                if (auto it = r.temperatureReadings.find(id); it != r.temperatureReadings.end()) {
                    sum += it->second;
                    ++n;
                }
            // A group in which no sensor answered gets no entry, which also avoids dividing by
            // zero.
            if (n)
                r.groupTemperatureReadings[group] = sum / n;
        }
        for (const auto& f : tables.fanDevices) {
            FanSensorReading fr;
            fr.currentRpm = int64_t(wave(i, 2400, 600));
            // The divisor is the maximum speed set in sensorTables, so the two must change
            // together. A speed of 2400 gives about 0.415.
            fr.fraction = float(double(*fr.currentRpm) / 5779.0);
            r.fanReadings[f.id] = fr;
        }
        collector->append(r);
    }
    h.sensorReportsCollector = collector;
}

// Fills the identity with values shared by the sample machines, apart from the model, CPU and
// memory texts. The model goes into two fields, and server clears one of the shared values
// afterwards.
MachineIdentity identity(const QString& model, const QString& cpu, const QString& ram)
{
    MachineIdentity id;
    id.modelName = model;
    id.modelIdentifier = QStringLiteral("Machine 1.0");
    id.serialNumber = QStringLiteral("PF3K8M2Q");
    id.manufactureTimeDescription = QStringLiteral("2023");
    id.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    id.model = model;
    id.releaseDate = QStringLiteral("2023");
    id.manufactureDate = QStringLiteral("March 2023");
    id.manufactureOrigin = QStringLiteral("Unknown");
    id.cpuName = cpu;
    id.ramSizeString = ram;
    return id;
}

// Completes a state whose devices are already set. The sensor tables must not be null because they
// are dereferenced, while empty drive and GPU lists are fine. The histories are new objects, so
// any that came with the state are replaced.
MachineState finish(MachineState s, int ticks)
{
    auto h = std::make_shared<Histories>();
    addProcessorHistories(*h, ticks, 8);
    addStorageHistories(*h, s.drives, ticks);
    addGpuHistories(*h, s.gpus, ticks);
    addSensorHistories(*h, *s.sensors, ticks);
    s.histories = h;
    for (const auto& d : s.drives) {
        // The index holds non-const pointers, hence the cast; it points to the same objects as the
        // drive list and makes no copies. Entries are added or overwritten but none are removed,
        // so a caller reusing a state has to empty the index first.
        s.allDisks[d->id()] = std::const_pointer_cast<Drive>(d);
        for (const auto& c : d->recursiveChildren())
            s.allDisks[c->id()] = c;
    }
    return s;
}

} // namespace

// A machine with a charging battery, one drive and two GPUs, integrated first, so the primary name
// is that of the integrated one.
MachineState notebook(int ticks)
{
    MachineState s;
    s.identity = identity(QStringLiteral("ThinkBook 14 G4"), QStringLiteral("12th Gen Core i7-1260P"), QStringLiteral("16 GB"));
    Battery b;
    // The charge and capacity figures agree with each other: 3890 of 4450 is 0.874, and 4450 of
    // the design value 4780 is about 0.93. Change them together.
    b.charge.percentage = 0.874f;
    b.charge.isCharging = true;
    b.charge.timeToFullSeconds = 2 * 3600 + 5 * 60;
    b.capacity.health = 0.93f;
    b.capacity.current = 3890;
    b.capacity.max = 4450;
    b.capacity.design = 4780;
    b.capacity.currentPercent = 87;
    b.capacity.cycleCount = 212;
    b.capacity.healthStatus = Battery::HealthStatus::medium;
    b.electrical.voltage = 12650;
    b.electrical.amperage = 1840;
    b.electrical.cells = {{}, {}, {}};
    b.thermal.temperature = 31.4;
    b.thermal.status = Battery::ThermalStatus::cool;
    b.pack.name = QStringLiteral("L21M3PF0");
    b.pack.manufacturer = QStringLiteral("Sunwoda");
    b.pack.serialNumber = QStringLiteral("1234");
    b.pack.packReserve = 200;
    b.pack.designCycleCount = 1000;
    s.battery = b;
    s.drives = {drive(QStringLiteral("nvme0n1"), QStringLiteral("Samsung SSD 980 PRO 1TB"), 1000204886016ull, true, QStringLiteral("NVMe"), 3)};
    s.gpus = {gpu(0x0200, QStringLiteral("Iris Xe Graphics"), true, QStringLiteral("Intel Corporation"), std::nullopt),
              gpu(0x0300, QStringLiteral("Radeon RX 6600M"), false, QStringLiteral("Advanced Micro Devices, Inc."), 8ull << 30)};
    s.primaryGPUName = s.gpus.front()->name;
    s.internalStorageDescription = QStringLiteral("1 TB");
    s.sensors = sensorTables(true, true);
    return finish(std::move(s), ticks);
}

// A machine without a battery, with seven drives that cover NVMe, SATA and USB, both rotational
// and solid state.
MachineState desktop(int ticks)
{
    MachineState s;
    s.identity = identity(QStringLiteral("Precision 3660 Tower"), QStringLiteral("13th Gen Core i9-13900K"), QStringLiteral("64 GB"));
    s.drives = {drive(QStringLiteral("nvme0n1"), QStringLiteral("WD Black SN850X 2TB"), 2000398934016ull, true, QStringLiteral("NVMe"), 3),
                drive(QStringLiteral("nvme1n1"), QStringLiteral("Samsung SSD 990 PRO 4TB"), 4000787030016ull, true, QStringLiteral("NVMe"), 2),
                drive(QStringLiteral("sda"), QStringLiteral("Seagate IronWolf 8TB"), 8001563222016ull, true, QStringLiteral("SATA HDD"), 2),
                drive(QStringLiteral("sdb"), QStringLiteral("Seagate IronWolf 8TB"), 8001563222016ull, true, QStringLiteral("SATA HDD"), 2),
                drive(QStringLiteral("sdc"), QStringLiteral("Crucial MX500 1TB"), 1000204886016ull, true, QStringLiteral("SATA"), 2),
                drive(QStringLiteral("sdd"), QStringLiteral("SanDisk Extreme Portable"), 1000170586112ull, false, QStringLiteral("USB"), 2),
                drive(QStringLiteral("sde"), QStringLiteral("Kingston DataTraveler"), 62008590336ull, false, QStringLiteral("USB"), 2)};
    s.gpus = {gpu(0x0100, QStringLiteral("GeForce RTX 4070"), false, QStringLiteral("NVIDIA Corporation"), 12ull << 30)};
    s.primaryGPUName = s.gpus.front()->name;
    // Counts the five internal drives only: 2 + 4 + 8 + 8 + 1 TB. The two USB drives are left out.
    s.internalStorageDescription = QStringLiteral("23 TB");
    s.sensors = sensorTables(true, true);
    return finish(std::move(s), ticks);
}

// A machine without battery, GPU, fans or GPU sensors, for the cases where those parts are absent.
// Its GPU list stays empty, so no primary GPU name is set.
MachineState server(int ticks)
{
    MachineState s;
    s.identity = identity(QStringLiteral("PowerEdge R650"), QStringLiteral("Xeon Gold 6338"), QStringLiteral("256 GB"));
    s.identity.manufactureTimeDescription.reset();
    // The ids run from sda to sdd. Four drives of 1.92 TB make 7.68, given below as 7.7 TB.
    for (int i = 0; i < 4; ++i)
        s.drives.push_back(drive(QStringLiteral("sd") + QChar('a' + i), QStringLiteral("Micron 5400 1.92TB"), 1920383410176ull, true,
                                 QStringLiteral("SATA"), 2));
    s.internalStorageDescription = QStringLiteral("7.7 TB");
    s.sensors = sensorTables(false, false);
    return finish(std::move(s), ticks);
}

// Starts from desktop and swaps in as many drives as asked for, plus four GPUs, to load the pages
// heavily. Identity and sensor tables are kept, and a count of zero gives an empty drive list.
MachineState large(int drives)
{
    MachineState s = desktop(200);
    std::vector<std::shared_ptr<const Drive>> all;
    // The letter repeats after 26 drives and the number then goes up, so ids stay distinct: 0
    // gives sda0 and 27 gives sdb1. Each third drive, starting with the first, is external.
    for (int i = 0; i < drives; ++i)
        all.push_back(drive(QStringLiteral("sd%1").arg(QChar('a' + i % 26)) + QString::number(i / 26), QStringLiteral("Drive %1").arg(i),
                            4000787030016ull, i % 3 != 0, QStringLiteral("SATA"), 4));
    s.drives = all;
    s.gpus = {gpu(1, QStringLiteral("GPU A"), false, QStringLiteral("Vendor"), 24ull << 30), gpu(2, QStringLiteral("GPU B"), false, QStringLiteral("Vendor"), 24ull << 30),
              gpu(3, QStringLiteral("GPU C"), false, QStringLiteral("Vendor"), 24ull << 30), gpu(4, QStringLiteral("GPU D"), true, QStringLiteral("Vendor"), std::nullopt)};
    // Without this the drives and partitions of desktop would stay in the index, since finish only
    // adds to it.
    s.allDisks.clear();
    return finish(std::move(s), 200);
}

} // namespace mavrel::pages::samples
