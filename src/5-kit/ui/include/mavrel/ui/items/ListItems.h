#pragma once
// Rows of lists rather than pages: a group of scan results with its three-state check box, a sidebar menu entry
// with its selection background, and the row that hosts a list's search field.
#include "mavrel/ui/collection/Models.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;


namespace mavrel::ui {

class SpinnerView;

// How the collection view is about to show an item.
enum class HighlightState { none = 0, forSelection = 1, forDeselection = 2, asDropTarget = 3 };

class GroupResultViewItem : public QWidget, public SelectableViewItem {
    Q_OBJECT
public:
    struct Model {
        QString title;
        std::optional<QString> subtitle;
        std::optional<QString> value;
        ImageRef image;
        Qt::CheckState selectionState = Qt::Unchecked;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    struct Callbacks {
        std::function<void(bool)> checkSelectionChanged;
    };
    static constexpr double height = 64;
    // The name's line (22 at the least) and the count's and size's (18), as tall as the application's font needs;
    // the row tall enough for the three of them.
    static int titleLineHeight();
    static int secondLineHeight();
    static double fittedHeight();
    explicit GroupResultViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    Callbacks callbacks;
    void setSelected(bool selected) override;
    bool isSelected() const { return selected_; }
    void setHighlightState(HighlightState state);
    // Selected, or about to be: the row paints its rounded highlight.
    static bool isHighlighted(bool selected, HighlightState state) { return selected || state == HighlightState::forSelection; }
    void checkButtonPress();
    // The count and size the second line is sized for besides the row's own (a list hands every row its widest):
    // the rows of one list then show their counts, and their sizes, in one size. Empty: the row's own alone.
    // Where the two would be cut side by side even at their least size, the size has a line under the count.
    void setSecondLineFit(const QString& subtitle, const QString& value);
    // The widest subtitle and value of the models, in the row's fonts.
    static std::pair<QString, QString> widestSecondLine(const std::vector<const Model*>& models);

    QCheckBox* checkButton;
    BackgroundView* backgroundView;
    QLabel* titleLabel;
    QLabel* subtitleLabel;
    QLabel* valueLabel;
    const ImageRef& image() const { return image_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateBackground();
    ImageRef image_;
    bool selected_ = false;
    HighlightState highlight_ = HighlightState::none;
    QString subtitleFit_, valueFit_;
};

class MenuViewItem : public QWidget, public SelectableViewItem {
    Q_OBJECT
public:
    struct Model {
        QString title;
        ImageRef icon;
        bool isEnabled = true;
        bool isLoading = false;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 46;
    explicit MenuViewItem(QWidget* parent = nullptr);
    ~MenuViewItem() override;
    void setup(const Model& model);
    void setSelected(bool selected) override;
    bool isSelected() const { return selected_; }
    QLabel* titleLabel;
    SpinnerView* loadingIndicator;
    // The selection background: made with the row, in the row only while it is selected.
    QWidget* backgroundView;
    double titleOpacity() const { return titleOpacity_; }
    bool iconEnabled() const { return iconEnabled_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateSelectionBackground();
    ImageRef icon_;
    double titleOpacity_ = 1;
    bool iconEnabled_ = true;
    bool selected_ = false;
};

class SearchViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        bool isEnabled = false;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed = 0) { return qHash(m.isEnabled, seed); }
    };
    using Data = Model;
    static std::optional<double> estimatedHeight(double, const Model& m) { return m.isEnabled ? 32.0 : 2.0; }
    explicit SearchViewItem(QWidget* parent = nullptr) : QWidget(parent) {}
    void setup(const Model& model) { isEnabled = model.isEnabled; }
    // Takes the list's own search field into the row: full width, 5 points above the row's bottom.
    void setField(QLineEdit* field);
    bool isEnabled = false;
    QLineEdit* field() const { return field_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QLineEdit> field_;
};

} // namespace mavrel::ui
