/*
 * Sends requests to the SMC over a transport that is opened on construction and closed on
 * destruction. Requests all pass through call(), which returns the answer or throws an Error.
 * keyExists() turns only the missing-key error into an answer, whereas the temperature and fan
 * readers turn every Error into an empty optional. Code above those readers thus handles absent
 * values instead of exceptions.
 */
#include "mavrel/sensors/SMCManager.h"

#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/smc/SmcTransport.h"
#include "mavrel/sensors/TemperatureCatalogues.h"

#include <cstring>
#include <mutex>

namespace mavrel {

SMCMachineFlags currentSMCMachineFlags() { return platform::platformContext()->smc; }

SMCManager::Error::Error(Kind kind, QString code, int32_t returnCode, uint8_t result)
    : kind_(kind), code_(std::move(code)), returnCode_(returnCode), result_(result)
{
    // Has to come after the members are set, because errorDescription() builds the text from them.
    what_ = errorDescription().toStdString();
}

QString SMCManager::Error::errorDescription() const
{
    switch (kind_) {
    case Kind::keyMissing: return QStringLiteral("Invalid key ") + code_;
    case Kind::unknown:
        return QStringLiteral("Unknown error: %1, result: %2").arg(returnCode_).arg(unsigned(result_));
    case Kind::missing: return QStringLiteral("SMC Driver not found.");
    case Kind::connectionFailed: return QStringLiteral("Failed to open a connection to the SMC Driver.");
    case Kind::permission: return QStringLiteral("Permission not granted.");
    }
    return {};
}

SMCManager::SMCManager() : SMCManager(nullptr, currentSMCMachineFlags())
{
}

SMCManager::SMCManager(std::shared_ptr<platform::SmcTransport> transport, SMCMachineFlags flags)
    : transport_(std::move(transport)), flags_(flags)
{
    // A null transport asks for the machine's own one, which is how the default constructor gets
    // it. This must happen before open(), which needs the transport in place.
    if (!transport_)
        transport_ = platform::openSystemSmcTransport(platform::SmcEncoding{flags_.isAppleCPU, flags_.isLegacySMC},
                                                      platform::platformContext()->root.path(QStringLiteral("/sys")));
    open();
}

SMCManager::~SMCManager()
{
    // Closed whatever the handle, as the driver's client expects.
    if (transport_)
        transport_->close(connection_);
}

void SMCManager::open()
{
    // A failed open leaves the handle 0; every later call is refused and callers see absent values.
    connection_ = transport_ ? transport_->open() : 0;
}

SMCStructure SMCManager::call(const SMCStructure& input, SMCStructure::Selector selector) const
{
    SMCStructure output;
    size_t outputSize = sizeof(SMCStructure);
    // Without a transport the call ends like a refused one: the code invalidConnection leads to
    // one of the throws below.
    const int32_t rc = transport_
        ? transport_->callStructMethod(connection_, uint32_t(selector), &input, sizeof(SMCStructure), &output, &outputSize)
        : platform::smcReturn::invalidConnection;
    // Two layers report separately: rc tells whether the call got through, output.result what the
    // SMC made of it. Only success in both returns; a result other than success or key-not-found
    // ends as an unknown error carrying both numbers.
    if (rc == 0 && output.result == uint8_t(SMCStructure::Result::kSMCSuccess))
        return output;
    if (rc == 0 && output.result == uint8_t(SMCStructure::Result::kSMCKeyNotFound))
        throw Error::keyMissing(fourCharCodeText(input.key));
    if (rc == platform::smcReturn::notPrivileged)
        throw Error::permission();
    throw Error::unknown(rc, output.result);
}

SMCBytes SMCManager::readKey(const SMCKey& key) const
{
    SMCStructure input;
    input.key = key.code;
    // The SMC is told how many bytes to return, so the caller must know the key's size beforehand.
    // Only the size of key.info is used here, not its type code.
    input.keyInfo.dataSize = key.info.size;
    // The operation wanted travels inside the structure, while call() runs with its default
    // selector for the outer driver method.
    input.data8 = uint8_t(SMCStructure::Selector::kSMCReadKey);
    return call(input).bytes;
}

SMCDataType SMCManager::getKeyInfo(uint32_t code) const
{
    SMCStructure input;
    input.key = code;
    input.data8 = uint8_t(SMCStructure::Selector::kSMCGetKeyInfo);
    const SMCStructure output = call(input);
    return SMCDataType{output.keyInfo.dataType, output.keyInfo.dataSize};
}

bool SMCManager::keyExists(uint32_t code) const
{
    try {
        getKeyInfo(code);
        return true;
    } catch (const Error& e) {
        if (e.kind() == Error::Kind::keyMissing)
            return false;
        // A refused or broken call does not show that the key is absent, so the caller decides.
        // SensorManager::load() counts it as not present.
        throw;
    }
}

std::optional<double> SMCManager::readTemperature(const HardwareSensor& sensor) const
{
    // Picked by the same flag that decode() receives below; the two must agree, or the bytes would
    // be read in the wrong format.
    const SMCDataType& type = flags_.isAppleCPU ? SMCDataTypes::flt() : SMCDataTypes::sp78();
    SMCBytes bytes;
    try {
        bytes = readKey(SMCKey{sensor.code(), type});
    } catch (const Error&) {
        return std::nullopt;
    }
    return LegacyTemperatureSensorReading::decode(bytes, flags_.isAppleCPU);
}

std::optional<SMCBytes> SMCManager::tryRead(const FanSensor& sensor) const
{
    try {
        return readKey(SMCKey{sensor.code(), sensor.dataType()});
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The two reads fail independently, and the order of the pair is actual, then target.
std::pair<std::optional<SMCBytes>, std::optional<SMCBytes>> SMCManager::readFanSpeeds(HardwareFanUnit unit) const
{
    auto actual = tryRead(hardwareFanUnit::actualSensor(unit));
    auto target = tryRead(hardwareFanUnit::targetSensor(unit));
    return {actual, target};
}

std::pair<std::optional<SMCBytes>, std::optional<SMCBytes>> SMCManager::readFanLimits(HardwareFanUnit unit) const
{
    auto minimum = tryRead(hardwareFanUnit::minimumSensor(unit));
    auto maximum = tryRead(hardwareFanUnit::maximumSensor(unit));
    return {minimum, maximum};
}

std::optional<QString> SMCManager::readFanName(HardwareFanUnit unit) const
{
    auto bytes = tryRead(hardwareFanUnit::idSensor(unit));
    if (!bytes)
        return std::nullopt;
    QString name;
    // The name fills the last 12 bytes of the 16-byte record, one character per byte, so it is 12
    // characters long before trimming.
    for (int i = 4; i < 16; ++i)
        name.append(QChar(char16_t((*bytes)[i])));
    // Blanks of the space-separator category and tabs go; line breaks and NULs stay.
    auto trimmable = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0, end = name.size();
    while (begin < end && trimmable(name[begin]))
        ++begin;
    // The test against begin stops the scan on a name made only of blanks. Such a name comes back
    // as an empty string; an empty optional is returned only when the read failed.
    while (end > begin && trimmable(name[end - 1]))
        --end;
    return name.mid(begin, end - begin);
}

} // namespace mavrel
