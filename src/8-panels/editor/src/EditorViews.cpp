/*
 * Builds the editor window from its parts: the main area, which swaps between the settings page
 * and the builder canvas, and the inspector beside it, which swaps between the panel list and the
 * widget sidebar. makeWidgetEditor creates the shared WidgetEditorState and hands it down inside
 * an EditorEnvironment. The views subscribe to its change notices and re-read it one event loop
 * turn later, because a notice comes before the change itself. Pages switch with a fade, and a
 * picture of the old canvas covers the main area while it leaves.
 */
#include "mavrel/monitor/editor/EditorViews.h"

#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/monitor/editor/EditorLooks.h"
#include "LookPainting.h"
#include "mavrel/monitor/editor/DesktopWallpaper.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetSettings.h"
#include "mavrel/viewkit/Painting.h"
#include "tolvane/Log.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "mavrel/kit/Animation.h"

namespace mavrel {

namespace {

// One tile of the library: the kind's symbol over the caption on a card that, under the pointer, tilts toward
// it, shifts its content and shows a border and a glare.
class LibraryTile : public QWidget {
public:
    // The coordinator is held by reference and read on each follow(), so it has to outlive every
    // use of the tile. Each step of the look's animation asks for a repaint.
    LibraryTile(WidgetLibraryItem item, const WidgetLibraryCoordinator& coordinator, QWidget* parent = nullptr)
        : QWidget(parent), item_(item), coordinator_(coordinator), look_([this] { update(); })
    {
        // Two to a row of the 270-point column, sharing its width; the card inside keeps room for its shadow.
        setFixedHeight(80);
        setMinimumWidth(104 + 4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMouseTracking(true);
        setToolTip(widgetLibrary::title(item));
    }
    // Pulls the hover state from the coordinator and sends the look toward it. Both the library's
    // change notice and paintEvent call it, so a new palette is picked up at the next paint as
    // well.
    void follow()
    {
        const bool hovered = coordinator_.hoveredItem() == item_;
        const QPointF hp = hovered ? coordinator_.hoverPoint() : QPointF();
        const bool dark = colorScheme(palette()) == ColorScheme::dark;
        // Nothing changed, so no new target. This also ends the chain of repaints, since the
        // update() below may be called from within paintEvent.
        if (hovered == hovered_ && hp == hp_ && dark == dark_ && started_)
            return;
        const auto target = editor::libraryTileLook(hovered, hp, dark, card().size());
        // The first call passes no transition, so a new tile appears in its look instead of
        // animating into it.
        look_.retarget(target, started_ ? std::optional(editor::transitions::hover) : std::nullopt);
        started_ = true;
        hovered_ = hovered;
        hp_ = hp;
        dark_ = dark;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        follow();
        const auto look = look_.current();
        const bool dark = dark_;
        const QRectF r = card();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(r.topLeft());
        // Combined with the translation above, so the tilt works in the card's own coordinates,
        // whose origin is its top left corner.
        p.setTransform(editor::tiltTransform(r.size(), look.tiltDegrees, look.tiltAxis, look.perspective), true);
        const QRectF box(QPointF(), r.size());
        editor::paintSoftShadow(p, box, editor::libraryTileRadius, QColor(0, 0, 0, int(255 * look.shadowOpacity)), look.shadowRadius, look.shadowY);
        QPainterPath clip;
        clip.addRoundedRect(box, editor::libraryTileRadius, editor::libraryTileRadius);
        p.fillPath(clip, dark ? QColor(58, 58, 60) : QColor(255, 255, 255));
        p.save();
        p.setClipPath(clip);
        // The content blends into the card at rest (drawn once blended, then plainly over it) and is solid
        // under the pointer.
        const QPixmap content = contentPixmap(r.size());
        const QPointF at = look.contentShift;
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.drawPixmap(at, content);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Vibrancy decides how much of the plain copy shows: at 0 it covers the blended one fully,
        // at 1 it vanishes.
        p.setOpacity(1 - look.vibrancy);
        p.drawPixmap(at, content);
        p.setOpacity(1);
        editor::paintGlareDisc(p, look.glareOffset, look.glareSide, look.glareBlur, look.glareOpacity);
        // Lifts the clip, so the border below is drawn whole with smooth edges.
        p.restore();
        if (look.borderOpacity > 0) {
            p.setPen(QPen(QColor(255, 255, 255, int(255 * look.borderOpacity)), 1));
            p.setBrush(Qt::NoBrush);
            // The half-unit inset puts a pen of width 1 just inside the card's edge; the radius
            // shrinks with it to keep the curves parallel.
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), editor::libraryTileRadius - 0.5, editor::libraryTileRadius - 0.5);
        } else {
            // At rest a faint rim keeps the card apart from a background of its own colour.
            p.setPen(QPen(dark ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 22), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), editor::libraryTileRadius - 0.5, editor::libraryTileRadius - 0.5);
        }
    }

private:
    // The card inside a margin that leaves room for its shadow.
    QRectF card() const { return QRectF(rect()).adjusted(2, 2, -2, -6); }
    // Draws symbol and caption once into a transparent pixmap at device resolution, so paintEvent
    // can lay the same picture down twice with different blending.
    QPixmap contentPixmap(QSizeF size) const
    {
        const qreal dpr = devicePixelRatioF();
        QPixmap pix((size * dpr).toSize());
        pix.setDevicePixelRatio(dpr);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor text = palette().color(QPalette::Text);
        viewkit::paintSymbol(p, QRectF(0, 8, size.width(), 24), 20, widgetKind::symbol(widgetLibrary::kind(item_)), text, viewkit::SymbolWeight::light);
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(text);
        // At most two lines at width 104, the second cut with an ellipsis.
        const QRectF captionBox((size.width() - 104) / 2, 36, 104, size.height() - 44);
        p.drawText(captionBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, editor::twoLineCaption(widgetLibrary::title(item_), f, 104));
        return pix;
    }

    WidgetLibraryItem item_;
    const WidgetLibraryCoordinator& coordinator_;
    editor::LookAnimator<editor::LibraryTileLook> look_;
    // The inputs of the last follow(), kept for comparison; they mean nothing until started_ is
    // set.
    bool started_ = false, hovered_ = false, dark_ = false;
    QPointF hp_;
};

// The canvas as it last looked, while the settings page replaces it: the strip moves up and out as it fades, the
// canvas below fades out; gone when the move ends. It takes no clicks.
class LeavingCanvasOverlay : public QWidget {
public:
    LeavingCanvasOverlay(QPixmap look, QWidget* parent) : QWidget(parent), look_(std::move(look))
    {
        // Clicks go through to the settings page underneath while the picture is still fading.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* a = new QVariantAnimation(this);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->setDuration(int(editor::transitions::standard.seconds * 1000));
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
        // Hidden at once, but deleted later, because this runs inside a signal of the animation,
        // which is the overlay's own child.
        connect(a, &QVariantAnimation::finished, this, [this] {
            hide();
            deleteLater();
        });
        motion_ = a;
        kit::AnimationClock::current().start(a);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Once the animation object is gone the move counts as finished, which leaves the picture
        // fully transparent.
        const double elapsed = motion_ ? motion_->currentTime() / 1000.0 : editor::transitions::standard.seconds;
        // The strip's reader spans the editor area, so it travels that area's height.
        const editor::StripEntryFrame strip = editor::stripExitFrame(elapsed, height());
        const double dpr = look_.devicePixelRatio();
        const double w = look_.width() / dpr;
        const double h = look_.height() / dpr;
        const double s = editor::statusStripHeight;
        QPainter p(this);
        p.setOpacity(strip.opacity);
        // Targets are in logical units and sources in the pixmap's pixels, hence the dpr factor:
        // at dpr 2 the strip's source is twice statusStripHeight tall. The strip is drawn last, so
        // it passes over the canvas.
        p.drawPixmap(QRectF(0, s, w, h - s), look_, QRectF(0, s * dpr, look_.width(), look_.height() - s * dpr));
        p.drawPixmap(QRectF(0, strip.offsetY, w, s), look_, QRectF(0, 0, look_.width(), s * dpr));
    }

private:
    QPixmap look_;
    // A guarded pointer, since the animation may be deleted before the last paint.
    QPointer<QVariantAnimation> motion_;
};

} // namespace

void editor::fadeIn(QWidget* widget)
{
    // Guarded, because the page can be deleted before its fade ends.
    QPointer<QWidget> incoming = widget;
    kit::setOpacity(incoming, 0);
    // Removing the effect at the end lets the widget paint directly again instead of through an
    // offscreen picture.
    kit::animateOpacity(incoming, 1, {editor::transitions::standard.seconds, kit::CubicBezierCurve::easeInOut()}, [incoming] {
        if (incoming)
            incoming->setGraphicsEffect(nullptr);
    });
}

// ---- library ----

WidgetLibraryView::WidgetLibraryView(EditorEnvironment env, bool portable, QWidget* parent) : QWidget(parent), env_(std::move(env))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    // Group headers, rows and groups 12 points apart; below the title only its own 10 points.
    layout->setSpacing(0);
    QLabel* title = editor::sidebarHeader(QStringLiteral("Widgets"), false);
    title->setContentsMargins(0, 0, 0, 10);
    title->setFixedHeight(18 + 10);
    layout->addWidget(title);
    bool firstGroup = true;
    for (WidgetLibraryGroup g : widgetLibrary::groups()) {
        if (!firstGroup)
            layout->addSpacing(12);
        firstGroup = false;
        // The group's symbol in an 18-point column, then its title.
        auto* header = new QWidget;
        auto* hh = new QHBoxLayout(header);
        hh->setContentsMargins(0, 0, 0, 0);
        hh->setSpacing(3);
        auto* symbol = new QLabel;
        symbol->setFixedSize(18, 18);
        {
            // Drawn at twice the size, 36 by 36 pixels for 18 points, so it stays sharp on dense
            // screens.
            QPixmap pm(QSize(18, 18) * 2);
            pm.setDevicePixelRatio(2);
            pm.fill(Qt::transparent);
            QPainter sp(&pm);
            sp.setRenderHint(QPainter::Antialiasing);
            viewkit::paintSymbol(sp, QRectF(1, 1, 16, 16), 14, widgetLibrary::symbol(g), palette().color(QPalette::PlaceholderText), viewkit::SymbolWeight::regular);
            symbol->setPixmap(pm);
        }
        hh->addWidget(symbol);
        auto* title = new QLabel(widgetLibrary::title(g));
        title->setTextFormat(Qt::PlainText);
        title->setForegroundRole(QPalette::PlaceholderText);
        QFont hf = title->font();
        hf.setPixelSize(13);
        hf.setWeight(QFont::Medium);
        title->setFont(hf);
        hh->addWidget(title, 1);
        layout->addWidget(header);
        layout->addSpacing(12);
        // Cards 12 points apart: the tiles' own shadow margins (4 across, 8 down) make up the rest.
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(4);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        int i = 0;
        for (WidgetLibraryItem item : widgetLibrary::items(g, portable)) {
            // Tiles share the library's coordinator, and the filter installed next sends their
            // mouse events to the library, which does the hit testing for all of them.
            auto* tile = new LibraryTile(item, coordinator_, this);
            tile->installEventFilter(this);
            // Fills the grid row by row: item 0 goes to row 0, column 0, and item 3 to row 1,
            // column 1.
            grid->addWidget(tile, i / 2, i % 2);
            tiles_.push_back({item, tile});
            ++i;
        }
        // A lone last tile stays one column wide: an empty cell holds the second column.
        if (i % 2 == 1) {
            auto* filler = new QWidget;
            filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            filler->setMinimumWidth(104 + 4);
            grid->addWidget(filler, i / 2, 1);
        }
        layout->addLayout(grid);
    }
    layout->addStretch(1);
    setMouseTracking(true);
    // The notice arrives before the coordinator has changed, so the tiles read it on the next
    // turn. With this as the timer's context, the call is dropped if the library is gone by then.
    subscriptions_.push_back(coordinator_.objectWillChange().sink([this](const tolvane::Unit&) {
        QTimer::singleShot(0, this, [this] {
            for (const auto& entry : tiles_)
                static_cast<LibraryTile*>(entry.second)->follow();
        });
    }));
}

// Rebuilds the tile frames in the library's own coordinates, the space eventFilter maps the
// pointer to. It runs just before each use, so scrolling and resizing need no tracking.
void WidgetLibraryView::reportFrames()
{
    coordinator_.itemFrames.clear();
    for (const auto& [item, tile] : tiles_)
        coordinator_.itemFrames.push_back({item, QRectF(tile->mapTo(this, QPoint(0, 0)), QSizeF(tile->size()))});
}

// Handles the mouse for all tiles: plain moves feed the hover, a left press is remembered, and a
// move far enough from it starts a drag. Positions are mapped from the tile to the library first.
bool WidgetLibraryView::eventFilter(QObject* watched, QEvent* event)
{
    auto* tile = qobject_cast<QWidget*>(watched);
    // A point far outside every frame clears the hover; the event itself goes on to normal
    // handling.
    if (tile && event->type() == QEvent::Leave)
        coordinator_.hover(QPointF(-1e6, -1e6));
    if (!tile || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint here = tile->mapTo(this, me->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
        pressPoint_ = here;
        // Consumed, so the press does not travel on to the tile or its parents.
        return true;
    }
    if (event->type() == QEvent::MouseMove && !(me->buttons() & Qt::LeftButton)) {
        reportFrames();
        coordinator_.hover(here);
        return false;
    }
    // The pointer has to leave the press point by the platform's drag distance, so a slightly
    // shaky click starts nothing.
    if (event->type() == QEvent::MouseMove && pressPoint_ && (me->buttons() & Qt::LeftButton)
        && (here - *pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        reportFrames();
        const QPoint start = *pressPoint_;
        // Spent before the drag begins; later moves of the same press cannot start a second one.
        pressPoint_.reset();
        coordinator_.hover(QPointF(-1e6, -1e6)); // the tile rests while the builder shows the drag
        // A new widget of the tile's item; the builder adds it when it reaches the canvas.
        if (env_.editor->builder() && env_.editor->state().editorMode())
            runWidgetDrag(env_, this, coordinator_.widget(start), start);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        pressPoint_.reset();
    return QWidget::eventFilter(watched, event);
}

// ---- sidebar and inspector ----

QWidget* makeWidgetSettingsView(const WidgetPtr& widget, QWidget* parent, std::shared_ptr<PanelStore> store, QUuid editedPanel)
{
    // Builds the settings page for one widget, or a hint when there is none. The page is a
    // snapshot for that widget; a new selection gets a new page.
    auto* view = new QWidget(parent);
    auto* v = new QVBoxLayout(view);
    v->setContentsMargins(0, 0, 0, 0);
    if (!widget) {
        auto* none = new QLabel(QStringLiteral("Select a widget to change its settings."));
        none->setWordWrap(true);
        none->setForegroundRole(QPalette::PlaceholderText);
        v->addWidget(none);
        return view;
    }
    // The kind's name in the sidebar header's look, then the parts 12 points apart.
    v->setSpacing(12);
    v->addWidget(editor::sidebarHeader(widgetKind::title(widget->kind()), false));
    // Every kind has its own view; a kind without settings shows an empty one.
    v->addWidget(makeWidgetSettings(std::dynamic_pointer_cast<MonitorWidget>(widget)));
    // Links point at other panels, so this section appears only when a panel store is given.
    // editedPanel names the panel that holds the widget.
    if (store)
        v->addWidget(makeLinkSection(widget, std::move(store), editedPanel));
    v->addWidget(makeTitleSection(widget));
    return view;
}

// Stacks the selected widget's settings over the library, sharing the height 1 to 2. The library
// is built once, while showSelection rebuilds the settings part.
WidgetEditorSidebar::WidgetEditorSidebar(EditorEnvironment env, QWidget* parent) : QWidget(parent), env_(std::move(env))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QScrollArea;
    top->setWidgetResizable(true);
    top->setFrameShape(QFrame::NoFrame);
    settingsHost_ = new QWidget;
    auto* hv = new QVBoxLayout(settingsHost_);
    hv->setContentsMargins(12, 12, 12, 12);
    top->setWidget(settingsHost_);
    settingsHost_->setAutoFillBackground(false);
    top->viewport()->setAutoFillBackground(false);
    v->addWidget(top, 1);
    settingsScroll_ = top;
    settingsDivider_ = widgetSettingsDivider();
    v->addWidget(settingsDivider_);
    auto* bottom = new QScrollArea;
    bottom->setWidgetResizable(true);
    bottom->setFrameShape(QFrame::NoFrame);
    bottom->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Whether the machine has a battery decides if the library counts as portable and so which
    // items it offers.
    auto* library = new WidgetLibraryView(env_, env_.editor->model()->hardware().battery);
    bottom->setWidget(library);
    library->setAutoFillBackground(false);
    bottom->viewport()->setAutoFillBackground(false);
    v->addWidget(bottom, 2);
    subscriptions_.push_back(env_.editor->objectWillChange().sink([this](const tolvane::Unit&) { QTimer::singleShot(0, this, [this] { showSelection(); }); }));
    showSelection();
}

// Shows the settings of the current selection, or hides that half and leaves the whole height to
// the library. Runs at construction and after each notice from the editor or the selection.
void WidgetEditorSidebar::showSelection()
{
    WidgetBuilder* b = env_.editor->builder();
    // The selection belongs to the builder, so a different builder needs a subscription of its
    // own; remembering the last one avoids subscribing again on every call.
    if (b != observed_) {
        observed_ = b;
        if (b)
            subscriptions_.push_back(b->selectionState().objectWillChange().sink([this](const tolvane::Unit&) {
                QTimer::singleShot(0, this, [this] { showSelection(); });
            }));
    }
    // Deleted later rather than now, since an event of this very page may have led here.
    if (settings_)
        settings_->deleteLater();
    settings_ = nullptr;
    // No builder means no selection, so b can be used freely after the return below.
    const WidgetPtr selected = b ? b->selectionState().widget() : nullptr;
    settingsScroll_->setVisible(selected != nullptr);
    settingsDivider_->setVisible(selected != nullptr);
    if (!selected)
        return;
    settings_ = makeWidgetSettingsView(selected, nullptr, env_.editor->model()->panelStore(), b->panel()->id());
    auto* layout = static_cast<QVBoxLayout*>(settingsHost_->layout());
    layout->insertWidget(0, settings_);
    // A count of one means the stretch is not there yet: it is added on the first showing only and
    // from then on keeps the settings at the top.
    if (layout->count() == 1)
        layout->addStretch(1);
}

// Page 0 is the panel list and stays for good; follow() adds and removes the sidebar as page 1.
MenuEditorInspector::MenuEditorInspector(EditorEnvironment env, QWidget* parent) : QWidget(parent), env_(std::move(env)), stack_(new QStackedWidget)
{
    setFixedWidth(int(editor::inspectorWidth));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(stack_);
    stack_->addWidget(new WidgetPanelList(env_));
    subscriptions_.push_back(env_.editor->state().objectWillChange().sink([this](const tolvane::Unit&) { QTimer::singleShot(0, this, [this] { follow(); }); }));
    follow();
}

void MenuEditorInspector::follow()
{
    // Editing needs both the mode and a builder, since the sidebar reads its selection from the
    // latter.
    const bool editing = env_.editor->state().editorMode() && env_.editor->builder();
    // The sidebar exists exactly while editing, so its presence serves as the current state and
    // repeated notices stop here.
    if (editing == bool(sidebar_))
        return;
    const bool first = !followed_;
    followed_ = true;
    // Every visit to editing gets a sidebar of its own (a fresh library state); leaving drops it.
    if (sidebar_) {
        // Taken out of the stack before a new one goes in, which keeps the sidebar at index 1.
        stack_->removeWidget(sidebar_);
        sidebar_->hide();
        sidebar_->deleteLater();
        sidebar_ = nullptr;
    }
    if (editing) {
        sidebar_ = new WidgetEditorSidebar(env_);
        stack_->addWidget(sidebar_);
    }
    stack_->setCurrentIndex(editing ? 1 : 0);
    // The page shown when the window opens appears without a fade.
    if (first)
        return;
    editor::fadeIn(stack_->currentWidget());
}

// Sets up the settings page as index 0, the scrolling canvas as index 1 and the inspector to their
// right. follow() runs last, because it needs the pages and the canvas.
WidgetEditor::WidgetEditor(EditorEnvironment env, QWidget* parent) : QWidget(parent), env_(std::move(env)), main_(new QStackedWidget)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    canvas_ = new BuilderCanvas(env_);
    scroll->setWidget(canvas_);
    // The canvas lies on the page's backdrop.
    canvas_->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    main_->addWidget(new MonitorSettingsView(env_));
    main_->addWidget(scroll);
    canvasPage_ = scroll;
    h->addWidget(main_, 1);
    h->addWidget(new MenuEditorInspector(env_));
    subscriptions_.push_back(env_.editor->state().objectWillChange().sink([this](const tolvane::Unit&) { QTimer::singleShot(0, this, [this] { follow(); }); }));
    // The editor announces just before it lets the builder go: the working copy is gone already, the canvas can
    // still draw it.
    subscriptions_.push_back(env_.editor->objectWillChange().sink([this](const tolvane::Unit&) {
        // Called straight from the notice, not through a timer like the others: one turn later the
        // builder would be gone and there would be nothing left to draw.
        if (env_.editor->builder() && !env_.editor->state().workingCopy())
            captureLeavingCanvas();
    }));
    follow();
}

// Takes a picture of the canvas page and lays it over the main area as an overlay that animates
// itself away.
void WidgetEditor::captureLeavingCanvas()
{
    // One overlay at a time, and only when the canvas is really on screen; several notices can
    // arrive during one departure.
    if (leaving_ || main_->currentWidget() != canvasPage_ || !canvasPage_->isVisible())
        return;
    // Without a background of its own: the canvas lies on the page's backdrop, which stays.
    const qreal dpr = devicePixelRatioF();
    QPixmap look((QSizeF(canvasPage_->size()) * dpr).toSize());
    look.setDevicePixelRatio(dpr);
    look.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the transparent fill shows wherever
    // nothing is painted.
    canvasPage_->render(&look, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* overlay = new LeavingCanvasOverlay(look, this);
    // A child of the editor rather than of the stack, so switching pages does not hide it; it
    // covers the main area but not the inspector.
    overlay->setGeometry(main_->geometry());
    overlay->show();
    overlay->raise();
    leaving_ = overlay;
}

void WidgetEditor::resizeEvent(QResizeEvent*)
{
    // Keeps a departing picture over the main area when the window changes size during the move.
    if (leaving_)
        leaving_->setGeometry(main_->geometry());
}

// Switches between settings and canvas after the state has changed, with a fade of the new page
// and of the backdrop. The first call only sets the starting state, without any motion.
void WidgetEditor::follow()
{
    const bool settings = env_.editor->isSettings();
    main_->setCurrentIndex(settings ? 0 : 1);
    // Before the first call there is no value, which differs from both true and false, so that
    // call always gets through.
    if (showedSettings_ == settings)
        return;
    const bool first = !showedSettings_;
    showedSettings_ = settings;
    if (!first)
        editor::fadeIn(main_->currentWidget());
    if (!first && !settings) {
        // A panel back before the last one finished leaving: the new strip slides in alone.
        if (leaving_) {
            leaving_->hide();
            leaving_->deleteLater();
        }
        canvas_->playStripEntry();
    }
    // The settings page lies on a half-opaque base colour, the canvas on none.
    const double target = settings ? 0.5 : 0;
    if (first) {
        backgroundOpacity_ = target;
        return;
    }
    auto* a = new QVariantAnimation(this);
    // Starts from the value on screen, so switching back halfway, say at 0.3, goes on from there
    // without a jump.
    a->setStartValue(backgroundOpacity_);
    a->setEndValue(target);
    a->setDuration(350);
    a->setEasingCurve(kit::CubicBezierCurve::easeOut().easingCurve());
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        backgroundOpacity_ = v.toDouble();
        update();
    });
    kit::AnimationClock::current().start(a);
}

void WidgetEditor::paintEvent(QPaintEvent*)
{
    if (backgroundOpacity_ <= 0)
        return;
    QPainter p(this);
    QColor c = palette().color(QPalette::Base);
    // The alpha comes from the running animation; at zero the early return above leaves the page's
    // backdrop bare.
    c.setAlphaF(backgroundOpacity_);
    p.fillRect(rect(), c);
}

// Creates the state, the environment and the view, and ties the state's lifetime to the view. The
// state has no parent, so the connection at the end is what frees it.
QWidget* makeWidgetEditor(MonitorCoordinator& coordinator, QWidget* parent)
{
    auto* state = new WidgetEditorState(coordinator);
    EditorEnvironment env;
    env.editor = state;
    env.data = coordinator.dataProvider();
    // Without a live provider the widgets get an empty sample, so the views below have a data
    // object to read.
    if (!env.data)
        env.data = makeSampleWidgetData(WidgetSample::empty);
    auto* view = new WidgetEditor(std::move(env), parent);
    // The strip follows the desktop picture that the portal names; without one it follows the theme.
    QTimer::singleShot(0, view, [state] {
        const bool preferDark = AppearanceManager::portalSetting("color-scheme") == 1u;
        const QImage strip = wallpaperTopStrip(desktopWallpaperPath(portalStringSetting, preferDark));
        // A null image means no usable picture, and the state's colour scheme is then left as it
        // is.
        if (!strip.isNull())
            state->updateStatusColorScheme(strip);
    });
    // The state lives as long as the view; the views' subscriptions end with their own destruction first.
    QObject::connect(view, &QObject::destroyed, [state] { QTimer::singleShot(0, [state] { delete state; }); });
    return view;
}

} // namespace mavrel
