/*
 * Checks how SMCManager talks to a transport and turns its answers into values or errors. The
 * scripted transport shows the exact block sent and feeds in chosen return codes, while fixture
 * and JSON transports play a driver that holds real keys. Low-level reads throw SMCManager::Error;
 * the temperature and fan readers turn a failure into an empty optional. The manager's lifetime
 * matters as well, because its destructor closes the connection it was given.
 */
#include "SensorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mavrel;
using namespace sensors_test;

namespace {
// Runs f and returns the error it threw, so a test can compare the whole value. If nothing is
// thrown the test is marked as failed and a placeholder error is returned, which keeps the caller
// running.
template <class F>
SMCManager::Error catchError(F f)
{
    try {
        f();
    } catch (const SMCManager::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error thrown";
    return SMCManager::Error::missing();
}
} // namespace

TEST(SmcManager, ErrorTextsAreExact)
{
    EXPECT_EQ(SMCManager::Error::keyMissing(QStringLiteral("TC0P")).errorDescription(), QStringLiteral("Invalid key TC0P"));
    EXPECT_EQ(SMCManager::Error::unknown(0, 133).errorDescription(), QStringLiteral("Unknown error: 0, result: 133"));
    // The return code is printed as a signed number: 0xE00002C1 as int32_t is -536870207.
    EXPECT_EQ(SMCManager::Error::unknown(-536870207, 0).errorDescription(), QStringLiteral("Unknown error: -536870207, result: 0"));
    EXPECT_EQ(SMCManager::Error::missing().errorDescription(), QStringLiteral("SMC Driver not found."));
    EXPECT_EQ(SMCManager::Error::connectionFailed().errorDescription(), QStringLiteral("Failed to open a connection to the SMC Driver."));
    EXPECT_EQ(SMCManager::Error::permission().errorDescription(), QStringLiteral("Permission not granted."));
    EXPECT_STREQ(SMCManager::Error::permission().what(), "Permission not granted.");
}

TEST(SmcManager, ReadSendsAZeroedBlockWithKeySizeAndCommand)
{
    auto t = std::make_shared<ScriptedTransport>();
    // The script ignores the request, so the only thing under test is what the manager sends.
    t->script = [](const SMCStructure&) { ScriptedTransport::Answer a; a.bytes[0] = 0x2A; a.bytes[1] = 0x80; return a; };
    SMCManager m(t, kIntelLegacy);
    const auto bytes = m.readKey(SMCKey{fourCharCode(QStringLiteral("TC0P")), SMCDataTypes::sp78()});
    EXPECT_EQ(bytes[0], 0x2A);
    ASSERT_EQ(t->inputs.size(), 1u);
    EXPECT_EQ(t->inputSizes[0], 80u);
    // 2 is the raw value of kSMCHandleYPCEvent, the selector for the call itself; the read command
    // travels inside the block at offset 42.
    EXPECT_EQ(t->selectors[0], 2u);
    uint8_t raw[80];
    std::memcpy(raw, &t->inputs[0], 80);
    // TC0P in little-endian order, as the code 0x54433050 lies in memory.
    const uint8_t expectedKey[] = {0x50, 0x30, 0x43, 0x54};
    // Every offset is compared, so a stray non-zero byte anywhere in the block fails the test, not
    // just a wrong key, size or command.
    for (int i = 0; i < 80; ++i) {
        uint8_t expected = 0;
        if (i < 4) expected = expectedKey[i];
        else if (i == 28) expected = 2; // requested size
        else if (i == 42) expected = 5; // read command
        EXPECT_EQ(raw[i], expected) << "offset " << i;
    }
}

TEST(SmcManager, ReadRequestsTheCallersSizeWhateverTheKeysType)
{
    auto t = jsonTransport({{"keys", {{"TC0P", {{"type", "sp78"}, {"bytes", "2a80"}}}}}});
    auto scripted = std::make_shared<ScriptedTransport>();
    SMCManager m(scripted, kIntelLegacy);
    // Asks for flt, four bytes, although TC0P holds a two-byte sp78 in the JSON above; the size
    // sent must be the caller's 4.
    m.readKey(SMCKey{fourCharCode(QStringLiteral("TC0P")), SMCDataTypes::flt()});
    ASSERT_EQ(scripted->inputs.size(), 1u);
    EXPECT_EQ(scripted->inputs[0].keyInfo.dataSize, 4u);
    // The stand-in driver fills only the bytes the key has, the rest stay zero.
    SMCManager real(t, kIntelLegacy);
    const auto b = real.readKey(SMCKey{fourCharCode(QStringLiteral("TC0P")), SMCDataTypes::flt()});
    EXPECT_EQ(b[0], 0x2A); EXPECT_EQ(b[1], 0x80); EXPECT_EQ(b[2], 0); EXPECT_EQ(b[3], 0);
}

TEST(SmcManager, CallMapsKernelAndSmcResultsToErrors)
{
    auto t = std::make_shared<ScriptedTransport>();
    SMCManager m(t, kIntelLegacy);
    // The return code is judged first. 0xE00002C1 gives permission whatever the SMC result says,
    // and another non-zero code gives unknown with both numbers. Only with return code 0 does the
    // result decide: 0x84 means the key is missing, while 0x85 and 0x82 are unknown. Where no
    // output was written, the reported result is 0.
    struct Case { int32_t rc; bool write; uint8_t result; SMCManager::Error expected; } cases[] = {
        {0, true, 0x84, SMCManager::Error::keyMissing(QStringLiteral("TC0P"))},
        {0, true, 0x85, SMCManager::Error::unknown(0, 133)},
        {0, true, 0x82, SMCManager::Error::unknown(0, 0x82)},
        {int32_t(0xE00002C1), false, 0, SMCManager::Error::permission()},
        {int32_t(0xE00002C1), true, 0x84, SMCManager::Error::permission()},
        {int32_t(0xE00002BC), false, 0, SMCManager::Error::unknown(int32_t(0xE00002BC), 0)},
        {int32_t(0xE00002BC), true, 0x84, SMCManager::Error::unknown(int32_t(0xE00002BC), 0x84)},
    };
    for (const auto& c : cases) {
        // Captures c by reference, which is fine because the script is replaced in each round and
        // only called within it.
        t->script = [&](const SMCStructure&) {
            ScriptedTransport::Answer a;
            a.returnCode = c.rc;
            a.writeOutput = c.write;
            a.result = c.result;
            return a;
        };
        const auto e = catchError([&] { m.readKey(SMCKey{fourCharCode(QStringLiteral("TC0P")), SMCDataTypes::sp78()}); });
        EXPECT_EQ(e, c.expected) << e.errorDescription().toStdString();
    }
}

TEST(SmcManager, KeyInfoAndExistence)
{
    SMCManager m(fixtureTransport(QStringLiteral("smc-intel.json")), kIntelLegacy);
    const auto info = m.getKeyInfo(fourCharCode(QStringLiteral("F0ID")));
    EXPECT_EQ(info, SMCDataTypes::fds());
    EXPECT_TRUE(m.keyExists(fourCharCode(QStringLiteral("TC0P"))));
    // A missing key is a plain false here, while getKeyInfo below throws for the same key.
    EXPECT_FALSE(m.keyExists(fourCharCode(QStringLiteral("TC9P"))));
    const auto e = catchError([&] { m.getKeyInfo(fourCharCode(QStringLiteral("TC9P"))); });
    EXPECT_EQ(e.errorDescription(), QStringLiteral("Invalid key TC9P"));
}

TEST(SmcManager, UnopenedManagerThrowsUnknownAndStillCloses)
{
    auto missing = std::make_shared<platform::MissingSmcTransport>();
    {
        // The inner scope ends the manager's life before the close is checked.
        SMCManager m(missing, kIntelLegacy);
        EXPECT_EQ(m.connection(), 0u);
        // Without a connection keyExists cannot answer false, as that would claim the key is
        // absent; it throws the transport's return code instead.
        const auto e = catchError([&] { m.keyExists(fourCharCode(QStringLiteral("TC0P"))); });
        EXPECT_EQ(e.kind(), SMCManager::Error::Kind::unknown);
        EXPECT_EQ(e.returnCode(), platform::smcReturn::invalidConnection);
        EXPECT_EQ(e.result(), 0);
        // The convenience readers swallow the same failure and return nothing.
        EXPECT_FALSE(m.readTemperature(*LegacyTemperatureSensor::fromRawValue(QStringLiteral("TC0P"))).has_value());
        EXPECT_FALSE(m.readFanName(HardwareFanUnit::F0).has_value());
    }
    // The destructor calls close even for handle 0, exactly once.
    ASSERT_EQ(missing->closed.size(), 1u);
    EXPECT_EQ(missing->closed[0], 0u);
}

TEST(SmcManager, OpenedConnectionIsClosedOnRelease)
{
    auto t = std::make_shared<platform::KeySourceSmcTransport>(platform::loadFixtureSmcSource(fixture(QStringLiteral("smc-intel.json"))));
    uint32_t handle = 0;
    {
        SMCManager m(t, kIntelLegacy);
        handle = m.connection();
        EXPECT_NE(handle, 0u);
    }
    // The manager is gone here, but t still holds the transport, so its list of closed handles can
    // be read.
    EXPECT_EQ(t->closedConnections(), std::vector<uint32_t>{handle});
    // A closed handle is refused like any invalid one.
    SMCStructure in;
    // 9 is the raw value of the get-key-info command, a valid request, so the refusal can only
    // come from the closed handle.
    in.data8 = 9;
    SMCStructure out;
    size_t size = 80;
    EXPECT_EQ(t->callStructMethod(handle, 2, &in, 80, &out, &size), platform::smcReturn::invalidConnection);
}

TEST(SmcManager, ReadTemperatureFollowsTheProcessorKind)
{
    auto apple = jsonTransport({{"keys", {{"Tp01", {{"type", "flt "}, {"bytes", "00002642"}}}}}});
    SMCManager a(apple, kApple);
    auto sensor = ARMTemperatureSensor::fromRawValue(QStringLiteral("Tp01"))->makeSensor();
    // The bytes hold 41.5 as a float, and the Apple path yields whole degrees, so 41.0 is
    // expected. The sp78 path below keeps its fraction and gives 42.5.
    EXPECT_EQ(a.readTemperature(sensor), 41.0);

    auto intel = jsonTransport({{"keys", {{"TC0P", {{"type", "sp78"}, {"bytes", "2a80"}}}}}});
    SMCManager i(intel, kIntelLegacy);
    EXPECT_EQ(i.readTemperature(*LegacyTemperatureSensor::fromRawValue(QStringLiteral("TC0P"))), 42.5);
    // TC0D is not in the JSON; the missing key becomes an empty optional, not an exception.
    EXPECT_FALSE(i.readTemperature(*LegacyTemperatureSensor::fromRawValue(QStringLiteral("TC0D"))).has_value());
}

TEST(SmcManager, FanReadersReadEachKeyOnItsOwn)
{
    SMCManager m(fixtureTransport(QStringLiteral("smc-intel.json")), kIntelLegacy);
    // The two halves of the pair are filled independently, so one can hold bytes while the other
    // is empty.
    auto [actual, target] = m.readFanSpeeds(HardwareFanUnit::F1);
    ASSERT_TRUE(actual.has_value());
    EXPECT_EQ(intFromFPE2((*actual)[0], (*actual)[1]), 1500);
    EXPECT_FALSE(target.has_value()); // F1Tg is unreadable
    auto [minimum, maximum] = m.readFanLimits(HardwareFanUnit::F1);
    EXPECT_TRUE(minimum.has_value());
    EXPECT_FALSE(maximum.has_value());

    // A failing Ac read does not stop the Tg read.
    auto t = jsonTransport({{"keys", {{"F2Ac", {{"type", "flt "}, {"bytes", "00000000"}, {"status", "notReadable"}}},
                                      {"F2Tg", {{"type", "flt "}, {"bytes", "00009644"}}}}}});
    SMCManager n(t, kIntelT2);
    auto [a2, t2] = n.readFanSpeeds(HardwareFanUnit::F2);
    EXPECT_FALSE(a2.has_value());
    ASSERT_TRUE(t2.has_value());
    // 00009644 is 0x44960000 in little-endian order, which is 1200.0 as a float. Passing false
    // decodes it as flt, not fpe2.
    EXPECT_EQ(decodeFanSpeed(t2, false), 1200);
}

TEST(SmcManager, FanNameIsTrimmedOfBlanksOnly)
{
    auto bytesFor = [](const QByteArray& name) {
        // Four bytes come before the name in the 16-byte {fds value, which leaves 12 for the name;
        // each case below is padded to that length.
        QByteArray b(4, '\0');
        b += name;
        return QString::fromLatin1(b.toHex());
    };
    // Spaces, tabs and no-break spaces (0xA0) are trimmed, while line feeds and zero bytes stay. A
    // name of blanks alone gives an empty string, not an empty optional.
    struct Case { QByteArray name; QString expected; } cases[] = {
        {"Exhaust     ", QStringLiteral("Exhaust")},
        {"\t Left\xA0\xA0    ", QStringLiteral("Left")},
        {"            ", QString()},
        {"Mid\n        ", QStringLiteral("Mid\n")},
        {QByteArray("Main\0\0\0\0\0\0\0\0", 12), QStringLiteral("Main") + QString(8, QChar(0))},
    };
    for (const auto& c : cases) {
        auto t = jsonTransport({{"keys", {{"F0ID", {{"type", "{fds"}, {"bytes", bytesFor(c.name).toStdString()}}}}}});
        SMCManager m(t, kIntelT2);
        auto name = m.readFanName(HardwareFanUnit::F0);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, c.expected) << c.name.toHex().toStdString();
    }
}
