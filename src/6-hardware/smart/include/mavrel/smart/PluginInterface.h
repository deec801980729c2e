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

// Writes on standard output why no wrapper was made: no pointer at all, or a pointer to no table.
void reportUnusablePlugIn(bool pointerPresent);

// What every wrapper of a plug-in table shares: the pointer, its header words, one reference taken by the
// wrapper, and calls that answer `absent` for an empty entry instead of jumping through a null pointer.
template <class Table>
class PlugInTableWrapper {
public:
    PlugInTableWrapper(const PlugInTableWrapper&) = delete;
    PlugInTableWrapper& operator=(const PlugInTableWrapper&) = delete;

    Table** interfaceStruct() const { return interfaceStruct_; }
    std::uint16_t version() const { return (*interfaceStruct_)->version; }
    std::uint16_t revision() const { return (*interfaceStruct_)->revision; }

protected:
    explicit PlugInTableWrapper(Table** p) : interfaceStruct_(p) {}
    ~PlugInTableWrapper() = default;

    // A wrapper holding its own reference, or an empty holder when `p` has no table (`announce`
    // writes why on standard output); no reference is taken then.
    template <class Wrapper, class Holder>
    static Holder adopt(Table** p, bool announce)
    {
        if (!p || !*p) {
            if (announce)
                reportUnusablePlugIn(p != nullptr);
            return Holder();
        }
        Holder w(new Wrapper(p));
        if ((*p)->AddRef)
            (*p)->AddRef(p);
        return w;
    }
    void release()
    {
        if (interfaceStruct_ && *interfaceStruct_ && (*interfaceStruct_)->Release)
            (*interfaceStruct_)->Release(interfaceStruct_);
    }
    template <class R, class Fn, class... Args>
    R callOr(R absent, Fn Table::*entry, Args... args) const
    {
        const Fn f = (*interfaceStruct_)->*entry;
        return f ? f(interfaceStruct_, args...) : absent;
    }
    template <class Fn, class... Args>
    IOReturn call(Fn Table::*entry, Args... args) const
    {
        return callOr(kIOReturnUnsupported, entry, args...);
    }

    Table** interfaceStruct_ = nullptr;
};

class PlugInInterface : public PlugInTableWrapper<IOCFPlugInInterface> {
public:
    // No wrapper (nullptr) for an empty pointer or a pointer to an empty table; no reference is taken then.
    static std::unique_ptr<PlugInInterface> create(IOCFPlugInInterface** plugInInterface);
    ~PlugInInterface();

    IOReturn stop();
    IOReturn start(CFDictionaryRef propertyTable, io_service_t service);
    IOReturn probe(CFDictionaryRef propertyTable, io_service_t service, std::int32_t& order);
    HRESULT QueryInterface(CFUUIDBytes iid, LPVOID* ppv);

private:
    friend class PlugInTableWrapper;
    explicit PlugInInterface(IOCFPlugInInterface** p) : PlugInTableWrapper(p) {}
};

// Gives back, when it goes, the reference that a successful query handed out.
class QueriedReference {
public:
    QueriedReference() = default;
    QueriedReference(const QueriedReference&) = delete;
    QueriedReference& operator=(const QueriedReference&) = delete;
    ~QueriedReference();

    // Asks `plugIn` for the interface `iid` and keeps the reference of a non-empty answer.
    // Throws SmartError(pluginInterfaceQuery) when the query fails.
    void* query(PlugInInterface& plugIn, const PlugInUUID& iid);

private:
    IOCFPlugInInterface** pointer_ = nullptr;
};

} // namespace mavrel::smart
