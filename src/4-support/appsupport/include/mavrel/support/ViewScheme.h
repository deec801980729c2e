#pragma once
// The colour scheme a view draws in, the settings rows' style and the editor's preview mode: what both the view
// kit and the widget views read of their surroundings.
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QVariant>

#include <QEvent>

#include <cstdint>

class QStyle;
class QWidget;

namespace mavrel {

enum class PanelTitleAlignment : uint8_t { leading, center, trailing };

enum class ColorScheme : uint8_t { light, dark };

struct SidebarSettingStyle {
    int pointSize = 13;
    QFont::Weight weight = QFont::Medium;
    QMargins padding{12, 10, 12, 10};
    QColor background;
    double vibrancyLevel = 0.5;
    double cornerRadius = 10;
};
// The second alternating content colour, full strength in the dark scheme, at alpha 0.25 otherwise.
SidebarSettingStyle sidebarSettingStyle(ColorScheme scheme, const QPalette& palette);

// The scheme a palette shows.
ColorScheme colorScheme(const QPalette& palette);
// The palette of a scheme: the given one when it already is of that scheme, else a palette of our own.
QPalette palette(ColorScheme scheme, const QPalette& environment);

// The application's widget style: `base` (the platform's own when null; taken over) with the frames of check boxes
// and radio buttons drawn in the palette's mid shade when the palette is dark, where the common styles darken the
// window colour for them and the frame vanishes.
QStyle* applicationStyle(QStyle* base = nullptr);

// The dynamic property `name` of `view` or of its nearest ancestor that has it; invalid when none has. Only
// widgets that carry dynamic properties are asked: views read their surroundings this way on every paint, and
// asking each ancestor by name would search its class's declared properties first.
QVariant inheritedProperty(const QWidget* view, const char* name);

// Whether a view is drawn as a preview inside the widget editor; views inherit it from their parents.
bool previewMode(const QWidget* view);
void setPreviewMode(QWidget* view, bool preview);

// What the desktop asks of every window's drawing: more contrast (its contrast setting), less transparency. Views
// whose surroundings say nothing of either draw by these.
struct DisplayOptions {
    bool increasedContrast = false;
    bool reduceTransparency = false;
    bool operator==(const DisplayOptions&) const = default;
};
DisplayOptions applicationDisplayOptions();
// A change is told to every widget (environmentChangeEvent) and redraws it (GUI thread).
void setApplicationDisplayOptions(DisplayOptions options);

// Sent to a widget when a value of its drawing environment that it finds in its surroundings changed (the palette
// excepted: Qt tells that): views that keep something made from it make it again.
QEvent::Type environmentChangeEvent();
// Tells `view` and everything inside it, and redraws them.
void tellEnvironmentChanged(QWidget* view);

} // namespace mavrel
