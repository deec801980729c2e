// mavrel-inspect displays [--root DIR]: the active displays as DRM connectors describe them, with their
// parsed EDID, and the registry properties each display is built from.
#include "Inspect.h"

#include "mavrel/graphics/Display.h"
#include "mavrel/graphics/DisplayManager.h"
#include "mavrel/platform/graphics/Edid.h"
#include "mavrel/platform/graphics/Graphics.h"

using namespace mavrel;
using tolvane::Json;

namespace {

Json mode(const DisplayMode& m)
{
    Json j = {{"id", m.id}, {"width", m.width}, {"height", m.height}, {"isNative", m.isNative}, {"isDefault", m.isDefault}};
    if (m.refreshRate)
        j["refreshRate"] = *m.refreshRate;
    return j;
}

} // namespace

void inspectArea_displays(InspectRegistry& r)
{
    r["displays"] = InspectArea{
        "active displays with modes, EDID facts and backlight ([--root DIR])",
        [](const QStringList& args) -> Json {
            useRootArgument(args);
            const platform::graphics::GraphicsSource source;
            Json out = Json::object();
            Json connectors = Json::array();
            for (const auto& c : source.connectors()) {
                Json j = {{"name", c.name.toStdString()}, {"type", c.type.toStdString()}, {"status", c.status.toStdString()},
                          {"enabled", c.enabled}, {"builtIn", c.isBuiltIn()}, {"edidBytes", c.edid.size()}};
                const auto parsed = platform::graphics::parseEdid(c.edid);
                if (parsed.error)
                    j["edidError"] = platform::graphics::describe(*parsed.error).toStdString();
                connectors.push_back(std::move(j));
            }
            out["connectors"] = connectors;

            DisplayManager manager(DisplaySource::machine());
            manager.waitForRefreshes();
            Json displays = Json::array();
            for (const auto& d : manager.allDevices()) {
                Json j = Json::object();
                j["displayId"] = d->displayId;
                if (d->name)
                    j["name"] = *d->name;
                j["description"] = d->description;
                j["vendorId"] = d->vendorId;
                j["productId"] = d->productId;
                if (d->serialNumber)
                    j["serialNumber"] = *d->serialNumber;
                if (d->manufactureDate)
                    j["manufactureDate"] = *d->manufactureDate;
                j["isInternal"] = d->isInternal;
                j["isMain"] = d->isMain;
                j["isAsleep"] = d->isAsleep;
                j["screenSizeMM"] = {d->screenSize.width(), d->screenSize.height()};
                j["inches"] = d->inches;
                if (d->backlight)
                    j["backlight"] = *d->backlight;
                if (d->edid)
                    j["edidBytes"] = d->edid->size();
                Json modes = Json::array();
                for (const auto& m : d->displayModes)
                    modes.push_back(mode(m));
                j["modes"] = modes;
                if (d->currentDisplayMode)
                    j["currentMode"] = mode(*d->currentDisplayMode);
                displays.push_back(std::move(j));
            }
            out["displays"] = displays;
            if (!source.hasDrm())
                out["note"] = "No DRM on this machine (/sys/class/drm is absent): no display connector to read; "
                              "the GUI's screen list is not read by this tool.";
            else if (displays.empty())
                out["note"] = "No connected and enabled display.";
            return out;
        }};
}
