#pragma once
// The two-pane grouped-results browser: the group list (the kit's collection view: a search row, then one group
// row per group with its size and check mark), the entries outline of the highlighted group (drawn with the cells
// of ResultCellViews.h; check marks follow the tree's rules), a preview line of the current entry, and the delete
// panel (what is checked, with Delete and Cancel).
#include "mavrel/resultsui/EntryActions.h"
#include "mavrel/resultsui/GroupList.h"
#include "mavrel/resultsui/LatestPreview.h"
#include "mavrel/resultsui/ResultCellViews.h"
#include "mavrel/resultsui/ResultCells.h"

#include <mavrel/ui/controls/Controls.h>
#include <mavrel/uninstall/GroupedResults.h>

#include <QAbstractItemModel>
#include <QHash>
#include <QWidget>

#include <functional>
#include <unordered_map>

class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTreeView;
class QUrl;

namespace mavrel::ui {
class CollectionView;
class GroupResultHeaderView;
class LoginItemDeleteView;
} // namespace mavrel::ui

namespace mavrel::resultsui {

class ResultCellDelegate;

// The entries of one group as an outline: name and size, check marks written through the tree.
class GroupedResultsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GroupedResultsModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
    void setGroup(uninstall::GroupedResultNode::Ptr group);
    // The group's own row above its entries (an outline in three levels).
    void setShowsGroupRow(bool shows);
    bool showsGroupRow() const { return showsGroupRow_; }
    uninstall::GroupedResultNode* nodeAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Announces the rows whose check mark differs from what was last announced (a check reaches up and down
    // the tree), in runs of neighbours, for the check state role only.
    void announceChecks();
    // The pictures of the rows, of the group list and of the delete bar, by name.
    ResultsIconCache& icons() const { return icons_; }
    QIcon entryIcon(const uninstall::GroupedResultNode& node) const;

Q_SIGNALS:
    void checksChanged();

private:
    uninstall::GroupedResultNode* holder(const QModelIndex& parent) const;
    void rememberChecks(const uninstall::GroupedResultNode& holder);
    uninstall::GroupedResultNode::Ptr group_;
    bool showsGroupRow_ = false;
    std::unordered_map<const uninstall::GroupedResultNode*, uninstall::CheckState> announced_;
    mutable ResultsIconCache icons_;
};

class GroupedResultsViewController : public QWidget {
    Q_OBJECT
public:
    // `state` is asked for again on every refresh (the provider owns it).
    GroupedResultsViewController(std::function<uninstall::GroupedResultsState&()> state, QWidget* parent = nullptr);
    // `structure`: groups or entries came or went (the outline is rebuilt); otherwise only marks changed.
    void refresh(bool structure = true);
    void setDeleteEnabled(bool enabled);
    ui::MavrelButtonView* deleteButton() const;
    // Unchecks every group and entry of the groups shown.
    ui::MavrelButtonView* cancelButton() const;
    // Another kind of row for the entries outline (the uninstaller's cells); see GroupedResultsCellKind.
    void addCellKind(GroupedResultsCellKind kind);
    // The group list, the search field it hosts and the delete panel.
    ui::CollectionView* groupList() const;
    QLineEdit* searchField() const;
    ui::LoginItemDeleteView* deleteView() const { return deleteView_; }
    // The icons of the checked entries the delete panel shows (up to its maximum), and its "+N" text.
    int deleteBarIconCount() const;
    // The panel's title: the size of what is checked ("… selected").
    QString deleteBarTitle() const;
    QString deleteBarOverflowText() const;
    // The group list's width range, in pixels.
    static constexpr int groupListMinWidth = 340;
    static constexpr int groupListMaxWidth = 500;
    // The list's allowed width for a splitter of `total` pixels (handle excluded): the limits above, narrowed so
    // that the entries pane is at least 1.2 times as wide as the list.
    struct WidthRange {
        int min, max;
        bool operator==(const WidthRange&) const = default;
    };
    static WidthRange groupListWidthRange(int total);
    // The delete panel shows only while something is checked.
    bool isDeleteBarShown() const;
    // The highlighted group's own row above its entries, for cell kinds that draw the group too; those cells
    // indent themselves by level, so the outline draws no branches of its own.
    void setShowsGroupRow(bool shows);
    // The cleaner's list has no search field.
    void setSearchEnabled(bool enabled);
    // What the entries pane says when there are no groups: with and without a search text.
    void setEmptyTexts(QString title, QString message, QString noMatch);
    // The delete panel's title from the checked entries (top ones, file entries first); the default counts them.
    std::function<QString(const std::vector<uninstall::GroupedResultNode::Ptr>& checked)> selectionText;
    // Whether a wholly checked group is removed as a whole, besides its entries' files (the default: a group
    // without entries). Such a group counts in the delete panel with its entries that have no file of their own.
    std::function<bool(const uninstall::GroupedResultNode& group)> removesWholeGroup;
    // What a group row says of its entries (the default: the number of its direct entries, a bundle once).
    void setGroupEntryText(std::function<QString(const uninstall::GroupedResultNode& group)> text);

    // The outline's row of an entry of the highlighted group (invalid when not there), and the row view that
    // draws it, set up for it.
    QModelIndex entryIndex(const uninstall::GroupedResultNode* node) const;
    GroupedResultsItemRowView* entryRowView(const uninstall::GroupedResultNode* node) const;
    // The entry under the outline's cursor, if any.
    uninstall::GroupedResultNode* currentEntry() const;
    void setCurrentEntry(const uninstall::GroupedResultNode* node);
    // The context menu of an entry that stands for a file (null otherwise); the caller owns it.
    QMenu* menuForEntry(uninstall::GroupedResultNode* node);
    void performEntryAction(EntryAction action, uninstall::GroupedResultNode* node);
    // Shows the preview panel for the current entry (hides it when it already shows that entry). The panel
    // shows the entry's line at once; its file is read and decoded off the GUI thread, and shown when it is ready
    // (previewReady), unless another entry was previewed meanwhile.
    void previewItem();
    bool isPreviewShown() const;
    QLabel* previewPanel() const { return previewPanel_; }
    // How files are shown and opened; replaced in tests so that nothing is launched.
    std::function<bool(const QString& path)> showInFolder;
    std::function<bool(const QUrl& url)> openUrl;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    void filterChanged(const QString& text);
    void deleteRequested();
    void checksChanged();
    void previewReady();

private:
    void showHighlightedGroup(bool reset);
    void updateDeleteBar();
    void showPreview(const uninstall::GroupedResultNode* node);
    void clearChecks();
    void showDeleteBarIcons(const std::vector<uninstall::GroupedResultNode::Ptr>& top);
    void applyGroupListWidthRange();
    void makeOutline(QWidget* parent);
    void makePreviews(QWidget* parent);
    void highlightChanged(std::optional<int> row);
    GroupedResultsCellCallbacks cellCallbacks(const QModelIndex& index);
    // A node's picture at the size the group list and the delete panel draw, made once per name and palette (the
    // browser's icon cache).
    std::shared_ptr<const QImage> picture(const uninstall::GroupedResultNode& node);

    std::function<uninstall::GroupedResultsState&()> state_;
    GroupedResultsListViewController* groupList_ = nullptr;
    ResultCellDelegate* cells_ = nullptr;
    ui::GroupResultHeaderView* header_ = nullptr;
    QTreeView* outline_ = nullptr;
    GroupedResultsModel* model_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* previewPanel_ = nullptr;
    const uninstall::GroupedResultNode* previewed_ = nullptr;
    QString emptyTitle_, emptyMessage_, noMatch_;
    QSplitter* split_ = nullptr;
    ui::LoginItemDeleteView* deleteView_ = nullptr;
    bool deleteEnabled_ = true;
    const uninstall::GroupedResultNode* shownGroup_ = nullptr;
    // Last: a decoding still running is waited for before the panel goes.
    LatestPreview previews_;
};

QString resultsBytes(quint64 bytes);
// The window of a browser's entry: its file's path and size, or its title for a bundle without a file.
QString entryPreviewLine(const uninstall::GroupedResultNode& node);

} // namespace mavrel::resultsui
