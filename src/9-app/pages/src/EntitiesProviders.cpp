/*
 * Connects hardware pages to the free functions that build their content. A provider keeps the id
 * of its device and the navigator where it needs them, and passes them with the current
 * MachineState to a section builder, so a later state is read afresh. The wants() overrides answer
 * whether a change concerns the page, and the missingText() overrides supply the message for
 * hardware that the state no longer holds. The cooling provider also keeps fan views between
 * builds, so willBuild() has to run before sections() for a new fan to have its view.
 */
#include "mavrel/pages/EntitiesProviders.h"

#include "mavrel/strings/Localized.h"

namespace mavrel::pages {

using namespace mavrel::ui;

// ----- Dashboard -----

DashboardProvider::DashboardProvider(HardwareSource& source) : SourceProvider(source)
{
    title = Localized::dashboardTitle();
    identifier = QStringLiteral("dashboard");
}

std::vector<SectionPtr> DashboardProvider::sections(const MachineState& state) { return dashboardSections(state); }

// A device change counts whatever the services are; without one, isDashboardService() decides from
// the set.
bool DashboardProvider::wants(const std::set<int>& services, bool devicesChanged) const
{
    return devicesChanged || isDashboardService(services);
}

// ----- Cooling -----

CoolingEntitiesProvider::CoolingEntitiesProvider(HardwareSource& source) : SourceProvider(source)
{
    identifier = QStringLiteral("cooling");
    title = Localized::coolingTitle();
    emptyTexts = {Localized::coolingTitle(), QStringLiteral("No fans or temperature sensors were found on this computer.")};
}

// Views can be made before the page is known, and then have no parent. This call stores the page
// for later views and adopts the parentless ones, so that Qt's parent ownership covers them. A
// view that already has a parent is left where it is, even if another page is passed.
void CoolingEntitiesProvider::setFanViewParent(QWidget* page)
{
    fanViewParent_ = page;
    for (auto& [id, view] : fanViews_)
        if (view && !view->parent())
            view->setParent(page);
}

// Looking up an unseen id inserts a null entry, which the test then fills with a new view. A known
// fan keeps its view across rebuilds. Nothing is erased here, so a fan that disappears and returns
// under the same id finds its earlier entry.
void CoolingEntitiesProvider::willBuild(const MachineState& state)
{
    // One turning fan per fan, made when the fan is first seen.
    for (const FanDevice& f : state.sensors->fanDevices)
        if (!fanViews_[f.id])
            fanViews_[f.id] = new FanView(fanViewParent_.data());
}

std::vector<SectionPtr> CoolingEntitiesProvider::sections(const MachineState& state) { return coolingSections(state, fanViews_); }

// New sensor readings or a device change concern this page. A set holding just the battery
// service, with devicesChanged false, gives false.
bool CoolingEntitiesProvider::wants(const std::set<int>& services, bool devicesChanged) const
{
    return devicesChanged || containsAny(services, {DaemonService::sensors});
}

// ----- Battery -----

PowerEntitiesProvider::PowerEntitiesProvider(HardwareSource& source) : SourceProvider(source) { identifier = QStringLiteral("power"); }

std::vector<SectionPtr> PowerEntitiesProvider::sections(const MachineState& state) { return batterySections(state); }

bool PowerEntitiesProvider::wants(const std::set<int>& services, bool devicesChanged) const
{
    return devicesChanged || containsAny(services, {DaemonService::battery});
}

// A text means the hardware is absent; nullopt means the page has something to show. The other
// missingText() overrides follow the same convention.
std::optional<QString> PowerEntitiesProvider::missingText(const MachineState& state) const
{
    if (!state.battery)
        return QStringLiteral("This computer has no battery.");
    return std::nullopt;
}

// ----- Disk -----

DiskEntitiesProvider::DiskEntitiesProvider(HardwareSource& source, QString diskId, PageNavigator navigator)
    : SourceProvider(source), diskId_(std::move(diskId)), navigator_(std::move(navigator))
{
    // Reads the member, not the parameter: diskId was already moved from in the initialiser list.
    identifier = diskId_;
}

// The disk is found by id in the state passed in, so no pointer to a disk from an earlier state is
// kept.
std::vector<SectionPtr> DiskEntitiesProvider::sections(const MachineState& state) { return diskSections(state, diskId_, navigator_); }

std::optional<QString> DiskEntitiesProvider::missingText(const MachineState& state) const
{
    if (!state.disk(diskId_))
        return diskNotFoundText();
    return std::nullopt;
}

// ----- Disk health -----

DiskHealthProvider::DiskHealthProvider(HardwareSource& source, QString driveId) : SourceProvider(source), driveId_(std::move(driveId))
{
    // This identifier is the same for every drive, unlike the disk page, which uses its disk's id.
    identifier = QStringLiteral("disk health");
    // These words are for a drive that exists but has no S.M.A.R.T data. A drive missing from the
    // state is covered by missingText() instead.
    emptyTexts = {QStringLiteral("No S.M.A.R.T data found"),
                  QStringLiteral("Mavrel was not able to retrieve S.M.A.R.T data for this device.\n"
                                 "Drive health is read by the Mavrel daemon; USB enclosures often do not pass it through.")};
}

std::vector<SectionPtr> DiskHealthProvider::sections(const MachineState& state) { return diskHealthSections(state, driveId_); }

bool DiskHealthProvider::wants(const std::set<int>& services, bool devicesChanged) const
{
    return devicesChanged || containsAny(services, {DaemonService::storageSmart});
}

// driveId_ is looked up with state.drive(), whereas the disk page uses state.disk(), so the
// constructor needs a drive id.
std::optional<QString> DiskHealthProvider::missingText(const MachineState& state) const
{
    if (!state.drive(driveId_))
        return driveNotFoundText();
    return std::nullopt;
}

// ----- GPU -----

GPUEntitiesProvider::GPUEntitiesProvider(HardwareSource& source, uint64_t deviceId, PageNavigator navigator)
    : SourceProvider(source), deviceId_(deviceId), navigator_(std::move(navigator))
{
    // The numeric id written in decimal, so 4096 becomes "4096".
    identifier = QString::number(deviceId_);
}

std::vector<SectionPtr> GPUEntitiesProvider::sections(const MachineState& state) { return gpuSections(state, deviceId_, navigator_); }

bool GPUEntitiesProvider::wants(const std::set<int>& services, bool devicesChanged) const
{
    return devicesChanged || containsAny(services, {DaemonService::gpuStatistics});
}

std::optional<QString> GPUEntitiesProvider::missingText(const MachineState& state) const
{
    if (!state.gpu(deviceId_))
        return gpuNotFoundText();
    return std::nullopt;
}

// ----- Display -----

DisplayEntitiesProvider::DisplayEntitiesProvider(HardwareSource& source, uint32_t displayId) : SourceProvider(source), displayId_(displayId) {}

std::vector<SectionPtr> DisplayEntitiesProvider::sections(const MachineState& state) { return displaySections(state, displayId_); }

// The list may hold null entries, so the pointer is tested before its id is read. The text is
// returned once the whole list has been searched without a match, which includes an empty list.
std::optional<QString> DisplayEntitiesProvider::missingText(const MachineState& state) const
{
    for (const auto& d : state.displays)
        if (d && d->displayId == displayId_)
            return std::nullopt;
    return displayNotFoundText();
}

// ----- Lists of cards -----

StorageEntitiesProvider::StorageEntitiesProvider(HardwareSource& source, PageNavigator navigator)
    : SourceProvider(source), navigator_(std::move(navigator))
{
    identifier = QStringLiteral("storage");
    title = Localized::storageTitle();
}

std::vector<SectionPtr> StorageEntitiesProvider::sections(const MachineState& state) { return storageListSections(state, navigator_); }

GraphicsEntitiesProvider::GraphicsEntitiesProvider(HardwareSource& source, PageNavigator navigator)
    : SourceProvider(source), navigator_(std::move(navigator))
{
    title = Localized::graphicsTitle();
}

std::vector<SectionPtr> GraphicsEntitiesProvider::sections(const MachineState& state) { return graphicsListSections(state, navigator_); }

} // namespace mavrel::pages
