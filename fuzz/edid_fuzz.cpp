// Feeds arbitrary bytes to the EDID reader and to the registry properties made from it: every input must
// give a parsed block or an error, never a crash or an out-of-bounds read, and every text must be printable.
#include "mavrel/platform/graphics/Edid.h"
#include "mavrel/platform/graphics/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace mavrel::platform::graphics;

namespace {
void requirePrintable(const std::optional<QString>& text)
{
    if (!text)
        return;
    for (QChar c : *text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const EdidParseResult r = parseEdid(bytes);
    if (r.edid.has_value() == r.error.has_value() && !bytes.isEmpty())
        std::abort(); // exactly one of the two
    if (r.edid) {
        requirePrintable(r.edid->productName);
        requirePrintable(r.edid->serialText);
        requirePrintable(r.edid->unspecifiedText);
        (void)r.edid->physicalSizeMM();
        if (r.edid->manufacturerId.size() != 0 && r.edid->manufacturerId.size() != 3)
            std::abort();
    }
    DrmConnector c;
    c.name = QStringLiteral("card0-eDP-1");
    c.cardName = QStringLiteral("card0");
    c.type = QStringLiteral("eDP");
    c.status = QStringLiteral("connected");
    c.edid = bytes;
    (void)GraphicsRegistryProvider::displayProperties(c, Backlight{QStringLiteral("b"), QStringLiteral("raw"), 1, 0});
    return 0;
}
