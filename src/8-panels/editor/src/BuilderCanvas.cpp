/*
 * Shows the working copy of the edited panel, with a status strip across the top and the panel
 * column below, and turns mouse and drag events into calls on the WidgetBuilder. Change notices
 * are gathered into one queued rebuild, which makes a hidden WidgetView per widget; relayout then
 * sizes the views and reports their frames to the builder. Painting and hit testing both go by
 * those reported frames, so a widget without one is not drawn. Hover, selection and drag live in
 * the builder, while the canvas keeps the press point, the cached pictures and the running looks.
 */
#include "mavrel/monitor/editor/EditorViews.h"

#include "mavrel/monitor/data/WidgetDragItem.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/monitor/editor/EditorLooks.h"
#include "mavrel/monitor/panels/PanelViews.h"

#include "LookPainting.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include "mavrel/kit/Animation.h"
#include "mavrel/viewkit/Controls.h"


namespace mavrel {

// The caller passes the scheme because the strip and the column can differ in it, while the width
// is the one all panels share.
WidgetPaintStyle canvasPaintStyle(const EditorEnvironment& env, bool dark)
{
    WidgetPaintStyle s;
    s.preview = true;
    s.dark = dark;
    s.panelWidth = int(env.editor->model()->panelStyle()->widgetWidth());
    return s;
}

// ---- canvas ----

BuilderCanvas::BuilderCanvas(EditorEnvironment env, QWidget* parent) : QWidget(parent), env_(std::move(env))
{
    setAcceptDrops(true);
    setMinimumSize(int(PanelStyle::standardWidth + 2 * editor::canvasInset), 240);
    // The strip's help: hovering or clicking the question mark shows it.
    infoButton_ = new viewkit::InfoPopoverButton(QString(), {}, this);
    // Waiting for the event loop turns a burst of notices into one rebuild and keeps views from
    // being replaced while a sender is still announcing.
    auto later = [this](const tolvane::Unit&) { queueRebuild(); };
    subscriptions_.push_back(env_.editor->objectWillChange().sink(later));
    subscriptions_.push_back(env_.editor->state().objectWillChange().sink(later));
    subscriptions_.push_back(env_.editor->model()->panelStyle()->objectWillChange().sink(later));
    rebuild();
}

// Kept per widget id rather than in the view, since each rebuild replaces the views and a fade
// under way has to carry on. The inputs are those the look was last aimed at, which lets painting
// see whether anything changed.
struct BuilderCanvas::WidgetLookState {
    explicit WidgetLookState(std::function<void()> step) : look(std::move(step)) {}
    editor::BuilderWidgetInputs inputs;
    editor::LookAnimator<editor::BuilderWidgetLook> look;
};

// The callbacks capture this, so they are disconnected before any member is destroyed.
BuilderCanvas::~BuilderCanvas() { subscriptions_.clear(); }

// The height follows the last layout: a panel box that ends at 500 asks for 500 plus the inset,
// and a short or empty one for at least 300.
QSize BuilderCanvas::sizeHint() const
{
    return QSize(int(PanelStyle::standardWidth + 2 * editor::canvasInset), int(std::max(panelBox_.bottom() + editor::canvasInset, 300.0)));
}

// Edit mode alone is not enough, because there is no builder while the settings page is selected.
bool BuilderCanvas::editing() const { return env_.editor->state().editorMode() && env_.editor->builder(); }

// The panel canvas in the style's forced scheme (light or dark), or the window's in system mode.
bool BuilderCanvas::dark() const { return env_.editor->model()->panelStyle()->appearance().isDark(colorScheme(palette())); }

namespace {
// Widgets drawn in a scheme other than the window's take text colours of that scheme.
void setSchemeText(QWidget* view, bool dark)
{
    QPalette pal = view->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text})
        pal.setColor(role, dark ? QColor(245, 245, 247) : QColor(28, 28, 30));
    view->setPalette(pal);
}
} // namespace

void BuilderCanvas::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The window turned dark or light: the widgets' views are made again in the new scheme.
    if (event->type() == QEvent::PaletteChange && dark() != viewsDark_)
        queueRebuild();
}

// The flag swallows requests while one is waiting, so ten notices in one pass cost a single
// rebuild. The timer has the canvas as its context and does not fire once the canvas is gone.
void BuilderCanvas::queueRebuild()
{
    if (rebuildQueued_)
        return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change announced during it queues another one
        // instead of being lost.
        rebuildQueued_ = false;
        rebuild();
    });
}

void BuilderCanvas::rebuild()
{
    // The old views live until control is back in the event loop, but leaving the lists now keeps
    // layout and painting away from them.
    for (auto* v : panelViews_)
        v->deleteLater();
    for (auto* v : statusViews_)
        v->deleteLater();
    panelViews_.clear();
    statusViews_.clear();
    // The pictures are keyed by widget id, which the new views share, so without this an old
    // picture would be drawn for a widget whose settings or scheme changed.
    contents_.clear();
    WidgetBuilder* builder = env_.editor->builder();
    // Rebuilds for the builder already observed must not subscribe again, or each notice would be
    // handled several times.
    if (builder != observed_) {
        observed_ = builder;
        if (builder) {
            subscriptions_.push_back(builder->objectWillChange().sink([this](const tolvane::Unit&) { queueRebuild(); }));
            // Selection and pointer changes alter only the looks, so they repaint with the views
            // and frames at hand rather than rebuild.
            subscriptions_.push_back(builder->selectionState().objectWillChange().sink([this](const tolvane::Unit&) { QTimer::singleShot(0, this, [this] { update(); }); }));
            subscriptions_.push_back(builder->interactionState().objectWillChange().sink([this](const tolvane::Unit&) { QTimer::singleShot(0, this, [this] { update(); }); }));
        }
    }
    // Hovering needs move events without a pressed button, which Qt sends only with tracking on.
    setMouseTracking(editing());
    followEditorMode();
    // Looks of widgets that left the panel go with them.
    if (builder) {
        const auto& all = builder->panel()->widgetStore()->allWidgets();
        std::erase_if(looks_, [&](const auto& entry) { return all.find(entry.first) == all.end(); });
    } else {
        looks_.clear();
    }
    viewsDark_ = dark();
    if (builder && env_.data) {
        for (const auto& w : builder->panel()->widgetStore()->panelWidgets()->items()) {
            auto* v = new WidgetView(w, env_.data, canvasPaintStyle(env_, dark()), this);
            if (dark() != (colorScheme(palette()) == ColorScheme::dark))
                setSchemeText(v, dark());
            // Drawn by the canvas with its editing looks, not on their own.
            v->hide();
            v->installEventFilter(this);
            panelViews_.push_back(v);
        }
        for (const auto& w : builder->panel()->widgetStore()->statusWidgets()->items()) {
            const bool stripDark = env_.editor->statusBarDark().value_or(dark());
            auto* v = new WidgetView(w, env_.data, canvasPaintStyle(env_, stripDark), this);
            v->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The strip may be light in a dark theme (and the reverse): its text follows the strip.
            setSchemeText(v, stripDark);
            v->hide();
            v->installEventFilter(this);
            statusViews_.push_back(v);
        }
    }
    relayout();
}

// Measures the views, lets the layout functions place them, then hands the frames to the builder.
// Must run after every change of the view lists or the canvas size, as stale frames would send
// hits and drops to the wrong widget.
void BuilderCanvas::relayout()
{
    const auto& style = *env_.editor->model()->panelStyle();
    editor::ColumnMetrics m{style.width(), style.padding(), style.spacing()};
    // Centres the column but keeps the inset on the left. In a canvas 700 wide, a column of 300
    // starts at 200 if the inset is no larger; in a canvas as narrow as the column, the inset
    // wins.
    const double x = std::max(editor::canvasInset, (width() - m.width) / 2);
    std::vector<double> heights;
    for (auto* v : panelViews_)
        heights.push_back(std::max(16, v->sizeHint().height()));
    const auto column = editor::layoutColumn(m, {x, editor::statusStripHeight + editor::canvasInset}, heights, fontMetrics().height());
    panelBox_ = column.panelFrame;
    editor::FrameList panelFrames, statusFrames;
    for (size_t i = 0; i < panelViews_.size(); ++i) {
        panelViews_[i]->setGeometry(column.widgets[i].toRect());
        // The reported frame keeps its fractions, while the view itself gets whole pixels.
        panelFrames.push_back({panelViews_[i]->widget()->id(), column.widgets[i]});
    }
    std::vector<QSizeF> sizes;
    // A status widget's frame is its content with the 4-point margin all round.
    const double m2 = 2 * editor::statusPreviewMargin;
    for (auto* v : statusViews_)
        sizes.push_back(QSizeF(std::max(22, v->sizeHint().width()) + m2, 22 + m2));
    const auto row = editor::layoutStatusRow(width(), sizes);
    for (size_t i = 0; i < statusViews_.size(); ++i) {
        const QRectF content = row[i].adjusted(editor::statusPreviewMargin, editor::statusPreviewMargin, -editor::statusPreviewMargin, -editor::statusPreviewMargin);
        statusViews_[i]->setGeometry(content.toRect());
        statusFrames.push_back({statusViews_[i]->widget()->id(), row[i]});
    }
    placeStripControls();
    infoButton_->setHelpText(editor::editingHelpText(env_.editor->state().isCombined()));
    // The builder finds the context, the widget under a point and the insertion index from these.
    // The lists are moved, so they must not be read after this block.
    if (WidgetBuilder* b = env_.editor->builder()) {
        b->setPanelBuilderFrame(panelBox_);
        b->setFrames(WidgetContext::panel, std::move(panelFrames));
        b->setFrames(WidgetContext::status, std::move(statusFrames));
    }
    // The size hint depends on the panel box just computed, so the surrounding layout has to ask
    // again.
    updateGeometry();
    update();
}

void BuilderCanvas::resizeEvent(QResizeEvent*) { relayout(); }

// The animation serves only as a clock: stripFrame() reads its time and works out the offset and
// opacity. A new entry stops the running one and starts over.
void BuilderCanvas::playStripEntry()
{
    if (stripEntry_)
        stripEntry_->stop();
    auto* a = new QVariantAnimation(this);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(int(editor::transitions::standard.seconds * 1000));
    connect(a, &QVariantAnimation::valueChanged, this, [this] { placeStripControls(); });
    // By this time the animation counts as stopped, so stripFrame() gives the resting place and
    // the button ends exactly there.
    connect(a, &QVariantAnimation::finished, this, [this] { placeStripControls(); });
    connect(a, &QVariantAnimation::finished, a, &QObject::deleteLater);
    stripEntry_ = a;
    kit::AnimationClock::current().start(a);
    // Puts the button at the start of the entry without waiting for the first tick.
    placeStripControls();
}

// The strip is painted but its button is a child widget, so the button has to be moved by the same
// offset to stay on the strip.
void BuilderCanvas::placeStripControls()
{
    const editor::StripEntryFrame entry = stripFrame();
    infoButton_->move(width() - 20 - infoButton_->width(), int((editor::statusStripHeight - infoButton_->height()) / 2 + entry.offsetY));
    update();
}

editor::StripEntryFrame BuilderCanvas::stripFrame() const
{
    // The QPointer turns null when the finished animation deletes itself; both that and a stopped
    // animation mean the strip is at rest.
    if (!stripEntry_ || stripEntry_->state() == QAbstractAnimation::Stopped)
        return {};
    // The strip's reader spans the visible editor area.
    const double travel = parentWidget() ? parentWidget()->height() : height();
    return editor::stripEntryFrame(stripEntry_->currentTime() / 1000.0, travel);
}

// Called on every rebuild, but acts only when editing starts or ends. An unset clipEditing_ equals
// neither true nor false, so the first call always passes this test.
void BuilderCanvas::followEditorMode()
{
    const bool now = editing();
    if (clipEditing_ == now)
        return;
    const bool first = !clipEditing_;
    // Read before the target changes and the old animation stops. If editing ends when the growth
    // has reached 0.6, the way back starts from 0.6 instead of jumping to 1.
    clipFrom_ = editingShare();
    clipEditing_ = now;
    if (clipGrowth_)
        clipGrowth_->stop();
    // A canvas shown for the first time takes its clip at once, having no earlier state to grow
    // from.
    if (first)
        return;
    auto* a = new QVariantAnimation(this);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(int(editor::transitions::standard.seconds * 1000));
    connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(a, &QVariantAnimation::finished, this, [this] { update(); });
    connect(a, &QVariantAnimation::finished, a, &QObject::deleteLater);
    clipGrowth_ = a;
    kit::AnimationClock::current().start(a);
}

// How far the clip has gone from its resting form (0) to its editing form (1).
double BuilderCanvas::editingShare() const
{
    const double target = clipEditing_.value_or(false) ? 1 : 0;
    if (!clipGrowth_ || clipGrowth_->state() == QAbstractAnimation::Stopped)
        return target;
    return editor::mix(clipFrom_, target, editor::transitionProgress(editor::transitions::standard, clipGrowth_->currentTime() / 1000.0));
}

// Replaces the painter's clip in its current coordinates, so callers wrap it in save and restore,
// and a strip that is sliding in takes its clip along.
void BuilderCanvas::clipTo(QPainter& p, const QRectF& outline, double radius) const
{
    const editor::CanvasClip clip = editor::canvasClip(outline, radius, editingShare());
    QPainterPath path;
    path.addRoundedRect(clip.rect, clip.radius, clip.radius);
    p.setClipPath(path);
}

void BuilderCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& style = *env_.editor->model()->panelStyle();
    // The panel on its material, in the radius of its shape.
    const double radius = style.shape() == PanelStyle::Shape::rounded ? 16 : 6;
    const PanelMaterial material = resolveMaterial(style.appearance(), PanelRenderEnv::of(this).material);
    paintMaterial(p, panelBox_, radius, panelMaterial::backgroundEffect(material));
    WidgetBuilder* b = env_.editor->builder();
    p.setPen(dark() ? QColor(235, 235, 240, 150) : QColor(60, 60, 67, 150));
    if (!b || b->panel()->widgetStore()->panelWidgets()->count() == 0)
        p.drawText(panelBox_, Qt::AlignCenter, QStringLiteral("No widgets"));
    p.save();
    clipTo(p, panelBox_, radius);
    paintWidgets(p, WidgetContext::panel, panelViews_);
    // Drops the column's clip, which would otherwise cut off the strip.
    p.restore();

    const editor::StripEntryFrame entry = stripFrame();
    if (entry.opacity <= 0)
        return;
    p.save();
    // Shifts the bar, its text and its widgets together, so none of them needs to know about the
    // entry.
    p.translate(0, entry.offsetY);
    p.setOpacity(entry.opacity);
    const bool darkStrip = env_.editor->statusBarDark().value_or(dark());
    // The status strip: a translucent bar as the desktop's top bar.
    p.fillRect(QRectF(0, 0, width(), editor::statusStripHeight), darkStrip ? QColor(28, 28, 30, 235) : QColor(246, 246, 248, 235));
    p.setPen(darkStrip ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30));
    // The half pixel centres the line on the last pixel row: in a strip 30 high it lies at 29.5
    // and fills the row from 29 to 30.
    p.drawLine(QPointF(0, editor::statusStripHeight - 0.5), QPointF(width(), editor::statusStripHeight - 0.5));
    if (!b || b->panel()->widgetStore()->statusWidgets()->count() == 0) {
        p.setPen(darkStrip ? QColor(235, 235, 240) : QColor(90, 90, 96));
        p.drawText(QRectF(0, 0, width(), editor::statusStripHeight), Qt::AlignCenter, QStringLiteral("No widgets"));
    }
    // Set only after the bar is filled, so the rounded corners limit the widgets and not the bar.
    clipTo(p, QRectF(0, 0, width(), editor::statusStripHeight), radius);
    paintWidgets(p, WidgetContext::status, statusViews_);
    p.restore();
}

// Renders a hidden view once and reuses the picture until a rebuild or the event filter drops it,
// so hover fades do not render widgets on every step.
QPixmap BuilderCanvas::contentOf(WidgetView* view)
{
    const QUuid id = view->widget()->id();
    if (auto it = contents_.find(id); it != contents_.end())
        return it->second;
    // The empty picture is not cached, so the view is rendered as soon as it has a size.
    if (view->size().isEmpty())
        return {}; // a kind that shows nothing here
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels for sharpness: a view of 100 by 22 at a ratio of 2 gives 200 by 44.
    QPixmap pix((QSizeF(view->size()) * dpr).toSize());
    pix.setDevicePixelRatio(dpr);
    pix.fill(Qt::transparent);
    // DrawChildren without the window background keeps the picture transparent around the content,
    // so the tile behind it shows.
    view->render(&pix, QPoint(), QRegion(), QWidget::DrawChildren);
    contents_[id] = pix;
    return pix;
}

// Brings each widget's look up to date and draws it over its picture, in the order of the views.
void BuilderCanvas::paintWidgets(QPainter& p, WidgetContext context, const std::vector<WidgetView*>& views)
{
    WidgetBuilder* b = env_.editor->builder();
    if (!b)
        return;
    const auto& style = *env_.editor->model()->panelStyle();
    const bool schemeDark = context == WidgetContext::status ? env_.editor->statusBarDark().value_or(dark()) : dark();
    const PanelMaterial material = resolveMaterial(style.appearance(), PanelRenderEnv::of(this).material);
    editor::BuilderWidgetColors colors;
    colors.accent = palette().color(QPalette::Highlight);
    if (const auto tile = panelMaterial::foregroundEffect(material)) {
        colors.background = tile->backgroundColor;
        colors.backgroundRim = tile->innerRimColor;
    }
    const auto& frames = b->frames(context);
    const auto& sel = b->selectionState().widget();
    const auto& dragged = b->interactionState().draggedWidget();
    for (auto* view : views) {
        const QUuid id = view->widget()->id();
        const auto at = std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.first == id; });
        if (at == frames.end())
            continue;
        editor::BuilderWidgetInputs in;
        in.context = context;
        in.hovered = editing() && b->interactionState().hoveredWidget() == id;
        in.selected = sel && sel->id() == id;
        in.dragged = dragged && dragged->id() == id;
        in.editorMode = editing();
        in.dark = schemeDark;
        in.theme = style.appearance().theme;
        in.shape = style.shape();
        // Only the hovered widget reads the pointer, so moves over others leave it (and its fades) alone.
        in.hoverPoint = in.hovered ? b->interactionState().hoverPoint() : QPointF();
        in.size = at->second.size();
        // A new widget gets a null entry here, filled just below and aimed without a transition,
        // so it does not fade in from some other look.
        auto& state = looks_[id];
        if (!state) {
            state = std::make_unique<WidgetLookState>([this] { update(); });
            state->inputs = in;
            state->look.retarget(editor::builderWidgetLook(in), std::nullopt);
        }
        // Each step of a fade repaints the canvas and comes back here, so aiming again with
        // unchanged inputs would disturb the fade that caused the repaint.
        if (!(state->inputs == in)) {
            state->look.retarget(editor::builderWidgetLook(in), editor::lookTransition(state->inputs, in));
            state->inputs = in;
        }
        editor::paintBuilderWidget(p, at->second, contentOf(view), state->look.current(), colors);
    }
}

bool BuilderCanvas::eventFilter(QObject* watched, QEvent* event)
{
    // A widget view rebuilt its content (new data or settings): draw it again.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest) {
        if (auto* view = dynamic_cast<WidgetView*>(watched)) {
            contents_.erase(view->widget()->id());
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only notes the point; whether it becomes a click or a drag is settled by the move and release
// handlers.
void BuilderCanvas::mousePressEvent(QMouseEvent* e)
{
    if (!editing() || e->button() != Qt::LeftButton)
        return;
    pressPoint_ = e->position().toPoint();
    panning_ = false;
}

void BuilderCanvas::mouseMoveEvent(QMouseEvent* e)
{
    WidgetBuilder* b = env_.editor->builder();
    if (!editing() || !b)
        return;
    if (!(e->buttons() & Qt::LeftButton) || !pressPoint_) {
        b->hover(e->position());
        return;
    }
    // With a start distance of 10, a move by 6 and 3 counts 9 and is still a click, while 6 and 4
    // counts 10 and starts the drag.
    if (panning_ || (e->position().toPoint() - *pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    // A pan: the drag takes the widget under the press point.
    panning_ = true;
    const QPointF start = *pressPoint_;
    // Cleared before the drag, since a QDrag runs its own event loop in which other handlers can
    // be called. On empty space the builder finds no widget, and then no drag starts.
    pressPoint_.reset();
    runWidgetDrag(env_, this, b->widget(start), start);
}

// Selects only if the press never became a drag, and forgets the press in either case.
void BuilderCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    WidgetBuilder* b = env_.editor->builder();
    if (editing() && b && pressPoint_ && !panning_)
        b->selectWidget(e->position());
    pressPoint_.reset();
    panning_ = false;
}

void BuilderCanvas::leaveEvent(QEvent*)
{
    // A point far above the canvas lies in no widget's frame, which ends the hover.
    if (WidgetBuilder* b = env_.editor->builder(); b && editing())
        b->hover(QPointF(-1, -1e6));
}

void BuilderCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    WidgetBuilder* b = env_.editor->builder();
    // Only widget drags of this process, and only while editing.
    if (!b || !editing() || !WidgetDragItem::acceptsDrop(e->mimeData())) {
        e->ignore();
        return;
    }
    b->draggingEntered();
    e->acceptProposedAction();
}

void BuilderCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    WidgetBuilder* b = env_.editor->builder();
    if (!b || !WidgetDragItem::acceptsDrop(e->mimeData())) {
        e->ignore();
        return;
    }
    // Operation none can mean an unchanged place or a refusal, so the branches below also look at
    // the drag state: forbidden and removing are ignored, anything else stays accepted.
    const auto op = b->draggingUpdated(e->position());
    if (op == WidgetBuilder::Operation::copy || op == WidgetBuilder::Operation::move) {
        e->setDropAction(op == WidgetBuilder::Operation::copy ? Qt::CopyAction : Qt::MoveAction);
        e->accept();
    } else if (op == WidgetBuilder::Operation::none && b->dragState() != WidgetBuilder::DragState::forbidden && b->dragState() != WidgetBuilder::DragState::removing) {
        e->accept(); // the same place again
    } else {
        e->ignore();
    }
}

void BuilderCanvas::dragLeaveEvent(QDragLeaveEvent*)
{
    // Removes nothing yet; the builder only learns that the pointer is outside, which endDrag()
    // needs to decide whether a placed widget is deleted.
    if (WidgetBuilder* b = env_.editor->builder())
        b->draggingExited();
}

// A drop within 0.05 s of the last move finds that move still waiting in the builder, so it is
// applied here without the wait.
void BuilderCanvas::dropEvent(QDropEvent* e)
{
    WidgetBuilder* b = env_.editor->builder();
    if (!b || !WidgetDragItem::acceptsDrop(e->mimeData())) {
        e->ignore();
        return;
    }
    // Every change was made while dragging; the drop only settles the last one.
    b->applyPending();
    e->acceptProposedAction();
}

} // namespace mavrel
