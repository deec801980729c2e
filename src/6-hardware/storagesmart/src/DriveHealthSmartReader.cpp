/*
 * Reads a drive's S.M.A.R.T. report through a plug-in opened for its device and returns it as
 * JSON. The drive's capability picks the ATA or the NVMe controller, and plug-in errors are turned
 * into the storage model's own error type.
 */
#include "mavrel/storagesmart/DriveHealthSmartReader.h"

#include "mavrel/smart/ATASmartController.h"
#include "mavrel/smart/NVMeSmartController.h"
#include "mavrel/smart/SmartPlugIns.h"

#include "mavrel/platform/smart/SmartDeviceAccess.h"

namespace mavrel {

namespace {
class DriveHealthSmartReader : public StorageSmartReader {
public:
    // The registry entry found by the caller is not used: the device is addressed by the drive's
    // id.
    tolvane::Json readReport(const Drive& drive, uint32_t, Drive::SmartCapability capability) override
    {
        const auto cap = capability == Drive::SmartCapability::nvme ? smart::SmartCapability::nvme : smart::SmartCapability::ata;
        // The plug-in is made for the drive's kernel whole-disk name; the access layer refuses any other.
        smart::SmartService service{drive.id(), platform::smart::defaultDeviceAccess()};
        smart::IOCFPlugInInterface** plugIn = nullptr;
        std::int32_t score = 0;
        // A zero result alone is not enough; the interface pointer must have been filled in too.
        if (smart::IOCreatePlugInInterfaceForService(service, smart::userClientTypeID(cap), smart::kIOCFPlugInInterfaceID(), &plugIn, &score) != 0 || !plugIn)
            throw StorageSmartError(StorageSmartErrorCode::pluginInterfaceAccess);
        try {
            tolvane::Json j;
            if (cap == smart::SmartCapability::ata) {
                smart::SmartDriveInfo info{drive.name, drive.revision, drive.driveType == Drive::DriveType::solidState};
                j = smart::ATASmartController::readSmartReport(info, plugIn);
            } else {
                j = smart::NVMeSmartController::readSmartReport(plugIn);
            }
            return j;
        } catch (const smart::SmartError& e) {
            // The code is carried over by number, so both enums must give the same number to the
            // same error. Other exceptions pass through unchanged.
            throw StorageSmartError(static_cast<StorageSmartErrorCode>(static_cast<int>(e.code())));
        }
    }
};
} // namespace

std::shared_ptr<StorageSmartReader> makeDriveHealthSmartReader()
{
    return std::make_shared<DriveHealthSmartReader>();
}

} // namespace mavrel
