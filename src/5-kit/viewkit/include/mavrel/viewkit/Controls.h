#pragma once
// The kit's controls: the highlight button and the segmented control, the setting rows with their switch, and
// the help and info buttons.
#include "mavrel/kit/Bindings.h"
#include "mavrel/viewkit/Rules.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QSlider;

namespace mavrel::viewkit {

// A plain text button drawn twice (dimmed, then overlay-blended) over a rounded fill shown on hover and press.
class HighlightButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HighlightButton(const QString& text, QWidget* parent = nullptr);
    void setSelected(bool selected);
    void setHovered(bool hovered);
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }
    HighlightLook look() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_ = false;
    bool hovered_ = false;
};

// Evenly spread text segments, one of which is the current choice (kept by the owner through the binding).
class SegmentedControlView : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString name;
        int64_t id = 0;
    };
    SegmentedControlView(kit::Binding<int64_t> selected, std::optional<int64_t> hoveredSegment, std::vector<Segment> segments,
                         QWidget* parent = nullptr);
    std::optional<int64_t> hoveredSegment() const { return hovered_; }
    HighlightButton* button(int index) const;
    // Reads the binding again and restyles the segments.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovered(std::optional<int64_t> id);
    kit::Binding<int64_t> selected_;
    std::optional<int64_t> hovered_;
    std::vector<Segment> segments_;
    std::vector<HighlightButton*> buttons_;
};

// A round on/off switch.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The setting rows: a titled switch, and titled sliders over decimals ("%.2f") and whole numbers ("%lld").
class SettingRow : public QWidget {
    Q_OBJECT
public:
    explicit SettingRow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class BoolSettingView : public SettingRow {
    Q_OBJECT
public:
    BoolSettingView(kit::Binding<bool> value, const QString& title, bool disabled, QWidget* parent = nullptr);
    Switch* toggle() const { return switch_; }

private:
    Switch* switch_;
};

class FloatSliderSettingView : public SettingRow {
    Q_OBJECT
public:
    FloatSliderSettingView(kit::Binding<float> value, const QString& name, float lower, float upper, QWidget* parent = nullptr);
    QSlider* slider() const { return slider_; }
    QString valueText() const;
    // Moves the slider to a value of the range, as a drag would.
    void setPosition(float value);

private:
    static constexpr int steps = 10000;
    kit::Binding<float> value_;
    float lower_, upper_;
    QSlider* slider_;
    QLabel* text_;
};

class IntSliderSettingView : public SettingRow {
    Q_OBJECT
public:
    IntSliderSettingView(kit::Binding<int64_t> value, const QString& name, int64_t lower, int64_t upper, QWidget* parent = nullptr);
    QSlider* slider() const { return slider_; }
    QString valueText() const;
    // A slider position (as the single-precision slider reports it) written the way a drag writes it.
    void setPosition(double position);

private:
    kit::Binding<int64_t> value_;
    QSlider* slider_;
    QLabel* text_;
};

// A 16-point question mark that runs an action; the info form only explains itself in its tooltip.
class HelpButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HelpButton(std::function<void()> action = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A question mark that explains itself: hovering or clicking it shows its help as a tooltip.
class InfoPopoverButton : public HelpButton {
    Q_OBJECT
public:
    InfoPopoverButton(const QString& title, const QStringList& sections, QWidget* parent = nullptr);
    QString helpText() const { return help_; }
    // The help already joined (a title, then paragraphs after blank lines).
    void setHelpText(const QString& help);

protected:
    bool event(QEvent* event) override;

private:
    QString help_;
};

// The widest a help tip is drawn, in points: paragraphs wrap to it.
inline constexpr int helpTipWidth = 360;
// Shows `toolTip` of `anchor` (marked up as plainToolTip makes it) as a tip under the anchor (above where no room is
// left), its paragraphs wrapped at helpTipWidth (or the window's width when narrower), and the whole tip inside the
// anchor's window and its screen. The tip goes as a tooltip goes: when the pointer leaves the anchor.
void showHelpTip(QWidget* anchor);

} // namespace mavrel::viewkit
