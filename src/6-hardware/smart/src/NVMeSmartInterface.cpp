/*
 * Wraps the IONVMeSMARTInterface function table in an owning C++ object. create() adopts the raw
 * pointer, the destructor releases it, and the methods in between forward their arguments through
 * a pointer to the matching table member. Results come back as codes for the caller to check, and
 * no method here throws on its own.
 */
#include "mavrel/smart/NVMeSmartInterface.h"

namespace mavrel::smart {

std::unique_ptr<NVMeSmartInterface> NVMeSmartInterface::create(IONVMeSMARTInterface** p)
{
    return adopt<NVMeSmartInterface, std::unique_ptr<NVMeSmartInterface>>(p, true);
}

NVMeSmartInterface::~NVMeSmartInterface() { release(); }

IOReturn NVMeSmartInterface::GetFieldCounters(std::uint8_t* counters) { return call(&IONVMeSMARTInterface::GetFieldCounters, counters); }
IOReturn NVMeSmartInterface::ScheduleBGRefresh() { return call(&IONVMeSMARTInterface::ScheduleBGRefresh); }
IOReturn NVMeSmartInterface::GetSystemCounters(std::uint8_t* counters, std::uint32_t* something) { return call(&IONVMeSMARTInterface::GetSystemCounters, counters, something); }
IOReturn NVMeSmartInterface::GetAlgorithmCounters(std::uint8_t* counters, std::uint32_t* something) { return call(&IONVMeSMARTInterface::GetAlgorithmCounters, counters, something); }
IOReturn NVMeSmartInterface::SMARTReadData(NVMeSMARTLog* data) { return call(&IONVMeSMARTInterface::SMARTReadData, data); }
IOReturn NVMeSmartInterface::GetIdentifyData(NVMeControllerData* controller, std::uint32_t something) { return call(&IONVMeSMARTInterface::GetIdentifyData, controller, something); }
IOReturn NVMeSmartInterface::GetLogPage(void* buffer, std::uint32_t logID, std::uint32_t length) { return call(&IONVMeSMARTInterface::GetLogPage, buffer, logID, length); }

HRESULT NVMeSmartInterface::queryInterface(CFUUIDBytes iid, LPVOID* ppv)
{
    // Goes through callOr() because this method returns an HRESULT, not an IOReturn, and so names
    // its own alternative result, E_NOINTERFACE.
    return callOr(E_NOINTERFACE, &IONVMeSMARTInterface::QueryInterface, iid, ppv);
}

} // namespace mavrel::smart
