// The machine description and the small system summary of this machine (or of --fixture <file>).
#include "Inspect.h"

#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/SystemSummary.h"

#include <QFileInfo>

#include <stdexcept>

using namespace mavrel;
using tolvane::Json;

void inspectArea_system(InspectRegistry& r)
{
    r["system"] = InspectArea{"machine description and system summary [--fixture <machine.json> | --root <fake machine tree>]", [](const QStringList& args) -> Json {
        // Either no arguments or exactly an option and its path pass: "--fixture" alone has size 1
        // and throws. The size is tested before args[0] is touched, and the checks below rely on
        // it when they use args[1].
        if (!args.isEmpty() && (args.size() != 2 || (args[0] != QLatin1String("--fixture") && args[0] != QLatin1String("--root"))))
            throw std::invalid_argument("expected nothing, --fixture <machine.json> or --root <fake machine tree>");
        if (!args.isEmpty() && !QFileInfo::exists(args[1]))
            throw std::invalid_argument("no such file or folder: " + args[1].toStdString());
        SystemPlatform platform = args.isEmpty() ? SystemPlatform::current()
            : args[0] == QLatin1String("--fixture") ? SystemPlatform::fromFixtureFile(args[1])
                                                    : SystemPlatform::linux(platform::SystemRoot(args[1]));
        // Both descriptions are built from the one platform object, so they describe the same
        // machine, whether live, fixture or tree.
        const auto info = SystemInfo::build(platform);
        Json out = {{"systemInfo", info->toJson()}};
        const kit::SystemInfo summary = kit::SystemInfo::read(platform);
        Json s = summary;
        // Added by hand because it is worked out from the device type; the converted summary is
        // copied into s first so that the key can be set.
        s["isPortable"] = deviceType::isPortable(summary.deviceType);
        out["summary"] = s;
        return out;
    }};
}
