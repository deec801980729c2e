/*
 * Builds the editor's sidebar: a fixed block with the settings and combined rows, and below it a
 * scrolling list of built-in and custom panels. The list keeps no panel data of its own beyond the
 * ids and names of the custom rows last shown, which it compares with the store's to find what to
 * slide. Clicks and switches write to the editor or its store, and the resulting notifications
 * come back through queued calls that either build the rows again or move the highlight. Rows
 * paint themselves from an animated look.
 */
#include "mavrel/monitor/editor/EditorViews.h"

#include "mavrel/monitor/editor/EditorLooks.h"
#include "mavrel/monitor/widgets/WidgetSettings.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Rules.h"
#include "tolvane/Log.h"

#include "LookPainting.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QPointer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>

namespace mavrel {

// Splits the panels by kind in one pass, so each section keeps the order of the input. Null
// entries are skipped.
PanelListSections panelListSections(const std::vector<PanelPtr>& panels)
{
    PanelListSections out;
    for (const auto& p : panels) {
        if (!p)
            continue;
        if (p->kind() == PanelItemKind::combined) {
            // There is one place for a combined panel: the first one wins, and later ones appear
            // in no section.
            if (!out.combined)
                out.combined = p;
        } else if (p->kind() == PanelItemKind::custom) {
            out.custom.push_back(p);
        } else {
            out.builtIn.push_back(p);
        }
    }
    return out;
}

namespace {

// One selectable row: symbol, title, space and a trailing control, on a rounded highlight while selected.
class SidebarItemRow : public QWidget {
public:
    SidebarItemRow(QString title, QString symbol, bool selected, std::function<void()> onSelection, QWidget* trailing)
        : title_(std::move(title)), symbol_(std::move(symbol)), onSelection_(std::move(onSelection)), look_([this] { update(); })
    {
        // Without a transition the look is set at once, so a newly built row appears in its final
        // state instead of fading into it.
        look_.retarget(editor::sidebarRowLook(selected), std::nullopt);
        selected_ = selected;
        auto* h = new QHBoxLayout(this);
        // 1 point outside the highlight, 10 and 9 inside it.
        h->setContentsMargins(10, 10, 10, 10);
        // The stretch must be the first item: painting looks for the trailing control at index 1
        // of this layout.
        h->addStretch(1);
        if (trailing)
            h->addWidget(trailing);
        setMinimumHeight(22 + 20);
        setToolTip(title_);
    }
    void setSelected(bool selected)
    {
        // An unchanged state must not restart the animation, as the list calls this on every row
        // whenever the editor state notifies.
        if (selected == selected_)
            return;
        selected_ = selected;
        // The new transition starts from the look shown at this moment, so a quick change back and
        // forth does not jump.
        look_.retarget(editor::sidebarRowLook(selected), editor::rowSelection);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto look = look_.current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF highlight = QRectF(rect()).adjusted(0, 1, 0, -1);
        if (look.highlightOpacity > 0) {
            QColor c = palette().color(QPalette::HighlightedText);
            if (colorScheme(palette()) == ColorScheme::light)
                c = palette().color(QPalette::Text);
            c.setAlphaF(look.highlightOpacity);
            QPainterPath path;
            path.addRoundedRect(highlight, 5, 5);
            p.fillPath(path, c);
        }
        QColor text = palette().color(QPalette::Text);
        text.setAlphaF(look.contentOpacity);
        const QRectF icon(10, (height() - 22) / 2.0, 22, 22);
        viewkit::paintSymbol(p, icon, 18, symbol_, text, viewkit::SymbolWeight::light);
        QFont f = font();
        f.setPixelSize(15);
        p.setFont(f);
        p.setPen(text);
        const double left = icon.right() + 8;
        // The title ends 8 points before the trailing control, or 10 before the row's edge without
        // one. In a row 216 wide with a 36-point switch, the switch starts at 170, so the title
        // runs from 40 to 162 and is elided beyond that.
        const double right = layout()->count() > 1 ? layout()->itemAt(1)->geometry().left() - 8 : width() - 10;
        p.drawText(QRectF(left, 0, std::max(0.0, right - left), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(title_, Qt::ElideRight, std::max(0.0, right - left)));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The click counts on release and only inside the row, so dragging off before letting go
        // cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onSelection_)
            onSelection_();
    }

private:
    QString title_, symbol_;
    std::function<void()> onSelection_;
    editor::LookAnimator<editor::SidebarRowLook> look_;
    bool selected_ = false;
};

// A hairline in the separator colour, inset 12 points at both ends.
class ListDivider : public QWidget {
public:
    ListDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(12, 0, width() - 24, 1), viewkit::separatorColor(colorScheme(palette()), false));
    }
};


// Holds one custom row and slides it sideways while it enters or leaves; a leaving row's holder goes when the
// slide ends. The height stays the row's own throughout.
class SlidingRowHolder : public QWidget {
public:
    // The optional has three meanings: empty places the row without any animation, true slides it
    // in, and false slides it out and then deletes this holder together with the row.
    SlidingRowHolder(QWidget* row, std::optional<bool> inserting) : row_(row)
    {
        row_->setParent(this);
        // The row is a plain child outside any layout, so the holder has to fix the height itself
        // and place the row by hand on each resize and animation step.
        setFixedHeight(std::max(row_->sizeHint().height(), row_->minimumHeight()));
        if (!inserting)
            return;
        auto* a = new QVariantAnimation(this);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->setDuration(int(editor::transitions::standard.seconds * 1000));
        const bool in = *inserting;
        connect(a, &QVariantAnimation::valueChanged, this, [this] { place(); });
        connect(a, &QVariantAnimation::finished, this, [this, in] {
            if (in)
                place();
            else
                deleteLater();
        });
        slide_ = a;
        // Both fields are set before the clock starts the animation, because a step arriving
        // during the start already reads them to place the row.
        inserting_ = in;
        kit::AnimationClock::current().start(a);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place()
    {
        double x = 0;
        // The offset comes from the elapsed seconds, not from the animated 0 to 1 value, which
        // only serves to trigger the steps. Once stopped, an entering row rests at 0 and a leaving
        // one stays a full width to the right until its holder is deleted.
        if (slide_ && slide_->state() != QAbstractAnimation::Stopped)
            x = editor::customRowSlideOffset(slide_->currentTime() / 1000.0, width(), inserting_);
        else if (slide_ && !inserting_)
            x = width();
        row_->setGeometry(int(x), 0, width(), height());
    }
    QWidget* row_;
    QPointer<QVariantAnimation> slide_;
    bool inserting_ = true;
};

// Empties a layout for a rebuild. Taking an item out does not destroy its widget, so both are
// disposed of here; the widget goes by deleteLater because one of its own handlers may still be
// running.
void clearRows(QVBoxLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

} // namespace

// The label is returned without a parent; the layout the caller adds it to takes it over.
QLabel* editor::sidebarHeader(const QString& title, bool outerPadding)
{
    auto* l = new QLabel(title);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    l->setFont(f);
    // The list adds 12 points above a header, the header itself 10 below.
    l->setFixedHeight(outerPadding ? 18 + 10 + 12 : 18);
    if (outerPadding)
        l->setContentsMargins(0, 12, 0, 10);
    return l;
}

WidgetPanelList::WidgetPanelList(EditorEnvironment env, QWidget* parent) : QWidget(parent), env_(std::move(env))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* fixed = new QWidget;
    fixedRows_ = new QVBoxLayout(fixed);
    fixedRows_->setContentsMargins(12, 10, 12, 10);
    fixedRows_->setSpacing(0);
    layout->addWidget(fixed);
    layout->addWidget(new ListDivider);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    rows_ = new QVBoxLayout(body);
    rows_->setContentsMargins(12, 0, 12, 10);
    rows_->setSpacing(0);
    auto* column = new QWidget;
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(body);
    cv->addStretch(1);
    scroll->setWidget(column);
    // The page's backdrop shows through the list.
    column->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    // A change of the panels or switches builds the rows again; a change of selection only moves the highlight.
    subscriptions_.push_back(env_.editor->model()->panelStore()->objectWillChange().sink([this](const tolvane::Unit&) {
        // Queued for the next turn of the event loop, so the store is read after the notifying
        // call has returned and a row is not torn down in the middle of its own click. With this
        // as context, a pending call is dropped if the list is destroyed first.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    }));
    subscriptions_.push_back(env_.editor->state().objectWillChange().sink([this](const tolvane::Unit&) {
        QTimer::singleShot(0, this, [this] { followSelection(); });
    }));
    rebuild();
}

void WidgetPanelList::followSelection()
{
    const PanelPtr selected = env_.editor->state().selection();
    // The settings row is stored under a null id and is highlighted when no panel is selected. The
    // cast relies on rowWidgets_ holding nothing but SidebarItemRow pointers, so no other widget
    // type may be added to it.
    for (const auto& [id, row] : rowWidgets_)
        static_cast<SidebarItemRow*>(row)->setSelected(id.isNull() ? !selected : (selected && selected->id() == id));
}

void WidgetPanelList::rebuild()
{
    clearRows(fixedRows_);
    clearRows(rows_);
    // The old rows are already scheduled for deletion, so their pointers must go before a
    // selection change could reach them.
    rowWidgets_.clear();
    const auto& store = env_.editor->model()->panelStore();
    const PanelPtr selected = env_.editor->state().selection();
    const auto sections = panelListSections(store->panels()->items());
    // Makes a panel's row and registers it for selection updates. Custom panels show their own
    // name, the others the localized title of their kind. The click handler holds its own copy of
    // the panel pointer, since it runs long after this function has returned.
    auto panelRow = [&](const PanelPtr& p) {
        auto* row = new SidebarItemRow(p->kind() == PanelItemKind::custom ? p->name() : panelItemKind::localizedTitle(p->kind()), panelItemKind::symbol(p->kind()),
                                       selected && selected->id() == p->id(), [this, p] { env_.editor->select(p); }, makeEnabledSwitch(p->id()));
        rowWidgets_.push_back({p->id(), row});
        return row;
    };
    auto* settingsRow = new SidebarItemRow(QStringLiteral("Settings"), QStringLiteral("gear"), !selected, [this] { env_.editor->selectSettings(); }, nullptr);
    rowWidgets_.push_back({QUuid(), settingsRow});
    fixedRows_->addWidget(settingsRow);
    if (sections.combined)
        fixedRows_->addWidget(panelRow(sections.combined));
    rows_->addWidget(editor::sidebarHeader(QStringLiteral("Panels")));
    for (const auto& p : sections.builtIn)
        rows_->addWidget(panelRow(p));
    rows_->addWidget(makeCustomHeader());
    addCustomRows(sections.custom, panelRow);
}

QWidget* WidgetPanelList::makeEnabledSwitch(const QUuid& id)
{
    // The settings' switch without a title, at the row's 22-point content height.
    QCheckBox* box = widgetToggleSetting(QString(), env_.editor->model()->panelStore()->enabledIds().count(id) > 0, [this, id](bool on) {
        logInfo(QStringLiteral("Toggling %1 to %2...").arg(id.toString(QUuid::WithoutBraces).toUpper(), on ? QStringLiteral("true") : QStringLiteral("false")));
        // The set is read again at the moment of the toggle; one captured when the row was built
        // would undo changes made through other switches since.
        auto ids = env_.editor->model()->panelStore()->enabledIds();
        if (on)
            ids.insert(id);
        else
            ids.erase(id);
        env_.editor->model()->panelStore()->setEnabledIds(std::move(ids));
    });
    // The drawn part is found by its object name and resized along with the box; if no child has
    // that name, only the box gets the new size.
    if (auto* drawn = box->findChild<QWidget*>(QStringLiteral("settingsToggleSwitch")))
        drawn->setFixedSize(36, 22);
    box->setFixedSize(36, 22);
    box->setToolTip(QStringLiteral("Show in the status bar"));
    return box;
}

namespace {

// The new-panel button: its symbol in the text colour of the palette in use, drawn again when that changes.
class PlusButton : public QPushButton {
public:
    PlusButton() { drawSymbol(); }

protected:
    void changeEvent(QEvent* event) override
    {
        QPushButton::changeEvent(event);
        // Setting an icon does not change the palette, so drawing again from here cannot loop.
        if (event->type() == QEvent::PaletteChange)
            drawSymbol();
    }

private:
    void drawSymbol()
    {
        // The pixmap is 36 by 36 pixels with a device pixel ratio of 2, so the painter below still
        // works in 18 by 18 coordinates.
        QPixmap pm(QSize(18, 18) * 2);
        pm.setDevicePixelRatio(2);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        painter.setRenderHint(QPainter::Antialiasing);
        viewkit::paintSymbol(painter, QRectF(0, 0, 18, 18), 16, QStringLiteral("plus.circle.fill"), palette().color(QPalette::Text), viewkit::SymbolWeight::regular);
        setIcon(QIcon(pm));
    }
};

} // namespace

QWidget* WidgetPanelList::makeCustomHeader()
{
    auto* customHeader = new QWidget;
    auto* ch = new QHBoxLayout(customHeader);
    ch->setContentsMargins(0, 12, 0, 10);
    // The label comes without its outer padding because the header widget's margins already supply
    // the 12 above and 10 below for label and button together.
    ch->addWidget(editor::sidebarHeader(QStringLiteral("Custom"), false), 1);
    auto* add = new PlusButton;
    add->setFlat(true);
    add->setToolTip(QStringLiteral("New Panel"));
    // The button has only an icon, so a screen reader needs this name to announce it.
    add->setAccessibleName(QStringLiteral("New Panel"));
    add->setIconSize(QSize(18, 18));
    add->setFixedSize(24, 24);
    connect(add, &QPushButton::clicked, this, [this] { createPanel(); });
    ch->addWidget(add, 0, Qt::AlignVCenter);
    return customHeader;
}

void WidgetPanelList::addCustomRows(const std::vector<PanelPtr>& custom, const std::function<QWidget*(const PanelPtr&)>& panelRow)
{
    // Custom rows slide: new ones in, removed ones out (as ghosts at their old place); none on the first build.
    std::vector<std::pair<QUuid, QString>> nowCustom;
    for (const auto& p : custom)
        nowCustom.push_back({p->id(), p->name()});
    auto wasShown = [this](const QUuid& id) {
        return shownCustom_ && std::any_of(shownCustom_->begin(), shownCustom_->end(), [&](const auto& e) { return e.first == id; });
    };
    std::vector<QWidget*> holders;
    for (const auto& p : custom)
        holders.push_back(new SlidingRowHolder(panelRow(p), shownCustom_ ? std::optional(!wasShown(p->id())) : std::nullopt));
    if (shownCustom_) {
        for (size_t i = 0; i < shownCustom_->size(); ++i) {
            const auto& [id, name] = (*shownCustom_)[i];
            if (std::any_of(nowCustom.begin(), nowCustom.end(), [&](const auto& e) { return e.first == id; }))
                continue;
            // A ghost needs only the remembered name, as its panel may no longer exist. It has no
            // switch, ignores the mouse and is not entered in rowWidgets_, so selection changes do
            // not touch it while it slides out.
            auto* ghost = new SidebarItemRow(name, panelItemKind::symbol(PanelItemKind::custom), false, [] {}, nullptr);
            ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Ghosts go in by ascending old index, so earlier ones already fill their places. If
            // A, B, C were shown and A, C remain, B returns at index 1 between them; the minimum
            // keeps the index valid when the list has become shorter.
            holders.insert(holders.begin() + std::ptrdiff_t(std::min(i, holders.size())), new SlidingRowHolder(ghost, false));
        }
    }
    // Only the current panels are remembered, so a removed one gets its ghost in a single rebuild
    // and not again in the next.
    shownCustom_ = std::move(nowCustom);
    for (QWidget* h : holders)
        rows_->addWidget(h);
}

// Asks for a name in a modal dialog and hands it to the editor. Cancelling changes nothing, and a
// refused name brings a warning without opening the dialog again. No row is added here: that is
// left to the rebuild that follows a store notification.
void WidgetPanelList::createPanel()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Name your Panel"));
    auto* v = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("Name your Panel"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    v->addWidget(title);
    auto* field = new QLineEdit;
    field->setFixedSize(140, 22);
    field->setPlaceholderText(QStringLiteral("Name"));
    v->addWidget(field);
    auto* buttons = new QDialogButtonBox;
    auto* create = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    create->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    v->addWidget(buttons);
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The name exactly as typed; the editor checks it.
    if (!env_.editor->createPanel(field->text()))
        QMessageBox::warning(this, QStringLiteral("Unable to create panel"), QStringLiteral("Panel names must be unique and contain 1-20 characters."));
}

} // namespace mavrel
