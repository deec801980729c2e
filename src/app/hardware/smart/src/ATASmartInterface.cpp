/*
 * Wraps a plug-in's ATA S.M.A.R.T. function table in a shared C++ object that holds a reference
 * from creation until destruction. The forwarding methods look up their entry in the table, pass
 * the interface pointer as the first argument and hand back the plug-in's own result code.
 * create() turns away empty pointers, so the methods after it dereference the pointer without
 * testing it again.
 */
#include "mavrel/smart/ATASmartInterface.h"

#include <cstdio>

namespace mavrel::smart {

std::shared_ptr<SmartInterface> SmartInterface::create(IOATASMARTInterface** p)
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
    std::shared_ptr<SmartInterface> w(new SmartInterface(p));
    // This reference belongs to the wrapper and is given back by the destructor; the caller's own
    // reference stays with the caller.
    if ((*p)->AddRef)
        (*p)->AddRef(p);
    return w;
}

SmartInterface::~SmartInterface()
{
    if (interfaceStruct_ && *interfaceStruct_ && (*interfaceStruct_)->Release)
        (*interfaceStruct_)->Release(interfaceStruct_);
}

std::uint16_t SmartInterface::version() const { return (*interfaceStruct_)->version; }
std::uint16_t SmartInterface::revision() const { return (*interfaceStruct_)->revision; }

// An absent entry answers "unsupported" instead of calling through a null pointer.
#define MAVREL_ATA_CALL(entry, ...)                        \
    auto f = (*interfaceStruct_)->entry;                   \
    return f ? f(interfaceStruct_, ##__VA_ARGS__) : kIOReturnUnsupported

// Written out because the table entry reports through a byte while callers get a bool: 0 becomes
// false, and 1 or 2 becomes true. The flag is written even when the call fails, so check the
// result code first. With no entry in the table the flag is left untouched.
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
// The table takes a byte as its switch, so true travels as 1 and false as 0.
IOReturn SmartInterface::SMARTEnableDisableOperations(bool enable) { MAVREL_ATA_CALL(SMARTEnableDisableOperations, static_cast<std::uint8_t>(enable ? 1 : 0)); }
IOReturn SmartInterface::SMARTExecuteOffLineImmediate(bool extended) { MAVREL_ATA_CALL(SMARTExecuteOffLineImmediate, static_cast<std::uint8_t>(extended ? 1 : 0)); }
IOReturn SmartInterface::GetATAIdentifyData(ATAIdentifyData* buffer, std::uint32_t inSize, std::uint32_t* outSize) { MAVREL_ATA_CALL(GetATAIdentifyData, buffer, inSize, outSize); }
IOReturn SmartInterface::SMARTEnableDisableAutosave(bool enable) { MAVREL_ATA_CALL(SMARTEnableDisableAutosave, static_cast<std::uint8_t>(enable ? 1 : 0)); }
IOReturn SmartInterface::SMARTReadData(ATASMARTData* data) { MAVREL_ATA_CALL(SMARTReadData, data); }
IOReturn SmartInterface::SMARTValidateReadData(const ATASMARTData* data) { MAVREL_ATA_CALL(SMARTValidateReadData, data); }
IOReturn SmartInterface::SMARTReadDataThresholds(ATASMARTDataThresholds* thresholds) { MAVREL_ATA_CALL(SMARTReadDataThresholds, thresholds); }
IOReturn SmartInterface::SMARTReadLogDirectory(ATASMARTLogDirectory* logData) { MAVREL_ATA_CALL(SMARTReadLogDirectory, logData); }
IOReturn SmartInterface::SMARTReadLogAtAddress(std::uint32_t logOffset, void* buffer, std::uint32_t size) { MAVREL_ATA_CALL(SMARTReadLogAtAddress, logOffset, buffer, size); }

// Bypasses the macro because an absent entry must answer with an HRESULT, not an IOReturn.
HRESULT SmartInterface::queryInterface(CFUUIDBytes iid, LPVOID* ppv)
{
    auto f = (*interfaceStruct_)->QueryInterface;
    return f ? f(interfaceStruct_, iid, ppv) : E_NOINTERFACE;
}

} // namespace mavrel::smart
