#pragma once
// The plug-in interface of a drive's S.M.A.R.T. user client: a pointer to a pointer to a C function
// table, reference counted. PlugInInterface owns one such interface for one reading.
#include "mavrel/smart/IOConstants.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mavrel::smart {

using IOReturn = std::int32_t;
using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using io_service_t = std::uint32_t;
using CFDictionaryRef = const void*;
using LPVOID = void*;

constexpr IOReturn kIOReturnSuccess = 0;
constexpr IOReturn kIOReturnError = static_cast<IOReturn>(0xE00002BC);
constexpr IOReturn kIOReturnNotPrivileged = static_cast<IOReturn>(0xE00002C1);
constexpr IOReturn kIOReturnNoDevice = static_cast<IOReturn>(0xE00002C0);
constexpr IOReturn kIOReturnNotPermitted = static_cast<IOReturn>(0xE00002E2);
constexpr IOReturn kIOReturnUnsupported = static_cast<IOReturn>(0xE00002C7);
constexpr IOReturn kIOReturnIOError = static_cast<IOReturn>(0xE00002CA);
constexpr IOReturn kIOReturnBadArgument = static_cast<IOReturn>(0xE00002C2);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80000004);

// Words 0 to 7 of every plug-in table.
struct IOCFPlugInInterfaceStruct {
    void* _reserved;
    HRESULT (*QueryInterface)(void* thisPointer, CFUUIDBytes iid, LPVOID* ppv);
    ULONG (*AddRef)(void* thisPointer);
    ULONG (*Release)(void* thisPointer);
    std::uint16_t version;
    std::uint16_t revision;
    IOReturn (*Probe)(void* thisPointer, CFDictionaryRef propertyTable, io_service_t service, std::int32_t* order);
    IOReturn (*Start)(void* thisPointer, CFDictionaryRef propertyTable, io_service_t service);
    IOReturn (*Stop)(void* thisPointer);
};
static_assert(offsetof(IOCFPlugInInterfaceStruct, AddRef) == 16);
static_assert(offsetof(IOCFPlugInInterfaceStruct, Release) == 24);
static_assert(offsetof(IOCFPlugInInterfaceStruct, version) == 32);
static_assert(offsetof(IOCFPlugInInterfaceStruct, revision) == 34);
static_assert(sizeof(IOCFPlugInInterfaceStruct) == 64);

using IOCFPlugInInterface = IOCFPlugInInterfaceStruct;

// Gives back one reference of a plug-in interface (the creation's, or one a query handed out).
void IODestroyPlugInInterface(IOCFPlugInInterface** interface);

// Test hook: called with the pointer each time IODestroyPlugInInterface runs, before the release.
using DestroyObserver = void (*)(void* interface);
void setDestroyPlugInInterfaceObserver(DestroyObserver observer);

class PlugInInterface {
public:
    // No wrapper (nullptr) for an empty pointer or a pointer to an empty table; no reference is taken then.
    static std::unique_ptr<PlugInInterface> create(IOCFPlugInInterface** plugInInterface);
    ~PlugInInterface();
    PlugInInterface(const PlugInInterface&) = delete;
    PlugInInterface& operator=(const PlugInInterface&) = delete;

    IOCFPlugInInterface** interfaceStruct() const { return interfaceStruct_; }
    std::uint16_t version() const;
    std::uint16_t revision() const;
    IOReturn stop();
    IOReturn start(CFDictionaryRef propertyTable, io_service_t service);
    IOReturn probe(CFDictionaryRef propertyTable, io_service_t service, std::int32_t& order);
    HRESULT QueryInterface(CFUUIDBytes iid, LPVOID* ppv);

private:
    explicit PlugInInterface(IOCFPlugInInterface** p) : interfaceStruct_(p) {}
    IOCFPlugInInterface** interfaceStruct_ = nullptr;
};

} // namespace mavrel::smart
