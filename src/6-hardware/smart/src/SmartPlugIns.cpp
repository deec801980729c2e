#include "mavrel/smart/SmartPlugIns.h"
#include "mavrel/smart/ATASmartInterface.h"
#include "mavrel/smart/NVMeSmartController.h"
#include "mavrel/smart/NVMeSmartInterface.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace mavrel::smart {

namespace ps = platform::smart;

namespace {

std::atomic<int> gLivePlugIns{0};

struct LiveCount {
    LiveCount() { ++gLivePlugIns; }
    ~LiveCount() { --gLivePlugIns; }
    LiveCount(const LiveCount&) = delete;
    LiveCount& operator=(const LiveCount&) = delete;
};

IOReturn ioReturnForErrno(int e)
{
    switch (e) {
    case 0: return kIOReturnSuccess;
    case EACCES:
    case EPERM: return kIOReturnNotPrivileged;
    case ENOENT:
    case ENODEV:
    case ENXIO: return kIOReturnNoDevice;
    case EINVAL: return kIOReturnBadArgument;
    default: return kIOReturnIOError;
    }
}

bool sameId(const CFUUIDBytes& a, const PlugInUUID& b) { return a == b.bytes(); }

// ---------------- NVMe: one object, one table (the plug-in's words followed by the NVMe words) ----------------

// What an interface pointer points at: the table pointer first (so it is a pointer to a pointer to the
// table), then the object behind it.
template <class Table, class Owner>
struct InterfaceHandle {
    Table* table;
    Owner* owner;
};

struct NVMePlugIn {
    InterfaceHandle<IONVMeSMARTInterface, NVMePlugIn> handle;
    std::atomic<std::uint32_t> refs{1};
    LiveCount live;
    QString disk;
    std::shared_ptr<ps::SmartDeviceAccess> access;

    static NVMePlugIn* from(void* self) { return static_cast<InterfaceHandle<IONVMeSMARTInterface, NVMePlugIn>*>(self)->owner; }

    static ULONG addRef(void* self) { return ++from(self)->refs; }
    static ULONG release(void* self)
    {
        auto* p = from(self);
        const auto left = --p->refs;
        if (left == 0)
            delete p;
        return left;
    }
    static HRESULT query(void* self, CFUUIDBytes iid, LPVOID* ppv)
    {
        if (!ppv)
            return E_NOINTERFACE;
        if (sameId(iid, kIOCFPlugInInterfaceID()) || sameId(iid, kIONVMeSMARTInterfaceID())) {
            addRef(self);
            *ppv = &from(self)->handle;
            return 0;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    static IOReturn readData(void* self, NVMeSMARTLog* data)
    {
        if (!data)
            return kIOReturnBadArgument;
        auto* p = from(self);
        ps::Block512 block{};
        const int e = p->access->nvmeReadHealthLog(p->disk, block);
        if (e == 0)
            std::memcpy(data->bytes, block.data(), block.size());
        return ioReturnForErrno(e);
    }
    static IOReturn identify(void* self, NVMeControllerData* controller, std::uint32_t)
    {
        if (!controller)
            return kIOReturnBadArgument;
        auto* p = from(self);
        ps::Block4096 block{};
        const int e = p->access->nvmeIdentifyController(p->disk, block);
        if (e == 0)
            std::memcpy(controller->bytes, block.data(), block.size());
        return ioReturnForErrno(e);
    }
};

IONVMeSMARTInterface kNVMeTable = {
    nullptr, &NVMePlugIn::query, &NVMePlugIn::addRef, &NVMePlugIn::release, 1, 1,
    nullptr, nullptr, nullptr, // probe/start/stop: nothing to do in-process
    nullptr, nullptr, nullptr, nullptr, nullptr,
    &NVMePlugIn::readData, &NVMePlugIn::identify,
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

// ---------------- ATA: one object, two interfaces sharing one count ----------------

struct ATAPlugIn {
    InterfaceHandle<IOCFPlugInInterfaceStruct, ATAPlugIn> plugInHandle;
    InterfaceHandle<IOATASMARTInterface, ATAPlugIn> ataHandle;
    std::atomic<std::uint32_t> refs{1};
    LiveCount live;
    QString disk;
    std::shared_ptr<ps::SmartDeviceAccess> access;

    static ATAPlugIn* fromPlugIn(void* self) { return static_cast<InterfaceHandle<IOCFPlugInInterfaceStruct, ATAPlugIn>*>(self)->owner; }
    static ATAPlugIn* fromATA(void* self) { return static_cast<InterfaceHandle<IOATASMARTInterface, ATAPlugIn>*>(self)->owner; }

    static ULONG addRefObject(ATAPlugIn* p) { return ++p->refs; }
    static ULONG releaseObject(ATAPlugIn* p)
    {
        const auto left = --p->refs;
        if (left == 0)
            delete p;
        return left;
    }
    static HRESULT queryObject(ATAPlugIn* p, CFUUIDBytes iid, LPVOID* ppv)
    {
        if (!ppv)
            return E_NOINTERFACE;
        if (sameId(iid, kIOATASMARTInterfaceID())) {
            addRefObject(p);
            *ppv = &p->ataHandle;
            return 0;
        }
        if (sameId(iid, kIOCFPlugInInterfaceID())) {
            addRefObject(p);
            *ppv = &p->plugInHandle;
            return 0;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    static HRESULT pQuery(void* self, CFUUIDBytes iid, LPVOID* ppv) { return queryObject(fromPlugIn(self), iid, ppv); }
    static ULONG pAddRef(void* self) { return addRefObject(fromPlugIn(self)); }
    static ULONG pRelease(void* self) { return releaseObject(fromPlugIn(self)); }

    static HRESULT aQuery(void* self, CFUUIDBytes iid, LPVOID* ppv) { return queryObject(fromATA(self), iid, ppv); }
    static ULONG aAddRef(void* self) { return addRefObject(fromATA(self)); }
    static ULONG aRelease(void* self) { return releaseObject(fromATA(self)); }

    // A monitor never changes a drive's state: these answer "not permitted" and send nothing.
    static IOReturn refuseFlag(void*, std::uint8_t) { return kIOReturnNotPermitted; }
    static IOReturn refuseWrite(void*, std::uint32_t, const void*, std::uint32_t) { return kIOReturnNotPermitted; }

    static IOReturn returnStatus(void* self, std::uint8_t* exceeded)
    {
        auto* p = fromATA(self);
        bool e = false;
        const int r = p->access->ataReturnStatus(p->disk, e);
        if (r == 0 && exceeded)
            *exceeded = e ? 1 : 0;
        return ioReturnForErrno(r);
    }
    static IOReturn readData(void* self, ATASMARTData* data)
    {
        if (!data)
            return kIOReturnBadArgument;
        auto* p = fromATA(self);
        ps::Block512 block{};
        const int r = p->access->ataReadSmartData(p->disk, block);
        if (r == 0)
            std::memcpy(data, block.data(), block.size());
        return ioReturnForErrno(r);
    }
    static IOReturn validate(void*, const ATASMARTData* data)
    {
        if (!data)
            return kIOReturnBadArgument;
        return ATASmartController::checksumValid(reinterpret_cast<const std::uint8_t*>(data)) ? kIOReturnSuccess : kIOReturnError;
    }
    static IOReturn readThresholds(void* self, ATASMARTDataThresholds* thresholds)
    {
        if (!thresholds)
            return kIOReturnBadArgument;
        auto* p = fromATA(self);
        ps::Block512 block{};
        const int r = p->access->ataReadSmartThresholds(p->disk, block);
        if (r == 0)
            std::memcpy(thresholds, block.data(), block.size());
        return ioReturnForErrno(r);
    }
    static IOReturn readLogDirectory(void*, ATASMARTLogDirectory*) { return kIOReturnUnsupported; }
    static IOReturn readLog(void*, std::uint32_t, void*, std::uint32_t) { return kIOReturnUnsupported; }
    static IOReturn identify(void* self, void* buffer, std::uint32_t inSize, std::uint32_t* outSize)
    {
        if (!buffer)
            return kIOReturnBadArgument;
        auto* p = fromATA(self);
        ps::Block512 block{};
        const int r = p->access->ataIdentify(p->disk, block);
        if (r != 0)
            return ioReturnForErrno(r);
        const std::uint32_t n = std::min<std::uint32_t>(inSize, 512);
        std::memcpy(buffer, block.data(), n);
        if (outSize)
            *outSize = n;
        return kIOReturnSuccess;
    }
};

IOCFPlugInInterfaceStruct kATAPlugInTable = {
    nullptr, &ATAPlugIn::pQuery, &ATAPlugIn::pAddRef, &ATAPlugIn::pRelease, 1, 0, nullptr, nullptr, nullptr,
};

IOATASMARTInterface kATATable = {
    nullptr, &ATAPlugIn::aQuery, &ATAPlugIn::aAddRef, &ATAPlugIn::aRelease, 1, 0,
    &ATAPlugIn::refuseFlag,   // SMARTEnableDisableOperations
    &ATAPlugIn::refuseFlag,   // SMARTEnableDisableAutosave
    &ATAPlugIn::returnStatus,
    &ATAPlugIn::refuseFlag,   // SMARTExecuteOffLineImmediate: no self-tests from a monitor
    &ATAPlugIn::readData,
    &ATAPlugIn::validate,
    &ATAPlugIn::readThresholds,
    &ATAPlugIn::readLogDirectory,
    &ATAPlugIn::readLog,
    &ATAPlugIn::refuseWrite,  // SMARTWriteLogAtAddress
    &ATAPlugIn::identify,
};

} // namespace

int livePlugInObjects() { return gLivePlugIns.load(); }

IOReturn IOCreatePlugInInterfaceForService(const SmartService& service, const PlugInUUID& pluginType,
                                           const PlugInUUID& interfaceType, IOCFPlugInInterface*** theInterface,
                                           std::int32_t* theScore)
{
    if (!theInterface)
        return kIOReturnBadArgument;
    *theInterface = nullptr;
    if (theScore)
        *theScore = 0;
    if (!(interfaceType == kIOCFPlugInInterfaceID()) || !service.access)
        return kIOReturnUnsupported;
    const auto protocol = ps::protocolForName(service.kernelName);
    if (pluginType == kIONVMeSMARTUserClientTypeID()) {
        if (protocol != ps::DiskProtocol::nvme)
            return kIOReturnNoDevice;
        if (const int e = service.access->probe(service.kernelName, protocol))
            return ioReturnForErrno(e);
        auto* p = new NVMePlugIn;
        p->handle = {&kNVMeTable, p};
        p->disk = service.kernelName;
        p->access = service.access;
        *theInterface = reinterpret_cast<IOCFPlugInInterface**>(&p->handle);
        return kIOReturnSuccess;
    }
    if (pluginType == kIOATASMARTUserClientTypeID()) {
        if (protocol != ps::DiskProtocol::ata)
            return kIOReturnNoDevice;
        if (const int e = service.access->probe(service.kernelName, protocol))
            return ioReturnForErrno(e);
        auto* p = new ATAPlugIn;
        p->plugInHandle = {&kATAPlugInTable, p};
        p->ataHandle = {&kATATable, p};
        p->disk = service.kernelName;
        p->access = service.access;
        *theInterface = reinterpret_cast<IOCFPlugInInterface**>(&p->plugInHandle);
        return kIOReturnSuccess;
    }
    return kIOReturnUnsupported;
}

std::optional<std::size_t> findSmartCapableParent(const std::vector<QVariantMap>& parents, SmartCapability capability)
{
    const QString key = capabilityKey(capability);
    for (std::size_t i = 0; i < parents.size(); ++i) {
        const QVariant v = parents[i].value(key);
        if (v.typeId() == QMetaType::Bool && v.toBool())
            return i;
    }
    return std::nullopt;
}

SmartReport readDriveSmartReport(const SmartDriveRequest& request)
{
    if (!request.capability)
        throw SmartError(SmartErrorCode::notSmartCapable);
    if (!findSmartCapableParent(request.parents, *request.capability))
        throw SmartError(SmartErrorCode::notSmartCapable);
    IOCFPlugInInterface** plugIn = nullptr;
    std::int32_t score = 0;
    if (IOCreatePlugInInterfaceForService(request.service, userClientTypeID(*request.capability), kIOCFPlugInInterfaceID(),
                                          &plugIn, &score) != kIOReturnSuccess)
        throw SmartError(SmartErrorCode::pluginInterfaceAccess);
    if (*request.capability == SmartCapability::ata)
        return ATASmartController::readSmartReport(request.drive, plugIn);
    return NVMeSmartController::readSmartReport(plugIn);
}

std::optional<SmartDriveInfo> ataDriveInfo(const ATAIdentifyData& identify)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&identify);
    // Word 255 may be all zero on devices that do not implement it; a present signature must check out.
    if (bytes[510] == 0xA5 && !ATASmartController::isIdentifyDataValid(identify))
        return std::nullopt;
    auto text = [](const std::uint8_t* p, std::size_t n) {
        QByteArray b;
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            b.append(static_cast<char>(p[i + 1]));
            b.append(static_cast<char>(p[i]));
        }
        // Device text is plain ASCII; anything else is dropped rather than shown.
        QByteArray clean;
        for (char c : b)
            if (c >= 0x20 && c < 0x7F)
                clean.append(c);
        return QString::fromLatin1(clean).trimmed();
    };
    SmartDriveInfo info;
    const QString model = text(identify.ModelNumber, sizeof identify.ModelNumber);
    const QString firmware = text(identify.FirmwareRevision, sizeof identify.FirmwareRevision);
    if (!model.isEmpty())
        info.name = model;
    if (!firmware.isEmpty())
        info.revision = firmware;
    const std::uint16_t rotation = static_cast<std::uint16_t>(bytes[434] | (bytes[435] << 8)); // word 217
    info.solidState = rotation == 1;
    return info;
}

SmartDriveRequest smartRequestForDisk(const QString& kernelName, const SmartDriveInfo& drive,
                                      std::shared_ptr<platform::smart::SmartDeviceAccess> access)
{
    SmartDriveRequest r;
    r.drive = drive;
    r.service = SmartService{kernelName, std::move(access)};
    switch (ps::protocolForName(kernelName)) {
    case ps::DiskProtocol::ata: r.capability = SmartCapability::ata; break;
    case ps::DiskProtocol::nvme: r.capability = SmartCapability::nvme; break;
    case ps::DiskProtocol::unknown: break;
    }
    if (r.capability)
        r.parents.push_back(QVariantMap{{capabilityKey(*r.capability), true}});
    return r;
}

} // namespace mavrel::smart
