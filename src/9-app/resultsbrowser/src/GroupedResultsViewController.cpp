#include "mavrel/resultsui/GroupedResultsViewController.h"
#include "mavrel/resultsui/ResultCells.h"

#include "BrowserPictures.h"
#include "ResultCellDelegate.h"

#include <mavrel/kit/Screens.h>
#include <mavrel/strings/Localized.h>
#include <mavrel/support/PlainText.h>
#include <tolvane/SharedFormatters.h>

#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/views/PanelViews.h"
#include "mavrel/ui/views/PlainViews.h"
#include "mavrel/ui/views/TitleViews.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPointer>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <limits>

namespace mavrel::resultsui {

using uninstall::CheckState;
using uninstall::GroupedResultNode;

QString resultsBytes(quint64 bytes)
{
    return tolvane::formatters::fileBytes().string(static_cast<qint64>(std::min<quint64>(bytes, std::numeric_limits<qint64>::max())));
}

QString entryPreviewLine(const GroupedResultNode& node)
{
    return (node.path.isEmpty() ? node.title() : node.path) + QStringLiteral(" — ") + resultsBytes(node.size);
}

// ----- browser -----

namespace {
// A splitter that re-applies the list's width rule once it has laid out a new width.
class GroupListSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;
    std::function<void()> afterResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        if (afterResize)
            afterResize();
    }
};

// A change of check marks alone keeps every row's height and place: what is on screen is drawn again. The tree
// would otherwise measure each announced row again, and the item view look for the rectangle of every row of a
// run (each found from the top), thousands of them when a whole group is checked.
// The cells carry their own disclosure buttons, so the outline draws no triangles of its own.
class ResultsOutline final : public ui::DisclosurelessOutlineView {
public:
    using ui::DisclosurelessOutlineView::DisclosurelessOutlineView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override
    {
        if (roles.size() == 1 && roles.front() == Qt::CheckStateRole)
            viewport()->update();
        else
            ui::DisclosurelessOutlineView::dataChanged(topLeft, bottomRight, roles);
    }
};
} // namespace

GroupedResultsViewController::GroupedResultsViewController(std::function<uninstall::GroupedResultsState&()> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state))
{
    auto* split = new GroupListSplitter(this);
    groupList_ = new GroupedResultsListViewController(state_, split);
    groupList_->picture = [this](const GroupedResultNode& group) { return picture(group); };
    groupList_->callbacks.selectionDidChange = [this](const GroupedResultNode::Ptr& group, bool on) {
        group->setChecked(on);
        refresh(false);
        Q_EMIT checksChanged();
    };
    groupList_->callbacks.highlightDidChange = [this](std::optional<int> row) { highlightChanged(row); };
    // The list keeps its titles and sizes readable and leaves the rest of the width to the entries.
    groupList_->setMinimumWidth(groupListMinWidth);
    groupList_->setMaximumWidth(groupListMaxWidth);

    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(8, 0, 0, 0);
    header_ = new ui::GroupResultHeaderView(right);
    header_->setMinimumHeight(96);
    makeOutline(right);
    makePreviews(right);
    rl->addWidget(header_);
    rl->addWidget(outline_, 1);
    rl->addWidget(previewPanel_);
    rl->addWidget(preview_);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(1, 1);
    split->setSizes({groupListMinWidth, 560});

    // The delete panel shows only while something is checked (updateDeleteBar shows and hides it).
    deleteView_ = new ui::LoginItemDeleteView(this);
    deleteView_->setFixedHeight(int(ui::LoginItemDeleteView::height));
    deleteView_->callbacks.deleteCallback = [this] { Q_EMIT deleteRequested(); };
    deleteView_->callbacks.cancelCallback = [this] { clearChecks(); };
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 8, 12, 12);
    l->addWidget(split, 1);
    l->addWidget(deleteView_);
    deleteView_->hide();
    split_ = split;
    split->afterResize = [this] { applyGroupListWidthRange(); };

    connect(groupList_->searchField(), &QLineEdit::textChanged, this, &GroupedResultsViewController::filterChanged);
    connect(model_, &GroupedResultsModel::checksChanged, this, [this] {
        refresh(false);
        Q_EMIT checksChanged();
    });
    connect(outline_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        const GroupedResultNode* n = model_->nodeAt(i);
        preview_->setText(n ? entryPreviewLine(*n) : QString());
        // An open preview follows the cursor.
        if (!previewPanel_->isHidden())
            showPreview(n);
    });
    outline_->setContextMenuPolicy(Qt::DefaultContextMenu);
    outline_->installEventFilter(this);
    outline_->viewport()->installEventFilter(this);
    showInFolder = [](const QString& path) { return kit::screens::showInFileManager(path); };
    openUrl = [](const QUrl& url) { return kit::screens::openUrl(url); };
    emptyTitle_ = QStringLiteral("No applications");
    emptyMessage_ = QStringLiteral("No applications were found.");
    noMatch_ = QStringLiteral("No application matches the search.");
    refresh();
}

// The entries outline over its model, with the cells' delegate; a row's expansion is kept in its node.
void GroupedResultsViewController::makeOutline(QWidget* parent)
{
    model_ = new GroupedResultsModel(this);
    outline_ = new ResultsOutline(parent);
    outline_->setModel(model_);
    outline_->setHeaderHidden(true);
    // Rows differ in height by kind (single results, bundles with and without an icon).
    outline_->setUniformRowHeights(false);
    outline_->setMouseTracking(true);
    // A row draws its own rounded selection; the tree's fill of the indentation beside it showed as a square block.
    QPalette clearSelection = outline_->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        clearSelection.setColor(group, QPalette::Highlight, Qt::transparent);
    outline_->setPalette(clearSelection);
    cells_ = new ResultCellDelegate(model_, outline_);
    cells_->callbacksFor = [this](const QModelIndex& index) { return cellCallbacks(index); };
    outline_->setItemDelegate(cells_);
    connect(outline_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (auto* n = model_->nodeAt(i))
            n->isExpanded = true;
    });
    connect(outline_, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (auto* n = model_->nodeAt(i))
            n->isExpanded = false;
    });
}

// The one-line path under the outline and the panel that previews the current entry.
void GroupedResultsViewController::makePreviews(QWidget* parent)
{
    preview_ = new QLabel(parent);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setForegroundRole(QPalette::PlaceholderText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Elided by the label's width: a deep path must not widen the page.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    previewPanel_ = new QLabel(parent);
    previewPanel_->setTextFormat(Qt::PlainText);
    previewPanel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewPanel_->setWordWrap(true);
    previewPanel_->setFrameShape(QFrame::StyledPanel);
    previewPanel_->setMinimumHeight(120);
    previewPanel_->setMaximumHeight(220);
    previewPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    previewPanel_->setMargin(6);
    previewPanel_->hide();
}

ui::MavrelButtonView* GroupedResultsViewController::deleteButton() const
{
    return deleteView_->deleteButton;
}

ui::MavrelButtonView* GroupedResultsViewController::cancelButton() const
{
    return deleteView_->cancelButton;
}

void GroupedResultsViewController::addCellKind(GroupedResultsCellKind kind)
{
    cells_->addKind(std::move(kind));
    outline_->doItemsLayout();
}

GroupedResultsCellCallbacks GroupedResultsViewController::cellCallbacks(const QModelIndex& index)
{
    GroupedResultsCellCallbacks c;
    const QPersistentModelIndex row(index);
    c.selectionChanged = [this, row](bool on) {
        if (row.isValid())
            model_->setData(row, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    c.expansionChanged = [this, row](bool expanded) {
        if (auto* n = model_->nodeAt(row)) {
            n->isExpanded = expanded;
            outline_->setExpanded(row, expanded);
        }
    };
    // One cell draws every row of its kind, each from its own state: the row under the pointer shows the hover
    // look, the others none.
    c.hoverChanged = [](bool hovered, HoverHighlightCellView& cell) { cell.setHoverHighlighted(hovered); };
    return c;
}

void GroupedResultsViewController::setShowsGroupRow(bool shows)
{
    model_->setShowsGroupRow(shows);
    outline_->setRootIsDecorated(!shows);
    if (shows)
        outline_->setIndentation(0);
    else
        outline_->resetIndentation();
    showHighlightedGroup(true);
}

void GroupedResultsViewController::setDeleteEnabled(bool enabled)
{
    deleteEnabled_ = enabled;
    updateDeleteBar();
}

void GroupedResultsViewController::setGroupEntryText(std::function<QString(const GroupedResultNode& group)> text)
{
    groupList_->entryText = std::move(text);
    groupList_->reload();
}

std::shared_ptr<const QImage> GroupedResultsViewController::picture(const GroupedResultNode& node)
{
    return model_->icons().image(node.iconName, node.isGroup() ? QStringLiteral("application-x-executable") : browserEntryFallback(node));
}

void GroupedResultsViewController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new appearance (the desktop's own switch too, with the page on screen): the pictures are drawn again for
    // it, the group list's and the delete panel's, which hold images, and the outline's, drawn as it repaints.
    if (event->type() == QEvent::PaletteChange && groupList_ && outline_) {
        groupList_->reload();
        updateDeleteBar();
        outline_->viewport()->update();
    }
}

ui::CollectionView* GroupedResultsViewController::groupList() const
{
    return groupList_->collectionView();
}

QLineEdit* GroupedResultsViewController::searchField() const
{
    return groupList_->searchField();
}

void GroupedResultsViewController::highlightChanged(std::optional<int> row)
{
    auto& s = state_();
    if (s.highlightedGroupIndex == row)
        return;
    s.highlightedGroupIndex = row;
    groupList_->selectHighlightedGroup();
    showHighlightedGroup(false);
}

void GroupedResultsViewController::refresh(bool structure)
{
    groupList_->reload();
    showHighlightedGroup(structure);
    updateDeleteBar();
}

void GroupedResultsViewController::showHighlightedGroup(bool reset)
{
    const auto g = state_().highlightedGroup();
    if (reset || g.get() != shownGroup_) {
        shownGroup_ = g.get();
        model_->setGroup(g);
        // With the group's own row, its entries show below it as they would without.
        outline_->expandToDepth(model_->showsGroupRow() ? 1 : 0);
        preview_->clear();
        previewed_ = nullptr;
        previews_.cancel();
        previewPanel_->hide();
    } else {
        model_->announceChecks();
    }
    const bool none = state_().groups.empty();
    if (none && !g) {
        header_->setup({emptyTitle_, searchField()->text().trimmed().isEmpty() ? emptyMessage_ : noMatch_});
        return;
    }
    // No group chosen, or one without a title or description: the header's own texts stand in.
    auto given = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    header_->setup({g ? given(g->title()).value_or(Localized::groupedNoGroupSelected()) : Localized::groupedNoGroupSelected(),
                    g ? given(g->description).value_or(Localized::groupedNoGroupSelectedDescription()) : Localized::groupedNoGroupSelectedDescription()});
}

void GroupedResultsViewController::clearChecks()
{
    auto& s = state_();
    bool any = false;
    for (const auto& g : s.groups) {
        any = any || g->state != CheckState::off;
        g->setChecked(false);
    }
    refresh(false);
    if (any)
        Q_EMIT checksChanged();
}

GroupedResultsViewController::WidthRange GroupedResultsViewController::groupListWidthRange(int total)
{
    // The entries keep at least 1.2 times the list's width: list <= total / 2.2. A window too narrow for both
    // rules keeps the list at its minimum, so its titles stay readable.
    const int byRatio = int((qint64(std::max(total, 0)) * 5) / 11);
    return {groupListMinWidth, std::clamp(byRatio, groupListMinWidth, groupListMaxWidth)};
}

void GroupedResultsViewController::applyGroupListWidthRange()
{
    const int total = split_->width() - split_->handleWidth();
    const WidthRange range = groupListWidthRange(total);
    QWidget* list = split_->widget(0);
    list->setMinimumWidth(range.min);
    list->setMaximumWidth(range.max);
    // The splitter keeps its own idea of the list's share when it shrinks; give the excess to the entries.
    if (split_->sizes().value(0) > range.max)
        split_->setSizes({range.max, std::max(total - range.max, 0)});
}

void GroupedResultsViewController::setSearchEnabled(bool enabled)
{
    groupList_->setSearchEnabled(enabled);
}

void GroupedResultsViewController::setEmptyTexts(QString title, QString message, QString noMatch)
{
    emptyTitle_ = std::move(title);
    emptyMessage_ = std::move(message);
    noMatch_ = std::move(noMatch);
    showHighlightedGroup(false);
}

GroupedResultNode* GroupedResultsViewController::currentEntry() const
{
    return model_->nodeAt(outline_->currentIndex());
}

QModelIndex GroupedResultsViewController::entryIndex(const GroupedResultNode* node) const
{
    std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            if (model_->nodeAt(i) == node)
                return i;
            if (const QModelIndex below = find(i); below.isValid())
                return below;
        }
        return {};
    };
    return node ? find({}) : QModelIndex();
}

GroupedResultsItemRowView* GroupedResultsViewController::entryRowView(const GroupedResultNode* node) const
{
    const QModelIndex i = entryIndex(node);
    if (!i.isValid())
        return nullptr;
    const QRect r = outline_->visualRect(i);
    const QSize size = r.isValid() ? r.size() : QSize(outline_->viewport()->width(), cells_->sizeHint({}, i).height());
    return cells_->rowFor(i, size, outline_->selectionModel()->isSelected(i));
}

void GroupedResultsViewController::setCurrentEntry(const GroupedResultNode* node)
{
    outline_->setCurrentIndex(entryIndex(node));
}

QMenu* GroupedResultsViewController::menuForEntry(GroupedResultNode* node)
{
    // Only an entry that stands for a file has actions; a bundle has none.
    if (!node || node->role() != uninstall::NodeRole::item || node->path.isEmpty())
        return nullptr;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, EntryAction action) {
        QAction* a = menu->addAction(text, this, [this, node, action] { performEntryAction(action, node); });
        a->setShortcut(entryActionShortcut(action));
        a->setShortcutVisibleInContextMenu(true);
    };
    add(Localized::generalActionShowInFinder(), EntryAction::showInFolder);
    menu->addSeparator();
    add(Localized::generalActionOpenItem(node->title()), EntryAction::open);
    add(Localized::generalActionPreview(), EntryAction::preview);
    add(node->state == CheckState::on ? Localized::generalActionDeselect() : Localized::generalActionSelect(), EntryAction::toggleSelection);
    return menu;
}

void GroupedResultsViewController::performEntryAction(EntryAction action, GroupedResultNode* node)
{
    // Checking works on any entry; the rest needs a file.
    if (!node || (action != EntryAction::toggleSelection && node->path.isEmpty()))
        return;
    switch (action) {
    case EntryAction::showInFolder:
        if (showInFolder)
            showInFolder(node->path);
        break;
    case EntryAction::open:
        if (openUrl)
            openUrl(QUrl::fromLocalFile(node->path));
        break;
    case EntryAction::preview:
        setCurrentEntry(node);
        previewItem();
        break;
    case EntryAction::toggleSelection:
        node->setChecked(node->state != CheckState::on);
        refresh(false);
        Q_EMIT checksChanged();
        break;
    }
}

void GroupedResultsViewController::previewItem()
{
    const GroupedResultNode* n = currentEntry();
    if (!previewPanel_->isHidden() && n == previewed_) {
        previewPanel_->hide();
        previewed_ = nullptr;
        previews_.cancel();
        return;
    }
    showPreview(n);
}

bool GroupedResultsViewController::isPreviewShown() const
{
    return !previewPanel_->isHidden();
}

void GroupedResultsViewController::showPreview(const GroupedResultNode* node)
{
    previewed_ = node;
    previews_.cancel();
    if (!node) {
        previewPanel_->hide();
        return;
    }
    // The entry's line until its file is read: a large picture never holds the GUI thread.
    previewPanel_->setText(entryPreviewLine(*node));
    previewPanel_->show();
    const QString path = node->path;
    if (path.isEmpty())
        return;
    previews_.request(path, this, [this](const EntryPreview& preview) {
        if (preview.kind == EntryPreview::Kind::image)
            previewPanel_->setPixmap(QPixmap::fromImage(preview.image));
        else if (preview.kind == EntryPreview::Kind::text)
            previewPanel_->setText(preview.text);
        Q_EMIT previewReady();
    });
}

bool GroupedResultsViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == outline_) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space opens and closes the preview of the current entry, as the system's file previews do.
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            previewItem();
            return true;
        }
        GroupedResultNode* n = currentEntry();
        const bool fileEntry = n && n->role() == uninstall::NodeRole::item && !n->path.isEmpty();
        if (auto action = entryActionForKey(key->key(), key->modifiers(), fileEntry); action && n && n->isItem()) {
            performEntryAction(*action, n);
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu && watched == outline_->viewport()) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        const QModelIndex i = outline_->indexAt(e->pos());
        if (QMenu* menu = menuForEntry(model_->nodeAt(i))) {
            outline_->setCurrentIndex(i);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(e->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mavrel::resultsui
