#pragma once
// The entries outline's rows as widgets: the item cell (check box, icon, title, size, disclosure button) inside
// its row view (the rounded selection highlight), and the way other kinds of cells plug into the outline.
//
// How the outline uses a cell: it keeps one row view with one cell per kind and draws every row of that kind
// with it (set up, sized to the row, rendered), so a group of any size costs only the rows on screen. A click
// on a row is handed to the cell's button under the pointer (a QAbstractButton, clicked through), with the
// callbacks of that row set just before; the pointer over a row is reported through `hoverChanged`, and the
// outline answers with `setHoverHighlighted`.
#include "mavrel/resultsui/ResultCells.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace mavrel::ui {
class BackgroundView;
class DisclosureButton;
} // namespace mavrel::ui

namespace mavrel::resultsui {

// A cell whose hover look its owner switches (the pointer is tracked by the outline, not by the cell).
class HoverHighlightCellView {
public:
    virtual ~HoverHighlightCellView() = default;
    virtual void setHoverHighlighted(bool highlighted) = 0;
};

// What a cell reports: its check box (true when it ended on), its disclosure button (true when now open), and
// the pointer entering or leaving it.
struct GroupedResultsCellCallbacks {
    std::function<void(bool on)> selectionChanged;
    std::function<void(bool expanded)> expansionChanged;
    std::function<void(bool hovered, HoverHighlightCellView& cell)> hoverChanged;
};

class GroupedResultsItemCellView : public QWidget, public HoverHighlightCellView {
    Q_OBJECT
public:
    using Model = ItemCellModel;
    using Callbacks = GroupedResultsCellCallbacks;
    // Row heights: a single result, a sub-group with an icon, one without.
    static constexpr int height = 40;
    static constexpr int subgroupHeight = 46;
    static constexpr int compactHeight = 34;

    explicit GroupedResultsItemCellView(QWidget* parent = nullptr);
    // Applies the whole model; nothing of an earlier row stays. `isHovered` is not shown: see setHoverHighlighted.
    void setup(const Model& model);
    const Model& model() const { return model_; }
    void setHoverHighlighted(bool highlighted) override;
    // Where the row's pictures come from (the browser's cache); without one the row shows no icon.
    void setIconCache(ResultsIconCache* icons) { icons_ = icons; }
    // The pointer is over the row now (or no longer): reported only by a row that can open.
    void pointerOver(bool over);
    bool tracksHover() const { return model_.expandable; }

    void disclosurePress();
    void selectPress();

    QCheckBox* checkButton;
    QLabel* imageView;
    QLabel* textField;
    QLabel* sizeLabel;
    ui::DisclosureButton* disclosureButton;
    Callbacks callbacks;
    // The two title constraints of the layout: the title follows the icon, and stops before the disclosure button.
    bool titleToImageViewConstraint() const { return layout_.titleToImage; }
    bool titleToDisclosureConstraint() const { return layout_.titleToDisclosure; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutParts();
    Model model_;
    ItemCellLayout layout_;
    ResultsIconCache* icons_ = nullptr;
};

// The row around a cell: paints the rounded highlight while the outline has the row selected.
class GroupedResultsItemRowView : public QWidget {
    Q_OBJECT
public:
    explicit GroupedResultsItemRowView(QWidget* parent = nullptr);
    static constexpr int height = GroupedResultsItemCellView::height;
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // Takes the cell in; it fills the row.
    void setCell(QWidget* cell);
    QWidget* cell() const { return cell_; }
    ui::BackgroundView* backgroundView;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* cell_ = nullptr;
    bool selected_ = false;
};

// One kind of cell of the entries outline. The browser asks the kinds it was given, the last added first, and
// draws what none claims with the item cell.
struct GroupedResultsCellKind {
    // Whether this kind shows the node.
    std::function<bool(const uninstall::GroupedResultNode& node)> accepts;
    // A new cell widget; it must be a HoverHighlightCellView. The browser makes one per kind and keeps it.
    std::function<QWidget*()> make;
    // Shows the node in the cell and stores the browser's callbacks in it, to be called by its buttons.
    std::function<void(QWidget& cell, const uninstall::GroupedResultNode& node, const GroupedResultsCellCallbacks& callbacks)> setup;
    // The node's row height.
    std::function<int(const uninstall::GroupedResultNode& node)> height;
    // Whether the pointer over this node's row is reported (rows that can open).
    std::function<bool(const uninstall::GroupedResultNode& node)> tracksHover;
};

} // namespace mavrel::resultsui
