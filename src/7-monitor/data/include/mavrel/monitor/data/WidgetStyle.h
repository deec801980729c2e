#pragma once
// The common look of widget views: the text styles of a panel widget's title, detail title and value; the frame
// of a widget for its context (title row, inner padding and colour scheme in a panel, title label in a status
// item); whether a panel widget animates its value changes. The colour scheme and the settings rows' style are
// the support layer's (ViewScheme.h).
#include "mavrel/monitor/data/WidgetVocabulary.h"
#include "mavrel/support/ViewScheme.h"

#include <QFont>
#include <QMargins>
#include <QPalette>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace mavrel {

enum class PanelAppearanceMode : uint8_t { light, dark, system };

// What the style helpers read of a panel's style (the panel model supplies it).
struct PanelStyleValues {
    PanelTitleAlignment titleAlignment = PanelTitleAlignment::leading;
    PanelAppearanceMode appearanceMode = PanelAppearanceMode::system;
    bool animate = true;
    QMargins innerWidgetPadding{10, 7, 10, 7}; // left, top, right, bottom
};

struct TextStyle {
    int pointSize = 12;
    QFont::Weight weight = QFont::Normal;
    QPalette::ColorRole colorRole = QPalette::WindowText;
    bool singleLine = false;
    bool monospacedDigits = false;
    // Blend level of the view kit's vibrancy (overlay blend, opacity 1); none when not applied.
    std::optional<double> vibrancyLevel;

    QFont font(const QFont& base = QFont()) const;
    bool operator==(const TextStyle&) const = default;
};

TextStyle panelTitleStyle(bool preview);       // 12 pt, medium in preview, regular live, one line
TextStyle panelDetailTitleStyle(bool preview); // 10 pt; preview: regular, secondary colour; live: light, primary, vibrancy 0.4
TextStyle panelValueStyle(bool preview);       // 12 pt, semibold / medium, tabular digits, primary, one line
// Sets a label's font, colour and line mode; outside text stays plain text.
void applyTextStyle(QLabel* label, const TextStyle& style);


// The scheme a panel widget draws in: its appearance's, or the surroundings' for `system`.
ColorScheme resolvedColorScheme(PanelAppearanceMode mode, ColorScheme environment);
// Value changes animate when the panel asks for it, and always in the editor's previews.
bool panelAnimates(const PanelStyleValues& style, bool preview);

// The title row of a panel widget and the title label of a status widget; the view components supply their
// own, and a plain label (plain text) stands in until then.
using PanelTitleRowFactory = std::function<QWidget*(const QString& title, const std::optional<QString>& symbol, PanelTitleAlignment)>;
using StatusTitleLabelFactory = std::function<QWidget*(const QString& title)>;

struct WidgetFrameOptions {
    std::optional<QString> title;
    std::optional<QString> symbol; // not used in a status item
    bool showTitle = true;
    WidgetContext context = WidgetContext::panel;
    PanelStyleValues style;
    PanelTitleRowFactory panelTitleRow;
    StatusTitleLabelFactory statusTitleLabel;
};
// Frames a widget's content for its context; the content becomes a child of the returned frame.
QWidget* makeWidgetFrame(QWidget* content, const WidgetFrameOptions& options, QWidget* parent = nullptr);

} // namespace mavrel
