// The uninstaller's findings on this machine, read only: every application with how it is removed and its
// leftovers with their measured sizes. Nothing is deleted.
#include "Inspect.h"

#include "mavrel/uninstall/ApplicationScanner.h"

#include <atomic>

using namespace mavrel::uninstall;
using tolvane::Json;

namespace {

// There is no default case, so a compiler can warn when a new source is added without a name here.
// Until it gets one, such a value falls through to "unmanaged".
const char* inspectSourceName(ApplicationSource s)
{
    switch (s) {
    case ApplicationSource::user: return "user";
    case ApplicationSource::package: return "package";
    case ApplicationSource::flatpak: return "flatpak";
    case ApplicationSource::snap: return "snap";
    case ApplicationSource::unmanaged: break;
    }
    return "unmanaged";
}

} // namespace

void inspectArea_uninstaller(InspectRegistry& r)
{
    // The closing false is needsPlatform: main then skips installDefaults for this area, and the
    // scan gets its paths from UninstallPaths::native() instead.
    r["uninstaller"] = InspectArea{"applications and their leftovers, as the uninstaller lists them (read only)", [](const QStringList&) -> Json {
        // Nothing in this function sets the flag; it is there because scanNow takes one.
        std::atomic<bool> stop{false};
        const auto result = ApplicationScanner::scanNow(UninstallPaths::native(), {}, stop);
        Json apps = Json::array();
        for (const auto& a : result.applications) {
            Json leftovers = Json::array();
            // The groups are flattened into one list, so each file carries its group's category:
            // two groups of 3 and 2 files give 5 entries.
            for (const auto& g : a.allResources())
                for (const auto& l : g.files)
                    leftovers.push_back({{"path", l.path.toStdString()}, {"category", ApplicationResourceGroup::localizedName(g.category).toStdString()},
                                         {"system", l.system}, {"bytes", l.size}});
            apps.push_back({{"identifier", a.application.identifier.toStdString()}, {"name", a.application.name.toStdString()},
                            {"source", inspectSourceName(a.application.source)}, {"package", a.application.package.toStdString()},
                            {"leftovers", std::move(leftovers)}});
        }
        // A scan failure is reported as text beside the applications that were found, not thrown,
        // so main still prints the result and exits with 0.
        return Json{{"applications", std::move(apps)}, {"failure", result.failure.toStdString()}};
    }, false};
}
