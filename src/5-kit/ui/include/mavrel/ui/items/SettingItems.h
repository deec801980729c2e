#pragma once
// The settings table's generic row (which controls show follows from which fields the model has) and the
// switchable, selectable card of the optimizer's grid.
#include "mavrel/ui/collection/Models.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

namespace mavrel::ui {

class KeshSwitch;
class LineLimitedLabel;
class MavrelButtonView;

class SettingViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        enum class Style { top, center, bottom, single };
        enum class SliderAction { changed, startedChange, stoppedChange };
        struct Option {
            QString title;
            std::function<void()> callback;
            ImageRef image;
            // The callback takes no part; images compare by identity.
            bool operator==(const Option& o) const { return title == o.title && image == o.image; }
            friend size_t qHash(const Option& o, size_t seed = 0) { return hashImage(o.image, qHash(o.title, seed)); }
        };
        QString title;
        std::optional<QString> detailTitle;
        std::optional<QString> secondaryDetailTitle;
        std::vector<std::vector<Option>> options;
        std::vector<std::vector<Option>> secondaryOptions;
        std::function<void(bool)> switchAction;
        std::function<void(SliderAction, double)> sliderAction;
        std::optional<int> sliderTickSteps;
        std::optional<Option> pushAction;
        std::function<void()> removeAction;
        std::function<void(const QString&)> textAction;
        Style style = Style::single;
        bool isEnabled = true;
        // The switch, slider and text closures take no part; the remove action only by its presence.
        bool operator==(const Model& o) const;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 46;
    explicit SettingViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    const std::optional<Model>& model() const { return model_; }

    // Corners rounded and whether the separator shows, for a place in the group (y grows downwards).
    static unsigned roundedCorners(Model::Style style);
    static bool showsSeparator(Model::Style style) { return style == Model::Style::top || style == Model::Style::center; }
    // The option a pop-up entry's tag names: its index in the groups joined in order.
    static const Model::Option* optionAt(const std::vector<std::vector<Model::Option>>& groups, int tag);
    static void fillPopUp(QComboBox* box, const std::vector<std::vector<Model::Option>>& groups);
    static int optionCount(const std::vector<std::vector<Model::Option>>& groups);

    QLabel* titleLabel;
    QLabel* detailLabel;
    QLabel* secondaryDetailLabel;
    QComboBox* optionsButton;
    QComboBox* secondaryOptionsButton;
    KeshSwitch* switchButton;
    QSlider* slider;
    MavrelButtonView* pushButton;
    MavrelButtonView* removeButton;
    QLineEdit* inputTextField;
    BackgroundView* backgroundView;
    BackgroundView* separatorView;

    // The handlers the controls are wired to (also reached from tests).
    void sliderPress(Model::SliderAction phase);
    void optionButtonPress(int tag);
    void secondaryOptionButtonPress(int tag);
    void removePress();
    void switchButtonPress();
    void pushButtonPress();
    void textDidChange();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    using Option = Model::Option;
    std::optional<Model> model_;
};

class SettingCardViewItem : public QWidget, public SelectableViewItem {
    Q_OBJECT
public:
    struct Model {
        QString title;
        std::optional<QString> titleTooltip;
        std::optional<QString> subtitle;
        ImageRef image;
        bool hasCheckbox = false;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    struct Callbacks {
        std::function<void(bool)> checkSelectionChanged;
        std::function<void(bool)> switchSelectionChanged;
    };
    static constexpr double height = 70, imageLeadingWithoutCheckbox = 14, imageSize = 36;
    static constexpr int titleLines = 2;   // the subtitle takes one
    explicit SettingCardViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    const std::optional<Model>& data() const { return data_; }
    Callbacks callbacks;

    bool isSelected() const { return selected_; }
    void setSelected(bool selected) override;   // the check box follows
    // Where the image sits: after the check box when the card has one, else 14 from the leading edge.
    double imageLeading() const;

    QCheckBox* checkButton;
    KeshSwitch* switchButton;
    LineLimitedLabel* titleLabel;   // the whole title; two lines shown, the second ending in an ellipsis when cut
    QLabel* subtitleLabel;

    void checkButtonPress();
    void switchButtonPress();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateCheckState();
    std::optional<Model> data_;
    bool selected_ = false;
};

} // namespace mavrel::ui
