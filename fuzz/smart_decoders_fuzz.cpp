// Feeds arbitrary device blocks and texts to the drive-health decoders: every input must give a value or
// the decoders' own error, never a crash, an out-of-bounds read or an unexpected exception.
#include "mavrel/smart/ATASmartController.h"
#include "mavrel/smart/ATASmartProcessing.h"
#include "mavrel/smart/NVMeSmartController.h"
#include "mavrel/smart/NVMeSmartValues.h"
#include "mavrel/smart/SmartPlugIns.h"
#include "mavrel/smart/SmartReport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

using namespace mavrel::smart;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no selector byte, and `size - 1` below would wrap round to a huge span
    // length.
    if (size < 1)
        return 0;
    // One byte both picks the decoder (modulo 7) and, through its top bit, sets the last argument
    // in case 2: 0x02 and 0x80 (128 = 18 * 7 + 2) both land there, with false and true.
    const std::uint8_t selector = data[0];
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (selector % 7) {
    case 0: {
        const auto values = nvme::smartValues(rest);
        (void)NVMeSmartController::healthPercentage(values);
        if (!rest.empty())
            (void)nvme::criticalWarningMessages(rest[0]);
        (void)nvme::counterText(rest, rest.size());
        break;
    }
    case 1:
        (void)nvme::powerStates(rest);
        break;
    case 2: {
        // An odd length gives the second block the extra byte: 5 bytes split into 2 and 3.
        const std::size_t half = rest.size() / 2;
        const auto values = processATAAttributes(rest.subspan(0, half), rest.subspan(half), {}, (selector & 0x80) != 0);
        const SmartReport r(values, ATASmartController::healthPercentage(values), ATASmartController::reportStatus(values),
                            SmartReport::Kind::ata, std::nullopt, std::nullopt, QByteArray(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(half)),
                            std::nullopt);
        // No catch here, unlike case 5: a report built by the decoders has to decode from its own
        // JSON, so a CodingError ends the run as a failure.
        const tolvane::Json j = r;
        (void)SmartReport::decode(j);
        break;
    }
    case 3:
        (void)parseAttributePresets(QString::fromUtf8(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size())));
        break;
    case 4: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));
        // Without a newline `cut` is -1, for which left() returns the whole text, and the second
        // argument is empty.
        const auto cut = text.indexOf(QLatin1Char('\n'));
        (void)DriveDatabase::findSettings(text.left(cut), cut < 0 ? QString() : text.mid(cut + 1));
        break;
    }
    case 5: {
        // With exceptions off, malformed JSON comes back as a discarded value.
        const auto j = tolvane::Json::parse(rest.begin(), rest.end(), nullptr, false);
        if (j.is_discarded())
            break;
        try {
            (void)SmartReport::decode(j);
        } catch (const tolvane::CodingError&) {
        }
        break;
    }
    case 6: {
        // Zeroed first, so input shorter than the structure leaves a zero tail; longer input is
        // cut to its size.
        ATAIdentifyData id{};
        std::memcpy(&id, rest.data(), std::min(rest.size(), sizeof id));
        (void)ataDriveInfo(id);
        (void)ATASmartController::isIdentifyDataValid(id);
        break;
    }
    }
    return 0;
}
