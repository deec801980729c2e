#pragma once
// In-process S.M.A.R.T. user-client plug-ins over the platform's read-only device access, and the steps of
// the storage manager's S.M.A.R.T. monitor that lead from a drive to its report.
#include "mavrel/smart/ATASmartController.h"
#include "mavrel/smart/IOConstants.h"
#include "mavrel/smart/PluginInterface.h"
#include "mavrel/smart/SmartReport.h"

#include "mavrel/platform/smart/SmartDeviceAccess.h"

#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace mavrel::smart {

// The registry entry a plug-in is created for: a kernel whole-disk name and the access that reads it.
struct SmartService {
    QString kernelName;
    std::shared_ptr<platform::smart::SmartDeviceAccess> access;
};

// Creates the plug-in of pluginType (ATA or NVMe user client) for the service. The result carries one
// reference (the creation's), given back by IODestroyPlugInInterface. Non-zero when the type or interface
// is unknown, the name is not a whole disk, or the process may not read the disk.
IOReturn IOCreatePlugInInterfaceForService(const SmartService& service, const PlugInUUID& pluginType,
                                           const PlugInUUID& interfaceType, IOCFPlugInInterface*** theInterface,
                                           std::int32_t* theScore);

// Plug-in objects alive in this process (each is freed when its last reference is given back).
int livePlugInObjects();

// Walks the parents (nearest first) for the first whose capability property is the Boolean true.
std::optional<std::size_t> findSmartCapableParent(const std::vector<QVariantMap>& parents, SmartCapability capability);

// What the monitor knows of one drive.
struct SmartDriveRequest {
    std::optional<SmartCapability> capability;
    std::vector<QVariantMap> parents; // registry parents of the drive, nearest first
    SmartService service;             // the service of the capable parent
    SmartDriveInfo drive;
};

// The monitor's road: notSmartCapable, pluginInterfaceAccess, or the controller's report/error. Throws SmartError.
SmartReport readDriveSmartReport(const SmartDriveRequest& request);

// Model, firmware and kind from an IDENTIFY DEVICE block (text words byte-swapped and trimmed; word 217
// = 1 marks a solid-state drive). Nothing when the block fails its integrity check.
std::optional<SmartDriveInfo> ataDriveInfo(const ATAIdentifyData& identify);

// The usual request for a Linux disk: its capability by name, one capable parent, the given access.
SmartDriveRequest smartRequestForDisk(const QString& kernelName, const SmartDriveInfo& drive,
                                      std::shared_ptr<platform::smart::SmartDeviceAccess> access);

} // namespace mavrel::smart
