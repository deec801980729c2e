/*
 * Turns style values into Qt fonts, palettes and layouts for widget titles and values. The panel
 * style functions build TextStyle values, with variants for preview mode, and applyTextStyle puts
 * one on a label. makeWidgetFrame assembles the result: a bare row in the status context, or a
 * padded column with its own palette in a panel. Callers may supply their own title widgets
 * through the options; otherwise plain labels are made.
 */
#include "mavrel/monitor/data/WidgetStyle.h"

#include "mavrel/monitor/data/WidgetDragItem.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace mavrel {

QFont TextStyle::font(const QFont& base) const
{
    // Works on a copy, so attributes not set here, such as italics, carry over from the base font.
    QFont f = base;
    f.setPointSize(pointSize);
    f.setWeight(weight);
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

TextStyle panelDetailTitleStyle(bool preview)
{
    TextStyle s;
    s.pointSize = 10;
    s.weight = preview ? QFont::Normal : QFont::Light;
    s.colorRole = preview ? QPalette::PlaceholderText : QPalette::WindowText;
    // Outside the preview the detail title keeps the normal text role and gets its vibrancy level
    // instead of the placeholder colour.
    if (!preview)
        s.vibrancyLevel = 0.4;
    return s;
}

TextStyle panelValueStyle(bool preview)
{
    TextStyle s;
    s.pointSize = 12;
    s.weight = preview ? QFont::DemiBold : QFont::Medium;
    s.monospacedDigits = true;
    s.singleLine = true;
    return s;
}

void applyTextStyle(QLabel* label, const TextStyle& style)
{
    if (!label)
        return;
    // Plain text keeps a title such as "<b>" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font(label->font()));
    // Sets a palette role, not a fixed colour, so the label follows later palette changes,
    // including the one makeWidgetFrame makes.
    label->setForegroundRole(style.colorRole);
    label->setWordWrap(!style.singleLine);
}

// Light and dark override the surroundings; only system follows them.
ColorScheme resolvedColorScheme(PanelAppearanceMode mode, ColorScheme environment)
{
    switch (mode) {
    case PanelAppearanceMode::light: return ColorScheme::light;
    case PanelAppearanceMode::dark: return ColorScheme::dark;
    case PanelAppearanceMode::system: return environment;
    }
    return environment;
}

bool panelAnimates(const PanelStyleValues& style, bool preview) { return style.animate || preview; }

namespace {

// The returned widget is always a QLabel, which the static_cast in makeWidgetFrame depends on.
QWidget* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

Qt::Alignment alignmentOf(PanelTitleAlignment a)
{
    switch (a) {
    // Leading and trailing follow the layout direction, so they swap sides in right-to-left
    // layouts.
    case PanelTitleAlignment::leading: return Qt::AlignLeading | Qt::AlignVCenter;
    case PanelTitleAlignment::center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case PanelTitleAlignment::trailing: return Qt::AlignTrailing | Qt::AlignVCenter;
    }
    return Qt::AlignLeading;
}

} // namespace

QWidget* makeWidgetFrame(QWidget* content, const WidgetFrameOptions& options, QWidget* parent)
{
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("widgetFrame"));
    const bool withTitle = options.showTitle && options.title.has_value();
    // The status form returns early: it uses neither the padding nor the appearance mode, and its
    // title gets no object name.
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
        // The supplied function must return a widget, since the object name is set on it without a
        // check.
        if (options.panelTitleRow) {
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
    // Content may be null, which leaves a frame with at most a title; stretch 1 gives the content
    // the spare height.
    if (content)
        column->addWidget(content, 1);
    // The scheme is read from the parent where there is one, so system mode matches what surrounds
    // the frame.
    const ColorScheme environment = colorScheme(parent ? parent->palette() : frame->palette());
    frame->setPalette(palette(resolvedColorScheme(options.style.appearanceMode, environment), frame->palette()));
    frame->setAutoFillBackground(false);
    return frame;
}

} // namespace mavrel
