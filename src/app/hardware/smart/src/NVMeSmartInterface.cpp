/*
 * Gives one owner a C++ face on a plug-in's NVMe S.M.A.R.T. function table, holding a reference
 * for as long as the wrapper lives. Calls are forwarded through the table with the interface
 * pointer in front, and result codes return unchanged. Both pointer levels are tested in create(),
 * and later methods rely on that.
 */
#include "mavrel/smart/NVMeSmartInterface.h"

#include <cstdio>

namespace mavrel::smart {

std::unique_ptr<NVMeSmartInterface> NVMeSmartInterface::create(IONVMeSMARTInterface** p)
{
    if (!p) {
        std::fputs("Unable to access plugin interface\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    if (!*p) {
        std::fputs("Unable to access plugin interface pointee\n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    std::unique_ptr<NVMeSmartInterface> w(new NVMeSmartInterface(p));
    // Pairs with the Release in the destructor, so the interface outlives the reference the caller
    // holds, if that one is given back earlier.
    if ((*p)->AddRef)
        (*p)->AddRef(p);
    return w;
}

NVMeSmartInterface::~NVMeSmartInterface()
{
    if (interfaceStruct_ && *interfaceStruct_ && (*interfaceStruct_)->Release)
        (*interfaceStruct_)->Release(interfaceStruct_);
}

std::uint16_t NVMeSmartInterface::version() const { return (*interfaceStruct_)->version; }
std::uint16_t NVMeSmartInterface::revision() const { return (*interfaceStruct_)->revision; }

// An empty entry answers "unsupported" rather than calling through a null pointer.
#define MAVREL_NVME_CALL(entry, ...)                        \
    auto f = (*interfaceStruct_)->entry;                    \
    return f ? f(interfaceStruct_, ##__VA_ARGS__) : kIOReturnUnsupported

// The buffer goes to the plug-in as it is, with no null or size check here; the caller must
// provide room for what the entry writes.
IOReturn NVMeSmartInterface::GetFieldCounters(std::uint8_t* counters) { MAVREL_NVME_CALL(GetFieldCounters, counters); }
IOReturn NVMeSmartInterface::ScheduleBGRefresh() { MAVREL_NVME_CALL(ScheduleBGRefresh); }
IOReturn NVMeSmartInterface::GetSystemCounters(std::uint8_t* counters, std::uint32_t* something) { MAVREL_NVME_CALL(GetSystemCounters, counters, something); }
IOReturn NVMeSmartInterface::GetAlgorithmCounters(std::uint8_t* counters, std::uint32_t* something) { MAVREL_NVME_CALL(GetAlgorithmCounters, counters, something); }
IOReturn NVMeSmartInterface::SMARTReadData(NVMeSMARTLog* data) { MAVREL_NVME_CALL(SMARTReadData, data); }
IOReturn NVMeSmartInterface::GetIdentifyData(NVMeControllerData* controller, std::uint32_t something) { MAVREL_NVME_CALL(GetIdentifyData, controller, something); }
IOReturn NVMeSmartInterface::GetLogPage(void* buffer, std::uint32_t logID, std::uint32_t length) { MAVREL_NVME_CALL(GetLogPage, buffer, logID, length); }

// An absent entry yields E_NOINTERFACE, since callers test an HRESULT here; the macro's fallback
// is an IOReturn.
HRESULT NVMeSmartInterface::queryInterface(CFUUIDBytes iid, LPVOID* ppv)
{
    auto f = (*interfaceStruct_)->QueryInterface;
    return f ? f(interfaceStruct_, iid, ppv) : E_NOINTERFACE;
}

} // namespace mavrel::smart
