/*
 * Turns one plug-in pointer into the health report of an ATA drive. readSmartReport opens the
 * S.M.A.R.T. interface, reads and validates the data block, then the threshold block, and has the
 * attribute processing decode both into rows. Health, overall status and the list of past failures
 * are then drawn from those rows, all three through attributeFailure, so they agree on what counts
 * as failing now. A failed step throws a SmartError, so no partial report comes out.
 */
#include "mavrel/smart/ATASmartController.h"
#include "mavrel/smart/ATASmartProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mavrel::smart {

namespace {
// Indexed by the enumerator's integer value, so names and enumerators must keep the same order.
// These texts are also the coded form: renaming one makes stored values undecodable, and a seventh
// needs the loop bound below raised.
const char* const kStateNames[] = {"nonExisting", "noNormalValue", "noThreshold", "ok", "failedInPast", "failedNow"};
} // namespace

QString rawValue(ATASmartAttributeState v) { return QLatin1String(kStateNames[static_cast<int>(v)]); }

std::optional<ATASmartAttributeState> ataSmartAttributeStateFromRaw(const QString& raw)
{
    for (int i = 0; i < 6; ++i)
        if (raw == QLatin1String(kStateNames[i]))
            return static_cast<ATASmartAttributeState>(i);
    return std::nullopt;
}

void to_json(tolvane::Json& j, ATASmartAttributeState v) { j = rawValue(v).toStdString(); }

// A value that is not text and a text that names no state give different error kinds. v is written
// only after both tests, so a failed decoding leaves it as it was.
void from_json(const tolvane::Json& j, ATASmartAttributeState& v)
{
    if (!j.is_string())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected text for ATASmartAttributeState");
    const auto s = ataSmartAttributeStateFromRaw(QString::fromStdString(j.get<std::string>()));
    if (!s)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Invalid raw value for ATASmartAttributeState");
    v = *s;
}

// Needs 512 readable bytes. The block passes when its bytes add up to a multiple of 256: if the
// first 511 add up to 0x1234, the last must be 0xCC, since 0x34 + 0xCC = 0x100. The largest sum,
// 512 × 255 = 130560, cannot overflow the counter.
bool ATASmartController::checksumValid(const std::uint8_t* bytes)
{
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += bytes[i];
    return (sum & 0xFF) == 0;
}

bool ATASmartController::isBlankPage(const std::uint8_t* bytes)
{
    return std::all_of(bytes, bytes + 512, [](std::uint8_t b) { return b == 0xFF; });
}

SmartReport ATASmartController::readSmartReport(const SmartDriveInfo& drive, IOCFPlugInInterface** plugInInterface)
{
    auto plugIn = PlugInInterface::create(plugInInterface);
    if (!plugIn)
        throw SmartError(SmartErrorCode::pluginInterfaceAccess);
    // Declared before smart so that it is destroyed after it: the wrapper still calls through the
    // interface's table when it goes, and this reference is the one the query handed out.
    QueriedReference queried;
    auto data = std::make_unique<ATASMARTData>();
    auto thresholds = std::make_unique<ATASMARTDataThresholds>();
    std::shared_ptr<SmartInterface> smart;
    // Declared after the objects it refers to, so its destructor runs first, on a throw as well as
    // on the normal return.
    struct Cleanup { // order: interface wrapper, then buffers; then the queried reference, then the plug-in
        std::shared_ptr<SmartInterface>& smart;
        std::unique_ptr<ATASMARTData>& data;
        std::unique_ptr<ATASMARTDataThresholds>& thresholds;
        ~Cleanup()
        {
            smart.reset();
            data.reset();
            thresholds.reset();
        }
    } cleanup{smart, data, thresholds};
    std::memset(data.get(), 0, sizeof(ATASMARTData));
    std::memset(thresholds.get(), 0, sizeof(ATASMARTDataThresholds));

    auto* ataInterface = static_cast<IOATASMARTInterface**>(queried.query(*plugIn, kIOATASMARTInterfaceID()));
    smart = SmartInterface::create(ataInterface);
    if (!smart)
        throw SmartError(SmartErrorCode::smartInterfaceAccess);

    // A monitor only reads: switching S.M.A.R.T. operations or autosave on would change the drive.
    if (smart->SMARTReadData(data.get()) != 0)
        throw SmartError(SmartErrorCode::unableToReadSmartData);
    if (smart->SMARTValidateReadData(data.get()) != 0)
        throw SmartError(SmartErrorCode::invalidSmartData);
    if (smart->SMARTReadDataThresholds(thresholds.get()) != 0)
        throw SmartError(SmartErrorCode::unableToReadThresholds);
    // The threshold block goes through the same validation entry, which is typed for the data
    // block; the cast serves only to pass its bytes.
    if (smart->SMARTValidateReadData(reinterpret_cast<const ATASMARTData*>(thresholds.get())) != 0)
        throw SmartError(SmartErrorCode::invalidThresholds);
    // A page of nothing but 0xFF passes the checksum (512 × 0xFF ends in 0x00) yet carries no data.
    if (isBlankPage(reinterpret_cast<const std::uint8_t*>(data.get())))
        throw SmartError(SmartErrorCode::invalidSmartData);
    if (isBlankPage(reinterpret_cast<const std::uint8_t*>(thresholds.get())))
        throw SmartError(SmartErrorCode::invalidThresholds);

    const auto info = deviceInfo(drive);
    // The report needs its own copies, because both buffers are freed when this function ends.
    const QByteArray rawData(reinterpret_cast<const char*>(data.get()), sizeof(ATASMARTData));
    const QByteArray rawThresholds(reinterpret_cast<const char*>(thresholds.get()), sizeof(ATASMARTDataThresholds));
    auto values = processATAAttributes(std::span(reinterpret_cast<const std::uint8_t*>(rawData.constData()), 512),
                                       std::span(reinterpret_cast<const std::uint8_t*>(rawThresholds.constData()), 512),
                                       info, drive.solidState);
    // All three results must be worked out before the return statement moves values away. Written
    // inside the constructor call, they could run after the move and see an empty list, because
    // the order of arguments is not fixed.
    const auto health = healthPercentage(values);
    const auto status = reportStatus(values);
    const QStringList past = pastFailures(values);
    return SmartReport(std::move(values), health, status, SmartReport::Kind::ata, std::nullopt,
                       past.isEmpty() ? std::nullopt : std::optional<QStringList>(past), rawData, rawThresholds);
}

SmartReport::DeviceInfo ATASmartController::deviceInfo(const SmartDriveInfo& drive)
{
    return SmartReport::DeviceInfo{drive.name.value_or(QString()), drive.revision.value_or(QString())};
}

// The first row whose name contains "life" or "wearout", in any letter case, decides the result
// with its current value, even if an earlier row is failing now. Without such a row the answer is
// all or nothing: 100 when no row fails now, otherwise 0; an empty list gives 100.
std::uint8_t ATASmartController::healthPercentage(const std::vector<SmartValue>& values)
{
    std::size_t healthy = 0;
    for (const auto& v : values) {
        if (attributeFailure(v) != AttributeFailure::now)
            ++healthy;
        // The range test keeps the cast to eight bits defined: 87.9 gives 87, while 120 or NaN is
        // passed over and the search goes on with the next row.
        const QString lower = v.name.toLower();
        if ((lower.contains(QLatin1String("life")) || lower.contains(QLatin1String("wearout"))) && v.current &&
            std::isfinite(*v.current) && *v.current >= 0.0 && *v.current <= 100.0)
            return static_cast<std::uint8_t>(std::trunc(*v.current));
    }
    return healthy == values.size() ? 100 : 0;
}

// A warning is only remembered, because a later row can still outrank it: an old-age row failing
// now followed by a failed pre-failure row gives failed. Rows that failed only in the past leave
// the status alone, and an empty list gives ok.
SmartStatus ATASmartController::reportStatus(const std::vector<SmartValue>& values)
{
    SmartStatus s = SmartStatus::ok;
    for (const auto& v : values) {
        if (attributeFailure(v) != AttributeFailure::now)
            continue;
        // A pre-failure attribute at its threshold foretells failure; an old-age one tells of wear.
        if (v.state == SmartStatus::failed && v.attributeType == SmartAttributeType::preFail)
            return SmartStatus::failed;
        s = SmartStatus::warning;
    }
    return s;
}

// These rows change neither the health percentage nor the status, so this list is where the
// report's verdict mentions them.
QStringList ATASmartController::pastFailures(const std::vector<SmartValue>& values)
{
    QStringList out;
    for (const auto& v : values)
        if (attributeFailure(v) == AttributeFailure::inThePast)
            out << QStringLiteral("%1: failed in the past").arg(v.name);
    return out;
}

// The 0xA5 signature must hold as well as the checksum, since a block of zeros adds up to 0 and
// would pass the checksum alone.
bool ATASmartController::isIdentifyDataValid(const ATAIdentifyData& data)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&data);
    // Word 255 is little-endian: its low byte is byte 510.
    return bytes[510] == 0xA5 && checksumValid(bytes);
}

// Gives three outcomes: empty when the call itself fails, otherwise the flag it wrote. An empty
// result must not be read as false. readSmartReport does not use it and judges by the rows
// instead.
std::optional<bool> ATASmartController::returnStatus(SmartInterface& interface)
{
    auto exceeded = std::make_unique<bool>(false);
    if (interface.SMARTReturnStatus(exceeded.get()) != 0)
        return std::nullopt;
    return *exceeded;
}

} // namespace mavrel::smart
