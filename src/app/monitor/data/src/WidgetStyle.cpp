/*
 * Turns style settings into Qt fonts, palettes and label properties, and builds the frame around a
 * widget's content and optional title. makeWidgetFrame ties these together: it styles a plain
 * title with applyTextStyle, reads the surrounding scheme with colorScheme, settles the panel's
 * scheme with resolvedColorScheme and gives the frame a matching palette. Status frames return
 * early, without padding or a palette of their own. Nothing here keeps state between calls.
 */
#include "mavrel/monitor/data/WidgetStyle.h"

#include "mavrel/monitor/data/WidgetDragItem.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace mavrel {

// Starts from the base font, so the family and attributes not set here, such as italics, carry
// over.
QFont TextStyle::font(const QFont& base) const
{
    QFont f = base;
    f.setPointSize(pointSize);
    f.setWeight(weight);
    // The base family stays second in the list, as the fallback when the first is not installed or
    // lacks a glyph.
    if (monospacedDigits) {
        // Qt has no tabular-figures switch; the bundled sans face has equal-width digits.
        f.setFamilies({QStringLiteral("DejaVu Sans"), f.family()});
    }
    return f;
}

TextStyle panelTitleStyle(bool preview)
{
    TextStyle s;
    s.pointSize = 12;
    s.weight = preview ? QFont::Medium : QFont::Normal;
    s.singleLine = true;
    return s;
}

// singleLine is left at the default of TextStyle, so whether a long detail title wraps is decided
// there.
TextStyle panelDetailTitleStyle(bool preview)
{
    TextStyle s;
    s.pointSize = 10;
    s.weight = preview ? QFont::Normal : QFont::Light;
    s.colorRole = preview ? QPalette::PlaceholderText : QPalette::WindowText;
    if (!preview)
        s.vibrancyLevel = 0.4;
    return s;
}

TextStyle panelValueStyle(bool preview)
{
    TextStyle s;
    s.pointSize = 12;
    s.weight = preview ? QFont::DemiBold : QFont::Medium;
    // Equal-width digits keep a value from shifting sideways as its numbers change.
    s.monospacedDigits = true;
    s.singleLine = true;
    return s;
}

void applyTextStyle(QLabel* label, const TextStyle& style)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font(label->font()));
    // A role rather than a fixed colour lets the label follow a palette set later, as
    // makeWidgetFrame does after adding the title.
    label->setForegroundRole(style.colorRole);
    label->setWordWrap(!style.singleLine);
}

SidebarSettingStyle sidebarSettingStyle(ColorScheme scheme, const QPalette& palette)
{
    SidebarSettingStyle s;
    s.background = palette.color(QPalette::AlternateBase);
    if (scheme == ColorScheme::dark) {
        s.vibrancyLevel = 0;
    } else {
        // Replaces the alpha of the palette colour; the dark branch keeps that colour exactly as
        // given.
        s.background.setAlphaF(0.25f);
        s.vibrancyLevel = 0.5;
    }
    return s;
}

ColorScheme resolvedColorScheme(PanelAppearanceMode mode, ColorScheme environment)
{
    switch (mode) {
    case PanelAppearanceMode::light: return ColorScheme::light;
    case PanelAppearanceMode::dark: return ColorScheme::dark;
    case PanelAppearanceMode::system: return environment;
    }
    // Reached only when mode holds a value outside the enumerators, which is then treated like
    // system.
    return environment;
}

// Judges a palette by contrast. With the dark colours set in palette(), the window's lightness is
// about 44 and the text's 242, so the result is dark; equal lightness counts as light.
ColorScheme colorScheme(const QPalette& p)
{
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness() ? ColorScheme::dark : ColorScheme::light;
}

QPalette palette(ColorScheme scheme, const QPalette& environment)
{
    // A palette that already reads as the wanted scheme is returned untouched, which keeps the
    // environment's own colours. The fixed colours below serve only to switch scheme.
    if (colorScheme(environment) == scheme)
        return environment;
    // Copying first keeps the roles not set below, such as LinkVisited.
    QPalette p = environment;
    const bool dark = scheme == ColorScheme::dark;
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
    // Setting a colour for one group leaves the other groups as they were, so all three are
    // written; otherwise colours of the opposite scheme would remain in inactive windows or
    // disabled controls.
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
        // A disabled selection loses the accent colour and takes the grey of mid.
        p.setColor(group, QPalette::Highlight, off ? mid : highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, dark ? alternate : QColor(0xFF, 0xFF, 0xDC));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, link);
        p.setColor(group, QPalette::BrightText, Qt::white);
    }
    return p;
}

// A preview animates even when the style has animation turned off.
bool panelAnimates(const PanelStyleValues& style, bool preview) { return style.animate || preview; }

namespace {

QWidget* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// Leading and trailing are logical sides that QLabel mirrors: leading is left in a left-to-right
// layout and right in a right-to-left one.
Qt::Alignment alignmentOf(PanelTitleAlignment a)
{
    switch (a) {
    case PanelTitleAlignment::leading: return Qt::AlignLeading | Qt::AlignVCenter;
    case PanelTitleAlignment::center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case PanelTitleAlignment::trailing: return Qt::AlignTrailing | Qt::AlignVCenter;
    }
    return Qt::AlignLeading;
}

} // namespace

// Both content and parent may be null. Without a parent the caller owns the returned frame;
// widgets added to its layout become its children and are deleted with it.
QWidget* makeWidgetFrame(QWidget* content, const WidgetFrameOptions& options, QWidget* parent)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("widgetFrame"));
    // Asking for a title is not enough: there must also be a value, which is what makes
    // dereferencing options.title below valid.
    const bool withTitle = options.showTitle && options.title.has_value();
    if (options.context == WidgetContext::status) {
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        if (withTitle) {
            QWidget* label = options.statusTitleLabel ? options.statusTitleLabel(*options.title) : plainLabel(*options.title, frame);
            row->addWidget(label, 0, Qt::AlignVCenter);
        }
        if (content)
            row->addWidget(content, 1, Qt::AlignVCenter);
        return frame;
    }
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(options.style.innerWidgetPadding);
    column->setSpacing(0);
    if (withTitle) {
        QWidget* row = nullptr;
        if (options.panelTitleRow) {
            // The supplied row must not be null, since it is used unchecked below, and any object
            // name it has is replaced.
            row = options.panelTitleRow(*options.title, options.symbol, options.style.titleAlignment);
        } else {
            auto* label = static_cast<QLabel*>(plainLabel(*options.title, frame));
            applyTextStyle(label, panelTitleStyle(previewMode(parent)));
            label->setAlignment(alignmentOf(options.style.titleAlignment));
            row = label;
        }
        row->setObjectName(QStringLiteral("widgetTitle"));
        column->addWidget(row);
    }
    if (content)
        column->addWidget(content, 1);
    // The environment is read before the frame's palette is replaced. In a dark window, mode light
    // gives the frame light colours, while mode system resolves to dark.
    const ColorScheme environment = colorScheme(parent ? parent->palette() : frame->palette());
    frame->setPalette(palette(resolvedColorScheme(options.style.appearanceMode, environment), frame->palette()));
    // The frame paints no background itself; its palette matters through the child widgets that
    // inherit it.
    frame->setAutoFillBackground(false);
    return frame;
}

} // namespace mavrel
