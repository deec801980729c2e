#pragma once
// The browser's group list: the kit's collection view with one section whose row 0 is the search row (the list's
// own search field) and whose row k + 1 is the group row of group k, with its check box, entry count and size.
// Row positions are those of GroupedResultsState::highlightedGroupIndex.
#include <mavrel/uninstall/GroupedResults.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QImage;
class QLineEdit;

namespace mavrel::ui {
class CollectionView;
class CollectionViewDataSource;
struct IndexPath;
} // namespace mavrel::ui

namespace mavrel::resultsui {

class GroupedResultsListViewController : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        // A group row's check box: true when it ended on.
        std::function<void(const uninstall::GroupedResultNode::Ptr& group, bool on)> selectionDidChange;
        // A group row was clicked: its row position.
        std::function<void(std::optional<int> row)> highlightDidChange;
    };
    GroupedResultsListViewController(std::function<uninstall::GroupedResultsState&()> state, QWidget* parent = nullptr);
    Callbacks callbacks;
    // A group's picture for its row.
    std::function<std::shared_ptr<const QImage>(const uninstall::GroupedResultNode& group)> picture;
    // What a group's row says of its entries; the number of its direct entries when unset.
    std::function<QString(const uninstall::GroupedResultNode& group)> entryText;

    // Builds the section from the state's groups again; rows whose group is kept are set up again in place.
    void reload(bool animated = false);
    // Selects the highlighted group's row (deselects all without one); runs no handler.
    void selectHighlightedGroup();
    // Without searching the search row stays, next to no height, with its field hidden and off.
    void setSearchEnabled(bool enabled);
    bool isSearchEnabled() const { return searchEnabled_; }
    QLineEdit* searchField() const { return searchField_; }
    ui::CollectionView* collectionView() const { return collectionView_; }

private:
    // The group of a row position (none for the search row or a row past the groups).
    uninstall::GroupedResultNode::Ptr groupAt(std::optional<ui::IndexPath> path) const;
    std::function<uninstall::GroupedResultsState&()> state_;
    QLineEdit* searchField_;
    ui::CollectionView* collectionView_;
    ui::CollectionViewDataSource* dataSource_;
    bool searchEnabled_ = true;
    bool selecting_ = false;
    // The widest count and size of the rows shown, which every row's second line is sized for.
    std::pair<QString, QString> secondLineFit_;
};

} // namespace mavrel::resultsui
