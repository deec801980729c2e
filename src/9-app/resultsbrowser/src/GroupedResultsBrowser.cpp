/*
 * Shows result groups in a list, the highlighted group's entries in a tree beside it, and a delete
 * bar while something is checked. The groups and their marks live in the state that state_()
 * returns; the widgets are copies of it. A change of marks goes to the node first, then
 * refresh(false) copies it to the list, the tree and the bar, and checksChanged tells the owner
 * last. Previews are decoded in the background and come back to the GUI thread under a generation
 * number that drops late ones.
 */
#include "mavrel/resultsui/GroupedResultsBrowser.h"
#include "mavrel/resultsui/ResultCells.h"

#include "BrowserPictures.h"
#include "ResultCellDelegate.h"

#include <mavrel/kit/Screens.h>
#include <mavrel/strings/Localized.h>
#include <mavrel/support/PlainText.h>
#include <tolvane/SharedFormatters.h>

#include "mavrel/ui/views/PanelViews.h"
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
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <limits>

namespace mavrel::resultsui {

using uninstall::CheckState;
using uninstall::GroupedResultNode;

// The formatter takes a signed number, so sizes above its maximum are cut to that maximum; a plain
// cast would turn them negative.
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
        // The base class lays the panes out first, because the callback reads the resulting sizes.
        // The callback is empty until the constructor has stored the splitter, hence the test.
        QSplitter::resizeEvent(event);
        if (afterResize)
            afterResize();
    }
};

// A change of check marks alone keeps every row's height: the tree would otherwise measure each announced row
// again, thousands of them when a whole group is checked.
class ResultsOutline final : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override
    {
        // Exactly one role, the check state, takes the base view's path, which repaints without a
        // new layout. An empty role list means that anything may have changed, so it goes to the
        // tree's own handling.
        if (roles.size() == 1 && roles.front() == Qt::CheckStateRole)
            QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        else
            QTreeView::dataChanged(topLeft, bottomRight, roles);
    }
};
} // namespace

// The order matters at several points: the outline's selection model exists only after setModel,
// the splitter is stored before its resize callback is set, and the closing refresh() needs every
// widget in place. That refresh calls state_(), so the state must be ready when the browser is
// made.
GroupedResultsBrowser::GroupedResultsBrowser(std::function<uninstall::GroupedResultsState&()> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state))
{
    auto* split = new GroupListSplitter(this);
    auto* left = new QWidget(split);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(left);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    groups_ = new QListWidget(left);
    groups_->setIconSize(QSize(28, 28));
    groups_->setTextElideMode(Qt::ElideRight);
    groups_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    groups_->setWordWrap(false);
    // The list keeps its titles and sizes readable and leaves the rest of the width to the entries.
    left->setMinimumWidth(groupListMinWidth);
    left->setMaximumWidth(groupListMaxWidth);
    ll->addWidget(search_);
    ll->addWidget(groups_, 1);

    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(8, 0, 0, 0);
    header_ = new ui::GroupResultHeaderView(right);
    header_->setMinimumHeight(96);
    model_ = new GroupedResultsModel(this);
    outline_ = new ResultsOutline(right);
    outline_->setModel(model_);
    outline_->header()->setStretchLastSection(false);
    outline_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    outline_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Rows differ in height by kind (single results, bundles with and without an icon).
    outline_->setUniformRowHeights(false);
    outline_->setMouseTracking(true);
    auto* cells = new ResultCellDelegate(model_, outline_);
    outline_->setItemDelegate(cells);
    // The delegate only asks for the toggle. The outline does it and reports it through expanded
    // or collapsed, so a click in the row and the tree's own keys update the node's isExpanded in
    // the same two handlers.
    connect(cells, &ResultCellDelegate::expansionToggled, outline_, [this](const QModelIndex& i) { outline_->setExpanded(i, !outline_->isExpanded(i)); });
    connect(outline_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (auto* n = model_->nodeAt(i))
            n->isExpanded = true;
        setupRowCells();
    });
    connect(outline_, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (auto* n = model_->nodeAt(i))
            n->isExpanded = false;
        setupRowCells();
    });
    preview_ = new QLabel(right);
    // Plain text here and in the other labels keeps a file name that contains markup from being
    // rendered as rich text.
    preview_->setTextFormat(Qt::PlainText);
    preview_->setForegroundRole(QPalette::PlaceholderText);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Elided by the label's width: a deep path must not widen the page.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    previewPanel_ = new QLabel(right);
    previewPanel_->setTextFormat(Qt::PlainText);
    previewPanel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    previewPanel_->setWordWrap(true);
    previewPanel_->setFrameShape(QFrame::StyledPanel);
    previewPanel_->setMinimumHeight(120);
    previewPanel_->setMaximumHeight(220);
    previewPanel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    previewPanel_->setMargin(6);
    previewPanel_->hide();
    rl->addWidget(header_);
    rl->addWidget(outline_, 1);
    rl->addWidget(previewPanel_);
    rl->addWidget(preview_);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(1, 1);
    split->setSizes({groupListMinWidth, 560});

    // The delete bar exists only while something is checked (updateDeleteBar shows and hides it).
    deleteBar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(deleteBar_);
    bar->setContentsMargins(0, 8, 0, 0);
    selection_ = new QLabel(deleteBar_);
    selection_->setTextFormat(Qt::PlainText);
    bar->addWidget(selection_);
    // The icon labels are made once, up to the bar's maximum, and stay hidden until
    // showDeleteBarIcons fills them; that function uses their number as its limit.
    for (int i = 0; i < ui::LoginItemDeleteView::maxIconCount; ++i) {
        auto* icon = new QLabel(deleteBar_);
        icon->setFixedSize(int(ui::LoginItemDeleteView::iconSize), int(ui::LoginItemDeleteView::iconSize));
        icon->hide();
        bar->addWidget(icon);
        barIcons_.push_back(icon);
    }
    barOverflow_ = new QLabel(deleteBar_);
    barOverflow_->setTextFormat(Qt::PlainText);
    barOverflow_->hide();
    bar->addWidget(barOverflow_);
    bar->addStretch(1);
    cancel_ = new QPushButton(Localized::generalActionCancel(), deleteBar_);
    delete_ = new QPushButton(Localized::generalActionDelete(), deleteBar_);
    bar->addWidget(cancel_);
    bar->addWidget(delete_);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 8, 12, 12);
    l->addWidget(split, 1);
    l->addWidget(deleteBar_);
    deleteBar_->hide();
    split_ = split;
    split->afterResize = [this] { applyGroupListWidthRange(); };

    connect(search_, &QLineEdit::textChanged, this, &GroupedResultsBrowser::filterChanged);
    connect(groups_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (refreshing_)
            return;
        // The state counts groups from 1, the list from 0: list row 0 is stored as 1, and refresh
        // subtracts the 1 again. No current row is stored as no highlight.
        state_().highlightedGroupIndex = row < 0 ? std::nullopt : std::optional<int>(row + 1);
        showHighlightedGroup(false);
    });
    connect(groups_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // refresh rewrites the text, icon and mark of the items, and each change fires this
        // signal. Without the guard those writes would be taken for clicks and start another
        // refresh.
        if (refreshing_)
            return;
        const int row = groups_->row(item);
        auto& s = state_();
        if (row < 0 || size_t(row) >= s.groups.size())
            return;
        auto& g = s.groups[size_t(row)];
        // The item already holds the state after the click, the group still the one before it. An
        // unchecked or partly checked group therefore becomes wholly checked, and a wholly checked
        // one is cleared.
        g->setChecked(item->checkState() != Qt::Unchecked && g->state != CheckState::on);
        refresh(false);
        Q_EMIT checksChanged();
    });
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
    // With this policy the context menu event is delivered as an ordinary event, which eventFilter
    // catches on the viewport. Key presses arrive at the outline itself, so both objects are
    // watched.
    outline_->setContextMenuPolicy(Qt::DefaultContextMenu);
    outline_->installEventFilter(this);
    outline_->viewport()->installEventFilter(this);
    // Both handlers are defaults that can be replaced; performEntryAction tests them before the
    // call, so an empty one makes its action do nothing.
    showInFolder = [](const QString& path) { return kit::screens::showInFileManager(path); };
    openUrl = [](const QUrl& url) { return kit::screens::openUrl(url); };
    emptyTitle_ = QStringLiteral("No applications");
    emptyMessage_ = QStringLiteral("No applications were found.");
    noMatch_ = QStringLiteral("No application matches the search.");
    connect(delete_, &QPushButton::clicked, this, &GroupedResultsBrowser::deleteRequested);
    connect(cancel_, &QPushButton::clicked, this, &GroupedResultsBrowser::clearChecks);
    refresh();
}

// Puts the owner's widgets in place of the drawn rows. The cells object is borrowed: the browser
// keeps a pointer and the new delegate a reference, so it has to live as long as the outline uses
// them.
void GroupedResultsBrowser::setRowCells(ResultRowCells* cells)
{
    rowCells_ = cells;
    if (!cells)
        return;
    cells->selectionChanged = [this](GroupedResultNode& node, bool on) {
        node.setChecked(on);
        // While the same group stays shown, this sets the standing cells up again instead of
        // making new ones, so the cell whose button is reporting survives its own click.
        refresh(false);
        Q_EMIT checksChanged();
    };
    cells->expansionChanged = [this](GroupedResultNode& node, bool open) {
        // A cell's disclosure button goes through the outline too, so the expanded and collapsed
        // handlers record the state. A node that has no row in the model now is ignored.
        if (const QModelIndex i = model_->indexOf(&node); i.isValid())
            outline_->setExpanded(i, open);
    };
    // A view does not own its delegate, so the drawn one is remembered, replaced, and only then
    // deleted.
    QAbstractItemDelegate* drawn = outline_->itemDelegate();
    outline_->setItemDelegate(new ResultRowCellsDelegate(*cells, [this](const QModelIndex& i) { return model_->nodeAt(i); }, outline_));
    delete drawn;
    // The cells carry their own disclosure buttons, indentation and sizes.
    outline_->setRootIsDecorated(false);
    outline_->setIndentation(0);
    outline_->setColumnHidden(1, true);
    model_->setShowsGroupRow(cells->showsGroupRow());
    // A full reset is needed: the group's own row may have come or gone, and no row has its cell
    // yet.
    showHighlightedGroup(true);
}

// Gives every row of the shown group a new cell, depth first and including rows inside closed
// bundles, so opening one needs no new widgets. setIndexWidget hands the cell to the outline,
// which deletes it with the row or when another takes its place. For a mere change of marks or
// expansion, setupRowCells is enough.
void GroupedResultsBrowser::placeRowCells()
{
    if (!rowCells_)
        return;
    std::function<void(const QModelIndex&)> place = [&](const QModelIndex& parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            if (auto* n = model_->nodeAt(i)) {
                QWidget* cell = rowCells_->makeCell(*n, outline_->viewport());
                rowCells_->setup(cell, *n, outline_->isExpanded(i));
                outline_->setIndexWidget(i, cell);
            }
            place(i);
        }
    };
    place({});
}

void GroupedResultsBrowser::setupRowCells()
{
    if (!rowCells_)
        return;
    std::function<void(const QModelIndex&)> setup = [&](const QModelIndex& parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex i = model_->index(r, 0, parent);
            // Rows without a widget are passed over, so a call that comes before placeRowCells has
            // reached them does no harm.
            if (auto* n = model_->nodeAt(i); n && outline_->indexWidget(i))
                rowCells_->setup(outline_->indexWidget(i), *n, outline_->isExpanded(i));
            setup(i);
        }
    };
    setup({});
}

// This switch can only hold the buttons back: each of them also needs something checked before it
// is enabled.
void GroupedResultsBrowser::setDeleteEnabled(bool enabled)
{
    deleteEnabled_ = enabled;
    updateDeleteBar();
}

// Copies the state into the list, the entries and the delete bar. With `structure` the entries are
// rebuilt; without it they keep their rows and expansion as long as the highlighted group is the
// same one.
void GroupedResultsBrowser::refresh(bool structure)
{
    refreshing_ = true;
    auto& s = state_();
    // No highlight becomes -1, and the state's group 3 becomes list row 2. It is read before the
    // list can be cleared.
    const int current = s.highlightedGroupIndex.value_or(0) - 1;
    // Rows are rebuilt only when the groups differ, so the list keeps its scroll position while marks change.
    if (groups_->count() != int(s.groups.size()))
        groups_->clear();
    for (size_t i = 0; i < s.groups.size(); ++i) {
        const auto& g = s.groups[i];
        QListWidgetItem* item = groups_->item(int(i));
        // Rows exist up to the first missing one, so an item made with the list as its parent is
        // appended at exactly row i. Items that exist are rewritten in place.
        if (!item) {
            item = new QListWidgetItem(groups_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
        // The count is of the group's direct entries (a bundle counts once).
        item->setText(g->title() + QLatin1Char('\n') + Localized::groupedItems(qint64(g->children().size())) + QStringLiteral(" · ")
                      + resultsBytes(g->size));
        item->setToolTip(plainToolTip(g->identifier));
        item->setIcon(model_->icons().icon(g->iconName, QStringLiteral("application-x-executable")));
        item->setCheckState(browserQtState(g->state));
    }
    groups_->setCurrentRow(current >= 0 && current < groups_->count() ? current : -1);
    // The guard has to last past setCurrentRow, whose signal would otherwise write the list's row
    // back into the state.
    refreshing_ = false;
    showHighlightedGroup(structure);
    updateDeleteBar();
}

void GroupedResultsBrowser::showHighlightedGroup(bool reset)
{
    const auto g = state_().highlightedGroup();
    // The stored pointer is used for comparison only. Another group, or none, forces the reset
    // even when the caller asked just for new marks.
    if (reset || g.get() != shownGroup_) {
        shownGroup_ = g.get();
        model_->setGroup(g);
        // Depth 0 opens the top rows. When the group's own row stands above its entries, the
        // entries are one level down, so depth 1 opens the same ones. The cells are placed
        // afterwards because their setup asks whether each row is open.
        outline_->expandToDepth(rowCells_ && rowCells_->showsGroupRow() ? 1 : 0);
        placeRowCells();
        preview_->clear();
        previewed_ = nullptr;
        // A preview still being read belongs to the group just left; the new number makes its
        // result be dropped on arrival.
        ++previewGeneration_;
        previewPanel_->hide();
    } else {
        model_->announceChecks();
        setupRowCells();
    }
    const bool none = state_().groups.empty();
    if (none && !g) {
        // With no groups at all the header explains why: the empty message without a search text,
        // the no-match message with one. Spaces alone do not count as a search.
        header_->setup({emptyTitle_, search_->text().trimmed().isEmpty() ? emptyMessage_ : noMatch_});
        return;
    }
    // No group chosen, or one without a title or description: the header's own texts stand in.
    auto given = [](const QString& text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    header_->setup({g ? given(g->title()).value_or(Localized::groupedNoGroupSelected()) : Localized::groupedNoGroupSelected(),
                    g ? given(g->description).value_or(Localized::groupedNoGroupSelectedDescription()) : Localized::groupedNoGroupSelectedDescription()});
}

void GroupedResultsBrowser::clearChecks()
{
    auto& s = state_();
    bool any = false;
    for (const auto& g : s.groups) {
        // The state is read before it is cleared on the next line; without any mark to begin with,
        // no signal goes out.
        any = any || g->state != CheckState::off;
        g->setChecked(false);
    }
    refresh(false);
    if (any)
        Q_EMIT checksChanged();
}

void GroupedResultsBrowser::showDeleteBarIcons(const std::vector<GroupedResultNode::Ptr>& top)
{
    // Only the entries that have a picture take part, in order; the bar draws the first few and counts the rest.
    // Neighbours mostly share their picture: it is looked up again only when the name or kind differs.
    std::vector<QIcon> pictures;
    size_t withPicture = 0;
    const GroupedResultNode* last = nullptr;
    QIcon icon;
    for (const auto& n : top) {
        // The kind is compared along with the name because the fallback picture differs between a
        // sub-group and a file.
        if (!last || n->iconName != last->iconName || n->isSubGroup() != last->isSubGroup())
            icon = model_->entryIcon(*n);
        last = n.get();
        if (icon.isNull())
            continue;
        // The count goes on after the labels are full, since the overflow text is worked out from
        // all entries with a picture, not from those drawn.
        ++withPicture;
        if (pictures.size() < barIcons_.size())
            pictures.push_back(icon);
    }
    // The smaller number wins, so the loop below cannot read past the pictures collected.
    const int shown = std::min(ui::LoginItemDeleteView::shownIconCount(withPicture), int(pictures.size()));
    const int side = int(ui::LoginItemDeleteView::iconSize);
    for (int i = 0; i < int(barIcons_.size()); ++i) {
        QLabel* icon = barIcons_[size_t(i)];
        if (i < shown)
            icon->setPixmap(pictures[size_t(i)].pixmap(QSize(side, side), devicePixelRatioF()));
        else
            icon->clear();
        icon->setVisible(i < shown);
    }
    barOverflow_->setText(ui::LoginItemDeleteView::overflowText(withPicture));
    barOverflow_->setVisible(!barOverflow_->text().isEmpty());
}

bool GroupedResultsBrowser::isDeleteBarShown() const
{
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
    // window is not yet shown.
    return !deleteBar_->isHidden();
}

QString GroupedResultsBrowser::deleteBarTitle() const { return selection_->text(); }

int GroupedResultsBrowser::deleteBarIconCount() const
{
    return int(std::count_if(barIcons_.begin(), barIcons_.end(), [](const QLabel* l) { return !l->isHidden(); }));
}

QString GroupedResultsBrowser::deleteBarOverflowText() const
{
    return barOverflow_->isHidden() ? QString() : barOverflow_->text();
}

// Decides the bar's text, icons and visibility from the checked nodes. With a selectionText
// handler the topmost checked entries that have a path count and the handler words the title;
// otherwise the checked entries are counted and their sizes summed.
void GroupedResultsBrowser::updateDeleteBar()
{
    auto& s = state_();
    // The checked entries whose parent is not wholly checked, in group order: what the bar's icons stand for.
    const auto topItems = uninstall::selectedItems(s.groups, true, false, false);
    showDeleteBarIcons(topItems);
    const bool anyChecked = std::any_of(s.groups.begin(), s.groups.end(), [](const auto& g) { return g->state != CheckState::off; });
    // Cancel depends on the groups' marks alone, Delete on there being something to remove.
    cancel_->setEnabled(deleteEnabled_ && anyChecked);
    if (selectionText) {
        std::vector<GroupedResultNode::Ptr> top;
        for (const auto& n : topItems)
            if (!n->path.isEmpty())
                top.push_back(n);
        if (!top.empty())
            selection_->setText(selectionText(top));
        delete_->setEnabled(deleteEnabled_ && !top.empty());
        deleteBar_->setVisible(!top.empty());
        return;
    }
    // What the list shows: a group the search hides contributes nothing.
    const auto items = uninstall::selectedItems(s.groups, false, false, false);
    qint64 count = 0;
    quint64 bytes = 0;
    for (const auto& n : items)
        if (!n->path.isEmpty()) {
            ++count;
            bytes += n->size;
        }
    // A checked group without entries is still something to remove (an application its package manager removes).
    for (const auto& g : s.groups)
        if (g->state == CheckState::on && g->children().empty())
            ++count;
    // Two checked files of 3 MB and 5 MB plus a checked group without entries give a count of 3
    // and a text for 8 MB. At zero the old text stays in the label, as the bar is hidden anyway.
    if (count > 0)
        selection_->setText(Localized::generalSizeSelected(resultsBytes(bytes)));
    delete_->setEnabled(deleteEnabled_ && count > 0);
    deleteBar_->setVisible(count > 0);
}

GroupedResultsBrowser::WidthRange GroupedResultsBrowser::groupListWidthRange(int total)
{
    // The entries keep at least 1.2 times the list's width: list <= total / 2.2. A window too narrow for both
    // rules keeps the list at its minimum, so its titles stay readable.
    const int byRatio = int((qint64(std::max(total, 0)) * 5) / 11);
    return {groupListMinWidth, std::clamp(byRatio, groupListMinWidth, groupListMaxWidth)};
}

void GroupedResultsBrowser::applyGroupListWidthRange()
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

void GroupedResultsBrowser::setSearchEnabled(bool enabled)
{
    search_->setVisible(enabled);
}

void GroupedResultsBrowser::setEmptyTexts(QString title, QString message, QString noMatch)
{
    emptyTitle_ = std::move(title);
    emptyMessage_ = std::move(message);
    noMatch_ = std::move(noMatch);
    // A header that already shows the empty texts gets the new ones at once; the rows stay.
    showHighlightedGroup(false);
}

GroupedResultNode* GroupedResultsBrowser::currentEntry() const
{
    return model_->nodeAt(outline_->currentIndex());
}

// Searches the tree depth first and makes the node's row current, which also updates the line
// below the outline. A null node, or one that is not in the shown group, leaves no current row.
void GroupedResultsBrowser::setCurrentEntry(const GroupedResultNode* node)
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
    outline_->setCurrentIndex(node ? find({}) : QModelIndex());
}

// Returns null when there is nothing to offer. The caller shows the menu and sees to its deletion;
// until then the browser is its parent. The actions hold the bare node pointer, so the node must
// outlive the menu.
QMenu* GroupedResultsBrowser::menuForEntry(GroupedResultNode* node)
{
    // Only an entry that stands for a file has actions; a bundle has none.
    if (!node || node->role() != uninstall::NodeRole::item || node->path.isEmpty())
        return nullptr;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, EntryAction action) {
        QAction* a = menu->addAction(text, this, [this, node, action] { performEntryAction(action, node); });
        a->setShortcut(entryActionShortcut(action));
        // Some platforms leave shortcuts out of context menus unless asked. While the menu is
        // closed, eventFilter acts on the same keys.
        a->setShortcutVisibleInContextMenu(true);
    };
    add(Localized::generalActionShowInFinder(), EntryAction::showInFolder);
    menu->addSeparator();
    add(Localized::generalActionOpenItem(node->title()), EntryAction::open);
    add(Localized::generalActionPreview(), EntryAction::preview);
    add(node->state == CheckState::on ? Localized::generalActionDeselect() : Localized::generalActionSelect(), EntryAction::toggleSelection);
    return menu;
}

void GroupedResultsBrowser::performEntryAction(EntryAction action, GroupedResultNode* node)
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
        // previewItem works on the outline's current entry, so the node is made current first.
        setCurrentEntry(node);
        previewItem();
        break;
    case EntryAction::toggleSelection:
        // A partly checked bundle becomes wholly checked; only a wholly checked one is cleared.
        // The menu's Select and Deselect labels follow the same test.
        node->setChecked(node->state != CheckState::on);
        refresh(false);
        Q_EMIT checksChanged();
        break;
    }
}

// Acts as a switch: it closes the panel when that already shows the current entry, and otherwise
// shows the current entry in it. Closing raises the generation, so a file still being read cannot
// fill the hidden panel.
void GroupedResultsBrowser::previewItem()
{
    const GroupedResultNode* n = currentEntry();
    if (!previewPanel_->isHidden() && n == previewed_) {
        previewPanel_->hide();
        previewed_ = nullptr;
        ++previewGeneration_;
        return;
    }
    showPreview(n);
}

bool GroupedResultsBrowser::isPreviewShown() const
{
    return !previewPanel_->isHidden();
}

void GroupedResultsBrowser::showPreview(const GroupedResultNode* node)
{
    previewed_ = node;
    // Each request takes a new number, even one without a node. A result is shown only if its
    // number is still the latest when it reaches the GUI thread.
    const quint64 generation = ++previewGeneration_;
    if (!node) {
        previewPanel_->hide();
        return;
    }
    // The entry's line until its file is read: a large picture never holds the GUI thread.
    previewPanel_->setText(entryPreviewLine(*node));
    previewPanel_->show();
    // The path is copied because the node belongs to the GUI side and may be gone before the task
    // runs.
    const QString path = node->path;
    if (path.isEmpty())
        return;
    QPointer<GroupedResultsBrowser> self(this);
    previewTasks_.start([self, generation, path](const std::atomic<bool>& cancelled) {
        auto preview = std::make_shared<EntryPreview>(previewOfFile(path, QSize(400, 200)));
        if (cancelled)
            return;
        // Widgets may be touched only on the GUI thread, so the result is posted there, and the
        // browser's existence and the generation are tested there too. The task makes a QImage;
        // turning it into a pixmap waits for this side. The shared pointer saves copying the
        // picture.
        tolvane::mainAsync([self, generation, preview] {
            if (!self || self->previewGeneration_ != generation)
                return; // another entry was previewed meanwhile, or the panel was closed
            if (preview->kind == EntryPreview::Kind::image)
                self->previewPanel_->setPixmap(QPixmap::fromImage(preview->image));
            else if (preview->kind == EntryPreview::Kind::text)
                self->previewPanel_->setText(preview->text);
            // Sent also when the file gave neither picture nor text; the entry's line then stays
            // in the panel.
            Q_EMIT self->previewReady();
        });
    });
}

// Handles the preview key and action shortcuts from the outline and the context menu from its
// viewport. Returning true keeps the event from the tree, which would otherwise apply its own
// meaning to keys such as Space.
bool GroupedResultsBrowser::eventFilter(QObject* watched, QEvent* event)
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
        // The event was sent to the viewport, so its position is already in the coordinates
        // indexAt expects.
        const QModelIndex i = outline_->indexAt(e->pos());
        if (QMenu* menu = menuForEntry(model_->nodeAt(i))) {
            outline_->setCurrentIndex(i);
            // popup returns at once, so the menu cannot be deleted here and deletes itself when it
            // closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(e->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mavrel::resultsui
