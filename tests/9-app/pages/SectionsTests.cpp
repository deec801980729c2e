// The hardware pages' sections built from described machines: card order, placeholders, texts and the mended
// rules (a silent sensor hides only itself, colours from the latest temperature, real "Locked" state, no
// "shared with 0 volumes", the reserve in mAh, "Calculating..." for any negative time, the screen's own serial).
#include "mavrel/pages/PageItems.h"
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/pages/Sections.h"
#include "mavrel/pages/SmartSymbols.h"

#include "mavrel/ui/items/OverviewItems.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::pages;
using namespace mavrel::ui;

namespace {

// Keeps the items' order and repeats, so comparing the result with a list of &typeid(...) checks
// kind, order and number of cards in one step. The entries are pointers, and the comparison is of
// addresses.
std::vector<const std::type_info*> cellTypes(const CollectionViewSection& s)
{
    std::vector<const std::type_info*> out;
    for (const auto& c : s.items)
        out.push_back(c->cellType);
    return out;
}

// Copies the model out of a cell's boxed data. When unboxed gives null, the expectation fails and
// a default T is returned, so the caller's later checks report instead of reading through a null
// pointer. EXPECT is needed here because ASSERT returns void and cannot stand in a function with a
// result. T has to be default constructible and copyable.
template <class T>
T dataOf(const CellModelPtr& cell)
{
    const T* v = unboxed<T>(cell->data);
    EXPECT_NE(v, nullptr);
    return v ? *v : T{};
}

} // namespace

// Each row pairs the two charge flags with both times, so a row also shows which time is ignored:
// a full battery needs neither, a charging one reads only the time to full, a discharging one only
// the time to empty.
TEST(ChargeTimeText, FollowsChargeStateAndTreatsAnyNegativeTimeAsUnknown)
{
    struct Case {
        bool full, charging;
        std::optional<double> toFull, toEmpty;
        std::optional<QString> expected;
    };
    // 7500 s is 2 × 3600 + 5 × 60, hence "2h 5m"; 5700 s is 3600 + 35 × 60, hence "1h 35m". A
    // missing time differs from a negative one: the fifth row is charging and has only a time to
    // empty, so there is no text at all, not "Calculating...". The last row is the same rule for
    // discharging.
    const std::vector<Case> cases{
        {true, true, -1, 10, QStringLiteral("Fully Charged")},
        {false, true, 7500, std::nullopt, QStringLiteral("2h 5m until fully charged")},
        {false, true, -1, std::nullopt, QStringLiteral("Calculating...")},   // the system's "no estimate yet"
        {false, true, -0.5, std::nullopt, QStringLiteral("Calculating...")},
        {false, true, std::nullopt, 100, std::nullopt},
        {false, false, std::nullopt, 5700, QStringLiteral("1h 35m remaining")},
        {false, false, 10, -3, QStringLiteral("Calculating...")},
        {false, false, 10, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Battery::Charge charge;
        charge.fullyCharged = c.full;
        charge.isCharging = c.charging;
        charge.timeToFullSeconds = c.toFull;
        charge.timeToEmptySeconds = c.toEmpty;
        // The -99 serves only the failure message: it marks an absent time and occurs in no row,
        // so it cannot be mistaken for a given value.
        EXPECT_EQ(chargeTimeText(charge), c.expected) << c.charging << " " << c.toFull.value_or(-99) << " " << c.toEmpty.value_or(-99);
    }
}

// One matching service is enough: sensors alone give false, but sensors together with cpu give
// true. A test for "all services match" would miss the rebuild in such a mixed update.
TEST(Dashboard, RebuildsOnlyForItsOwnServices)
{
    // isDashboardService takes raw values, so the enum sets are converted first.
    auto raw = [](std::set<DaemonService> s) { return serviceRawValues(s); };
    EXPECT_FALSE(isDashboardService(raw({DaemonService::sensors})));
    EXPECT_FALSE(isDashboardService(raw({DaemonService::gpuStatistics, DaemonService::power, DaemonService::storageSmart})));
    EXPECT_TRUE(isDashboardService(raw({DaemonService::sensors, DaemonService::cpu})));
    EXPECT_TRUE(isDashboardService(raw({DaemonService::storageUsage})));
}

// Section 0 is the header and section 1 the cards. A card is left out when the machine lacks the
// hardware, but turned into a placeholder when only its reading is still missing.
TEST(Dashboard, CardsOfEachMachineInOrder)
{
    const auto notebook = dashboardSections(samples::notebook());
    ASSERT_EQ(notebook.size(), 2u);
    EXPECT_EQ(notebook[0]->identifier, QStringLiteral("header"));
    // The two notebooks are built separately and with different arguments. Equal identifiers
    // therefore mean that the identifier is derived from the machine's facts and not from the
    // particular build.
    EXPECT_EQ(notebook[0]->items.front()->identifier, dashboardHeaderIdentifier(samples::notebook(5)));
    // A fact read later gives the header a new identity (so the collection sets the cell up again); the same
    // facts keep it.
    MachineState later = samples::notebook(5);
    EXPECT_EQ(dashboardHeaderIdentifier(later), dashboardHeaderIdentifier(samples::notebook(5)));
    later.internalStorageDescription = QStringLiteral("2 TB");
    EXPECT_NE(dashboardHeaderIdentifier(later), dashboardHeaderIdentifier(samples::notebook(5)));
    EXPECT_EQ(notebook[1]->identifier, QStringLiteral("dashboard"));
    // The GPU card stands twice because the sample notebook has two GPUs, each with a card of its
    // own.
    const std::vector<const std::type_info*> expected{&typeid(BatteryOverviewViewItem), &typeid(StorageOverviewViewItem), &typeid(CPUOverviewViewItem),
                                                      &typeid(RAMOverviewViewItem), &typeid(GPUOverviewViewItem), &typeid(GPUOverviewViewItem)};
    EXPECT_EQ(cellTypes(*notebook[1]), expected);
    // The identifier is computed from the card's model, so a card built from a second notebook
    // must yield the same one. An identifier drawn anew at each build would fail here.
    EXPECT_EQ(notebook[1]->items.front()->identifier, batteryCardIdentifier(*batteryCard(samples::notebook())));
    EXPECT_TRUE(notebook[1]->items.front()->identifier.startsWith(QStringLiteral("battery-")));

    // No battery and no GPU: storage, processor and memory only.
    const auto server = dashboardSections(samples::server());
    EXPECT_EQ(cellTypes(*server[1]),
              (std::vector<const std::type_info*>{&typeid(StorageOverviewViewItem), &typeid(CPUOverviewViewItem), &typeid(RAMOverviewViewItem)}));

    // Before the first reports: placeholders where readings are needed, GPU cards reading "Unknown".
    MachineState fresh = samples::notebook(0);
    // Only the histories are emptied. The battery and the GPUs are described in the machine state
    // itself, so their cards still appear as real ones, while storage, processor and memory have
    // nothing to show.
    fresh.histories = std::make_shared<MavrelServiceManager::Histories>();
    const auto early = dashboardSections(fresh);
    EXPECT_EQ(cellTypes(*early[1]),
              (std::vector<const std::type_info*>{&typeid(BatteryOverviewViewItem), &typeid(PlaceholderStorageOverviewViewItem),
                                                  &typeid(PlaceholderDeviceOverviewViewItem), &typeid(PlaceholderDeviceOverviewViewItem),
                                                  &typeid(GPUOverviewViewItem), &typeid(GPUOverviewViewItem)}));
    // The processor and memory wait in the large form, 284 points high at any width.
    for (size_t i : {2u, 3u}) {
        // Positions 2 and 3 are the processor and memory placeholders, the same two that the type
        // list above has in these places.
        EXPECT_EQ(dataOf<PlaceholderDeviceOverviewViewItem::Model>(early[1]->items[i]).style,
                  PlaceholderDeviceOverviewViewItem::PlaceholderStyle::large);
        // A width of 0 is passed on purpose: a height that was worked out from the width could not
        // give 284 here.
        EXPECT_EQ(early[1]->items[i]->estimatedHeight(0), 284);
    }
    // The storage placeholder is a type of its own and lower than the other two: 100 at a width of
    // 500.
    EXPECT_EQ(early[1]->items[1]->estimatedHeight(500), 100);
    // Item 4 is the first GPU's card. Without a reading its value still reads 0 with the percent
    // sign, so the title "Unknown" is what tells it from an idle GPU; the history stays empty and
    // gets no made-up zero.
    const auto gpu = dataOf<GPUOverviewViewItem::Model>(early[1]->items[4]);
    EXPECT_EQ(gpu.usageStat.title, QStringLiteral("Unknown"));
    EXPECT_EQ(gpu.usageStat.formattedValue, QStringLiteral("0\u2008%"));
    EXPECT_TRUE(gpu.usageHistory.empty());
}

// The entries are addressed by position: column 0, entry 1 is the serial number; column 1, entry 2
// the GPU's name and entry 4 the internal storage. A row added before one of them shifts these
// indices.
TEST(Dashboard, HeaderTableNamesUnknownFacts)
{
    MachineState s = samples::server();
    s.identity.serialNumber.reset();
    s.primaryGPUName.reset();
    const auto table = dashboardInfoTable(s);
    ASSERT_EQ(table.columns.size(), 2u);
    EXPECT_EQ(table.columns[0].entries[1].value, QStringLiteral("Unknown"));
    EXPECT_EQ(table.columns[1].entries[2].value, QStringLiteral("Unknown"));
    EXPECT_EQ(table.columns[1].entries[4].value, s.internalStorageDescription);
}

// The cards turn fractions into whole percents by different rules: battery charge and swap are
// cut, memory pressure is rounded, battery health is held within its range and a processor load
// that is not a number becomes 0. One shared conversion would break at least one of these.
TEST(Dashboard, PercentagesTruncateRoundOrClampAsEachCardWants)
{
    MachineState s = samples::notebook(3);
    // 0.999 is 99.9 percent and must read 99, since 100 would claim a full battery.
    s.battery->charge.percentage = 0.999f;
    // 3.5 is 350 percent, more than the card's largest value of 255.
    s.battery->capacity.health = 3.5f;   // out of range for the card: held at its end, never undefined
    const auto battery = *batteryCard(s);
    EXPECT_EQ(battery.chargePercentage, 99);
    EXPECT_EQ(battery.healthPercentage, 255);

    // The machine's histories are copied before anything is pushed. Because h stays the object
    // that s points to after the assignment below, a later push through h reaches s without
    // assigning again.
    auto h = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    RAMUsageReport ram;
    ram.ramUsage.pressureFraction = 0.426;
    // A total above zero is what gives the card its swap bar; the zero sample further down takes
    // the bar away.
    ram.swapUsage.total = 2ull << 30;
    ram.swapUsage.fractionUsed = 0.426;
    // The text is set by hand and does not follow from 0.426 of the total, so finding it in the
    // card shows that the report's own text is passed through and not calculated again.
    ram.swapUsage.formattedValue = QStringLiteral("1 GB");
    h->ramReports.push(std::make_shared<const RAMUsageReport>(ram));
    CPUUsageReport cpu;
    // Converting a value that is not a number to an integer is undefined in C++, so the card has
    // to catch it before the conversion.
    cpu.total.usageFraction = std::numeric_limits<double>::quiet_NaN();
    h->cpuReports.push(std::make_shared<const CPUUsageReport>(cpu));
    s.histories = h;
    const auto memory = *ramCard(s);
    // The same 0.426 stands behind both bars: 42.6 rounds to 43 for the pressure and is cut to 42
    // for swap.
    EXPECT_EQ(memory.barEntries[0].percent, 43u);
    EXPECT_EQ(memory.barEntries[1].percent, 42u);
    EXPECT_EQ(memory.barEntries[1].formattedValue, QStringLiteral("1 GB"));
    // A report without compressed memory has no compressed row.
    EXPECT_EQ(memory.usageEntries.size(), 3u);
    // Without swap there is no swap bar.
    ram.swapUsage = SwapUsageSample(0, 0, 0);
    // The new report goes behind the first one, and the card built next must follow the newest,
    // with the pressure unchanged and the swap bar gone.
    h->ramReports.push(std::make_shared<const RAMUsageReport>(ram));
    const auto noSwap = *ramCard(s);
    ASSERT_EQ(noSwap.barEntries.size(), 1u);
    EXPECT_EQ(noSwap.barEntries[0].percent, 43u);
    const auto processor = *cpuCard(s);
    EXPECT_EQ(processor.lastUsagePercent, 0u);
    // The bad reading must become 0 in the drawn history as well as in the number shown; otherwise
    // the chart would be handed a value it cannot place.
    EXPECT_EQ(processor.usageHistory.back(), 0);
    // The five process rows come from the sample's own process reports, which this test does not
    // touch, so an unusable load does not take them away.
    EXPECT_EQ(processor.appEntries.size(), 5u);
}

// The wired and active parts are cut and the pressure is rounded, each read from the newest
// report. Usage entries 0 and 1 are wired and active, bar entry 0 is the pressure.
TEST(Dashboard, MemoryPartsCutEachFractionWhilePressureRounds)
{
    struct Case {
        double wired, active, pressure;
        unsigned wiredPercent, activePercent, pressurePercent;
    };
    // The rows sit close to the limits: a pressure of 0.1849 is 18.49 and stays 18, while 0.185 is
    // 18.5 and becomes 19. An active part of 0.0049 is 0.49 and disappears. Negative fractions
    // give 0, which matters because the result is unsigned and could not hold a negative number.
    const std::vector<Case> cases{
        {0.426, 0.107, 0.426, 42, 10, 43},   // each part drops its fraction; the pressure rounds half up
        {0.999, 0.0049, 0.1849, 99, 0, 18},
        {0.125, 0.125, 0.185, 12, 12, 19},
        {std::nan(""), -0.2, -1, 0, 0, 0},   // nonsense reads as nothing
    };
    MachineState s = samples::notebook(3);
    auto h = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    // Assigned before the loop, so that the report pushed in each round is seen by the card built
    // in the same round.
    s.histories = h;
    for (const auto& c : cases) {
        RAMUsageReport ram;
        ram.ramUsage.wiredFraction = c.wired;
        ram.ramUsage.activeFraction = c.active;
        ram.ramUsage.pressureFraction = c.pressure;
        h->ramReports.push(std::make_shared<const RAMUsageReport>(ram));
        const auto card = *ramCard(s);
        // The two usage rows are read by index just below, so the test stops here if either is
        // missing.
        ASSERT_GE(card.usageEntries.size(), 2u);
        EXPECT_EQ(card.usageEntries[0].percent, c.wiredPercent) << c.wired;
        EXPECT_EQ(card.usageEntries[1].percent, c.activePercent) << c.active;
        EXPECT_EQ(card.barEntries[0].percent, c.pressurePercent) << c.pressure;
    }
    // Checks the rounding on its own, without a card: 18.51 goes up to 19, and a negative fraction
    // is held at 0.
    EXPECT_EQ(roundedPercent(0.1851), 19u);
    EXPECT_EQ(roundedPercent(-1), 0u);
}

// Row i belongs to drive i, with one row for each drive. The third drive is used so that a card
// which repeated the first drive's figures would fail.
TEST(Dashboard, StorageRowsUseTheDrivesUsedSpace)
{
    const MachineState s = samples::desktop(1);
    const auto card = *storageCard(s);
    ASSERT_EQ(card.entries.size(), s.drives.size());
    // The expected figures come from the drive's newest usage report, found by the drive's id in
    // the collector.
    const auto space = *s.histories->storageReportsCollector->reports.at(s.drives[2]->id()).usageReports.last();
    EXPECT_EQ(card.entries[2].usedBytes, space.used);
    // The total is used plus available, not the size of the disk.
    EXPECT_EQ(card.entries[2].totalBytes, space.used + space.available);
    EXPECT_EQ(card.entries[2].title, *s.drives[2]->name);
}

// A drive's row on the dashboard tells one share: the text names used out of the whole its percentage and bar are
// of. That whole is df's Used + Avail, so on a file system that keeps blocks for root it is less than the size.
TEST(Dashboard, TheStorageRowsTextPercentageAndBarTellOneShare)
{
    // Both the histories and the storage collector are copied, because copying only the outer
    // object would leave the collector shared with the original. The new collector is kept in a
    // variable that can be written to, and the loop adds its reports there.
    MachineState reserved = samples::desktop(1);
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*reserved.histories);
    auto collector = std::make_shared<StorageReportCollector>(*histories->storageReportsCollector);
    histories->storageReportsCollector = collector;
    reserved.histories = histories;
    struct Case {
        uint64_t total, freeBlocks, available;
        QString text, percent;
        double bar;
    };
    // Used is total minus freeBlocks, and the whole is used plus available. For 1000, 600 and 550
    // that is 400 out of 950, or 42.1 percent, cut to 42; measured against the size of 1000 it
    // would be 40. In the first row 18194247680 out of 102745280512 is 17.7 percent, cut to 17.
    const std::vector<Case> cases{
        // df on a 270.55 GB disk: Used 18194247680, Avail 84551032832, the rest kept for root.
        {270'553'174'016, 252'358'926'336, 84'551'032'832, QStringLiteral("18.19 GB used out of 102.75 GB"), QStringLiteral("17\u2008%"),
         18'194'247'680.0 / 102'745'280'512.0},
        {1000, 600, 550, QStringLiteral("400 bytes used out of 950 bytes"), QStringLiteral("42\u2008%"), 400.0 / 950.0},
        // No reserve: the whole is the size.
        {2'000'000'000, 1'500'000'000, 1'500'000'000, QStringLiteral("500 MB used out of 2 GB"), QStringLiteral("25\u2008%"), 0.25},
        // One byte of a thousand free reads 99, never full; shares whose float form falls just short of the whole percent.
        {1000, 1, 1, QStringLiteral("999 bytes used out of 1 KB"), QStringLiteral("99\u2008%"), 0.999},
        {100, 71, 71, QStringLiteral("29 bytes used out of 100 bytes"), QStringLiteral("29\u2008%"), 0.29},
        {1000, 1000, 1000, QStringLiteral("Zero KB used out of 1 KB"), QStringLiteral("0\u2008%"), 0},
    };
    // One item serves all the cases, so each setup after the first also has to replace the texts
    // and the bar left by the case before.
    StorageOverviewViewItem item;
    item.resize(400, 300);
    for (const auto& c : cases) {
        // The report is appended under the first drive's id and becomes its newest, so the first
        // row is the one that changes.
        collector->reports[reserved.drives[0]->id()].usageReports.append(DiskSpace::ofVolume(c.total, c.freeBlocks, c.available));
        item.setup(*storageCard(reserved));
        const auto rows = item.findChildren<StorageOverviewEntryView*>();
        ASSERT_FALSE(rows.isEmpty());
        // findChildren follows the object tree and not the position on screen. The row with the
        // smallest y is the top one, which belongs to the first drive.
        const StorageOverviewEntryView* row = *std::min_element(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        EXPECT_EQ(row->leftDetailLabel->text(), c.text) << c.total;
        // The percentage is cut, yet 29 of 100 bytes must read 29. In double precision 0.29 × 100
        // is 28.999999999999996, so simply dropping the fraction would show 28.
        EXPECT_EQ(row->rightDetailLabel->text(), c.percent) << c.total;
        ASSERT_TRUE(row->barView->model());
        // The bar keeps the exact share where the text cuts it: 999 of 1000 bytes reads 99 but
        // fills 0.999 of the bar.
        EXPECT_NEAR(row->barView->model()->fraction, c.bar, 1e-9) << c.total;
    }
}

// GPU memory goes up to the next whole percent, unlike the cut and rounded figures of the other
// cards. A GPU that gives no temperature of its own takes one from the sensors: from its subgroup
// if it is integrated, from the GPU group if it is a removable discrete one.
TEST(Dashboard, GpuMemoryRoundsUpAndTemperatureFallsBackToSensors)
{
    const MachineState s = samples::notebook(5);
    const auto integrated = gpuCard(s, *s.gpus[0]);
    EXPECT_EQ(integrated.memoryStat.formattedValue, QStringLiteral("43\u2008%"));   // 0.421 rounds up
    // The integrated GPU reports no temperature: its own sensor (integrated subgroup) answers.
    const double sensor = *s.histories->sensorReportsCollector->temperatureReadings.at(QStringLiteral("i915/temp1")).last();
    // The card holds the sensor's reading rounded to the nearest whole degree.
    EXPECT_EQ(integrated.temperatureStat.value, int64_t(std::round(sensor)));
    EXPECT_NE(integrated.temperatureStat.formattedValue, QStringLiteral("Unknown"));

    // A removable discrete GPU skips the SMC sensors and takes the GPU group; with none, "Unknown".
    GPUDevice external = *s.gpus[0];
    // The copy starts out as the integrated GPU, so all the marks that decide the choice of sensor
    // are changed: it is no longer low power, it is removable, and it has an id of its own.
    external.isLowPower = false;
    external.isRemovable = true;
    external.mtlDeviceID = 999;
    const double group = *s.histories->sensorReportsCollector->groupTemperatureReadings.at(SensorGroup::gpu).last();
    // Compared without rounding: the fallback hands on the group's reading as it is, and the card
    // does the rounding.
    EXPECT_EQ(gpuFallbackTemperature(s, external), group);
    MachineState bare = s;
    // The sensor tables and the histories are both replaced with empty ones, so that neither the
    // sensors nor earlier readings can supply a temperature.
    bare.sensors = std::make_shared<SensorTables>();
    bare.histories = std::make_shared<MavrelServiceManager::Histories>();
    EXPECT_EQ(gpuCard(bare, external).temperatureStat.formattedValue, QStringLiteral("Unknown"));
}

// A sensor without a reading is dropped from its card, and the card remains as long as other
// sensors in it answer. The order of the cards within a group follows the subgroup enum.
TEST(Cooling, ASilentSensorHidesOnlyItselfAndSubgroupsKeepEnumOrder)
{
    const MachineState s = samples::notebook(10);
    const auto cards = sensorCards(s);
    // The CPU group: the package (unknown subgroup) before the cores (cpuCores), whatever the insertion order.
    std::vector<SensorSubgroup> cpuSubgroups;
    // Gathers the subgroups in the order of the cards, so the comparison below checks that order
    // and also that no subgroup has two cards.
    for (const auto& c : cards)
        if (c.group == SensorGroup::cpu)
            cpuSubgroups.push_back(c.subgroup);
    EXPECT_EQ(cpuSubgroups, (std::vector<SensorSubgroup>{SensorSubgroup::unknown, SensorSubgroup::cpuCores}));
    for (const auto& c : cards)
        if (c.subgroup == SensorSubgroup::cpuCores) {
            // Core 1 (coretemp/temp3) never answered; Cores 0, 2 and 3 still show.
            ASSERT_EQ(c.readings.size(), 3u);
            // The names stay with their sensors: after the silent core the second reading is still
            // "Core 2" and does not move up to become "Core 1".
            EXPECT_EQ(c.readings[0].first, QStringLiteral("Core 0"));
            EXPECT_EQ(c.readings[1].first, QStringLiteral("Core 2"));
        }
}

// The level depends on one temperature alone, and the colour on the page follows from it. The
// second half checks that the fans come before the sensors and that a machine without fans has no
// fans section.
TEST(Cooling, ColourFollowsTheLatestTemperature)
{
    // Each limit belongs to the level above it: 39.9 is level 0 and 40 is level 1; 89.99 is level
    // 5 and 90 is level 6. There is no level beyond 6, so 150 stays there. Comparisons with a
    // value that is not a number are false, and such a reading must end at level 0.
    const std::vector<std::pair<double, int>> steps{{-5, 0}, {39.9, 0}, {40, 1}, {47.9, 1}, {48, 2}, {59, 2}, {60, 3},
                                                    {70, 4}, {80, 5}, {89.99, 5}, {90, 6}, {150, 6}, {std::nan(""), 0}};
    for (const auto& [t, level] : steps)
        EXPECT_EQ(temperatureLevel(t), level) << t;
    // The colours are resolved before they are compared, so the test looks at the actual colours
    // of a cool and a hot reading.
    EXPECT_NE(temperatureColor(30).resolved(), temperatureColor(95).resolved());
    const auto sections = coolingSections(samples::notebook(10));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]->identifier, QStringLiteral("fans"));
    EXPECT_EQ(sections[0]->items.size(), 2u);
    // The server has no fans: only the sensors.
    EXPECT_EQ(coolingSections(samples::server(10)).size(), 1u);
}

// Column 0 has the voltage at entry 1 and the reserve at entry 3. An unknown quantity keeps its
// unit behind a hyphen, while an unknown fact in words reads "Unknown".
TEST(Battery, TableUsesChargeUnitsAndReadsUnknownWhereNothingIsKnown)
{
    const MachineState s = samples::notebook(1);
    const auto table = batteryInfoTable(*s.battery);
    EXPECT_EQ(table.columns[0].entries[3].value, QStringLiteral("200 mAh"));   // a reserve is a charge
    EXPECT_EQ(table.columns[0].entries[1].value, QStringLiteral("12650 mV"));
    Battery empty;
    const auto bare = batteryInfoTable(empty);
    EXPECT_EQ(bare.columns[0].entries[3].value, QStringLiteral("- mAh"));
    EXPECT_EQ(bare.columns[1].entries[5].value, QStringLiteral("Unknown"));
    // The sample desktop has no battery, so the page gets no sections instead of a table full of
    // unknowns.
    EXPECT_TRUE(batterySections(samples::desktop(1)).empty());
}

// "Locked" has three states: a volume that was not asked reads "Unknown", not "No". The rest
// builds a small tree of volumes and checks how it is flattened into rows.
TEST(Disk, LockedComesFromTheVolumeAndLeavesShareWithNobody)
{
    auto volume = std::make_shared<APFSVolume>(nullptr, QStringLiteral("dm-0"));
    // Looks a row up by its title. A row that is absent returns "<missing>", so the failure
    // message tells it from a row with an empty value.
    auto rowOf = [](const std::vector<DiskRow>& rows, const QString& title) {
        for (const auto& r : rows)
            if (r.title == title)
                return r.value;
        return QStringLiteral("<missing>");
    };
    EXPECT_EQ(rowOf(diskInfoRows(*volume), QStringLiteral("Locked")), QStringLiteral("Unknown"));
    volume->isLocked = true;
    EXPECT_EQ(rowOf(diskInfoRows(*volume), QStringLiteral("Locked")), QStringLiteral("Yes"));

    // nvme0n1 → p3 → dm-0 → dm-1: depth-first levels and descendant counts.
    MachineState s = samples::notebook(1);
    // The cast gives write access to the very drive the machine holds, not to a copy, so the
    // volumes attached below also show up through s.
    auto drive = std::const_pointer_cast<Drive>(s.drives.front());
    auto inner = std::make_shared<Disk>(nullptr, QStringLiteral("dm-1"));
    volume->children = {inner};
    // The volume is hung under the drive's last partition, which makes a chain of three levels:
    // partition, dm-0, dm-1.
    drive->children.back()->children = {volume};
    const auto rows = diskContents(s, *drive);
    // The five rows are the three partitions, then dm-0 and dm-1 beneath the last one. The drive
    // itself has no row.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].depth, 0);
    EXPECT_FALSE(rows[0].sharedWith.has_value());   // EFI partition: a leaf
    // The count takes in all descendants: the partition has one direct child, but dm-1 below it
    // counts too, which makes 2.
    EXPECT_EQ(rows[2].sharedWith, QStringLiteral("SHARED WITH 2 VOLUMES"));
    EXPECT_EQ(rows[3].depth, 1);
    EXPECT_EQ(rows[4].depth, 2);
    EXPECT_FALSE(rows[4].sharedWith.has_value());
    // A drive's page: header, features, information, contents; a vanished id builds nothing.
    s.allDisks[drive->id()] = drive;
    // diskSections finds the drive by its id in allDisks, so the edited drive had to be entered
    // there first.
    const auto sections = diskSections(s, drive->id());
    std::vector<QString> ids;
    for (const auto& sec : sections)
        ids.push_back(sec->identifier);
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("header"), QStringLiteral("features"), QStringLiteral("info"), QStringLiteral("children")}));
    EXPECT_TRUE(diskSections(s, QStringLiteral("sdz9")).empty());
}

// A drive formatted whole (a virtual disk mounted at "/", no partition table) lists the file system it carries as
// its one child, as lsblk shows the mount point on the drive's own line; unmounted it has none.
TEST(Disk, AWholeFormattedDriveListsItsOwnVolume)
{
    // Each expected row is written as "title|subtitle". The count of children is a text because it
    // is compared with what the information table shows.
    const struct {
        std::optional<QString> mountPoint;
        QString children;
        std::vector<QString> rows;
    } cases[] = {
        {QStringLiteral("/"), QStringLiteral("1"), {QStringLiteral("/|Linux File System • vda")}},
        {std::nullopt, QStringLiteral("0"), {}},
    };
    for (const auto& c : cases) {
        // The drive is given no children, so the single row in the mounted case can come only from
        // the drive's own mount point and file system.
        auto vda = std::make_shared<Drive>(nullptr, QStringLiteral("vda"));
        vda->mountPoint = c.mountPoint;
        Filesystem fs;
        fs.localizedName = QStringLiteral("Linux File System");
        vda->filesystem = fs;
        // Left empty until the row is found, so a missing "Children" row fails against both "1"
        // and "0".
        QString children;
        for (const auto& r : diskInfoRows(*vda))
            if (r.title == QStringLiteral("Children"))
                children = r.value;
        EXPECT_EQ(children, c.children);
        MachineState s;
        s.drives = {vda};
        // diskContents is handed the drive directly, but diskSections looks it up by id, so it has
        // to be in allDisks as well as in drives.
        s.allDisks[vda->id()] = vda;
        std::vector<QString> rows;
        for (const auto& r : diskContents(s, *vda)) {
            rows.push_back(r.title + QLatin1Char('|') + r.subtitle);
            EXPECT_EQ(r.depth, 0);
            EXPECT_FALSE(r.sharedWith);
        }
        EXPECT_EQ(rows, c.rows);
        bool hasContents = false;
        for (const auto& sec : diskSections(s, vda->id()))
            hasContents = hasContents || sec->identifier == QStringLiteral("children");
        // The contents section exists only if it has rows; an unmounted drive must not show an
        // empty section.
        EXPECT_EQ(hasContents, !c.rows.empty());
    }
}

namespace {
// The text is made recognisable as "text of" plus the name, so a test can tell whether a row shows
// the report's own text or one it formatted itself.
smart::SmartValue healthValue(QString name, smart::SmartValueType type, std::optional<double> current, smart::SmartStatus state)
{
    smart::SmartValue v;
    v.name = std::move(name);
    // Built from v.name, because the parameter has been moved from by now.
    v.formattedValue = QStringLiteral("text of ") + v.name;
    v.valueType = type;
    v.current = current;
    v.state = state;
    return v;
}
// Only the values vary; the rest of the report is the same for each test.
smart::SmartReport healthReport(std::vector<smart::SmartValue> values)
{
    return smart::SmartReport(std::move(values), 90, smart::SmartStatus::ok, smart::SmartReport::Kind::ata, std::nullopt, std::nullopt, {}, std::nullopt);
}
} // namespace

// Having no report is normal and gives no sections at all. With a report, the summary comes first
// and the values second, one item for each value.
TEST(DiskHealth, NoReportGivesTheEmptyPageAndAReportItsCardsAndRows)
{
    const MachineState s = samples::desktop(20);
    EXPECT_TRUE(diskHealthSections(s, s.drives[5]->id()).empty());
    const auto sections = diskHealthSections(s, s.drives.front()->id());
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]->identifier, QStringLiteral("summary"));
    EXPECT_EQ(sections[1]->identifier, QStringLiteral("smart values"));
    EXPECT_EQ(sections[1]->items.size(), 8u);
}

// A row's style depends on its place in the block, its background on whether its index is odd, and
// its text on the kind of value. The last part checks the summary's temperature card when the
// report says nothing about heat.
TEST(DiskHealth, RowsTakeTheirPlaceInTheBlockAndTemperaturesTheChosenUnit)
{
    using smart::SmartStatus;
    using smart::SmartValueType;
    using Style = SmartValueViewItem::Model::Style;
    struct Case {
        size_t count;
        std::vector<Style> styles;
        std::vector<bool> alternative;
    };
    // A single row counts as the top and has no bottom; with two there is no middle. The counts 1,
    // 2 and 4 therefore cover each style, and the fourth row shows that the backgrounds go on
    // alternating.
    for (const Case& c : {Case{1, {Style::top}, {false}}, Case{2, {Style::top, Style::bottom}, {false, true}},
                          Case{4, {Style::top, Style::middle, Style::middle, Style::bottom}, {false, true, false, true}}}) {
        std::vector<smart::SmartValue> values;
        for (size_t i = 0; i < c.count; ++i)
            values.push_back(healthValue(QString::number(i), SmartValueType::number, 1, SmartStatus::ok));
        const auto rows = smartValueRows(healthReport(values), TemperatureUnitFormat::celsius);
        ASSERT_EQ(rows.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(rows[i].style, c.styles[i]) << c.count << " rows, row " << i;
            EXPECT_EQ(rows[i].alternativeBackground, c.alternative[i]) << c.count << " rows, row " << i;
        }
    }
    // Three kinds of value in one report: a temperature is converted to the chosen unit, a
    // temperature without a reading becomes "Unknown" although the report has a text for it, and a
    // plain number keeps the report's text.
    const auto rows = smartValueRows(healthReport({healthValue(QStringLiteral("Temperature"), SmartValueType::temperature, 45, SmartStatus::ok),
                                                   healthValue(QStringLiteral("Airflow"), SmartValueType::temperature, std::nullopt, SmartStatus::warning),
                                                   healthValue(QStringLiteral("Reallocated"), SmartValueType::number, 3, SmartStatus::failed)}),
                                     TemperatureUnitFormat::fahrenheit);
    // Compared with the formatter's own result, so the locale's spacing does not matter. The check
    // after it pins the number: 45 × 9 / 5 + 32 = 113.
    EXPECT_EQ(rows[0].value, TemperatureFormatter::string(45, TemperatureUnit::celsius, 0, TemperatureUnitFormat::fahrenheit));
    EXPECT_TRUE(rows[0].value.contains(QStringLiteral("113")));
    EXPECT_EQ(rows[1].value, QStringLiteral("Unknown"));
    EXPECT_EQ(rows[2].value, QStringLiteral("text of Reallocated"));
    EXPECT_EQ(rows[0].rightImageColor.resolved(), smartColor(smart::SmartStatus::ok).current());
    // A warning and a failure must not look the same.
    EXPECT_NE(rows[1].rightImageColor, rows[2].rightImageColor);
    EXPECT_TRUE(rows[0].leftImage && rows[0].rightImage);

    // No temperature and no thermal status: "-" over "Unknown" on grey.
    MachineState s = samples::desktop(2);
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    // The collector is copied along with the histories around it, so the report added here stays
    // with this machine.
    auto collector = std::make_shared<StorageReportCollector>(*histories->storageReportsCollector);
    tolvane::Json j;
    // The collector stores health reports as JSON, so the report is serialised before it is pushed
    // and the page has to read it back from that form.
    smart::to_json(j, healthReport({healthValue(QStringLiteral("Power On Hours"), SmartValueType::time, 10, SmartStatus::ok)}));
    collector->reports[s.drives[1]->id()].smartReports.push(j);
    histories->storageReportsCollector = collector;
    s.histories = histories;
    // Copies the section pointer out of the temporary vector. The cell data examined below lives
    // as long as this copy does.
    const auto summary = diskHealthSections(s, s.drives[1]->id()).front();
    const auto* boxedTemperature = unboxed<BadgeCardViewItem::Model>(summary->items[1]->data);
    ASSERT_NE(boxedTemperature, nullptr);
    const auto& temperature = *boxedTemperature;
    EXPECT_EQ(temperature.title, QStringLiteral("-"));
    EXPECT_EQ(temperature.description, QStringLiteral("Unknown"));
    // The badge takes the colours meant for a missing thermal status, and does not borrow those of
    // a cool drive.
    EXPECT_EQ(temperature.badgeModel.topColor, thermalBadgeColors(std::nullopt).first);
    EXPECT_NE(thermalBadgeColors(smart::ThermalStatus::cool).first, thermalBadgeColors(smart::ThermalStatus::warning).first);
}

// The information rows are checked by position, the clock at index 4 and the driver last, so a row
// added in between changes these checks.
TEST(Graphics, GpuPageSectionsAndInfoTexts)
{
    const MachineState s = samples::notebook(10);
    const auto& g = *s.gpus[1];
    const auto rows = gpuInfoRows(g);
    EXPECT_EQ(rows[4].second, QStringLiteral("2635 MHz"));
    EXPECT_EQ(rows.back().second, QStringLiteral("amdgpu"));   // last part of the driver name
    EXPECT_EQ(rows.size(), 11u);                             // no feature-set row without feature sets
    const auto sections = gpuSections(s, g.mtlDeviceID);
    ASSERT_GE(sections.size(), 3u);
    EXPECT_EQ(sections[0]->identifier, QStringLiteral("header"));
    // An id that no GPU has gives no sections, as it does for a drive that has gone.
    EXPECT_TRUE(gpuSections(s, 12345).empty());
}

// The sources are tried in order: the serial text in the EDID data, then the serial number of the
// EDID block, then the number passed as second argument when there is no EDID data. With none of
// them the text is a hyphen.
TEST(Display, SerialComesFromTheScreenNeverFromTheComputer)
{
    // The folder macro must expand to a string literal, because it is joined with the rest of the
    // path at compile time.
    QFile f(QStringLiteral(MAVREL_FIXTURES_DIR "/graphics/edid/valid_with_extension.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray edid = f.readAll();
    EXPECT_EQ(displaySerialText(edid, std::nullopt), QStringLiteral("HX2K3L1"));
    QByteArray noText = edid;
    // Without the serial descriptor the block's serial number stands.
    QFile g(QStringLiteral(MAVREL_FIXTURES_DIR "/graphics/edid/no_descriptors.bin"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray bare = g.readAll();
    const QString fromBlock = displaySerialText(bare, std::nullopt);
    EXPECT_FALSE(fromBlock.isEmpty());
    EXPECT_EQ(displaySerialText(std::nullopt, std::nullopt), QStringLiteral("-"));
    // Zero counts as "no serial number" and gives a hyphen, not "0"; 7 is written as it stands.
    EXPECT_EQ(displaySerialText(std::nullopt, 0u), QStringLiteral("-"));
    EXPECT_EQ(displaySerialText(std::nullopt, 7u), QStringLiteral("7"));
}

// A GPU's name becomes a single file name, never a path. writeFirmware returns nothing on success
// and a value on failure, so the result has to be looked at.
TEST(Firmware, FileNameIsSanitisedAndTheWriteIsAtomicAndReported)
{
    // Slashes, the backslash, the colon and the line break each become "_", and leading dots are
    // dropped. "../../etc/passwd" first turns into ".._.._etc_passwd" and then, without its
    // leading dots, into "_.._etc_passwd". "..." has nothing left after that, so it gets the same
    // "GPU" as an empty name.
    const std::vector<std::pair<QString, QString>> names{{QStringLiteral("Radeon RX 6600M"), QStringLiteral("Radeon RX 6600M.bios")},
                                                         {QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d.bios")},
                                                         {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd.bios")},
                                                         {QStringLiteral("x\nz"), QStringLiteral("x_z.bios")},
                                                         {QString(), QStringLiteral("GPU.bios")},
                                                         {QStringLiteral("..."), QStringLiteral("GPU.bios")}};
    for (const auto& [in, out] : names)
        EXPECT_EQ(firmwareFileName(in), out) << in.toStdString();
    // The folder and everything in it is removed when dir goes out of scope, so it has to outlive
    // all the files below.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(firmwareFileName(QStringLiteral("GPU")));
    const QByteArray bytes(4096, '\x55');
    EXPECT_EQ(writeFirmware(target, bytes), std::nullopt);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    // A folder that does not exist (inside the test's own folder): the failure is reported.
    EXPECT_TRUE(writeFirmware(dir.filePath(QStringLiteral("missing/GPU.bios")), bytes).has_value());
    // A link in place of the file is refused, and what it points at is left alone.
    QFile other(dir.filePath(QStringLiteral("other")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep");
    // Closing flushes "keep" to the disk before the write through the link is tried; the last
    // check then reads the file's real content.
    other.close();
    ASSERT_TRUE(QFile::link(other.fileName(), dir.filePath(QStringLiteral("link.bios"))));
    // Following the link would report success and replace the content of "other". Both are
    // checked: the returned failure here and the untouched content below.
    EXPECT_TRUE(writeFirmware(dir.filePath(QStringLiteral("link.bios")), bytes).has_value());
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("keep"));
}

// The action holds either something to perform or a reason why it cannot be performed, never both
// or neither in these cases. Its cell stays on the page either way, so the user can read the
// reason.
TEST(Firmware, ExportIsOfferedOnlyWithAnImageAndSaysWhyOtherwise)
{
    MachineState s = samples::notebook(2);
    GPUDevice gpu = *s.gpus[1];
    struct Case {
        std::optional<QByteArray> data;
        bool offered;
    };
    // An image that is present but empty counts the same as no image, so nobody is offered the
    // export of a file of zero bytes.
    for (const Case& c : {Case{QByteArray(64, '\x11'), true}, Case{std::nullopt, false}, Case{QByteArray(), false}}) {
        GPUDevice::Firmware f;
        // The revision is set in all three cases, so the firmware section has something to show
        // even where the image is missing.
        f.vBiosRevision = QStringLiteral("113-D5121100-100");
        f.data = c.data;
        gpu.firmware = f;
        const auto action = firmwareExportAction(gpu);
        EXPECT_EQ(bool(action.perform), c.offered);
        EXPECT_EQ(action.unavailableReason.has_value(), !c.offered);
        // A new GPU object is put in for each case, made from the copy edited above.
        s.gpus[1] = std::make_shared<GPUDevice>(gpu);
        const auto sections = gpuSections(s, gpu.mtlDeviceID);
        const auto it = std::find_if(sections.begin(), sections.end(), [](const auto& sec) { return sec->identifier == QStringLiteral("firmware info"); });
        ASSERT_NE(it, sections.end());
        ASSERT_EQ((*it)->items.size(), 2u);
        EXPECT_EQ((*it)->items[1]->identifier, QStringLiteral("firmware action cell"));
    }
    FirmwareExportItem item;
    // gpu still carries the firmware of the last case, the empty image, so the button must be off
    // and the note must give the reason.
    item.setup(firmwareExportAction(gpu));
    EXPECT_FALSE(item.button()->isEnabled());
    EXPECT_EQ(item.noteLabel()->text(), firmwareUnavailableText());
}

// Covers the list pages and the storage overview together: how the devices are grouped, which
// identifiers survive a rebuild, and how the benchmark's badge comes and goes.
TEST(HardwareLists, DrivesByPlaceAndDevicesByKindWithEmptySectionsLeftOut)
{
    MachineState desktop = samples::desktop(1);
    // Writes each section as "identifier:number of items", so one comparison checks names, order
    // and sizes; "internal:5" is a section of five drives.
    auto ids = [](const std::vector<SectionPtr>& sections) {
        std::vector<QString> out;
        for (const auto& s : sections)
            out.push_back(s->identifier + QLatin1Char(':') + QString::number(s->items.size()));
        return out;
    };
    EXPECT_EQ(ids(storageListSections(desktop)), (std::vector<QString>{QStringLiteral("internal:5"), QStringLiteral("external:2")}));
    EXPECT_EQ(ids(storageListSections(samples::notebook(1))), (std::vector<QString>{QStringLiteral("internal:1")}));
    EXPECT_TRUE(storageListSections(MachineState{}).empty());
    // A drive card keeps the drive's id from build to build; GPU cards are new items each time.
    EXPECT_EQ(storageListSections(desktop)[0]->items[1]->identifier, desktop.drives[1]->id());
    const MachineState notebook = samples::notebook(1);
    EXPECT_EQ(ids(graphicsListSections(notebook)), (std::vector<QString>{QStringLiteral("gpu:2")}));
    // Two builds of the same machine are compared. Their GPU cards differ in identity, so nothing
    // may keep a GPU card's identifier from one build to the next.
    EXPECT_NE(graphicsListSections(notebook)[0]->items[0]->identifier, graphicsListSections(notebook)[0]->items[0]->identifier);
    EXPECT_TRUE(graphicsListSections(samples::server(1)).empty());

    // The benchmark's badge on its drive alone; a drive without a name: "Unknown" on the storage page, no title
    // on the list.
    auto nameless = std::static_pointer_cast<Drive>(desktop.drives[2]->clone());
    nameless->name.reset();
    EXPECT_EQ(driveCard(*nameless).title, QStringLiteral("Unknown"));
    EXPECT_FALSE(driveListCard(*nameless).title);
    desktop.benchmarkingDriveId = desktop.drives[1]->id();
    const auto overview = storageOverviewSections(desktop);
    ASSERT_EQ(overview.size(), 2u);
    EXPECT_EQ(overview[0].title, QStringLiteral("Internal"));
    // Checks both directions at once: the drive under test has a badge and the other internal
    // drives have none.
    for (const auto& [id, card] : overview[0].cards)
        EXPECT_EQ(card.badgeText.has_value(), id == desktop.drives[1]->id()) << id.toStdString();
    EXPECT_EQ(overview[0].cards[1].second.badgeText, QStringLiteral("Benchmarking\u2026"));
    EXPECT_FALSE(overview[1].cards[0].second.badgeText);
    // Without a benchmark the badge must disappear from all the cards, external ones included.
    desktop.benchmarkingDriveId.reset();
    for (const auto& section : storageOverviewSections(desktop))
        for (const auto& [id, card] : section.cards)
            EXPECT_FALSE(card.badgeText);
}

// The page learns of a running benchmark through the state of its source: setting a drive's id
// starts it there, and setting nothing ends it.
TEST(StoragePage, FollowsTheBenchmarkThroughItsSource)
{
    FixedHardwareSource source(samples::desktop(1));
    // The id is taken as a copy, so it does not depend on the state that the next calls change.
    const QString id = source.state().drives[3]->id();
    EXPECT_FALSE(source.state().benchmarkingDriveId);
    source.setBenchmarkingDrive(id);
    EXPECT_EQ(source.state().benchmarkingDriveId, id);
    source.setBenchmarkingDrive(std::nullopt);
    EXPECT_FALSE(source.state().benchmarkingDriveId);
}

// The layout is a plain calculation from the model and three fonts, so it can be checked without
// showing a widget. The parts are stacked from the top, and a part that is missing takes no space.
TEST(CardItem, FixedSizeAndPartsInPlace)
{
    const QFont base;
    const QFont tf = CardItemView::titleFont(base), sf = CardItemView::subtitleFont(base), bf = CardItemView::badgeFont(base);
    CardItemView::Model full{QStringLiteral("Samsung SSD 980 PRO 1TB"), QStringLiteral("NVMe • 1 TB"), nullptr, QStringLiteral("Benchmarking\u2026")};
    // The picture has 288 × 240 pixels and is laid out at 144 × 120, half of that each way.
    full.image = std::make_shared<const QImage>(QImage(288, 240, QImage::Format_ARGB32));
    const auto g = CardItemView::geometry(full, tf, sf, bf);
    ASSERT_TRUE(g.image && g.subtitle && g.badge);
    // The insets of 16 leave 270 − 32 = 238. The picture starts at 16 + (238 − 144) / 2 = 63.
    EXPECT_EQ(*g.image, QRectF(63, 16, 144, 120));   // centred in the 238 between the insets
    // The title's top is at 146: the inset of 16, the picture's 120, then gaps of 4 and 6.
    EXPECT_DOUBLE_EQ(g.title.top(), 16 + 120 + 4 + 6);
    EXPECT_DOUBLE_EQ(g.subtitle->top(), g.title.bottom() + 6);
    // A long subtitle gets two lines at most; the 0.01 allows for the rounding of font measures.
    EXPECT_LE(g.subtitle->height(), 2 * QFontMetricsF(sf).lineSpacing() + 0.01);
    // The badge sits 8 inside the inset on the right and at the top, so its right edge is at 246
    // and its top at 24.
    EXPECT_DOUBLE_EQ(g.badge->right(), 270 - 16 - 8);
    EXPECT_DOUBLE_EQ(g.badge->top(), 16 + 8);
    // Title alone: it starts at the top inset; no subtitle, no badge, no picture area.
    const auto bare = CardItemView::geometry({QStringLiteral("GPU"), std::nullopt, nullptr, std::nullopt}, tf, sf, bf);
    EXPECT_FALSE(bare.image || bare.subtitle || bare.badge);
    EXPECT_DOUBLE_EQ(bare.title.top(), 16);
    // An empty badge text draws no box at all.
    EXPECT_FALSE(CardItemView::geometry({QStringLiteral("x"), std::nullopt, nullptr, QString()}, tf, sf, bf).badge);
    CardItemView view;
    view.setup(full);
    // The card's size is fixed and does not follow from its content.
    EXPECT_EQ(view.size(), QSize(270, 220));
}

// The unit comes from the type of the reading. The temperature format given by the caller affects
// temperatures only, so the rows of the first table all pass the same one.
TEST(GpuStatisticText, EachKindOfReadingHasItsUnit)
{
    using T = GPUPerformanceStatisticType;
    struct Case {
        T type;
        int64_t value;
        TemperatureUnitFormat unit;
        QString text;
    };
    // Large clocks have no thousands separator, zero and negative values are written as they are,
    // and a kind without a unit is just the number, as 123456 shows.
    const std::vector<Case> cases{
        {T::deviceUtilization, 57, TemperatureUnitFormat::celsius, QStringLiteral("57\u2008%")},
        {T::coreClockMHz, 1300, TemperatureUnitFormat::celsius, QStringLiteral("1300 MHz")},   // no grouping
        {T::memoryClockMHz, 12001, TemperatureUnitFormat::celsius, QStringLiteral("12001 MHz")},
        {T::totalPower, 0, TemperatureUnitFormat::celsius, QStringLiteral("0 W")},
        {T::totalPower, -3, TemperatureUnitFormat::celsius, QStringLiteral("-3 W")},
        {T::allocSystemMemory, 123456, TemperatureUnitFormat::celsius, QStringLiteral("123456")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gpuStatisticText(c.type, c.value, c.unit), c.text) << int(c.type) << " " << c.value;
    // A temperature is taken as Celsius and written whole in the chosen unit (the spacing is the locale's).
    struct TemperatureCase {
        TemperatureUnitFormat unit;
        QString digits, sign;
    };
    // 45 °C is 113 °F and 318.15 K; the expected "318" shows that the fraction is left off.
    const std::vector<TemperatureCase> temperatures{{TemperatureUnitFormat::fahrenheit, QStringLiteral("113"), QStringLiteral("F")},
                                                    {TemperatureUnitFormat::celsius, QStringLiteral("45"), QStringLiteral("C")},
                                                    {TemperatureUnitFormat::kelvin, QStringLiteral("318"), QStringLiteral("K")}};
    for (const auto& c : temperatures) {
        const QString text = gpuStatisticText(T::temperature, 45, c.unit);
        // Only the beginning and the end are compared, because what stands between the number and
        // the sign depends on the locale.
        EXPECT_TRUE(text.startsWith(c.digits) && text.endsWith(c.sign)) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('.'))) << text.toStdString();
    }
    // The same reading follows the unit chosen at the time of the call.
    EXPECT_NE(gpuStatisticText(T::temperature, 45, TemperatureUnitFormat::celsius), gpuStatisticText(T::temperature, 45, TemperatureUnitFormat::fahrenheit));
}

// The table has the same twelve rows however little is known about the mode: a missing fact
// changes the value to a hyphen and does not remove the row.
TEST(DisplayModeRows, UnknownFactsReadAsAHyphen)
{
    DisplayMode bare;
    bare.width = 1920;
    bare.height = 1080;
    bare.isStretched = true;
    const auto rows = displayModeRows(bare);
    // The count is checked on the list before the map is made, since a map keeps only one of two
    // rows with the same title and would hide a repeated one.
    ASSERT_EQ(rows.size(), 12u);
    const std::map<QString, QString> byTitle(rows.begin(), rows.end());
    for (const char* title : {"Refresh rate", "Pixel density", "Pixel encoding", "Depth format", "Sampling"})
        EXPECT_EQ(byTitle.at(QString::fromLatin1(title)), QStringLiteral("-")) << title;
    EXPECT_EQ(byTitle.at(QStringLiteral("Resolution")), QStringLiteral("1920 x 1080"));
    EXPECT_EQ(byTitle.at(QStringLiteral("Stretched")), QStringLiteral("Yes"));
    EXPECT_EQ(byTitle.at(QStringLiteral("TV output")), QStringLiteral("No"));
    // Depth and sampling keep their suffixes; a fractional rate keeps its digits.
    DisplayMode deep = bare;
    deep.depthFormat = 10;
    deep.samplesPerPixel = 4;
    deep.refreshRate = 59.94;
    // The rows are stored in a local variable first, so that begin and end belong to the same
    // vector; two separate calls would give iterators into two different ones.
    const std::map<QString, QString> deepRows = [&] {
        const auto r = displayModeRows(deep);
        return std::map<QString, QString>(r.begin(), r.end());
    }();
    EXPECT_EQ(deepRows.at(QStringLiteral("Depth format")), QStringLiteral("10-bit"));
    EXPECT_EQ(deepRows.at(QStringLiteral("Sampling")), QStringLiteral("4x"));
    EXPECT_EQ(deepRows.at(QStringLiteral("Refresh rate")), QStringLiteral("59.94 Hz"));
}

// The process rows get their pictures from the desktop's icon theme by name. The test puts a small
// theme of its own in force, builds both cards, puts the old theme back and only then looks at the
// pictures.
TEST(Dashboard, ProcessRowsShowTheirApplicationsIcons)
{
    // A theme of one application icon, pure red, in the test's own folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theme = dir.path() + QStringLiteral("/pagestheme");
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/48x48/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The folder has to be listed under Directories and described in a group of its own, or the
    // theme lookup does not search it. The file is closed next, so its text is on the disk before
    // the theme is used.
    index.write("[Icon Theme]\nName=pagestheme\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(theme + QStringLiteral("/48x48/apps/org.example.Editor.png")));
    // The theme and its search paths belong to the whole application, so the old values are kept
    // for the tests that run afterwards.
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({dir.path()});
    QIcon::setThemeName(QStringLiteral("pagestheme"));

    MachineState s = samples::notebook(3);
    auto h = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    ProcessCPUReport cpu;
    ProcessRAMReport ram;
    // The four kinds of icon entry, in the order checked below: a name the theme has, no name, a
    // name it lacks, and a path to a file.
    const QString icons[] = {QStringLiteral("org.example.Editor"), QString(), QStringLiteral("not-in-the-theme"), QStringLiteral("/usr/share/pixmaps/x.png")};
    for (const QString& icon : icons) {
        ProcessCPUReport::ProcessCPUActivity a;
        a.usageFraction = 0.1;
        a.info.name = QStringLiteral("p");
        a.info.icon = icon;
        cpu.topTasks.push_back(a);
        ProcessRAMReport::ProcessRAMActivity r;
        r.usageBytes = 1 << 20;
        // The memory row takes the same process information, so both cards must arrive at the same
        // choice of pictures.
        r.info = a.info;
        ram.memoryUsages.push_back(r);
    }
    h->processCPUReports.push(std::make_shared<const ProcessCPUReport>(cpu));
    h->processRAMReports.push(std::make_shared<const ProcessRAMReport>(ram));
    s.histories = h;
    const auto processor = *cpuCard(s);
    const auto memory = *ramCard(s);
    // Put back before the first check on the cards, because a failing ASSERT leaves the test at
    // once and would leave the theme changed. It also means that the pictures must have been found
    // while the cards were built.
    QIcon::setThemeName(oldTheme);
    QIcon::setThemeSearchPaths(oldPaths);

    // List 0 is the processor card and list 1 the memory card, so the same checks run on both.
    std::vector<std::vector<ImageRef>> lists(2);
    for (const auto& e : processor.appEntries)
        lists[0].push_back(e.icon);
    for (const auto& e : memory.appEntries)
        lists[1].push_back(e.icon);
    for (const auto& icons : lists) {
        ASSERT_EQ(icons.size(), 4u);
        const ImageRef& app = icons[0];
        ASSERT_TRUE(app);
        // The middle pixel is taken because scaling or smoothing could change those at the edge.
        EXPECT_EQ(app->pixelColor(app->width() / 2, app->height() / 2), QColor(Qt::red));
        // Without an icon, with one the theme lacks, or with a path: the command-line tool's, the same picture.
        const ImageRef& tool = icons[1];
        // First the application's picture must differ from the tool's; without this, a card that
        // gave all four rows one picture would pass the two checks below.
        EXPECT_NE(app, tool);
        EXPECT_EQ(icons[2], tool);
        EXPECT_EQ(icons[3], tool);
    }
}
