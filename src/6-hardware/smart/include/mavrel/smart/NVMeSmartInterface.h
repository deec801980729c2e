/*
 * Describes the memory layout of the NVMe plug-in's function table and wraps it in a class whose
 * calls go through that table. A caller gets the wrapper from create, which refuses an empty
 * pointer or table, so the other methods can reach the table without testing it again. The wrapper
 * stores just the pointer to the table pointer, and callOr in the base class hands that same
 * pointer to an entry as its first argument. The read calls fill buffers that belong to the
 * caller.
 */
#pragma once
// The NVMe S.M.A.R.T. interface: the plug-in's own table followed directly by the NVMe entries.
#include "mavrel/smart/PluginInterface.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace mavrel::smart {

// Plain byte buffers, because the decoders pick fields out by offset; the sizes agree with
// nvme::kHealthLogSize and nvme::kIdentifySize.
struct NVMeSMARTLog {
    std::uint8_t bytes[512];
};
struct NVMeControllerData {
    std::uint8_t bytes[4096];
};
struct NVMeErrorLogPage {
    std::uint8_t bytes[64];
};
static_assert(sizeof(NVMeSMARTLog) == 512 && sizeof(NVMeControllerData) == 4096 && sizeof(NVMeErrorLogPage) == 64);

struct IONVMeSMARTInterface {
    void* _reserved;
    HRESULT (*QueryInterface)(void* thisPointer, CFUUIDBytes iid, LPVOID* ppv);
    ULONG (*AddRef)(void* thisPointer);
    ULONG (*Release)(void* thisPointer);
    std::uint16_t version;
    std::uint16_t revision;
    IOReturn (*sProbe)(void* thisPointer, CFDictionaryRef, std::uint32_t, std::int32_t*);
    IOReturn (*sStart)(void* thisPointer, CFDictionaryRef, std::uint32_t, std::int32_t*);
    IOReturn (*sStop)(void* thisPointer, CFDictionaryRef, std::uint32_t, std::int32_t*);
    IOReturn (*SomeNilFunc)(void* thisPointer, NVMeSMARTLog*);
    IOReturn (*QueryAgain)(void* thisPointer, std::uint8_t*);
    IOReturn (*Addrefagain)(void* thisPointer);
    IOReturn (*Releaseagain)(void* thisPointer);
    IOReturn (*SomeZeroZeroOneFunc)(void* thisPointer);
    IOReturn (*SMARTReadData)(void* thisPointer, NVMeSMARTLog* data);
    IOReturn (*GetIdentifyData)(void* thisPointer, NVMeControllerData* controller, std::uint32_t something);
    IOReturn (*GetFieldCounters)(void* thisPointer, std::uint8_t* counters);
    IOReturn (*ScheduleBGRefresh)(void* thisPointer);
    IOReturn (*GetLogPage)(void* thisPointer, void* buffer, std::uint32_t logID, std::uint32_t length);
    IOReturn (*GetSystemCounters)(void* thisPointer, std::uint8_t* counters, std::uint32_t* something);
    IOReturn (*GetAlgorithmCounters)(void* thisPointer, std::uint8_t* counters, std::uint32_t* something);
};
// With 8-byte pointers, four words make 32 bytes, the two 16-bit numbers end at 36, padding leads
// to 40, and fifteen entries of 8 bytes end at 160. An entry added or dropped shifts all those
// after it, and a call would then jump through the wrong slot.
static_assert(sizeof(IONVMeSMARTInterface) == 160);
static_assert(offsetof(IONVMeSMARTInterface, AddRef) == 16);
static_assert(offsetof(IONVMeSMARTInterface, Release) == 24);
static_assert(offsetof(IONVMeSMARTInterface, version) == 32);
static_assert(offsetof(IONVMeSMARTInterface, revision) == 34);
static_assert(offsetof(IONVMeSMARTInterface, SMARTReadData) == 104);
static_assert(offsetof(IONVMeSMARTInterface, GetIdentifyData) == 112);
static_assert(offsetof(IONVMeSMARTInterface, GetAlgorithmCounters) == 152);

class NVMeSmartInterface : public PlugInTableWrapper<IONVMeSMARTInterface> {
public:
    // No wrapper for an empty pointer or an empty table pointer (a line on standard output says which).
    static std::unique_ptr<NVMeSmartInterface> create(IONVMeSMARTInterface** interface);
    ~NVMeSmartInterface();

    const IONVMeSMARTInterface& interfaceTable() const { return **interfaceStruct_; }
    IOReturn GetFieldCounters(std::uint8_t* counters);
    IOReturn ScheduleBGRefresh();
    IOReturn GetSystemCounters(std::uint8_t* counters, std::uint32_t* something);
    IOReturn GetAlgorithmCounters(std::uint8_t* counters, std::uint32_t* something);
    IOReturn SMARTReadData(NVMeSMARTLog* data);
    IOReturn GetIdentifyData(NVMeControllerData* controller, std::uint32_t something);
    IOReturn GetLogPage(void* buffer, std::uint32_t logID, std::uint32_t length);
    HRESULT queryInterface(CFUUIDBytes iid, LPVOID* ppv);

private:
    // adopt in the base class makes the object with new, so the base needs access to this private
    // constructor. The constructor takes no reference itself; adopt does that afterwards.
    friend class PlugInTableWrapper;
    explicit NVMeSmartInterface(IONVMeSMARTInterface** p) : PlugInTableWrapper(p) {}
};

} // namespace mavrel::smart
