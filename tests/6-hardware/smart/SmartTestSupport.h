#pragma once
// Builders of raw S.M.A.R.T. blocks and counting fake plug-ins for the drive-health tests.
#include "mavrel/smart/ATASmartInterface.h"
#include "mavrel/smart/NVMeSmartInterface.h"
#include "mavrel/smart/PluginInterface.h"

#include <QByteArray>
#include <QLocale>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace smarttest {

using Bytes = std::vector<std::uint8_t>;

struct AtaAttr {
    std::uint8_t id = 0;
    std::uint16_t flag = 0;
    std::uint8_t current = 0;
    std::uint8_t worst = 0;
    std::uint64_t raw = 0; // low 48 bits, byte 0 first
    std::uint8_t reserv = 0;
    std::uint8_t threshold = 0;
    std::uint8_t thresholdId = 0xFF; // 0xFF: same as id
};

inline void fixChecksum(Bytes& b)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < 511; ++i)
        sum += b[i];
    b[511] = static_cast<std::uint8_t>((256 - (sum & 0xFF)) & 0xFF);
}

// Data and threshold blocks with the attributes in slots 0, 1, … and valid checksums.
inline std::pair<Bytes, Bytes> ataBlocks(const std::vector<AtaAttr>& attrs)
{
    Bytes data(512, 0), thr(512, 0);
    data[0] = 0x10;
    thr[0] = 0x10;
    for (std::size_t i = 0; i < attrs.size() && i < 30; ++i) {
        const auto& a = attrs[i];
        const std::size_t o = 2 + 12 * i;
        data[o] = a.id;
        data[o + 1] = a.flag & 0xFF;
        data[o + 2] = a.flag >> 8;
        data[o + 3] = a.current;
        data[o + 4] = a.worst;
        for (int k = 0; k < 6; ++k)
            data[o + 5 + k] = static_cast<std::uint8_t>(a.raw >> (8 * k));
        data[o + 11] = a.reserv;
        thr[o] = a.thresholdId == 0xFF ? a.id : a.thresholdId;
        thr[o + 1] = a.threshold;
    }
    fixChecksum(data);
    fixChecksum(thr);
    return {data, thr};
}

inline Bytes nvmeLog(std::uint8_t warning, std::uint16_t kelvin, std::uint8_t spare, std::uint8_t spareThreshold,
                     std::uint8_t used)
{
    Bytes b(512, 0);
    b[0] = warning;
    b[1] = kelvin & 0xFF;
    b[2] = kelvin >> 8;
    b[3] = spare;
    b[4] = spareThreshold;
    b[5] = used;
    return b;
}

inline void setCounter(Bytes& log, std::size_t offset, std::uint64_t low, std::uint64_t high = 0)
{
    for (int k = 0; k < 8; ++k) {
        log[offset + k] = static_cast<std::uint8_t>(low >> (8 * k));
        log[offset + 8 + k] = static_cast<std::uint8_t>(high >> (8 * k));
    }
}

inline QByteArray toQByteArray(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())); }

// Records the calls of the fakes below, in order, across one test.
struct CallLog {
    std::vector<std::string> calls;
    int count(const std::string& c) const
    {
        int n = 0;
        for (const auto& x : calls)
            n += x == c;
        return n;
    }
};

// A fake plug-in object: its reference count and every table call are recorded. It serves the NVMe table
// (the plug-in's own words followed by the NVMe words) and an ATA interface, sharing one count.
struct FakePlugIn {
    template <class T>
    struct Handle {
        T* table;
        FakePlugIn* owner;
    };
    Handle<mavrel::smart::IONVMeSMARTInterface> nvmeHandle{};
    Handle<mavrel::smart::IOATASMARTInterface> ataHandle{};
    mavrel::smart::IONVMeSMARTInterface nvmeTable{};
    mavrel::smart::IOATASMARTInterface ataTable{};
    CallLog* log = nullptr;
    int refs = 1; // the creation's reference
    // Behaviour knobs.
    mavrel::smart::HRESULT queryResult = 0;
    enum class QueryGives { interface, nullPointer, nullTable } queryGives = QueryGives::interface;
    mavrel::smart::IOReturn readResult = 0;
    mavrel::smart::IOReturn thresholdsResult = 0;
    mavrel::smart::IOReturn enableResult = 0;
    mavrel::smart::IOReturn returnStatusResult = 0;
    std::uint8_t returnStatusExceeded = 0;
    Bytes dataBlock = Bytes(512, 0);
    Bytes thresholdBlock = Bytes(512, 0);
    void* nullTable = nullptr;

    explicit FakePlugIn(CallLog& l);
    mavrel::smart::IOCFPlugInInterface** plugInPointer() { return reinterpret_cast<mavrel::smart::IOCFPlugInInterface**>(&nvmeHandle); }
};

FakePlugIn* ownerOf(void* self);
// Logs "destroy" for each IODestroyPlugInInterface while alive.
struct DestroyRecorder {
    explicit DestroyRecorder(CallLog& log);
    ~DestroyRecorder();
};

// Forces an English locale with grouping for the tests that read grouped numbers.
struct EnglishLocale {
    QLocale saved = QLocale();
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(saved); }
};

} // namespace smarttest
