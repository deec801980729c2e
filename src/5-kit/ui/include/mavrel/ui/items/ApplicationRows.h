#pragma once
// Checkable rows about an application: one file, one group of resources (indented, with a disclosure button and
// hover reports) and a taller setting row. Their check boxes report clicks; the group and setting rows' boxes
// follow the collection view's selection.
#include "mavrel/ui/collection/Models.h"
#include "mavrel/kit/MouseTracking.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QWidget>

#include <functional>

class QCheckBox;

namespace mavrel::ui {

class DisclosureButton;

// What the file and group rows answer when a layout offers them a frame: 300 by 26 at the offered origin.
QRectF applicationRowPreferredFrame(const QRectF& offered);

class ApplicationFileViewItem : public QWidget, public IndentableViewItem {
    Q_OBJECT
public:
    struct Model {
        QString title;
        ImageRef icon;
        QString size;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed) { return qHash(m.size, hashImage(m.icon, qHash(m.title, seed))); }
    };
    using Data = Model;
    static constexpr double height = 26, indentationInset = 16, preferredWidth = 300;
    explicit ApplicationFileViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    void setIndentationLevel(int level) override;
    double indent() const { return indent_; }
    std::function<void(bool)> selectionChanged;
    void selectPress();
    QCheckBox* checkButton;
    QLabel* titleLabel;
    QLabel* sizeLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageRef icon_;
    double indent_ = 0;
};

class ApplicationResourceGroupViewItem : public QWidget, public IndentableViewItem, public ExpandableOutlineItem, public SelectableViewItem {
    Q_OBJECT
public:
    struct Model {
        QString title;
        QString size;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed) { return qHashMulti(seed, m.title, m.size); }
    };
    using Data = Model;
    static constexpr double height = 26, indentationInset = 16;
    explicit ApplicationResourceGroupViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    void setIndentationLevel(int level) override;
    double indent() const { return indent_; }
    void setSelected(bool selected) override;
    void setHovered(bool hovered);
    // Without children the disclosure button is hidden.
    void setHasChildren(bool has) override;
    bool hasChildren = false;
    std::function<void(bool)> selectionChanged;
    std::function<void(bool)> expansionChanged;
    std::function<void(bool, ApplicationResourceGroupViewItem*)> hoverChanged;
    void selectPress();
    void disclosurePress();
    QCheckBox* checkButton;
    DisclosureButton* disclosureButton;
    QLabel* titleLabel;
    QLabel* sizeLabel;
    // The source of the hover reports: it lies over the row and lets every click through.
    kit::NSMouseTrackingView* trackingView;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateState();
    double indent_ = 0;
    bool selected_ = false;
};

class AppSettingViewItem : public QWidget, public SelectableViewItem {
    Q_OBJECT
public:
    struct Model {
        QString title;
        ImageRef icon;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed) { return hashImage(m.icon, qHash(m.title, seed)); }
    };
    using Data = Model;
    static constexpr double height = 72;
    explicit AppSettingViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    void setSelected(bool selected) override;
    std::function<void(bool)> selectionChanged;
    void selectPress();
    QCheckBox* checkButton;
    QLabel* titleLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ImageRef icon_;
    bool selected_ = false;
};

} // namespace mavrel::ui
