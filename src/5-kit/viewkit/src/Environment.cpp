/*
 * Reads and writes a widget's display settings, most of them held as properties under the keys
 * below. setRenderEnv stores just the values it is given, with enums as ints, and announces a
 * change when one of them differs. renderEnv goes the other way: it looks up an inherited value
 * for each key and falls back to the palette, the desktop's options, the window's state or
 * RenderEnv's defaults. Both sides must agree on the keys and on the int form of the enums.
 */
#include "mavrel/viewkit/Environment.h"

#include "mavrel/support/ViewScheme.h"

#include <QVariant>
#include <QWidget>

#include <cmath>

namespace mavrel::viewkit {

namespace {

constexpr const char* schemeKey = "mavrel.env.colorScheme";
constexpr const char* contrastKey = "mavrel.env.increasedContrast";
constexpr const char* transparencyKey = "mavrel.env.reduceTransparency";
constexpr const char* activeKey = "mavrel.env.windowActive";
constexpr const char* themeKey = "mavrel.env.panelTheme";
constexpr const char* alignmentKey = "mavrel.env.titleAlignment";
constexpr const char* providerKey = "mavrel.env.dataProvider";

QVariant inherited(const QWidget* w, const char* key)
{
    return inheritedProperty(w, key);
}

} // namespace

// Rounds down: 0.2 * 266 = 53.2 gives 53 for macOS, and 0.2 * 274 = 54.8 gives 54 for other
// themes.
double gridUnitWidth(PanelTheme theme)
{
    return std::floor(0.2 * (theme == PanelTheme::macOS ? 266.0 : 274.0));
}

RenderEnv renderEnv(const QWidget* w)
{
    RenderEnv env;
    if (!w)
        return env;
    env.previewMode = mavrel::previewMode(w);
    const QVariant scheme = inherited(w, schemeKey);
    env.colorScheme = scheme.isValid() ? ColorScheme(scheme.toInt()) : mavrel::colorScheme(w->palette());
    // Where the surroundings say nothing, the desktop's options hold.
    const DisplayOptions desktop = applicationDisplayOptions();
    const QVariant contrast = inherited(w, contrastKey);
    env.increasedContrast = contrast.isValid() ? contrast.toBool() : desktop.increasedContrast;
    const QVariant transparency = inherited(w, transparencyKey);
    env.reduceTransparency = transparency.isValid() ? transparency.toBool() : desktop.reduceTransparency;
    const QVariant active = inherited(w, activeKey);
    // A window that is not visible counts as active, so a widget read before its window is shown
    // does not come out as inactive.
    env.windowActive = active.isValid() ? active.toBool() : (!w->window()->isVisible() || w->isActiveWindow());
    // Theme, alignment and provider have no desktop option behind them; an invalid result leaves
    // the default from RenderEnv in place.
    if (const QVariant t = inherited(w, themeKey); t.isValid())
        env.panelTheme = PanelTheme(t.toInt());
    if (const QVariant a = inherited(w, alignmentKey); a.isValid())
        env.titleAlignment = PanelTitleAlignment(a.toInt());
    if (const QVariant p = inherited(w, providerKey); p.isValid())
        env.dataProvider = p.value<QObject*>();
    return env;
}

void setRenderEnv(QWidget* w, const RenderEnvValues& v)
{
    if (!w)
        return;
    bool changed = false;
    const auto set = [&](const char* key, const QVariant& value) {
        // An unset property reads as an invalid QVariant, so the first write counts as a change
        // even if it equals the inherited value.
        if (w->property(key) != value) {
            w->setProperty(key, value);
            changed = true;
        }
    };
    if (v.previewMode) {
        // Compared before the write below; afterwards the two would agree and the change would go
        // unannounced.
        changed = changed || mavrel::previewMode(w) != *v.previewMode;
        mavrel::setPreviewMode(w, *v.previewMode);
    }
    if (v.colorScheme)
        set(schemeKey, int(*v.colorScheme));
    if (v.increasedContrast)
        set(contrastKey, *v.increasedContrast);
    if (v.reduceTransparency)
        set(transparencyKey, *v.reduceTransparency);
    if (v.windowActive)
        set(activeKey, *v.windowActive);
    if (v.panelTheme)
        set(themeKey, int(*v.panelTheme));
    if (v.titleAlignment)
        set(alignmentKey, int(*v.titleAlignment));
    if (v.dataProvider)
        set(providerKey, QVariant::fromValue(*v.dataProvider));
    if (changed)
        tellEnvironmentChanged(w);
    else
        w->update();
}

void setRenderEnv(QWidget* w, const RenderEnv& e)
{
    // Writes the listed settings onto w even where e got them by inheritance or default.
    setRenderEnv(w, RenderEnvValues{e.previewMode, e.colorScheme, e.increasedContrast, e.reduceTransparency, e.windowActive,
                                    e.panelTheme, e.titleAlignment, e.dataProvider});
}

} // namespace mavrel::viewkit
