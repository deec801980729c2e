/*
 * Builds the function tables of a fake S.M.A.R.T. plug-in and records what is called on it. A
 * table function receives a self pointer, turns it into the handle it came from and follows owner
 * to the FakePlugIn, where the log, the reference count and the chosen results live. Both tables
 * go through the same query, addRef and release helpers, so the two interfaces share one count and
 * one log. DestroyRecorder adds the destruction of the plug-in to that log, which lets a test
 * check the order of all these events.
 */
#include "SmartTestSupport.h"

#include "mavrel/smart/IOConstants.h"

namespace smarttest {

using namespace mavrel::smart;

namespace {
// The destroy observer captures nothing, so it finds its log here. One pointer serves the whole
// program, so keep one DestroyRecorder alive at a time: a second would redirect the first one's
// entries and clear the pointer when it ends.
CallLog* gDestroyLog = nullptr;

// self must be the handle of the matching interface, since the cast from void* is unchecked. Using
// fromNvme on an ATA handle would read the object through the wrong type.
FakePlugIn* fromNvme(void* self) { return static_cast<FakePlugIn::Handle<IONVMeSMARTInterface>*>(self)->owner; }
FakePlugIn* fromAta(void* self) { return static_cast<FakePlugIn::Handle<IOATASMARTInterface>*>(self)->owner; }

// The call is logged before any outcome is chosen, so failed queries count too. With a non-zero
// queryResult neither *ppv nor the reference count is touched.
HRESULT query(FakePlugIn* p, CFUUIDBytes iid, LPVOID* ppv)
{
    p->log->calls.push_back("QueryInterface");
    if (p->queryResult != 0)
        return p->queryResult;
    switch (p->queryGives) {
    case FakePlugIn::QueryGives::nullPointer:
        *ppv = nullptr;
        return 0;
    // Success with a non-null interface pointer whose table pointer is null, as opposed to the
    // case above, where the interface pointer itself is null. Neither takes a reference.
    case FakePlugIn::QueryGives::nullTable:
        *ppv = &p->nullTable;
        return 0;
    case FakePlugIn::QueryGives::interface:
        break;
    }
    // Counted before the identifier is matched; the unknown-identifier branch takes it back, so a
    // refused query leaves the count unchanged.
    ++p->refs;
    if (iid == kIOATASMARTInterfaceID().bytes())
        *ppv = &p->ataHandle;
    else if (iid == kIOCFPlugInInterfaceID().bytes())
        *ppv = &p->nvmeHandle;
    else {
        --p->refs;
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    return 0;
}

ULONG addRef(FakePlugIn* p)
{
    p->log->calls.push_back("AddRef");
    return static_cast<ULONG>(++p->refs);
}

// Reaching zero frees nothing: the test owns the object and can still read refs and the log
// afterwards.
ULONG release(FakePlugIn* p)
{
    p->log->calls.push_back("Release");
    return static_cast<ULONG>(--p->refs);
}

IOReturn logged(FakePlugIn* p, const char* name, IOReturn r = 0)
{
    p->log->calls.push_back(name);
    return r;
}
} // namespace

// Expects the NVMe handle, which is the pointer that plugInPointer() hands out.
FakePlugIn* ownerOf(void* self) { return fromNvme(self); }

// The handles hold the addresses of this object's own tables and of the object itself. A copied or
// moved FakePlugIn would still lead its callers to the old one, so it has to stay in place.
FakePlugIn::FakePlugIn(CallLog& l) : log(&l)
{
    nvmeHandle = {&nvmeTable, this};
    ataHandle = {&ataTable, this};
    auto& n = nvmeTable;
    n.version = 0x0102;
    n.revision = 0x0304;
    n.QueryInterface = [](void* s, CFUUIDBytes iid, LPVOID* ppv) { return query(fromNvme(s), iid, ppv); };
    n.AddRef = [](void* s) { return addRef(fromNvme(s)); };
    n.Release = [](void* s) { return release(fromNvme(s)); };
    // Like the other entries that merely log, this one reports success and leaves its output
    // arguments as the caller set them.
    n.sProbe = [](void* s, CFDictionaryRef, std::uint32_t, std::int32_t*) { return logged(fromNvme(s), "sProbe"); };
    n.sStart = [](void* s, CFDictionaryRef, std::uint32_t, std::int32_t*) { return logged(fromNvme(s), "sStart"); };
    n.sStop = [](void* s, CFDictionaryRef, std::uint32_t, std::int32_t*) { return logged(fromNvme(s), "sStop"); };
    n.SomeNilFunc = [](void* s, NVMeSMARTLog*) { return logged(fromNvme(s), "SomeNilFunc"); };
    n.QueryAgain = [](void* s, std::uint8_t*) { return logged(fromNvme(s), "QueryAgain"); };
    n.Addrefagain = [](void* s) { return logged(fromNvme(s), "Addrefagain"); };
    n.Releaseagain = [](void* s) { return logged(fromNvme(s), "Releaseagain"); };
    n.SomeZeroZeroOneFunc = [](void* s) { return logged(fromNvme(s), "SomeZeroZeroOneFunc"); };
    n.SMARTReadData = [](void* s, NVMeSMARTLog* d) {
        auto* p = fromNvme(s);
        // The block is copied on success alone, so after a failure the caller's buffer keeps its
        // earlier content. dataBlock must hold at least 512 bytes.
        if (p->readResult == 0)
            std::memcpy(d->bytes, p->dataBlock.data(), 512);
        return logged(p, "SMARTReadData", p->readResult);
    };
    n.GetIdentifyData = [](void* s, NVMeControllerData*, std::uint32_t) { return logged(fromNvme(s), "GetIdentifyData"); };
    n.GetFieldCounters = [](void* s, std::uint8_t*) { return logged(fromNvme(s), "GetFieldCounters"); };
    n.ScheduleBGRefresh = [](void* s) { return logged(fromNvme(s), "ScheduleBGRefresh"); };
    n.GetLogPage = [](void* s, void*, std::uint32_t, std::uint32_t) { return logged(fromNvme(s), "GetLogPage"); };
    n.GetSystemCounters = [](void* s, std::uint8_t*, std::uint32_t*) { return logged(fromNvme(s), "GetSystemCounters"); };
    n.GetAlgorithmCounters = [](void* s, std::uint8_t*, std::uint32_t*) { return logged(fromNvme(s), "GetAlgorithmCounters"); };

    auto& a = ataTable;
    a.version = 7;
    a.revision = 9;
    a.QueryInterface = [](void* s, CFUUIDBytes iid, LPVOID* ppv) { return query(fromAta(s), iid, ppv); };
    a.AddRef = [](void* s) { return addRef(fromAta(s)); };
    a.Release = [](void* s) { return release(fromAta(s)); };
    a.SMARTEnableDisableOperations = [](void* s, std::uint8_t e) {
        auto* p = fromAta(s);
        // The argument becomes part of the logged name, so enabling and disabling can be counted
        // apart.
        return logged(p, e ? "EnableOperations(1)" : "EnableOperations(0)", p->enableResult);
    };
    a.SMARTEnableDisableAutosave = [](void* s, std::uint8_t e) {
        auto* p = fromAta(s);
        return logged(p, e ? "EnableAutosave(1)" : "EnableAutosave(0)", p->enableResult);
    };
    a.SMARTReturnStatus = [](void* s, std::uint8_t* ex) {
        auto* p = fromAta(s);
        *ex = p->returnStatusExceeded;
        return logged(p, "SMARTReturnStatus", p->returnStatusResult);
    };
    a.SMARTExecuteOffLineImmediate = [](void* s, std::uint8_t) { return logged(fromAta(s), "SMARTExecuteOffLineImmediate"); };
    a.SMARTReadData = [](void* s, ATASMARTData* d) {
        auto* p = fromAta(s);
        if (p->readResult == 0)
            std::memcpy(d, p->dataBlock.data(), 512);
        return logged(p, "SMARTReadData", p->readResult);
    };
    // Sums the block it is given, not dataBlock, and accepts it when the total is a multiple of
    // 256. With 0x10 as the sole non-zero byte, fixChecksum stores 0xF0 at the end and the total
    // is 0x100.
    a.SMARTValidateReadData = [](void* s, const ATASMARTData* d) {
        auto* p = fromAta(s);
        unsigned sum = 0;
        const auto* b = reinterpret_cast<const std::uint8_t*>(d);
        for (int i = 0; i < 512; ++i)
            sum += b[i];
        return logged(p, "SMARTValidateReadData", (sum & 0xFF) == 0 ? 0 : kIOReturnError);
    };
    a.SMARTReadDataThresholds = [](void* s, ATASMARTDataThresholds* t) {
        auto* p = fromAta(s);
        // Has its own result, so a test can let the data read succeed and the threshold read fail.
        if (p->thresholdsResult == 0)
            std::memcpy(t, p->thresholdBlock.data(), 512);
        return logged(p, "SMARTReadDataThresholds", p->thresholdsResult);
    };
    a.SMARTReadLogDirectory = [](void* s, ATASMARTLogDirectory*) { return logged(fromAta(s), "SMARTReadLogDirectory"); };
    a.SMARTReadLogAtAddress = [](void* s, std::uint32_t, void*, std::uint32_t) { return logged(fromAta(s), "SMARTReadLogAtAddress"); };
    a.SMARTWriteLogAtAddress = [](void* s, std::uint32_t, const void*, std::uint32_t) { return logged(fromAta(s), "SMARTWriteLogAtAddress"); };
    a.GetATAIdentifyData = [](void* s, void*, std::uint32_t, std::uint32_t*) { return logged(fromAta(s), "GetATAIdentifyData"); };
}

DestroyRecorder::DestroyRecorder(CallLog& log)
{
    gDestroyLog = &log;
    setDestroyPlugInInterfaceObserver([](void*) {
        if (gDestroyLog)
            gDestroyLog->calls.push_back("destroy");
    });
}

DestroyRecorder::~DestroyRecorder()
{
    setDestroyPlugInInterfaceObserver(nullptr);
    gDestroyLog = nullptr;
}

} // namespace smarttest
