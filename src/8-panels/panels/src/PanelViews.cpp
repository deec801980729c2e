/*
 * Shows a panel as a Qt widget: a material at the back, painted tiles, one view per widget and a
 * pointer tracker on top. The view model announces each change, and PanelView answers on the next
 * event loop turn by rebuilding views where needed, laying out the column, moving the highlights
 * and choosing the material. The frames found by the layout drive the tile painting, the
 * highlights and the callback to the owner. A placeholder factory supplies simple text views, and
 * a separate badge draws a warning sign.
 */
#include "mavrel/monitor/panels/PanelViews.h"
#include "WidgetViewSupport.h"

#include "mavrel/monitor/data/WidgetStatistic.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/viewkit/Environment.h"
#include "mavrel/viewkit/Painting.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace mavrel {

PanelRenderEnv PanelRenderEnv::of(const QWidget* widget, bool previewMode)
{
    PanelRenderEnv env;
    // Light or dark is read from the palette's window colour: a background of (30, 30, 30) has a
    // lightness of about 0.12 and counts as dark, while exactly 0.5 counts as light.
    env.material.colorScheme = widget->palette().color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
    // The desktop's contrast, and less transparency where the window's desktop blurs nothing behind it.
    const viewkit::RenderEnv surroundings = viewkit::renderEnv(widget);
    env.material.increasedContrast = surroundings.increasedContrast;
    env.material.reduceTransparency = surroundings.reduceTransparency;
    env.previewMode = previewMode;
    return env;
}

namespace {

// The alpha values make the label about 90 % opaque white on dark and 85 % opaque black on light.
QColor labelColor(ColorScheme scheme) { return scheme == ColorScheme::dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 217); }

// The placeholder's one line: the widget's own or custom title, else its first statistic's, else its kind.
QString placeholderText(const BaseWidget& widget)
{
    // An override that is switched on but left empty is ignored, and the search goes on with the
    // widget's own title.
    if (widget.titleSettings().customOverride() && !widget.titleSettings().customTitle.isEmpty())
        return widget.titleSettings().customTitle;
    if (auto t = widget.title())
        return *t;
    const auto stats = widget.statistics().entries;
    if (!stats.empty())
        return widgetStatistic::title(stats.begin()->first);
    return widgetKind::rawValue(widget.kind());
}

// The widget kinds' own views come later; this one shows which widget sits where.
class PlaceholderView : public QWidget {
public:
    PlaceholderView(WidgetPtr widget, WidgetContext context, std::shared_ptr<PanelStyle> style, QWidget* parent)
        : QWidget(parent), widget_(std::move(widget)), context_(context), style_(std::move(style))
    {
        // Pointer events pass through to whatever lies beneath the placeholder.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        // In the status context the width follows the text, with 4 points to spare, so it has to
        // be measured with the same font that paintEvent() draws with. In a panel the size is the
        // style's widget width by a fixed 56.
        if (context_ == WidgetContext::status) {
            const QFontMetrics fm(statusFont());
            return QSize(fm.horizontalAdvance(text()) + 4, 18);
        }
        return QSize(int(style_->widgetWidth()), 56);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The style's mode has the last word: the palette's scheme is only the environment handed
        // to resolvedColorScheme().
        const ColorScheme scheme = style_->appearance().resolvedColorScheme(PanelRenderEnv::of(this).material.colorScheme);
        p.setPen(labelColor(scheme));
        if (context_ == WidgetContext::status) {
            p.setFont(statusFont());
            p.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        const QMarginsF inner = style_->innerWidgetPadding();
        const QRectF r = QRectF(rect()).marginsRemoved(inner);
        QFont title = font();
        title.setPixelSize(12);
        title.setWeight(QFont::DemiBold);
        p.setFont(title);
        const auto align = style_->titleAlignment();
        const Qt::Alignment h = align == PanelStyle::TitleAlignment::center ? Qt::AlignHCenter
                                : align == PanelStyle::TitleAlignment::trailing ? Qt::AlignRight
                                                                                : Qt::AlignLeft;
        if (widget_->titleSettings().showTitle)
            p.drawText(r, h | Qt::AlignTop, text());
        QFont small = font();
        small.setPixelSize(10);
        p.setFont(small);
        QColor secondary = labelColor(scheme);
        secondary.setAlphaF(0.5f);
        p.setPen(secondary);
        p.drawText(r, h | Qt::AlignBottom, widgetKind::rawValue(widget_->kind()));
    }

private:
    QString text() const { return placeholderText(*widget_); }
    QFont statusFont() const
    {
        QFont f = font();
        f.setPixelSize(12);
        return f;
    }

    WidgetPtr widget_;
    WidgetContext context_;
    std::shared_ptr<PanelStyle> style_;
};

class PlaceholderFactory : public WidgetViewFactory {
public:
    QWidget* make(const WidgetPtr& widget, WidgetContext context, const std::shared_ptr<PanelStyle>& style, const std::shared_ptr<WidgetDataProvider>&,
                  QWidget* parent) override
    {
        // The parent owns the new view in the usual Qt way. The data provider is ignored, since
        // placeholders show no readings.
        return new PlaceholderView(widget, context, style, parent);
    }
};

QPainterPath rounded(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

std::shared_ptr<WidgetViewFactory> makePlaceholderViewFactory() { return std::make_shared<PlaceholderFactory>(); }

// Joins the displayed text, the context and the scheme with bars, so two keys are equal when all
// three agree. The unnamed data provider shows that readings do not enter this key. A null widget
// gives an empty string.
QString WidgetViewFactory::displayKey(const WidgetPtr& widget, WidgetContext context, const WidgetDataProvider*, ColorScheme scheme)
{
    if (!widget)
        return {};
    return placeholderText(*widget) + QLatin1Char('|') + QString::number(int(context)) + QLatin1Char('|') + QString::number(int(scheme));
}

void paintMaterial(QPainter& p, const QRectF& rect, double radius, const MaterialEffect& e)
{
    // The material view's own drawing, so a tile and the panel under it agree.
    kit::NSMaterialView::RimLayer rim;
    // Negative rim widths are raised to 0. The outer rim becomes the layer's border and the inner
    // rim its inner border, so the two pairs must not be swapped.
    rim.innerColor = e.innerRimColor;
    rim.outerColor = e.outerRimColor;
    rim.borderWidth = std::max(0.0, e.outerRimWidth);
    rim.innerBorderWidth = std::max(0.0, e.innerRimWidth);
    kit::NSMaterialView::paint(p, rect, radius, kit::allCorners, e.backgroundColor, e.tintColor, materialViewEffect(e).tintFilter, false, rim);
}

// Paints the widgets' tiles above the panel's material and under the widgets.
class PanelTilesLayer : public QWidget {
public:
    PanelTilesLayer(std::function<void(QPainter&)> paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a system background the material below stays visible wherever no tile is
        // painted.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paint_(p);
    }

private:
    std::function<void(QPainter&)> paint_;
};

// ---- view model ----

PanelViewModel::PanelViewModel(PanelPtr panel, std::shared_ptr<PanelStyle> style, std::shared_ptr<WidgetDataProvider> data,
                               std::shared_ptr<WidgetViewFactory> views)
    : panel_(std::move(panel)), style_(std::move(style)), data_(std::move(data)), viewFactory_(widgetviews::orPlaceholders(std::move(views)))
{
}

// The announcement precedes the assignment, so an observer reading the panel at once would get the
// old one. PanelView therefore waits a turn before it reads.
void PanelViewModel::setPanel(PanelPtr p)
{
    sendWillChange();
    panel_ = std::move(p);
}

void PanelViewModel::setStyle(std::shared_ptr<PanelStyle> s)
{
    sendWillChange();
    style_ = std::move(s);
}

void PanelViewModel::setHoveredId(std::optional<QUuid> id, HighlightAnimation animation)
{
    // One announcement covers both the id and the animation, so followHighlight() later reads a
    // matching pair.
    sendWillChange();
    hoveredId_ = id;
    highlightAnimation_ = animation;
}

// ---- highlight ----

void WidgetHighlight::setLevel(double level)
{
    // A non-finite level becomes 0, because clamping alone would let NaN through; a finite 1.3
    // becomes 1.
    level_ = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    if (changed_)
        changed_();
}

void WidgetHighlight::moveTo(double target, HighlightAnimation animation)
{
    if (animation == HighlightAnimation::none) {
        // A newer animation of the level takes over from any running one; a zero-length one ends at once.
        for (auto* a : findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
            a->stop();
        // Set after running animations have been stopped, since one of them could otherwise
        // overwrite the level on its next step.
        setLevel(target);
        return;
    }
    if (level_ == target)
        return;
    kit::AnimationSpec spec;
    spec.duration = kit::durations::standard;
    // Anything other than easeOut gets the ease-in curve; none has already returned above.
    spec.curve = animation == HighlightAnimation::easeOut ? kit::CubicBezierCurve::easeOut() : kit::CubicBezierCurve::easeIn();
    // The animation addresses the level by its property name, so the string must match the
    // property declared on WidgetHighlight.
    kit::animateProperty(this, "level", target, spec);
}

// ---- panel view ----

PanelView::PanelView(std::shared_ptr<PanelViewModel> model, HoverCallback hover, FramesCallback frames, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), hover_(std::move(hover)), framesCallback_(std::move(frames))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Bottom to top: the material, the widgets' tiles, the widgets (made later, so above), and the pointer watcher,
    // which takes no clicks: they reach the widgets.
    material_ = new MaterialViewHost(MaterialView(MaterialEffect{}, MaterialState::active, false, kit::BlendingMode::withinWindow,
                                                  MaterialBlendGroup::global(), 0, kit::allCorners),
                                     this);
    tiles_ = new PanelTilesLayer([this](QPainter& p) { paintTiles(p); }, this);
    tracking_ = new kit::NSMouseTrackingView(this);
    tracking_->flipYAxis = true;
    tracking_->setHitEnabled(false);
    kit::NSMouseTrackingView::Callbacks callbacks;
    // Entering and leaving are reported without a position; only movement passes a point.
    callbacks.mouseOverChanged = [this](bool inside) {
        if (hover_)
            hover_(inside, std::nullopt);
    };
    // Pointer positions are of use only to an owner that also receives the frames to compare them
    // with. Without a frames callback neither this handler nor the mouseMoved option below is set.
    if (framesCallback_)
        callbacks.mouseMoved = [this](QPointF point) {
            if (hover_)
                hover_(true, point);
        };
    tracking_->setCallbacks(std::move(callbacks));
    using T = kit::NSMouseTrackingView;
    tracking_->setTrackingOptions(T::activeInActiveApp | T::mouseEnteredAndExited | T::enabledDuringMouseDrag |
                                  (framesCallback_ ? unsigned(T::mouseMovedOption) : 0u));
    // The model announces before it changes; the view rebuilds on the next turn, when the change is in.
    QPointer<PanelView> self(this);
    observer_ = model_->objectWillChange().sink([self](const tolvane::Unit&) {
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self)
                    self->rebuild();
            },
            Qt::QueuedConnection);
    });
    // The first build runs directly, so the view has its size and contents when the constructor
    // returns.
    rebuild();
}

// The model is shared and can outlive the view, so the observation is cancelled before the view
// goes.
PanelView::~PanelView() { observer_.cancel(); }

void PanelView::setPreviewMode(bool on)
{
    previewMode_ = on;
    syncMaterial();
    update();
}

void PanelView::rebuild(bool remake)
{
    const PanelPtr panel = model_->panel();
    // Views are made again when asked for, when the panel object differs from the one shown, or
    // when one of views and widgets is empty and the other is not. A hover change meets none of
    // these conditions and keeps the views.
    if (remake || panel != shown_ || views_.empty() != (!panel || panel->widgetStore()->panelWidgets()->count() == 0)) {
        // Remembers the scheme these views are made for; changeEvent() compares it with the
        // palette to decide whether they must be made again.
        viewsScheme_ = PanelRenderEnv::of(this).material.colorScheme;
        for (auto& [id, v] : views_)
            delete v.data();
        views_.clear();
        delete loading_.data();
        shown_ = panel;
        if (panel) {
            for (const auto& w : panel->widgetStore()->panelWidgets()->items()) {
                QWidget* v = model_->viewFactory().make(w, WidgetContext::panel, model_->style(), model_->dataProvider(), this);
                // A child added to a parent that is already visible stays hidden until it is shown
                // explicitly.
                v->show();
                // The order of views_ is the order of the widget list, and relayout() stacks the
                // views in it.
                views_.emplace_back(w->id(), v);
            }
        } else {
            auto* label = new QWidget(this);
            loading_ = label;
        }
    }
    // The layout comes first because followHighlight() works through the frames it produces.
    relayout();
    followHighlight();
    syncMaterial();
    update();
}

// The tile of the newly highlighted widget fades in, the previous one's fades out, on the model's curve.
void PanelView::followHighlight()
{
    // Without a panel nothing counts as hovered. An id that has no frame, such as a widget of zero
    // height, matches no tile.
    const std::optional<QUuid> next = model_->panel() ? model_->hoveredId() : std::nullopt;
    // Tiles of widgets that left the panel go with them.
    for (auto it = highlights_.begin(); it != highlights_.end();)
        if (!frames_.count(it->first)) {
            delete it->second;
            it = highlights_.erase(it);
        } else {
            ++it;
        }
    const HighlightAnimation animation = model_->highlightAnimation();
    QPointer<PanelView> self(this);
    for (const auto& [id, frame] : frames_) {
        const double target = next && *next == id ? 1.0 : 0.0;
        auto it = highlights_.find(id);
        if (it == highlights_.end()) {
            // A tile that was not highlighted before and is not now needs no object;
            // highlightLevel() reports 0 for it.
            if (target == 0)
                continue;
            it = highlights_.emplace(id, new WidgetHighlight([self] { if (self) self->update(); }, this)).first;
        }
        // With no animation the call is made even if the level already fits: a fade-in may have
        // just started from 0, and moveTo() has to stop it.
        if (it->second->level() != target || animation == HighlightAnimation::none)
            it->second->moveTo(target, animation);
    }
}

double PanelView::highlightLevel(const QUuid& id) const
{
    const auto it = highlights_.find(id);
    return it == highlights_.end() ? 0.0 : it->second->level();
}

// Stacks the views from the top padding downwards. In the macOS theme, heights of 56, 0 and 56 put
// the first widget at 10 and the third at 66 plus one spacing; the total is 10 + 56 + spacing + 56
// + 10. The empty widget adds no spacing, because first and y are left untouched for it.
void PanelView::relayout()
{
    const auto& style = *model_->style();
    const QMarginsF pad = style.padding();
    double y = pad.top();
    std::map<QUuid, QRectF> frames;
    if (!model_->panel()) {
        const QFontMetrics fm(font());
        // Leaves room for the one loading line: with a font height of 16, the minimal theme ends
        // up at 8 + 64 + 8 = 80.
        y += 24 + fm.height() + 24;
    } else {
        bool first = true;
        for (auto& [id, v] : views_) {
            if (!v)
                continue;
            // A widget with nothing to show (its device is gone, no readings yet) takes no room and has no tile.
            const QSize hint = widgetviews::preferredSize(v);
            if (hint.height() <= 0) {
                v->setGeometry(QRect(int(pad.left()), int(y), int(style.widgetWidth()), 0));
                continue;
            }
            if (!first)
                y += style.spacing();
            first = false;
            // The exact rectangle is kept for the tiles and the callback, while the view itself
            // gets it rounded to whole units.
            const QRectF r(pad.left(), y, style.widgetWidth(), hint.height());
            v->setGeometry(r.toRect());
            frames[id] = r;
            y += r.height();
        }
    }
    y += pad.bottom();
    // Rounded up, so a fractional column is not cut off at the bottom.
    height_ = int(std::ceil(y));
    setFixedSize(int(style.width()), height_);
    // Called here as well as from resizeEvent(), which does not come when the fixed size stays the
    // same.
    placeLayers();
    // Reports only real changes, and stores the new frames first so that a callback reading back
    // from this view finds them.
    if (frames != frames_) {
        frames_ = frames;
        if (framesCallback_)
            framesCallback_(frames_);
    }
}

QSize PanelView::sizeHint() const { return QSize(int(model_->style()->width()), height_); }

void PanelView::syncMaterial()
{
    const auto& style = *model_->style();
    // Keeps the surroundings for paintTiles(), so the tiles and the backdrop resolve to the same
    // material.
    env_ = PanelRenderEnv::of(this, previewMode_);
    const PanelRenderEnv& env = env_;
    const PanelMaterial material = resolveMaterial(style.appearance(), env.material);
    material_->setView(MaterialView(panelMaterial::backgroundEffect(material), MaterialState::active, false, kit::BlendingMode::withinWindow,
                                    MaterialBlendGroup::global(), panelShape::panelCornerRadius(style.shape()), kit::allCorners));
    material_->materialView()->setReduceTransparency(env.material.reduceTransparency);
}

void PanelView::resizeEvent(QResizeEvent*) { placeLayers(); }

void PanelView::placeLayers()
{
    // All three layers cover the whole view; which one lies on top is settled by the order of
    // creation, not here.
    for (QWidget* layer : {static_cast<QWidget*>(material_), tiles_, static_cast<QWidget*>(tracking_)})
        layer->setGeometry(rect());
}

void PanelView::paintTiles(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const auto& style = *model_->style();
    // The surroundings as the backdrop last took them (each change of them takes them again).
    const PanelRenderEnv& env = env_;
    const PanelMaterial material = resolveMaterial(style.appearance(), env.material);
    const double radius = panelShape::panelCornerRadius(style.shape());
    const QRectF bounds = QRectF(rect());
    // Only a dark panel in preview mode gets this outline. Moving the path in by 0.25 keeps the
    // 0.5 wide line inside the bounds: on a width of 320 it runs from 0.25 to 319.75.
    if (previewMode_ && style.appearance().isDark(env.material.colorScheme)) {
        p.setPen(QPen(QColor(0, 0, 0, 230), 0.5));
        p.drawPath(rounded(bounds.adjusted(0.25, 0.25, -0.25, -0.25), radius));
    }
    const double widgetRadius = panelShape::widgetCornerRadius(style.shape());
    const bool macOS = panelTheme::isMacOS(style.appearance().theme);
    const bool dark = style.appearance().isDark(env.material.colorScheme);
    for (const auto& [id, frame] : frames_) {
        // Only the macOS theme draws a material per tile; minimal widgets lie straight on the
        // panel's backdrop.
        if (macOS)
            if (auto fg = panelMaterial::foregroundEffect(material))
                paintMaterial(p, frame, widgetRadius, *fg);
        // The highlight is white over the tile, weaker on dark: at level 0.5 its alpha is 0.03 on
        // dark and 0.08 on light. Minimal highlights have square corners, as those tiles span the
        // full width of the panel.
        if (const double level = highlightLevel(id); level > 0)
            p.fillPath(rounded(frame, macOS ? widgetRadius : 0), QColor::fromRgbF(1, 1, 1, float((dark ? 0.06 : 0.16) * level)));
    }
    if (!model_->panel()) {
        p.setPen(labelColor(style.appearance().resolvedColorScheme(env.material.colorScheme)));
        p.drawText(bounds.marginsRemoved(style.padding()), Qt::AlignCenter, QStringLiteral("Loading Monitor..."));
    }
}

bool PanelView::event(QEvent* e)
{
    // A widget view's content grew or shrank (new readings): the column and the reported frames follow.
    if (e->type() == QEvent::LayoutRequest && model_->panel())
        relayout();
    // The desktop's contrast or what its window's desktop blurs changed: the material is chosen again.
    if (e->type() == environmentChangeEvent()) {
        // Takes the new surroundings before the tiles are repainted, because paintTiles() reads
        // the stored ones.
        syncMaterial();
        tiles_->update();
    }
    return QWidget::event(e);
}

void PanelView::changeEvent(QEvent* e)
{
    // rebuild(true) also updates viewsScheme_, so a second palette event with the same scheme does
    // not make the views again.
    if (e->type() == QEvent::PaletteChange) {
        // Light turned dark or back: views made for the other scheme are made again, the rest keeps its views.
        if (PanelRenderEnv::of(this).material.colorScheme != viewsScheme_)
            rebuild(true);
        syncMaterial();
        update();
    }
    QWidget::changeEvent(e);
}

// ---- warning badge ----

WidgetWarningBadge::WidgetWarningBadge(QWidget* parent) : QWidget(parent)
{
    // Room for the 2-point shadow around the disc.
    setFixedSize(int(side) + 4, int(side) + 4);
    setAttribute(Qt::WA_TranslucentBackground);
}

// Draws around any given centre and restores the painter afterwards, so it can be used within
// other painting as well as by paintEvent().
void WidgetWarningBadge::paint(QPainter& p, QPointF center)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(center.x() - side / 2, center.y() - side / 2, side, side);
    // The shadow: black at 20 %, blurred over 2 points, no offset.
    for (int ring = 2; ring >= 1; --ring) {
        // The larger ring comes first at alpha 0.2 / 3, about 0.067, then the smaller at 0.2 / 2 =
        // 0.1. Where they overlap next to the disc they add up to about 0.16, which fades outwards
        // like a blur.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.2f / float(ring + 1)));
        p.drawEllipse(disc.adjusted(-ring, -ring, ring, ring));
    }
    p.setBrush(QColor(255, 59, 48)); // the system red
    p.drawEllipse(disc);
    // The glyph of 12-point text; the outline set's strokes are thinner than a font's, so a heavier weight.
    viewkit::paintSymbol(p, disc, viewkit::symbolSide(12), QStringLiteral("exclamationmark"), QBrush(Qt::white), viewkit::SymbolWeight::semibold);
    p.restore();
}

void WidgetWarningBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The widget is 4 larger than the disc, so centring leaves 2 on each side, exactly what the
    // outer ring needs.
    paint(p, QRectF(rect()).center());
}

} // namespace mavrel
