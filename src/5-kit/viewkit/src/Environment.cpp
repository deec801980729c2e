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
    env.increasedContrast = inherited(w, contrastKey).toBool();
    env.reduceTransparency = inherited(w, transparencyKey).toBool();
    const QVariant active = inherited(w, activeKey);
    env.windowActive = active.isValid() ? active.toBool() : (!w->window()->isVisible() || w->isActiveWindow());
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
    if (v.previewMode)
        mavrel::setPreviewMode(w, *v.previewMode);
    if (v.colorScheme)
        w->setProperty(schemeKey, int(*v.colorScheme));
    if (v.increasedContrast)
        w->setProperty(contrastKey, *v.increasedContrast);
    if (v.reduceTransparency)
        w->setProperty(transparencyKey, *v.reduceTransparency);
    if (v.windowActive)
        w->setProperty(activeKey, *v.windowActive);
    if (v.panelTheme)
        w->setProperty(themeKey, int(*v.panelTheme));
    if (v.titleAlignment)
        w->setProperty(alignmentKey, int(*v.titleAlignment));
    if (v.dataProvider)
        w->setProperty(providerKey, QVariant::fromValue(*v.dataProvider));
    w->update();
}

void setRenderEnv(QWidget* w, const RenderEnv& e)
{
    setRenderEnv(w, RenderEnvValues{e.previewMode, e.colorScheme, e.increasedContrast, e.reduceTransparency, e.windowActive,
                                    e.panelTheme, e.titleAlignment, e.dataProvider});
}

} // namespace mavrel::viewkit
