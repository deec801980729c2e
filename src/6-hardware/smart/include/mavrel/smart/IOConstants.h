#pragma once
// Identifiers of the S.M.A.R.T. plug-in types and interfaces, and the capability that selects them.
#include <QString>

#include <array>
#include <cstdint>

namespace mavrel::smart {

// Sixteen identifier bytes, passed by value through the function tables.
struct CFUUIDBytes {
    std::uint8_t byte[16];
    bool operator==(const CFUUIDBytes&) const = default;
};
static_assert(sizeof(CFUUIDBytes) == 16);

// A constant identifier, made once on first use.
class PlugInUUID {
public:
    explicit PlugInUUID(const CFUUIDBytes& bytes) : bytes_(bytes) {}
    const CFUUIDBytes& bytes() const { return bytes_; }
    QString toString() const; // upper-case 8-4-4-4-12 form
    bool operator==(const PlugInUUID&) const = default;

private:
    CFUUIDBytes bytes_;
};

const PlugInUUID& kIOCFPlugInInterfaceID();
const PlugInUUID& kIOATASMARTUserClientTypeID();
const PlugInUUID& kIONVMeSMARTUserClientTypeID();
const PlugInUUID& kIOATASMARTInterfaceID();
const PlugInUUID& kIONVMeSMARTInterfaceID();

// The drive's S.M.A.R.T. capability (the disk model keeps it on the drive).
enum class SmartCapability { ata, nvme };

QString capabilityKey(SmartCapability c);
const PlugInUUID& userClientTypeID(SmartCapability c);

} // namespace mavrel::smart
