#pragma once
// The sections of the hardware pages, built whole from one MachineState. Pure: the same state gives the same
// models; the widgets that show them are made by the collection kit.
#include "mavrel/pages/MachineState.h"
#include "mavrel/pages/PageItems.h"
#include "mavrel/ui/collection/Models.h"
#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/items/OverviewItems.h"
#include "mavrel/ui/items/RowItems.h"
#include "mavrel/smart/SmartReport.h"
#include "mavrel/ui/views/InfoTable.h"

#include <QPointer>

#include <functional>
#include <vector>

#include <map>
#include <optional>
#include <vector>

namespace mavrel::pages {

// Where a page's cards lead; the shell gives these (a missing one makes the card lead nowhere).
struct PageNavigator {
    std::function<void(const QString& diskId)> openDisk;
    std::function<void(const QString& driveId)> openDiskHealth;
    std::function<void(const QString& driveId)> openDiskBenchmark;
    std::function<void(const QString& driveId)> openDiskStatistics;
    std::function<void(uint64_t deviceId)> openGpu;
    std::function<void(uint64_t deviceId)> openGpuStatistics;
    std::function<void(uint32_t displayId)> openDisplay;
};

// ----- Dashboard -----
// The services whose reports rebuild the dashboard.
bool isDashboardService(const std::set<int>& services);
ui::LargeEntityHeaderViewItem::Model dashboardHeader(const MachineState& s);
ui::InfoTableView::Model dashboardInfoTable(const MachineState& s);
std::optional<ui::BatteryOverviewViewItem::Model> batteryCard(const MachineState& s);
std::optional<ui::StorageOverviewViewItem::Model> storageCard(const MachineState& s);
std::optional<ui::CPUOverviewViewItem::Model> cpuCard(const MachineState& s);
std::optional<ui::RAMOverviewViewItem::Model> ramCard(const MachineState& s);
// A fraction as a whole percent, rounded half up (negative and unfinite read as 0).
unsigned roundedPercent(double fraction);
// One reading of a GPU statistic as the cards show it: "57 %", "1300 MHz", "0 W", a temperature in the chosen
// unit, or the plain digits.
QString gpuStatisticText(GPUPerformanceStatisticType type, int64_t value, TemperatureUnitFormat unit);
ui::GPUOverviewViewItem::Model gpuCard(const MachineState& s, const GPUDevice& gpu);
// The GPU's temperature in Celsius when its own report has none: its sensor, the GPU group, and on machines
// whose processor holds the GPU the CPU group.
std::optional<double> gpuFallbackTemperature(const MachineState& s, const GPUDevice& gpu);
std::vector<ui::SectionPtr> dashboardSections(const MachineState& s);
// Identifiers that change with what the cell shows: the collection sets up a kept cell only once.
QString dashboardHeaderIdentifier(const MachineState& s);
QString batteryCardIdentifier(const ui::BatteryOverviewViewItem::Model& m);

// The short charge-time text: "Fully Charged", "2h 5m until fully charged", "1h 35m remaining", or
// "Calculating..." while the system has no estimate (any negative time); none without a time.
std::optional<QString> chargeTimeText(const Battery::Charge& charge);

// ----- Cooling -----
struct SensorCardModel {
    SensorGroup group;
    SensorSubgroup subgroup;
    QString title;
    std::vector<std::pair<QString, double>> readings;   // sensor name, latest Celsius
};
// Temperature sensors by group then subgroup (enum order); a sensor with no reading is left out alone.
std::vector<SensorCardModel> sensorCards(const MachineState& s);
// The colour step of a temperature (degrees Celsius): 0 below 40 … 6 at 90 and above.
int temperatureLevel(double celsius);
// A fan without a turning view in `fanViews` is shown without one.
std::vector<ui::SectionPtr> coolingSections(const MachineState& s, const std::map<QString, QPointer<ui::FanView>>& fanViews = {});
ui::ColorRef temperatureColor(double celsius);

// ----- Battery -----
ui::InfoTableView::Model batteryInfoTable(const Battery& b);
std::vector<ui::SectionPtr> batterySections(const MachineState& s);

// ----- Storage -----
struct DiskRow {
    QString title;
    QString value;
};
// The facts of a disk's page, as table rows; "Locked" from the volume's real state, "Unknown" when not known.
std::vector<DiskRow> diskInfoRows(const Disk& disk);
// The contents of a disk, depth first: a row per child with its indent; no "shared with 0 volumes" rows.
struct DiskContentRow {
    int depth = 0;
    QString title;
    QString subtitle;                    // kind • identifier
    std::optional<QString> sharedWith;   // "SHARED WITH n VOLUMES" when n > 0
    DiskPtr disk;
};
std::vector<DiskContentRow> diskContents(const MachineState& s, const Disk& disk);
std::vector<ui::SectionPtr> diskSections(const MachineState& s, const QString& diskId, const PageNavigator& nav = {});
std::vector<ui::SectionPtr> diskHealthSections(const MachineState& s, const QString& driveId);
// The rows of a report's values: temperatures in the chosen unit ("Unknown" without a reading), first row "top",
// last "bottom", every second row on the alternative background.
std::vector<ui::SmartValueViewItem::Model> smartValueRows(const smart::SmartReport& report, TemperatureUnitFormat unit);
// The temperature badge's colours by the report's thermal status; greys without one.
std::pair<ui::ColorRef, ui::ColorRef> thermalBadgeColors(std::optional<smart::ThermalStatus> status);
// A drive's card: its name ("Unknown" without one), its description, and "Benchmarking…" while the benchmark
// runs on it.
ui::CardViewItem::Model driveCard(const Drive& d, const std::optional<QString>& benchmarkingDriveId = std::nullopt);
// The storage page's two sections, internal then external, in the order of the drive list; empty ones left out.
struct DriveCardSection {
    QString title;
    std::vector<std::pair<QString, ui::CardViewItem::Model>> cards;   // drive id, card
};
std::vector<DriveCardSection> storageOverviewSections(const MachineState& s);

// ----- Hardware lists (collection screens of cards) -----
// A drive's list card: as on the storage page, but no title when the drive has no name.
ui::CardViewItem::Model driveListCard(const Drive& d, const std::optional<QString>& benchmarkingDriveId = std::nullopt);
// A display's card: its name ("Unknown" without one) and description.
ui::CardViewItem::Model displayListCard(const DisplayDevice& d);
// "internal" then "external" drive cards; a section without cards is left out.
std::vector<ui::SectionPtr> storageListSections(const MachineState& s, const PageNavigator& nav = {});
// "gpu" then "display" cards; a section without cards is left out.
std::vector<ui::SectionPtr> graphicsListSections(const MachineState& s, const PageNavigator& nav = {});

// ----- Graphics -----
std::vector<std::pair<QString, QString>> gpuInfoRows(const GPUDevice& gpu);
std::vector<ui::SectionPtr> gpuSections(const MachineState& s, uint64_t deviceId, const PageNavigator& nav = {});
ui::CardViewItem::Model gpuListCard(const GPUDevice& gpu);
std::vector<std::pair<QString, QString>> displayInfoRows(const DisplayDevice& d);
// The current mode's twelve rows: size, rate, density and flags, then encoding, depth and sampling ("-" where unknown).
std::vector<std::pair<QString, QString>> displayModeRows(const DisplayMode& m);
std::vector<ui::SectionPtr> displaySections(const MachineState& s, uint32_t displayId);
// A screen's own serial text from its EDID (the serial descriptor, else the block's serial number), else the
// serial the system gives; "-" when there is none (never the computer's).
QString displaySerialText(const std::optional<QByteArray>& edid, std::optional<uint32_t> systemSerial);

// "<name>.bios" with path separators, NUL and ':' replaced, leading dots removed; never empty.
QString firmwareFileName(const QString& gpuName);
// Writes the bytes atomically; the error text when it fails.
std::optional<QString> writeFirmware(const QString& path, const QByteArray& bytes);
// Asks where to save (the Desktop, "<name>.bios" proposed), writes, and shows and logs a failed write.
void saveFirmware(const QString& gpuName, const QByteArray& bytes);
// Why a GPU's firmware image cannot be exported: only root may read it.
QString firmwareUnavailableText();
// The firmware section's action: export when the image was read, else disabled with the reason.
FirmwareExportItem::Model firmwareExportAction(const GPUDevice& gpu);

// A section of one info table filling the width.
ui::SectionPtr infoTableSection(const QString& identifier, const QString& title, ui::InfoTableView::Model table);
// Two columns of title/value rows, split in half.
ui::InfoTableView::Model twoColumnTable(const std::vector<std::pair<QString, QString>>& rows,
                                        ui::InfoTableView::Style style = ui::InfoTableView::Style::standard);

} // namespace mavrel::pages
