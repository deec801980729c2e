#include "mavrel/storage/StorageServices.h"

namespace mavrel {

namespace {
// Used where the drive-health readers are not part of the build: no plug-in can be made.
class UnavailableSmartReader : public StorageSmartReader {
public:
    tolvane::Json readReport(const Drive&, uint32_t, Drive::SmartCapability) override
    {
        throw StorageSmartError(StorageSmartErrorCode::pluginInterfaceAccess);
    }
};
} // namespace

#ifndef MAVREL_STORAGE_HAVE_SMART
std::shared_ptr<StorageSmartReader> makeDefaultSmartReader(std::shared_ptr<const platform::DiskManagement>)
{
    return std::make_shared<UnavailableSmartReader>();
}
#endif

} // namespace mavrel
