#pragma once
// The render environment of views: what a view's surroundings decide about its drawing. Each value is kept as a
// property on the widget that sets it and found by walking up the parent chain, so a panel or the editor sets it
// once and every widget inside reads it.
#include "mavrel/support/ViewScheme.h"

#include <QPointer>

#include <optional>

class QObject;
class QWidget;

namespace mavrel::viewkit {

enum class PanelTheme : uint8_t { macOS, minimal };

// The bar length and strip unit of panel rows: a fifth of the theme's panel width, rounded down.
double gridUnitWidth(PanelTheme theme);

struct RenderEnv {
    bool previewMode = false;
    ColorScheme colorScheme = ColorScheme::light;
    bool increasedContrast = false;
    bool reduceTransparency = false;
    bool windowActive = true;
    PanelTheme panelTheme = PanelTheme::macOS;
    PanelTitleAlignment titleAlignment = PanelTitleAlignment::leading;
    QObject* dataProvider = nullptr; // the widget data provider of the panel or the editor

    double gridUnitWidth() const { return viewkit::gridUnitWidth(panelTheme); }
    bool dark() const { return colorScheme == ColorScheme::dark; }
};

// Values a widget sets for itself and everything inside it; fields left empty are inherited.
struct RenderEnvValues {
    std::optional<bool> previewMode;
    std::optional<ColorScheme> colorScheme;
    std::optional<bool> increasedContrast;
    std::optional<bool> reduceTransparency;
    std::optional<bool> windowActive;
    std::optional<PanelTheme> panelTheme;
    std::optional<PanelTitleAlignment> titleAlignment;
    std::optional<QObject*> dataProvider;
};

// The environment in force at a widget. The colour scheme, when no ancestor sets one, follows the widget's
// palette; contrast and transparency the desktop's display options (applicationDisplayOptions); the window's active
// state, when none sets it, follows the window.
RenderEnv renderEnv(const QWidget* widget);
// A value that changed is told to the widget and everything inside it (environmentChangeEvent).
void setRenderEnv(QWidget* widget, const RenderEnvValues& values);
// Sets every field.
void setRenderEnv(QWidget* widget, const RenderEnv& env);

} // namespace mavrel::viewkit
