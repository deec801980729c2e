/*
 * Drives the NVMe and ATA SMART reading code through a fake plug-in and checks the reports, error
 * codes and reference counting that come out. Tests that watch calls first make a CallLog, then
 * build a FakePlugIn on it, and add a DestroyRecorder where plug-in destruction has to show up in
 * the same log. The fake's result codes and data blocks are set first, its pointer goes to a
 * wrapper or to readSmartReport, and the log is then compared with the exact call sequence.
 * Further tests skip the plug-in and pass hand-made values straight to the controllers' health,
 * status and validation functions.
 */
#include "SmartTestSupport.h"

#include "mavrel/smart/ATASmartController.h"
#include "mavrel/smart/ATASmartInterface.h"
#include "mavrel/smart/ATASmartProcessing.h"
#include "mavrel/smart/IOConstants.h"
#include "mavrel/smart/NVMeSmartController.h"
#include "mavrel/smart/NVMeSmartInterface.h"
#include "mavrel/smart/PluginInterface.h"
#include "mavrel/smart/SmartError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace mavrel::smart;
using namespace smarttest;

namespace {

using Calls = std::vector<std::string>;

// Runs a reading that is expected to fail and hands back the code it failed with. If nothing is
// thrown the test is marked as failed, and noDaDisk is returned merely because a value is needed;
// no caller here expects that code. An exception of another type is not caught and reaches the
// test itself.
SmartErrorCode nvmeError(FakePlugIn& p)
{
    try {
        NVMeSmartController::readSmartReport(p.plugInPointer());
    } catch (const SmartError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no error thrown";
    return SmartErrorCode::noDaDisk;
}

// ATA counterpart of nvmeError with the same fallback value. The drive info defaults to empty
// because the failure cases depend only on what the plug-in does.
SmartErrorCode ataError(FakePlugIn& p, const SmartDriveInfo& drive = {})
{
    try {
        ATASmartController::readSmartReport(drive, p.plugInPointer());
    } catch (const SmartError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no error thrown";
    return SmartErrorCode::noDaDisk;
}

} // namespace

TEST(SmartIdentifiers, BytesCapabilitiesAndTexts)
{
    EXPECT_EQ(kIOCFPlugInInterfaceID().toString(), "C244E858-109C-11D4-91D4-0050E4C6426F");
    EXPECT_EQ(kIOATASMARTUserClientTypeID().toString(), "24514B7A-2804-11D6-8A02-003065704866");
    EXPECT_EQ(kIONVMeSMARTUserClientTypeID().toString(), "AA0FA6F9-C2D6-457F-B10B-59A13253292F");
    EXPECT_EQ(kIOATASMARTInterfaceID().toString(), "08ABE21C-20D4-11D6-8DF6-0003935A76B2");
    // The NVMe SMART interface shares its identifier bytes with the general plug-in interface, so
    // the two cannot be told apart by UUID. The ATA interface has an identifier of its own.
    EXPECT_TRUE(kIONVMeSMARTInterfaceID().bytes() == kIOCFPlugInInterfaceID().bytes());
    EXPECT_FALSE(kIOATASMARTInterfaceID().bytes() == kIOCFPlugInInterfaceID().bytes());

    EXPECT_EQ(capabilityKey(SmartCapability::nvme), "NVMe SMART Capable");
    EXPECT_EQ(capabilityKey(SmartCapability::ata), "SMART Capable");
    EXPECT_TRUE(userClientTypeID(SmartCapability::nvme) == kIONVMeSMARTUserClientTypeID());
    EXPECT_TRUE(userClientTypeID(SmartCapability::ata) == kIOATASMARTUserClientTypeID());

    // Identifiers are made once even when many threads ask first.
    std::vector<std::thread> threads;
    // One slot per thread, sized before any thread starts: each thread writes its own element, so
    // no lock is needed and the vector does not reallocate under them.
    std::vector<const PlugInUUID*> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[static_cast<std::size_t>(i)] = &kIOATASMARTInterfaceID(); });
    // The joins must come before seen is read, because they make the threads' writes visible here.
    // Destroying a thread that is still joinable would also end the program.
    for (auto& t : threads)
        t.join();
    // Addresses are compared, not contents, since equal copies made by different threads would
    // pass a comparison by value.
    for (auto* p : seen)
        EXPECT_EQ(p, &kIOATASMARTInterfaceID());
}

TEST(SmartError, TextsAreExact)
{
    // The texts are pinned character for character, including the entry for invalidThresholds,
    // which has no closing full stop.
    const std::pair<SmartErrorCode, const char*> rows[] = {
        {SmartErrorCode::notSmartCapable, "This drive does not support S.M.A.R.T reporting."},
        {SmartErrorCode::pluginInterfaceAccess, "Unable to access plugin interface."},
        {SmartErrorCode::pluginInterfaceQuery, "Unable to query plugin interface."},
        {SmartErrorCode::smartInterfaceAccess, "Unable to access S.M.A.R.T interface."},
        {SmartErrorCode::smartInterfaceQuery, "Unable to query S.M.A.R.T interface."},
        {SmartErrorCode::unableToEnableOperations, "Unable to enable S.M.A.R.T operations."},
        {SmartErrorCode::unableToDisableOperations, "Unable to disable S.M.A.R.T operations."},
        {SmartErrorCode::unableToEnableAutosave, "Unable to enable S.M.A.R.T autosave."},
        {SmartErrorCode::unableToDisableAutosave, "Unable to disable S.M.A.R.T autosave."},
        {SmartErrorCode::unableToReadSmartData, "Unable to read S.M.A.R.T data."},
        {SmartErrorCode::invalidSmartData, "Invalid S.M.A.R.T data."},
        {SmartErrorCode::unableToReadThresholds, "Unable to read thresholds."},
        {SmartErrorCode::invalidThresholds, "Invalid thresholds"},
        {SmartErrorCode::noDaDisk, "Unable to find valid disk service for this drive."},
    };
    for (const auto& [code, text] : rows) {
        // The same text has to come out of both routes, the QString one and the plain C string of
        // std::exception.
        EXPECT_EQ(SmartError(code).localizedDescription(), QString::fromUtf8(text));
        EXPECT_STREQ(SmartError(code).what(), text);
    }
    EXPECT_TRUE(SmartError(SmartErrorCode::invalidThresholds) == SmartError(SmartErrorCode::invalidThresholds));
    EXPECT_FALSE(SmartError(SmartErrorCode::invalidThresholds) == SmartError(SmartErrorCode::invalidSmartData));
}

TEST(PlugInInterfaceWrapper, TakesAndGivesBackOneReferencePlusTheCreationOne)
{
    // The log is declared first because the recorder and the fake are both built on it. Locals are
    // destroyed in reverse order, so it outlives them.
    CallLog log;
    DestroyRecorder rec(log);
    FakePlugIn p(log);
    {
        auto w = PlugInInterface::create(p.plugInPointer());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->version(), 0x0102);
        EXPECT_EQ(w->revision(), 0x0304);
    }
    // The fake starts with the one reference from its creation. AddRef makes it 2, the wrapper's
    // own Release brings it back to 1, and the Release that follows destroy takes it to 0.
    EXPECT_EQ(log.calls, (Calls{"AddRef", "Release", "destroy", "Release"}));
    EXPECT_EQ(p.refs, 0);

    log.calls.clear();
    EXPECT_FALSE(PlugInInterface::create(nullptr));
    // An interface here is a pointer to a pointer to a function table. This makes the outer
    // pointer valid and the table pointer null, which create has to notice before it reaches for
    // AddRef.
    void* emptyTable = nullptr;
    EXPECT_FALSE(PlugInInterface::create(reinterpret_cast<IOCFPlugInInterface**>(&emptyTable)));
    // A refused pointer was never taken over, so create must neither release nor destroy anything
    // for it.
    EXPECT_TRUE(log.calls.empty());
}

TEST(NVMeSmartInterfaceWrapper, TableOffsetsAndReferences)
{
    CallLog log;
    FakePlugIn p(log);
    // The fake's plug-in pointer is used directly as the NVMe interface, so no QueryInterface call
    // appears in this test's log.
    auto* iface = reinterpret_cast<IONVMeSMARTInterface**>(p.plugInPointer());
    {
        auto w = NVMeSmartInterface::create(iface);
        ASSERT_TRUE(w);
    }
    // This wrapper returns just the reference it took. The creation reference stays with the
    // caller, unlike in PlugInInterface, which gives that one back too.
    EXPECT_EQ(log.calls, (Calls{"AddRef", "Release"})); // and nothing else
    log.calls.clear();

    // SMARTReadData is reached through byte 104 of the table, version/revision read at bytes 32 and 34.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&p.nvmeTable);
    // The fields are copied out with memcpy at fixed byte offsets, so a change in the struct's
    // layout shows up here even if the member names still compile.
    std::uint16_t version = 0, revision = 0;
    std::memcpy(&version, raw + 32, 2);
    std::memcpy(&revision, raw + 34, 2);
    auto w = NVMeSmartInterface::create(iface);
    EXPECT_EQ(w->version(), version);
    EXPECT_EQ(w->revision(), revision);
    void* entry104 = nullptr;
    std::memcpy(&entry104, raw + 104, sizeof(void*));
    EXPECT_EQ(entry104, reinterpret_cast<void*>(p.nvmeTable.SMARTReadData));
    NVMeSMARTLog logPage{};
    // A marker byte at an arbitrary position: finding it in logPage proves that the call filled
    // the caller's buffer.
    p.dataBlock[7] = 0x5A;
    EXPECT_EQ(w->SMARTReadData(&logPage), 0);
    EXPECT_EQ(logPage.bytes[7], 0x5A);
    // The driver's code has to come back unchanged, not folded into a general error. The cast is
    // there because the constant does not fit a positive 32-bit signed value.
    p.readResult = static_cast<IOReturn>(0xE00002D8);
    EXPECT_EQ(w->SMARTReadData(&logPage), static_cast<IOReturn>(0xE00002D8));
    // The wrapper is dropped by hand so that its Release is already in the log when the next line
    // compares it.
    w.reset();
    EXPECT_EQ(log.calls, (Calls{"AddRef", "SMARTReadData", "SMARTReadData", "Release"}));
}

TEST(NVMeSmartInterfaceWrapper, EmptyPointersWriteTheirLineAndTakeNothing)
{
    CallLog log;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(NVMeSmartInterface::create(nullptr));
    void* emptyTable = nullptr;
    EXPECT_FALSE(NVMeSmartInterface::create(reinterpret_cast<IONVMeSMARTInterface**>(&emptyTable)));
    // Each refused pointer prints its own line, the first for a null interface pointer and the
    // second for a null table pointer, so the order matches the two calls above.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to access plugin interface\nUnable to access plugin interface pointee\n");
}

TEST(ATASmartInterfaceWrapper, PassesFlagsAndResultsThrough)
{
    CallLog log;
    FakePlugIn p(log);
    // The ATA interface has its own handle in the fake, so here the plug-in pointer cannot stand
    // in for it as it does for NVMe.
    auto* iface = reinterpret_cast<IOATASMARTInterface**>(&p.ataHandle);
    {
        auto w = SmartInterface::create(iface);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->version(), 7);
        EXPECT_EQ(w->revision(), 9);
        EXPECT_EQ(w->SMARTEnableDisableOperations(false), 0);
        EXPECT_EQ(w->SMARTEnableDisableOperations(true), 0);
        // Set only after both operations calls have been checked for 0, because the fake answers
        // the autosave call from this field.
        p.enableResult = static_cast<IOReturn>(0xE00002BC);
        EXPECT_EQ(w->SMARTEnableDisableAutosave(true), static_cast<IOReturn>(0xE00002BC));
    }
    // The bool arguments must arrive as 0 and 1 in the order they were given. The failing autosave
    // call is logged as well, and Release still follows it.
    EXPECT_EQ(log.calls, (Calls{"AddRef", "EnableOperations(0)", "EnableOperations(1)", "EnableAutosave(1)", "Release"}));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(SmartInterface::create(nullptr));
    void* emptyTable = nullptr;
    EXPECT_FALSE(SmartInterface::create(reinterpret_cast<IOATASMARTInterface**>(&emptyTable)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to access plugin interface\nUnable to access plugin interface pointee\n");
}

TEST(ATASmartInterfaceWrapper, ReturnStatus)
{
    CallLog log;
    FakePlugIn p(log);
    auto w = SmartInterface::create(reinterpret_cast<IOATASMARTInterface**>(&p.ataHandle));
    p.returnStatusExceeded = 1;
    EXPECT_EQ(ATASmartController::returnStatus(*w), std::optional<bool>(true));
    p.returnStatusExceeded = 0;
    EXPECT_EQ(ATASmartController::returnStatus(*w), std::optional<bool>(false));
    // The exceeded flag is still 0 at this point. Code that ignored the call's result would answer
    // false, whereas a failed call has to give no answer at all.
    p.returnStatusResult = kIOReturnError;
    EXPECT_EQ(ATASmartController::returnStatus(*w), std::nullopt);
}

TEST(NVMeSmartController, ReadingGivesBackAllFourReferencesInOrder)
{
    CallLog log;
    DestroyRecorder rec(log);
    FakePlugIn p(log);
    // The expected results follow from these arguments: 314 kelvin less 273 gives 41 °C, and 7
    // percent used leaves a health of 93.
    p.dataBlock = nvmeLog(0, 314, 100, 10, 7);
    // Gives the bytes after index 200 a non-zero pattern so that the raw data comparison covers
    // the tail of the page too. The cast wraps, so index 300 stores 44.
    for (int i = 0; i < 512; ++i)
        if (i > 200)
            p.dataBlock[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const auto r = NVMeSmartController::readSmartReport(p.plugInPointer());
    // References go 1 at creation, 2 after AddRef, 3 after QueryInterface and 4 after the second
    // AddRef. Two groups of Release, destroy, Release then bring them to 0, the queried interface
    // before the plug-in it came from.
    EXPECT_EQ(log.calls, (Calls{"AddRef", "QueryInterface", "AddRef", "SMARTReadData", "Release", "destroy", "Release", "Release",
                                "destroy", "Release"}));
    EXPECT_EQ(p.refs, 0);
    EXPECT_EQ(r.kind(), SmartReport::Kind::nvme);
    EXPECT_EQ(r.healthPercentage(), 93);
    EXPECT_EQ(r.status(), SmartStatus::ok);
    // An NVMe report carries an error list even when there is nothing in it. An ATA report without
    // past failures has no list at all, so callers must tell empty from missing.
    ASSERT_TRUE(r.errors().has_value());
    EXPECT_TRUE(r.errors()->isEmpty());
    EXPECT_EQ(r.rawData(), toQByteArray(p.dataBlock));
    EXPECT_FALSE(r.rawThresholds());
    EXPECT_FALSE(r.powerStates());
    EXPECT_EQ(r.temperatureCelsius(), std::optional<double>(41.0));
}

TEST(NVMeSmartController, FailuresGiveTheirErrorAndStillCleanUp)
{
    {
        CallLog log;
        DestroyRecorder rec(log);
        FakePlugIn p(log);
        // The read fails once both wrappers exist, so the clean-up has to match that of a
        // successful reading call for call.
        p.readResult = kIOReturnError;
        EXPECT_EQ(nvmeError(p), SmartErrorCode::unableToReadSmartData);
        EXPECT_EQ(log.calls, (Calls{"AddRef", "QueryInterface", "AddRef", "SMARTReadData", "Release", "destroy", "Release", "Release",
                                    "destroy", "Release"}));
        EXPECT_EQ(p.refs, 0);
    }
    {
        CallLog log;
        DestroyRecorder rec(log);
        FakePlugIn p(log);
        // With no SMART interface obtained there is just the plug-in to give back: one destroy,
        // and two Releases for the creation reference and the wrapper's.
        p.queryResult = E_NOINTERFACE;
        EXPECT_EQ(nvmeError(p), SmartErrorCode::pluginInterfaceQuery);
        EXPECT_EQ(log.count("destroy"), 1);
        EXPECT_EQ(log.calls, (Calls{"AddRef", "QueryInterface", "Release", "destroy", "Release"}));
        EXPECT_EQ(p.refs, 0);
    }
    // Here the query itself is not made to fail, but what it delivers is unusable: a null pointer,
    // or a pointer to a null table. That counts as an access error, not a query error.
    for (auto gives : {FakePlugIn::QueryGives::nullPointer, FakePlugIn::QueryGives::nullTable}) {
        CallLog log;
        DestroyRecorder rec(log);
        FakePlugIn p(log);
        p.queryGives = gives;
        // Keeps the wrapper's message out of the test output; its text is checked in the wrapper
        // tests.
        testing::internal::CaptureStdout();
        EXPECT_EQ(nvmeError(p), SmartErrorCode::smartInterfaceAccess);
        // Ends the capture even though the text is dropped, because GoogleTest allows one stdout
        // capture at a time and the next round starts another.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(p.refs, 0);
        EXPECT_EQ(log.count("destroy"), 1);
    }
    {
        CallLog log;
        DestroyRecorder rec(log);
        EXPECT_THROW(NVMeSmartController::readSmartReport(nullptr), SmartError);
        void* emptyTable = nullptr;
        // EXPECT_THROW checks only the type, so the code is inspected with a hand-written catch.
        try {
            NVMeSmartController::readSmartReport(reinterpret_cast<IOCFPlugInInterface**>(&emptyTable));
            ADD_FAILURE();
        } catch (const SmartError& e) {
            EXPECT_EQ(e.code(), SmartErrorCode::pluginInterfaceAccess);
        }
        EXPECT_TRUE(log.calls.empty());
    }
}

TEST(NVMeSmartController, Health)
{
    auto value = [](const QString& name, std::optional<double> current, SmartStatus state = SmartStatus::ok) {
        SmartValue v;
        v.name = name;
        v.current = current;
        v.state = state;
        return v;
    };
    const QString used = QStringLiteral("Percentage Used");
    // Health is 100 less the percentage used, here 100 - 7 = 93.
    EXPECT_EQ(NVMeSmartController::healthPercentage({value(used, 7)}), 93);
    EXPECT_EQ(NVMeSmartController::healthPercentage({value(used, 100)}), 0);
    // Past 100 % the drive is beyond its rated wear: the health stays at 0 instead of wrapping.
    EXPECT_EQ(NVMeSmartController::healthPercentage({value(used, 120)}), 0);
    EXPECT_EQ(NVMeSmartController::healthPercentage({value(used, 255)}), 0);
    // 100 - 2.5 = 97.5 is cut to 97, not rounded up to 98.
    EXPECT_EQ(NVMeSmartController::healthPercentage({value(used, 2.5)}), 97);
    // A missing reading does not count as wear: with no current value, an empty list or no row of
    // that name, health stays at 100.
    EXPECT_EQ(NVMeSmartController::healthPercentage({value(used, std::nullopt)}), 100);
    EXPECT_EQ(NVMeSmartController::healthPercentage({}), 100);
    EXPECT_EQ(NVMeSmartController::healthPercentage({value(QStringLiteral("Other"), 50)}), 100);
    // A failed row overrides the wear figure, which alone would give 93.
    EXPECT_EQ(NVMeSmartController::healthPercentage({value(used, 7), value(QStringLiteral("Critical Warning"), 1, SmartStatus::failed)}), 0);
}

TEST(ATASmartController, SuccessfulReadingReadsOnlyAndCleansUp)
{
    CallLog log;
    DestroyRecorder rec(log);
    FakePlugIn p(log);
    // A row starts with id, flags, current and worst value and ends with the threshold. The 0x24
    // in the temperature row is its raw value, and both thresholds are 0 here.
    auto [data, thr] = ataBlocks({{194, 0x22, 64, 50, 0x24, 0, 0}, {9, 0x32, 99, 99, 100, 0, 0}});
    p.dataBlock = data;
    p.thresholdBlock = thr;
    const auto r = ATASmartController::readSmartReport(SmartDriveInfo{QStringLiteral("Some Drive"), QStringLiteral("1.0"), false},
                                                      p.plugInPointer());
    // No switch of operations or autosave: a monitor must not change the drive.
    EXPECT_EQ(log.calls, (Calls{"AddRef", "QueryInterface", "AddRef", "SMARTReadData", "SMARTValidateReadData", "SMARTReadDataThresholds",
                                "SMARTValidateReadData", "Release", "destroy", "Release", "Release", "destroy", "Release"}));
    EXPECT_EQ(p.refs, 0);
    EXPECT_EQ(r.kind(), SmartReport::Kind::ata);
    EXPECT_EQ(r.status(), SmartStatus::ok);
    EXPECT_FALSE(r.errors());
    EXPECT_FALSE(r.powerStates());
    EXPECT_EQ(r.rawData(), toQByteArray(data));
    ASSERT_TRUE(r.rawThresholds());
    EXPECT_EQ(*r.rawThresholds(), toQByteArray(thr));
    ASSERT_EQ(r.values().size(), 2u);
    // The raw temperature (0x24 = 36 °C), not the normalised 64.
    EXPECT_EQ(r.temperatureCelsius(), std::optional<double>(36.0));
}

// Each case spoils one step of a reading that would otherwise succeed, so the expected code shows
// which step reported the problem.
TEST(ATASmartController, FailuresGiveTheirErrorAndStillCleanUp)
{
    auto [data, thr] = ataBlocks({{5, 0x33, 100, 100, 0, 0, 10}});
    struct Case {
        const char* what;
        std::function<void(FakePlugIn&)> setup;
        SmartErrorCode expected;
        // Tells whether a usable SMART interface was reached before the failure. If so, two
        // destroy calls are due, one for it and one for the plug-in; otherwise one.
        bool queried;
    };
    // A valid page's bytes sum to 0 modulo 256, so flipping a single bit breaks it. A page of 0xFF
    // also meets that rule, as 512 * 255 = 130560 = 510 * 256, which is why blank pages need a
    // check of their own.
    const Case cases[] = {
        {"query fails", [](FakePlugIn& p) { p.queryResult = E_NOINTERFACE; }, SmartErrorCode::pluginInterfaceQuery, false},
        {"null interface", [](FakePlugIn& p) { p.queryGives = FakePlugIn::QueryGives::nullPointer; }, SmartErrorCode::smartInterfaceAccess, false},
        {"read fails", [](FakePlugIn& p) { p.readResult = kIOReturnError; }, SmartErrorCode::unableToReadSmartData, true},
        {"bad data checksum", [](FakePlugIn& p) { p.dataBlock[511] ^= 1; }, SmartErrorCode::invalidSmartData, true},
        {"thresholds fail", [](FakePlugIn& p) { p.thresholdsResult = kIOReturnError; }, SmartErrorCode::unableToReadThresholds, true},
        {"bad threshold checksum", [](FakePlugIn& p) { p.thresholdBlock[40] ^= 4; }, SmartErrorCode::invalidThresholds, true},
        // All 0xFF passes the checksum but is no data, never a perfect drive.
        {"blank data page", [](FakePlugIn& p) { p.dataBlock.assign(512, 0xFF); }, SmartErrorCode::invalidSmartData, true},
        {"blank threshold page", [](FakePlugIn& p) { p.thresholdBlock.assign(512, 0xFF); }, SmartErrorCode::invalidThresholds, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CallLog log;
        DestroyRecorder rec(log);
        FakePlugIn p(log);
        // Good blocks go in first and setup changes them afterwards; the other way round would
        // wipe out the damage a case makes.
        p.dataBlock = data;
        p.thresholdBlock = thr;
        c.setup(p);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ataError(p), c.expected);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(p.refs, 0);
        EXPECT_EQ(log.count("destroy"), c.queried ? 2 : 1);
        // A failed reading must not try to switch operations or autosave on as a remedy either.
        EXPECT_EQ(log.count("EnableOperations(1)") + log.count("EnableAutosave(1)"), 0);
    }
    CallLog log;
    DestroyRecorder rec(log);
    try {
        ATASmartController::readSmartReport({}, nullptr);
        ADD_FAILURE();
    } catch (const SmartError& e) {
        EXPECT_EQ(e.code(), SmartErrorCode::pluginInterfaceAccess);
    }
    EXPECT_TRUE(log.calls.empty());
}

TEST(ATASmartController, DeviceInfoHealthAndStatus)
{
    EXPECT_EQ(ATASmartController::deviceInfo({}), (SmartReport::DeviceInfo{QString(), QString()}));
    EXPECT_EQ(ATASmartController::deviceInfo({QStringLiteral("M"), QStringLiteral("F"), true}),
              (SmartReport::DeviceInfo{QStringLiteral("M"), QStringLiteral("F")}));

    // Every value built here is pre-failure. The type matters, because an old-age attribute that
    // fails now makes the drive only a warning.
    auto v = [](const char* name, std::optional<double> current, SmartStatus state = SmartStatus::ok) {
        SmartValue s;
        s.name = QString::fromUtf8(name);
        s.current = current;
        s.state = state;
        s.attributeType = SmartAttributeType::preFail;
        return s;
    };
    std::vector<SmartValue> twenty(20, v("Power Cycle Count", 99));
    EXPECT_EQ(ATASmartController::healthPercentage({}), 100);
    EXPECT_EQ(ATASmartController::healthPercentage(twenty), 100);
    // One failed row in twenty gives 0, not the 95 that a share of good rows would give.
    twenty[7].state = SmartStatus::failed;
    EXPECT_EQ(ATASmartController::healthPercentage(twenty), 0);
    EXPECT_EQ(ATASmartController::healthPercentage(std::vector<SmartValue>(5, v("X", 1, SmartStatus::warning))), 0);
    // A usable life-left value decides the health by itself, even next to a failed row.
    EXPECT_EQ(ATASmartController::healthPercentage({v("A", 1, SmartStatus::failed), v("SSD Life Left", 87)}), 87);
    // Wear values above 100 are capped at 100.
    EXPECT_EQ(ATASmartController::healthPercentage({v("Media Wearout Indicator", 120), v("A", 1)}), 100);
    // Without a current value the wear row is passed over, and the failed row then brings the
    // health to 0.
    EXPECT_EQ(ATASmartController::healthPercentage({v("Media Wearout Indicator", std::nullopt), v("A", 1, SmartStatus::failed)}), 0);
    // With two wear titles present the result is the 90 of the first one, not the lower value or
    // an average.
    EXPECT_EQ(ATASmartController::healthPercentage({v("Lifetime Writes", 90), v("Media Wearout Indicator", 40)}), 90);
    // Fractions are cut off here as well, so 99.7 gives 99.
    EXPECT_EQ(ATASmartController::healthPercentage({v("SSD Life Left", 99.7)}), 99);

    // The worst present state decides: one warning outweighs ok rows, and one failure outweighs a
    // warning.
    EXPECT_EQ(ATASmartController::reportStatus({v("A", 1), v("B", 1)}), SmartStatus::ok);
    EXPECT_EQ(ATASmartController::reportStatus({v("A", 1, SmartStatus::warning), v("B", 1)}), SmartStatus::warning);
    EXPECT_EQ(ATASmartController::reportStatus({v("A", 1, SmartStatus::warning), v("B", 1, SmartStatus::failed)}), SmartStatus::failed);
}

// Every kind of attribute slot through a whole reading: the row keeps the threshold test's status, while the drive's
// status and health count only what fails now. pre = pre-failure (flag 0x0033), old = old-age (flag 0x0032),
// perf = pre-failure whose worst value is not judged (bit 0x0004 set, flag 0x0037).
TEST(ATASmartController, APastFailureIsNotAPresentFailure)
{
    // perf is pre with bit 0x0004 added: 0x0033 | 0x0004 = 0x0037. That single bit is what stops a
    // low worst value from failing the row.
    constexpr std::uint16_t pre = 0x0033, old = 0x0032, perf = 0x0037;
    constexpr auto ok = SmartStatus::ok, warning = SmartStatus::warning, failed = SmartStatus::failed;
    // row is the state kept on the attribute itself, while drive and health are what the whole
    // report says. past tells whether the report must list the attribute as failed earlier.
    struct Case {
        const char* what;
        std::uint8_t id;
        std::uint16_t flag;
        std::uint8_t current, worst, threshold;
        SmartStatus row, drive;
        std::uint8_t health;
        bool past;
    };
    // Reaching the threshold already counts as failing. With current 100, worst 36 and threshold
    // 36 the row fails, yet the drive is ok at health 100 because current is still above. With
    // current 36 the failure is present: health is 0, and the drive is failed for pre but only a
    // warning for old. A threshold of 0 fails nothing, even at current 0.
    const Case cases[] = {
        // id 5 (reallocated sectors) stands for any attribute judged by the threshold test.
        {"pre, current and worst above", 5, pre, 100, 100, 36, ok, ok, 100, false},
        {"pre, worst at threshold", 5, pre, 100, 36, 36, failed, ok, 100, true},
        {"pre, worst below threshold", 5, pre, 100, 20, 36, failed, ok, 100, true},
        {"pre, current at threshold", 5, pre, 36, 36, 36, failed, failed, 0, false},
        {"pre, current below threshold", 5, pre, 30, 20, 36, failed, failed, 0, false},
        {"old, worst at threshold", 5, old, 100, 36, 36, failed, ok, 100, true},
        {"old, worst below threshold", 5, old, 100, 10, 36, failed, ok, 100, true},
        {"old, current at threshold", 5, old, 36, 36, 36, failed, warning, 0, false},
        {"old, current below threshold", 5, old, 10, 10, 36, failed, warning, 0, false},
        {"perf, worst below threshold", 5, perf, 100, 20, 36, ok, ok, 100, false},
        {"perf, current at threshold", 5, perf, 36, 36, 36, failed, failed, 0, false},
        {"threshold 0, current and worst 0", 5, pre, 0, 0, 0, ok, ok, 100, false},
        {"threshold 0, old", 5, old, 1, 0, 0, ok, ok, 100, false},
        // Airflow temperature after one hot day: the case that called healthy drives failing.
        {"airflow temperature, worst touched", 190, old, 62, 40, 45, failed, ok, 100, true},
        // Titles with rules of their own read the present value whatever the worst one says.
        {"temperature, below threshold", 194, old, 20, 10, 40, ok, ok, 100, false},
        {"read error rate, at threshold", 1, pre, 50, 40, 50, ok, ok, 100, false},
        {"read error rate, below threshold", 1, pre, 49, 40, 50, failed, failed, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CallLog log;
        DestroyRecorder rec(log);
        FakePlugIn p(log);
        // A healthy pre-failure neighbour keeps each case from being the only row.
        auto [data, thr] = ataBlocks({{9, old, 99, 99, 0, 0, 0}, {c.id, c.flag, c.current, c.worst, 0, 0, c.threshold}});
        p.dataBlock = data;
        p.thresholdBlock = thr;
        const auto r = ATASmartController::readSmartReport(SmartDriveInfo{QStringLiteral("Some Drive"), QStringLiteral("1.0"), false},
                                                          p.plugInPointer());
        // Has to be an ASSERT, since the lines below index the second row and would read past the
        // end of a shorter list.
        ASSERT_EQ(r.values().size(), 2u);
        // Rows keep the order of the attribute slots, so the attribute under test is at index 1,
        // after its neighbour.
        EXPECT_EQ(r.values()[1].state, c.row);
        EXPECT_EQ(r.status(), c.drive);
        EXPECT_EQ(r.healthPercentage(), c.health);
        if (c.past) {
            ASSERT_TRUE(r.errors());
            // The message is built from the title the report gave the row, so the test does not
            // depend on how an id is named.
            EXPECT_EQ(*r.errors(), QStringList{r.values()[1].name + QStringLiteral(": failed in the past")});
        } else {
            // Without a past failure the list is absent, even when the attribute is failing right
            // now.
            EXPECT_FALSE(r.errors());
        }
    }
}

TEST(ATASmartController, NamedRulesCountAsPresentFailures)
{
    // Current and worst are both 100 against a threshold of 10, so the plain threshold test passes
    // and a bad state can come only from the rule tied to the title.
    auto row = [](const char* title, const char* formatted, SmartAttributeType type) {
        SmartValue v;
        v.name = QString::fromUtf8(title);
        v.formattedValue = QString::fromUtf8(formatted);
        v.current = 100;
        v.worst = 100;
        v.threshold = 10;
        v.attributeType = type;
        // The state is worked out by attributeStatus instead of being set by hand, so these cases
        // link the title rules to the drive's status and health.
        v.state = attributeStatus(false, v.name, v.formattedValue, 100, 10);
        return v;
    };
    const auto pre = SmartAttributeType::preFail, old = SmartAttributeType::oldAge;
    // Reserve used up: failed now although current is far above its threshold.
    auto reserve = row("Unused Reserved Block Count (Total)", "0", pre);
    EXPECT_EQ(reserve.state, SmartStatus::failed);
    EXPECT_EQ(attributeFailure(reserve), AttributeFailure::now);
    EXPECT_EQ(ATASmartController::reportStatus({reserve}), SmartStatus::failed);
    EXPECT_EQ(ATASmartController::healthPercentage({reserve}), 0);
    // Pending sectors: 50 warn, more than 100 fail on the row; an old-age attribute makes the drive a warning.
    auto some = row("Current Pending Sector Count", "50", old);
    auto many = row("Current Pending Sector Count", "250", old);
    EXPECT_EQ(ATASmartController::reportStatus({some}), SmartStatus::warning);
    EXPECT_EQ(many.state, SmartStatus::failed);
    // The row is failed at 250, but an old-age attribute limits its effect on the drive to a
    // warning.
    EXPECT_EQ(ATASmartController::reportStatus({many}), SmartStatus::warning);
    // Only the type changes and the state stays failed, which shows that the type alone lifts the
    // drive from warning to failed.
    many.attributeType = pre;
    EXPECT_EQ(ATASmartController::reportStatus({many}), SmartStatus::failed);
    // These rows are bad through their present value, so none of them may be reported as a past
    // failure as well.
    EXPECT_TRUE(ATASmartController::pastFailures({reserve, some, many}).isEmpty());
}

TEST(ATASmartController, IdentifyIntegrity)
{
    // All-zero data sums to 0 and would pass a checksum test alone, so it is the missing signature
    // that has to reject it.
    ATAIdentifyData id{};
    EXPECT_FALSE(ATASmartController::isIdentifyDataValid(id)); // no signature
    auto* b = reinterpret_cast<std::uint8_t*>(&id);
    b[100] = 0x31;
    // The signature sits in byte 510 and the checksum in byte 511. The checksum covers the
    // signature, so this must be set before the sum is taken.
    b[510] = 0xA5;
    unsigned sum = 0;
    for (int i = 0; i < 511; ++i)
        sum += b[i];
    // Makes all 512 bytes sum to 0 modulo 256. Here 0x31 + 0xA5 = 214, so the byte becomes 256 -
    // 214 = 42. The outer mask turns 256 into 0 when the sum is already a multiple of 256.
    b[511] = static_cast<std::uint8_t>((256 - (sum & 0xFF)) & 0xFF);
    EXPECT_TRUE(ATASmartController::isIdentifyDataValid(id));
    // The signature is still right, but the sum is now off by 16, so the checksum has to catch it.
    b[3] ^= 0x10;
    EXPECT_FALSE(ATASmartController::isIdentifyDataValid(id));
}

TEST(ATASmartController, AttributeStateCoding)
{
    const std::pair<ATASmartAttributeState, const char*> rows[] = {
        {ATASmartAttributeState::nonExisting, "nonExisting"}, {ATASmartAttributeState::noNormalValue, "noNormalValue"},
        {ATASmartAttributeState::noThreshold, "noThreshold"}, {ATASmartAttributeState::ok, "ok"},
        {ATASmartAttributeState::failedInPast, "failedInPast"}, {ATASmartAttributeState::failedNow, "failedNow"}};
    for (const auto& [state, text] : rows) {
        // Each state is written as its text and must read back to the same state.
        const tolvane::Json j = state;
        EXPECT_EQ(j, text);
        EXPECT_EQ(j.get<ATASmartAttributeState>(), state);
    }
    // An unknown text is handled differently by route: the raw conversion returns nothing, while
    // decoding through Json throws.
    EXPECT_FALSE(ataSmartAttributeStateFromRaw(QStringLiteral("failed")));
    EXPECT_THROW(tolvane::Json("failed").get<ATASmartAttributeState>(), tolvane::CodingError);
}

TEST(PlugInInterfaceWrapper, EmptyTableEntriesAnswerUnsupportedInsteadOfBeingCalled)
{
    // Value initialisation leaves every function entry null. The version is then set to a non-zero
    // number to show that the table is really being read.
    IOCFPlugInInterfaceStruct table{};
    table.version = 7;
    IOCFPlugInInterface* tablePointer = &table;
    auto w = PlugInInterface::create(&tablePointer);
    // Creation succeeds although AddRef is empty too: only a null interface pointer or a null
    // table pointer is refused. The wrapper's destruction at the end of the test meets the same
    // empty entries.
    ASSERT_TRUE(w);
    EXPECT_EQ(w->version(), 7);
    EXPECT_EQ(w->stop(), kIOReturnUnsupported);
    EXPECT_EQ(w->start(nullptr, 0), kIOReturnUnsupported);
    std::int32_t order = 0;
    EXPECT_EQ(w->probe(nullptr, 0, order), kIOReturnUnsupported);
    LPVOID out = nullptr;
    // QueryInterface reports in COM terms, so its answer to an empty entry is E_NOINTERFACE where
    // the other methods give kIOReturnUnsupported.
    EXPECT_EQ(w->QueryInterface(CFUUIDBytes{}, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}
