#include "mavrel/smart/PluginInterface.h"
#include "mavrel/smart/SmartError.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace mavrel::smart {

namespace {
std::atomic<DestroyObserver> gDestroyObserver{nullptr};

constexpr CFUUIDBytes uuid(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4,
                           std::uint8_t b5, std::uint8_t b6, std::uint8_t b7, std::uint8_t b8, std::uint8_t b9,
                           std::uint8_t b10, std::uint8_t b11, std::uint8_t b12, std::uint8_t b13, std::uint8_t b14,
                           std::uint8_t b15)
{
    return CFUUIDBytes{{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15}};
}
} // namespace

QString PlugInUUID::toString() const
{
    QString s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            s += QLatin1Char('-');
        s += QStringLiteral("%1").arg(bytes_.byte[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

// Function-local statics: each identifier is made once, also under a concurrent first use.
const PlugInUUID& kIOCFPlugInInterfaceID()
{
    static const PlugInUUID id(uuid(0xC2, 0x44, 0xE8, 0x58, 0x10, 0x9C, 0x11, 0xD4, 0x91, 0xD4, 0x00, 0x50, 0xE4, 0xC6, 0x42, 0x6F));
    return id;
}
const PlugInUUID& kIOATASMARTUserClientTypeID()
{
    static const PlugInUUID id(uuid(0x24, 0x51, 0x4B, 0x7A, 0x28, 0x04, 0x11, 0xD6, 0x8A, 0x02, 0x00, 0x30, 0x65, 0x70, 0x48, 0x66));
    return id;
}
const PlugInUUID& kIONVMeSMARTUserClientTypeID()
{
    static const PlugInUUID id(uuid(0xAA, 0x0F, 0xA6, 0xF9, 0xC2, 0xD6, 0x45, 0x7F, 0xB1, 0x0B, 0x59, 0xA1, 0x32, 0x53, 0x29, 0x2F));
    return id;
}
const PlugInUUID& kIOATASMARTInterfaceID()
{
    static const PlugInUUID id(uuid(0x08, 0xAB, 0xE2, 0x1C, 0x20, 0xD4, 0x11, 0xD6, 0x8D, 0xF6, 0x00, 0x03, 0x93, 0x5A, 0x76, 0xB2));
    return id;
}
const PlugInUUID& kIONVMeSMARTInterfaceID()
{
    // The same bytes as the plug-in interface: asking for it yields the plug-in's own table.
    static const PlugInUUID id(kIOCFPlugInInterfaceID().bytes());
    return id;
}

QString capabilityKey(SmartCapability c)
{
    return c == SmartCapability::ata ? QStringLiteral("SMART Capable") : QStringLiteral("NVMe SMART Capable");
}

const PlugInUUID& userClientTypeID(SmartCapability c)
{
    return c == SmartCapability::ata ? kIOATASMARTUserClientTypeID() : kIONVMeSMARTUserClientTypeID();
}

void setDestroyPlugInInterfaceObserver(DestroyObserver observer) { gDestroyObserver.store(observer); }

void IODestroyPlugInInterface(IOCFPlugInInterface** interface)
{
    if (!interface || !*interface)
        return;
    if (auto obs = gDestroyObserver.load())
        obs(interface);
    if ((*interface)->Release)
        (*interface)->Release(interface);
}

void reportUnusablePlugIn(bool pointerPresent)
{
    std::fputs(pointerPresent ? "Unable to access plugin interface pointee\n" : "Unable to access plugin interface\n", stdout);
    std::fflush(stdout);
}

std::unique_ptr<PlugInInterface> PlugInInterface::create(IOCFPlugInInterface** p)
{
    return adopt<PlugInInterface, std::unique_ptr<PlugInInterface>>(p, false);
}

PlugInInterface::~PlugInInterface()
{
    if (!interfaceStruct_)
        return;
    // The wrapper's own reference first, then the one the creation handed over.
    release();
    IODestroyPlugInInterface(interfaceStruct_);
}

IOReturn PlugInInterface::stop() { return call(&IOCFPlugInInterface::Stop); }

IOReturn PlugInInterface::start(CFDictionaryRef propertyTable, io_service_t service)
{
    return call(&IOCFPlugInInterface::Start, propertyTable, service);
}

IOReturn PlugInInterface::probe(CFDictionaryRef propertyTable, io_service_t service, std::int32_t& order)
{
    return call(&IOCFPlugInInterface::Probe, propertyTable, service, &order);
}

HRESULT PlugInInterface::QueryInterface(CFUUIDBytes iid, LPVOID* ppv)
{
    return callOr(E_NOINTERFACE, &IOCFPlugInInterface::QueryInterface, iid, ppv);
}

QueriedReference::~QueriedReference()
{
    if (pointer_)
        IODestroyPlugInInterface(pointer_);
}

void* QueriedReference::query(PlugInInterface& plugIn, const PlugInUUID& iid)
{
    LPVOID ppv = nullptr;
    if (plugIn.QueryInterface(iid.bytes(), &ppv) != 0)
        throw SmartError(SmartErrorCode::pluginInterfaceQuery);
    auto* answer = static_cast<IOCFPlugInInterface**>(ppv);
    if (answer && *answer)
        pointer_ = answer;
    return ppv;
}

SmartError::SmartError(SmartErrorCode code)
    : std::runtime_error(localizedDescription(code).toStdString())
    , code_(code)
{
}

QString SmartError::localizedDescription(SmartErrorCode code)
{
    switch (code) {
    case SmartErrorCode::notSmartCapable: return QStringLiteral("This drive does not support S.M.A.R.T reporting.");
    case SmartErrorCode::pluginInterfaceAccess: return QStringLiteral("Unable to access plugin interface.");
    case SmartErrorCode::pluginInterfaceQuery: return QStringLiteral("Unable to query plugin interface.");
    case SmartErrorCode::smartInterfaceAccess: return QStringLiteral("Unable to access S.M.A.R.T interface.");
    case SmartErrorCode::smartInterfaceQuery: return QStringLiteral("Unable to query S.M.A.R.T interface.");
    case SmartErrorCode::unableToEnableOperations: return QStringLiteral("Unable to enable S.M.A.R.T operations.");
    case SmartErrorCode::unableToDisableOperations: return QStringLiteral("Unable to disable S.M.A.R.T operations.");
    case SmartErrorCode::unableToEnableAutosave: return QStringLiteral("Unable to enable S.M.A.R.T autosave.");
    case SmartErrorCode::unableToDisableAutosave: return QStringLiteral("Unable to disable S.M.A.R.T autosave.");
    case SmartErrorCode::unableToReadSmartData: return QStringLiteral("Unable to read S.M.A.R.T data.");
    case SmartErrorCode::invalidSmartData: return QStringLiteral("Invalid S.M.A.R.T data.");
    case SmartErrorCode::unableToReadThresholds: return QStringLiteral("Unable to read thresholds.");
    case SmartErrorCode::invalidThresholds: return QStringLiteral("Invalid thresholds");
    case SmartErrorCode::noDaDisk: return QStringLiteral("Unable to find valid disk service for this drive.");
    }
    return QString();
}

} // namespace mavrel::smart
