// The machine description and the small system summary of this machine (or of --fixture <file>).
#include "Inspect.h"

#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/SystemSummary.h"

using namespace mavrel;
using tolvane::Json;

void inspectArea_system(InspectRegistry& r)
{
    r["system"] = InspectArea{"machine description and system summary [--fixture <machine.json> | --root <fake machine tree>]", [](const QStringList& args) -> Json {
        const qsizetype at = args.indexOf(QStringLiteral("--fixture"));
        const qsizetype rootAt = args.indexOf(QStringLiteral("--root"));
        SystemPlatform platform = at >= 0 && at + 1 < args.size()
            ? SystemPlatform::fromFixtureFile(args[at + 1])
            : (rootAt >= 0 && rootAt + 1 < args.size() ? SystemPlatform::linux(platform::SystemRoot(args[rootAt + 1]))
                                                       : SystemPlatform::current());
        const auto info = SystemInfo::build(platform);
        Json out = {{"systemInfo", info->toJson()}};
        const kit::SystemInfo summary = kit::SystemInfo::read(platform);
        Json s = summary;
        s["isPortable"] = deviceType::isPortable(summary.deviceType);
        out["summary"] = s;
        return out;
    }};
}
