// The battery snapshot and the power sources of this machine, read once as a power-source change would.
#include "Inspect.h"

#include "mavrel/RegistryLookup.h"
#include "mavrel/system/Power.h"

using namespace mavrel;
using tolvane::Json;

namespace {
// Reads once and never registers for changes.
class NoNotifications : public PowerSourceNotifications {
public:
    uint32_t registerHandler(std::function<void()>, int&) override { return 1; }
    void cancel(int) override {}
};
} // namespace

void inspectArea_battery(InspectRegistry& r)
{
    r["battery"] = InspectArea{"battery snapshot and power sources [--root <fake machine tree>]", [](const QStringList& args) -> Json {
        const qsizetype at = args.indexOf(QStringLiteral("--root"));
        const platform::SystemRoot root = at >= 0 && at + 1 < args.size() ? platform::SystemRoot(args[at + 1]) : platform::platformContext()->root;
        auto info = std::make_shared<LinuxPowerSourceInfo>(root);
        Json out = Json::object();
        out["powerSources"] = info->sourceList().value_or(Json(nullptr));
        Power power(root == platform::platformContext()->root ? platform::platformContext()->registry : platform::Registry::makeLinux(root), info, std::make_shared<NoNotifications>());
        power.observer().readSources();
        const auto battery = power.battery.value();
        out["battery"] = battery ? Json(*battery) : Json(nullptr);
        return out;
    }};
}
