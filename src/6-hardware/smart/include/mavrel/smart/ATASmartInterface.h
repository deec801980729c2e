/*
 * Describes the 512-byte records exchanged with an ATA drive and the C function table that fills
 * them, and offers that table as a C++ class. The structs mirror memory written by other code, so
 * field order, widths and packing are a contract, which the static_asserts check at compile time.
 * Callers obtain a SmartInterface from create(), pass it their own record buffers and get an
 * IOReturn back from each drive operation.
 */
#pragma once
// The ATA S.M.A.R.T. interface table of the user-client plug-in and its wrapper.
#include "mavrel/smart/PluginInterface.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mavrel::smart {

#pragma pack(push, 1)
// Multi-byte values are kept as byte arrays, so reading one means joining its bytes, low byte
// first. The checksum is the last byte, at offset 511.
struct ATASMARTData {
    std::uint8_t vendorSpecific1[362];
    std::uint8_t offLineDataCollectionStatus;
    std::uint8_t selfTestExecutionStatus;
    std::uint8_t secondsToCompleteOffLineActivity[2];
    std::uint8_t vendorSpecific2;
    std::uint8_t offLineDataCollectionCapability;
    std::uint8_t SMARTCapability[2];
    std::uint8_t errorLoggingCapability;
    std::uint8_t vendorSpecific3;
    std::uint8_t shortTestPollingInterval;
    std::uint8_t extendedTestPollingInterval;
    std::uint8_t reserved[12];
    std::uint8_t vendorSpecific4[125];
    std::uint8_t checksum;
};
// The leading block has the same length as in ATASMARTData, and the sizes add up as 362 + 149 + 1
// = 512.
struct ATASMARTDataThresholds {
    std::uint8_t vendorSpecific1[362];
    std::uint8_t vendorSpecific2[149];
    std::uint8_t checksum;
};
struct ATASMARTLogEntry {
    std::uint8_t numberOfSectors;
    std::uint8_t reserved;
};
// 2 + 255 * 2 = 512 bytes. Address 0 is the directory itself, so entries[i] describes log address
// i + 1.
struct ATASMARTLogDirectory {
    std::uint8_t SMARTLoggingVersion[2];
    ATASMARTLogEntry entries[255];
};
// ATA counts this record in 16-bit words. The text fields have a fixed length without a
// terminating zero, and each word holds its two characters swapped, so they need reordering and
// trimming before display.
struct ATAIdentifyData {
    std::uint16_t Reserved0[10];
    std::uint8_t SerialNumber[20];
    std::uint16_t Reserved1[3];
    std::uint8_t FirmwareRevision[8];
    std::uint8_t ModelNumber[40];
    std::uint16_t Reserved2[33];
    std::uint16_t MajorVersion;
    std::uint16_t Reserved3[19];
    // Starts at word 100, byte 200, lowest word first.
    std::uint16_t MaximumLBA[4];
    std::uint16_t Reserved4[2];
    std::uint16_t Sectorsize;
    std::uint16_t Reserved5;
    std::uint16_t DeviceGUID[4];
    std::uint16_t Reserved6[94];
    std::uint16_t Features;
    std::uint16_t MaxWritesPerAddress;
    std::uint16_t Reserved7[47];
    std::uint16_t IntegrityWord;
};
#pragma pack(pop)
static_assert(sizeof(ATASMARTData) == 512);
static_assert(sizeof(ATASMARTDataThresholds) == 512);
static_assert(sizeof(ATASMARTLogDirectory) == 512);
static_assert(sizeof(ATAIdentifyData) == 512);
// Checks the middle and the end of the layout: a wrong width in an earlier field can keep the
// total at 512 yet shift these.
static_assert(offsetof(ATAIdentifyData, ModelNumber) == 54);
static_assert(offsetof(ATAIdentifyData, IntegrityWord) == 510);

// Calls go through the slot position, so members must not be reordered, removed or inserted. The
// struct stands after the pack(pop) on purpose for its layout: with 8-byte pointers, revision ends
// at 36 and natural alignment adds four bytes, which puts the first operation at 40.
struct IOATASMARTInterface {
    void* _reserved;
    HRESULT (*QueryInterface)(void* thisPointer, CFUUIDBytes iid, LPVOID* ppv);
    ULONG (*AddRef)(void* thisPointer);
    ULONG (*Release)(void* thisPointer);
    std::uint16_t version;
    std::uint16_t revision;
    IOReturn (*SMARTEnableDisableOperations)(void* thisPointer, std::uint8_t enable);
    IOReturn (*SMARTEnableDisableAutosave)(void* thisPointer, std::uint8_t enable);
    IOReturn (*SMARTReturnStatus)(void* thisPointer, std::uint8_t* exceededCondition);
    IOReturn (*SMARTExecuteOffLineImmediate)(void* thisPointer, std::uint8_t extendedTest);
    IOReturn (*SMARTReadData)(void* thisPointer, ATASMARTData* data);
    IOReturn (*SMARTValidateReadData)(void* thisPointer, const ATASMARTData* data);
    IOReturn (*SMARTReadDataThresholds)(void* thisPointer, ATASMARTDataThresholds* thresholds);
    IOReturn (*SMARTReadLogDirectory)(void* thisPointer, ATASMARTLogDirectory* logData);
    IOReturn (*SMARTReadLogAtAddress)(void* thisPointer, std::uint32_t address, void* buffer, std::uint32_t size);
    // The wrapper below has no method for this slot, but it must stay: without it
    // GetATAIdentifyData would move from offset 120 to 112.
    IOReturn (*SMARTWriteLogAtAddress)(void* thisPointer, std::uint32_t address, const void* buffer, std::uint32_t size);
    IOReturn (*GetATAIdentifyData)(void* thisPointer, void* buffer, std::uint32_t inSize, std::uint32_t* outSize);
};
static_assert(offsetof(IOATASMARTInterface, SMARTEnableDisableOperations) == 40);
static_assert(offsetof(IOATASMARTInterface, GetATAIdentifyData) == 120);

class SmartInterface : public PlugInTableWrapper<IOATASMARTInterface> {
public:
    // No wrapper for an empty pointer or an empty table pointer (a line on standard output says which).
    static std::shared_ptr<SmartInterface> create(IOATASMARTInterface** interface);
    ~SmartInterface();

    // Returns a copy of the table. The double dereference relies on create() having refused an
    // empty pointer and an empty table.
    IOATASMARTInterface interfaceTable() const { return **interfaceStruct_; }
    IOReturn SMARTReturnStatus(bool* conditionExceeded);
    IOReturn SMARTEnableDisableOperations(bool enable);
    IOReturn SMARTExecuteOffLineImmediate(bool extended);
    IOReturn GetATAIdentifyData(ATAIdentifyData* buffer, std::uint32_t inSize, std::uint32_t* outSize);
    IOReturn SMARTEnableDisableAutosave(bool enable);
    IOReturn SMARTReadData(ATASMARTData* data);
    IOReturn SMARTValidateReadData(const ATASMARTData* data);
    IOReturn SMARTReadDataThresholds(ATASMARTDataThresholds* thresholds);
    IOReturn SMARTReadLogDirectory(ATASMARTLogDirectory* logData);
    IOReturn SMARTReadLogAtAddress(std::uint32_t logOffset, void* buffer, std::uint32_t size);
    HRESULT queryInterface(CFUUIDBytes iid, LPVOID* ppv);

private:
    // The constructor is private and checks nothing, so instances are meant to come from create().
    // The friendship lets the base class template reach it.
    friend class PlugInTableWrapper;
    explicit SmartInterface(IOATASMARTInterface** p) : PlugInTableWrapper(p) {}
};

} // namespace mavrel::smart
