#include "mavrel/smart/ATASmartInterface.h"

namespace mavrel::smart {

std::shared_ptr<SmartInterface> SmartInterface::create(IOATASMARTInterface** p)
{
    return adopt<SmartInterface, std::shared_ptr<SmartInterface>>(p, true);
}

SmartInterface::~SmartInterface() { release(); }

IOReturn SmartInterface::SMARTReturnStatus(bool* conditionExceeded)
{
    auto f = (*interfaceStruct_)->SMARTReturnStatus;
    if (!f)
        return kIOReturnUnsupported;
    std::uint8_t b = 0;
    const IOReturn r = f(interfaceStruct_, &b);
    if (conditionExceeded)
        *conditionExceeded = b != 0;
    return r;
}
IOReturn SmartInterface::SMARTEnableDisableOperations(bool enable) { return call(&IOATASMARTInterface::SMARTEnableDisableOperations, static_cast<std::uint8_t>(enable ? 1 : 0)); }
IOReturn SmartInterface::SMARTExecuteOffLineImmediate(bool extended) { return call(&IOATASMARTInterface::SMARTExecuteOffLineImmediate, static_cast<std::uint8_t>(extended ? 1 : 0)); }
IOReturn SmartInterface::GetATAIdentifyData(ATAIdentifyData* buffer, std::uint32_t inSize, std::uint32_t* outSize) { return call(&IOATASMARTInterface::GetATAIdentifyData, buffer, inSize, outSize); }
IOReturn SmartInterface::SMARTEnableDisableAutosave(bool enable) { return call(&IOATASMARTInterface::SMARTEnableDisableAutosave, static_cast<std::uint8_t>(enable ? 1 : 0)); }
IOReturn SmartInterface::SMARTReadData(ATASMARTData* data) { return call(&IOATASMARTInterface::SMARTReadData, data); }
IOReturn SmartInterface::SMARTValidateReadData(const ATASMARTData* data) { return call(&IOATASMARTInterface::SMARTValidateReadData, data); }
IOReturn SmartInterface::SMARTReadDataThresholds(ATASMARTDataThresholds* thresholds) { return call(&IOATASMARTInterface::SMARTReadDataThresholds, thresholds); }
IOReturn SmartInterface::SMARTReadLogDirectory(ATASMARTLogDirectory* logData) { return call(&IOATASMARTInterface::SMARTReadLogDirectory, logData); }
IOReturn SmartInterface::SMARTReadLogAtAddress(std::uint32_t logOffset, void* buffer, std::uint32_t size) { return call(&IOATASMARTInterface::SMARTReadLogAtAddress, logOffset, buffer, size); }

HRESULT SmartInterface::queryInterface(CFUUIDBytes iid, LPVOID* ppv)
{
    return callOr(E_NOINTERFACE, &IOATASMARTInterface::QueryInterface, iid, ppv);
}

} // namespace mavrel::smart
