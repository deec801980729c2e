#include "mavrel/support/ViewScheme.h"

#include <QVariant>
#include <QWidget>

namespace mavrel {

namespace {
const char* const viewSchemePreviewProperty = "mavrelPreviewMode";
} // namespace

SidebarSettingStyle sidebarSettingStyle(ColorScheme scheme, const QPalette& palette)
{
    SidebarSettingStyle s;
    s.background = palette.color(QPalette::AlternateBase);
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
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness() ? ColorScheme::dark : ColorScheme::light;
}

QPalette palette(ColorScheme scheme, const QPalette& environment)
{
    if (colorScheme(environment) == scheme)
        return environment;
    QPalette p = environment;
    const bool dark = scheme == ColorScheme::dark;
    const QColor window = dark ? QColor(0x2B, 0x2B, 0x2E) : QColor(0xEE, 0xEE, 0xF0);
    const QColor base = dark ? QColor(0x1E, 0x1E, 0x21) : QColor(0xFF, 0xFF, 0xFF);
    const QColor alternate = dark ? QColor(0x34, 0x34, 0x38) : QColor(0xF4, 0xF5, 0xF5);
    const QColor text = dark ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1D, 0x1D, 0x1F);
    const QColor secondary = dark ? QColor(0x9A, 0x9A, 0xA0) : QColor(0x6E, 0x6E, 0x73);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::PlaceholderText, secondary);
    }
    return p;
}

bool previewMode(const QWidget* view)
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        const QVariant v = w->property(viewSchemePreviewProperty);
        if (v.isValid())
            return v.toBool();
    }
    return false;
}

void setPreviewMode(QWidget* view, bool preview)
{
    if (view)
        view->setProperty(viewSchemePreviewProperty, preview);
}

} // namespace mavrel
