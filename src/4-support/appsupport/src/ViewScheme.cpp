/*
 * Tells light palettes from dark ones, builds a palette for either scheme and spreads display
 * settings to widgets. colorScheme is the common test: palette uses it to keep a fitting
 * environment as it is, and the indicator style uses it to add outlines on dark palettes only.
 * Display options sit in one static value, and a change is announced by a custom event sent down
 * the widget trees. Preview mode works the other way round: it is a dynamic property that a widget
 * looks up through its ancestors.
 */
#include "mavrel/support/ViewScheme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

namespace mavrel {

namespace {
const char* const viewSchemePreviewProperty = "mavrelPreviewMode";

// Lets the wrapped style draw everything, then adds a thin outline to check boxes and radio
// buttons when the palette is dark.
class FramedIndicatorStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the base style, so the caller must not delete it.
    explicit FramedIndicatorStyle(QStyle* base) : QProxyStyle(base) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
        // The test for a missing option must stand before the palette is read from it.
        if ((!box && element != PE_IndicatorRadioButton) || !option || colorScheme(option->palette) != ColorScheme::dark)
            return;
        // About 3:1 on the dark window, as the web guidelines ask of a control's boundary.
        const bool enabled = option->state & State_Enabled;
        // The colour comes from the active group whatever the state; a disabled control is told
        // apart by half opacity instead.
        QColor frame = option->palette.color(QPalette::Active, QPalette::Mid);
        if (!enabled)
            frame.setAlphaF(0.5f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(frame, 1));
        painter->setBrush(Qt::NoBrush);
        // A pen one unit wide straddles its path, so the inset of half a unit keeps the line
        // inside the rectangle: a width of 16 gives a path from 0.5 to 15.5 and a stroke from 0 to
        // 16.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (box)
            painter->drawRoundedRect(r, 2, 2);
        else
            painter->drawEllipse(r);
        painter->restore();
    }
};
} // namespace

QStyle* applicationStyle(QStyle* base)
{
    return new FramedIndicatorStyle(base);
}

SidebarSettingStyle sidebarSettingStyle(ColorScheme scheme, const QPalette& palette)
{
    SidebarSettingStyle s;
    s.background = palette.color(QPalette::AlternateBase);
    // Dark gets the opaque colour and no vibrancy, light a quarter-opaque colour and vibrancy of
    // one half.
    if (scheme == ColorScheme::dark) {
        s.vibrancyLevel = 0;
    } else {
        s.background.setAlphaF(0.25f);
        s.vibrancyLevel = 0.5;
    }
    return s;
}

ColorScheme colorScheme(const QPalette& p)
{
    // A window darker than its text means dark; equal lightness counts as light.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness() ? ColorScheme::dark : ColorScheme::light;
}

QPalette palette(ColorScheme scheme, const QPalette& environment)
{
    // A palette already of the wanted scheme is returned whole, so its own colours survive.
    // Otherwise the roles set below are replaced in a copy, and roles not named there keep the
    // environment's colours.
    if (colorScheme(environment) == scheme)
        return environment;
    QPalette p = environment;
    const bool dark = scheme == ColorScheme::dark;
    // Window and text must stay on the proper sides of the colorScheme test, about 44 against 242
    // in dark and 239 against 30 in light. Otherwise the finished palette would be read as the
    // opposite scheme.
    const QColor window = dark ? QColor(0x2B, 0x2B, 0x2E) : QColor(0xEE, 0xEE, 0xF0);
    const QColor base = dark ? QColor(0x1E, 0x1E, 0x21) : QColor(0xFF, 0xFF, 0xFF);
    const QColor alternate = dark ? QColor(0x34, 0x34, 0x38) : QColor(0xF4, 0xF5, 0xF5);
    const QColor button = dark ? QColor(0x3A, 0x3A, 0x3D) : QColor(0xF6, 0xF6, 0xF7);
    const QColor text = dark ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1D, 0x1D, 0x1F);
    const QColor secondary = dark ? QColor(0x9A, 0x9A, 0xA0) : QColor(0x62, 0x62, 0x67);
    // Dimmed, never brighter than enabled text; about 3:1 on the window, as the web guidelines ask of inactive
    // parts that are still to be recognised.
    const QColor disabled = dark ? QColor(0x80, 0x80, 0x86) : QColor(0x80, 0x80, 0x85);
    // The bevel shades a style draws with (an etched disabled text, frames, the off track of a switch): near the
    // window's own colour in dark, so that nothing disabled is drawn lighter than what is enabled.
    const QColor light = dark ? QColor(0x4A, 0x4A, 0x4E) : QColor(Qt::white);
    const QColor midlight = dark ? QColor(0x42, 0x42, 0x46) : QColor(0xF4, 0xF4, 0xF6);
    const QColor mid = dark ? QColor(0x6A, 0x6A, 0x70) : QColor(0xA0, 0xA0, 0xA6);
    const QColor darkShade = dark ? QColor(0x18, 0x18, 0x1A) : QColor(0x80, 0x80, 0x86);
    const QColor highlight = dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    const QColor link = dark ? QColor(64, 156, 255) : QColor(0, 102, 204);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::WindowText, off ? disabled : text);
        p.setColor(group, QPalette::Text, off ? disabled : text);
        p.setColor(group, QPalette::ButtonText, off ? disabled : text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::PlaceholderText, off ? disabled : secondary);
        p.setColor(group, QPalette::Light, light);
        p.setColor(group, QPalette::Midlight, midlight);
        p.setColor(group, QPalette::Mid, mid);
        p.setColor(group, QPalette::Dark, darkShade);
        p.setColor(group, QPalette::Shadow, dark ? QColor(Qt::black) : QColor(0x50, 0x50, 0x55));
        // A disabled selection turns grey instead of keeping the accent colour.
        p.setColor(group, QPalette::Highlight, off ? mid : highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, dark ? alternate : QColor(0xFF, 0xFF, 0xDC));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, link);
        p.setColor(group, QPalette::BrightText, Qt::white);
    }
    return p;
}

QVariant inheritedProperty(const QWidget* view, const char* name)
{
    const QByteArrayView key(name);
    // The nearest widget that has the property decides, even if its value is false, so an inner
    // view can override an outer one. The names are compared because a false value must still
    // count as present. The walk also passes from a dialog to its parent window; a null view
    // yields an invalid value.
    for (const QWidget* w = view; w; w = w->parentWidget())
        for (const QByteArray& present : w->dynamicPropertyNames())
            if (present == key)
                return w->property(name);
    return {};
}

bool previewMode(const QWidget* view)
{
    // An invalid value converts to false, so preview mode is off unless some ancestor turns it on.
    return inheritedProperty(view, viewSchemePreviewProperty).toBool();
}

void setPreviewMode(QWidget* view, bool preview)
{
    if (view)
        view->setProperty(viewSchemePreviewProperty, preview);
}

namespace {
DisplayOptions& displayOptions()
{
    static DisplayOptions options;
    return options;
}
} // namespace

DisplayOptions applicationDisplayOptions() { return displayOptions(); }

void setApplicationDisplayOptions(DisplayOptions options)
{
    // Setting equal options again sends no events and causes no repaint.
    if (options == displayOptions())
        return;
    // Stored before anyone is told, so event handlers already read the new options.
    displayOptions() = options;
    // Without a widget application there is nobody to tell, but the options stay stored for later
    // readers.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Windows inside others are reached through them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            tellEnvironmentChanged(w);
}

QEvent::Type environmentChangeEvent()
{
    // Kept static because each registration reserves another event number; senders and handlers
    // must compare the same one.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void tellEnvironmentChanged(QWidget* view)
{
    if (!view)
        return;
    // sendEvent delivers before it returns, so the event can live on the stack and the view has
    // finished reacting when its children are listed.
    QEvent event(environmentChangeEvent());
    QCoreApplication::sendEvent(view, &event);
    view->update();
    // Children as they are after the view took it in: a view may make its content again.
    for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        tellEnvironmentChanged(child);
}

} // namespace mavrel
