/*
 * Reads the SMART log of an NVMe drive and turns it into a report. A plug-in interface is wrapped
 * and queried for the SMART interface, which fills a log buffer; the decoded values then yield the
 * health figure, and the first log byte yields the warnings. Each failing step throws SmartError.
 */
#include "mavrel/smart/NVMeSmartController.h"
#include "mavrel/smart/NVMeSmartInterface.h"
#include "mavrel/smart/NVMeSmartValues.h"

#include <cmath>
#include <memory>

namespace mavrel::smart {

SmartReport NVMeSmartController::readSmartReport(IOCFPlugInInterface** plugInInterface)
{
    // Members are destroyed in reverse order: interface wrapper, buffer, queried reference, plug-in wrapper.
    auto plugIn = PlugInInterface::create(plugInInterface);
    if (!plugIn)
        throw SmartError(SmartErrorCode::pluginInterfaceAccess);
    QueriedReference queried;
    auto buffer = std::make_unique<NVMeSMARTLog>();
    std::unique_ptr<NVMeSmartInterface> smart;
    // The cleanup of a failing step runs through these destructors, so declare the order explicitly.
    struct Cleanup {
        // Held by reference, so the guard resets whatever these pointers own on exit, including an
        // interface assigned later.
        std::unique_ptr<NVMeSmartInterface>& smart;
        std::unique_ptr<NVMeSMARTLog>& buffer;
        ~Cleanup()
        {
            // The interface goes before the buffer it was given to fill. As the guard is declared
            // last, both go before queried and plugIn.
            smart.reset();
            buffer.reset();
        }
    } cleanup{smart, buffer};

    auto* nvmeInterface = static_cast<IONVMeSMARTInterface**>(queried.query(*plugIn, kIONVMeSMARTInterfaceID()));
    smart = NVMeSmartInterface::create(nvmeInterface);
    if (!smart)
        throw SmartError(SmartErrorCode::smartInterfaceAccess);

    *buffer = NVMeSMARTLog{};
    if (smart->SMARTReadData(buffer.get()) != 0)
        throw SmartError(SmartErrorCode::unableToReadSmartData);

    const QByteArray raw(reinterpret_cast<const char*>(buffer->bytes), sizeof(buffer->bytes));
    const std::span<const std::uint8_t> log(buffer->bytes, sizeof(buffer->bytes));
    auto values = nvme::smartValues(log);
    // Must be computed before the values are moved into the report.
    const auto health = healthPercentage(values);
    const QStringList errors = nvme::criticalWarningMessages(buffer->bytes[0]);
    return SmartReport(std::move(values), health, errors.isEmpty() ? SmartStatus::ok : SmartStatus::failed,
                       SmartReport::Kind::nvme, std::nullopt, errors, raw, std::nullopt);
}

std::uint8_t NVMeSmartController::healthPercentage(const std::vector<SmartValue>& values)
{
    // One failed value, such as a critical warning, overrides the wear figure.
    for (const auto& v : values)
        if (v.state != SmartStatus::ok)
            return 0;
    const QString percentageUsed = nvme::localizedName(NVMeSmartValueKey::percentageUsed);
    for (const auto& v : values) {
        // Matches by localized name, so both sides must come from nvme::localizedName() in the
        // same language.
        if (v.name != percentageUsed)
            continue;
        if (!v.current || !std::isfinite(*v.current))
            return 100;
        const double h = 100.0 - *v.current;
        // Usage may exceed 100: 120 gives -20 and thus 0, while 3 gives 97.
        if (h <= 0.0)
            return 0;
        return static_cast<std::uint8_t>(std::min(100.0, std::trunc(h)));
    }
    return 100;
}

} // namespace mavrel::smart
