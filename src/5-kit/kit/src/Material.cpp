/*
 * Paints a rounded, tinted material with an inner and an outer rim ring, as a widget that lets the
 * mouse through. An Effect is a recipe: setEffect stores it, applyEffect spreads it over the
 * backdrop, tint and rim state, and paintEvent hands that state to paint. Views enter a shared
 * list so that a dying BlendGroup can rename the ones that still carry its name. A view that
 * serves as the content of a top-level window also changes that window's palette and translucency,
 * and gives them back when it leaves.
 */
#include "mavrel/kit/Material.h"

#include "mavrel/kit/Views.h"
#include "mavrel/support/Appearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mavrel::kit {

namespace {

// Live material views, for the release of a blend group (main thread only).
std::vector<NSMaterialView*>& liveMaterialViews()
{
    static std::vector<NSMaterialView*> views;
    return views;
}

QString newGroupName() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QColor whiteLevel(double w, double a) { return QColor::fromRgbF(float(w), float(w), float(w), float(a)); }

// The colours are wrapped in functions because an Effect is asked for its colours when applied;
// these return the fixed value captured here. A saturation or blur left empty means that the view
// keeps the value it has.
NSMaterialView::Effect makeMaterialEffect(QColor background, QColor tint, std::optional<NSMaterialView::TintFilter> filter,
                                          std::optional<double> saturation = std::nullopt, std::optional<double> blur = std::nullopt,
                                          std::pair<QColor, QColor> rim = {Qt::transparent, Qt::transparent})
{
    NSMaterialView::Effect e;
    e.backgroundColor = [background] { return background; };
    e.tintColor = [tint] { return tint; };
    e.tintFilter = filter;
    e.saturationFactor = saturation;
    e.blurRadius = blur;
    e.rimColor = rim;
    return e;
}

// DestinationOver lays the tint beneath what is already painted. No filter, or a value outside the
// cases, gives plain painting over.
QPainter::CompositionMode materialTintMode(std::optional<NSMaterialView::TintFilter> f)
{
    using F = NSMaterialView::TintFilter;
    if (!f)
        return QPainter::CompositionMode_SourceOver;
    switch (*f) {
    case F::darkenBlendMode: return QPainter::CompositionMode_Darken;
    case F::lightenBlendMode: return QPainter::CompositionMode_Lighten;
    case F::destOver: return QPainter::CompositionMode_DestinationOver;
    }
    return QPainter::CompositionMode_SourceOver;
}

// std::max would let infinity through and std::clamp gives no bound for NaN, so callers swap such
// input for a fallback before they limit it.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

// ---- presets ----

using TF = NSMaterialView::TintFilter;
// Each preset is one static object handed out by mutable reference, so a change made through the
// reference shows in later uses. A view that already took the preset has its own copy and stays as
// it was.
#define MAVREL_MATERIAL_PRESET(name, ...)                          \
    NSMaterialView::Effect& NSMaterialView::Effect::name()         \
    {                                                              \
        static Effect e = makeMaterialEffect(__VA_ARGS__);         \
        return e;                                                  \
    }

MAVREL_MATERIAL_PRESET(clear, whiteLevel(1, 0.05), whiteLevel(1, 0), std::nullopt)
MAVREL_MATERIAL_PRESET(mediumLight, whiteLevel(1, 0.3), whiteLevel(0.94, 1), TF::darkenBlendMode)
MAVREL_MATERIAL_PRESET(panelLight, colors::rgbGray(0.9647, 0.45), colors::rgbGray(0.9333, 0.5), TF::darkenBlendMode, 1.8, 30,
                       {Qt::transparent, QColor::fromRgbF(1, 1, 1, 0.5)})
MAVREL_MATERIAL_PRESET(panelDark, colors::rgbGray(0.2157, 0.45), colors::rgbGray(0.08627, 0.5), TF::lightenBlendMode, 1.6, 30,
                       {QColor::fromRgbF(1, 1, 1, 0.2), QColor::fromRgbF(0, 0, 0, 0.8)})
MAVREL_MATERIAL_PRESET(panelDarkReducedTransparency, Qt::transparent, colors::rgbGray(0.12, 1), std::nullopt)
MAVREL_MATERIAL_PRESET(panelDarkIncreasedContrast, Qt::transparent, whiteLevel(0.09804, 1), std::nullopt)
MAVREL_MATERIAL_PRESET(panelLightReducedTransparency, Qt::transparent, colors::rgbGray(0.8784, 1), std::nullopt)
MAVREL_MATERIAL_PRESET(panelLightIncreasedContrast, Qt::transparent, whiteLevel(0.8235, 1), std::nullopt)
MAVREL_MATERIAL_PRESET(light, whiteLevel(0.97, 0.7), whiteLevel(0.94, 1), TF::darkenBlendMode)
MAVREL_MATERIAL_PRESET(ultraLight, whiteLevel(0.97, 0.85), whiteLevel(0.94, 1), TF::darkenBlendMode)
MAVREL_MATERIAL_PRESET(mediumDark, whiteLevel(1, 0.4), whiteLevel(0.84, 1), TF::darkenBlendMode)
MAVREL_MATERIAL_PRESET(dark, whiteLevel(0.12, 0.45), whiteLevel(0.16, 1), TF::lightenBlendMode)
MAVREL_MATERIAL_PRESET(ultraDark, whiteLevel(0.12, 0.8), whiteLevel(0.01, 1), TF::lightenBlendMode)
#undef MAVREL_MATERIAL_PRESET

NSMaterialView::Effect& NSMaterialView::Effect::selection()
{
    // The focus colour follows the accent, so it is resolved when applied.
    static Effect e = [] {
        Effect s;
        s.backgroundColor = [] {
            QColor c = colors::controlAccentColor();
            c.setAlphaF(c.alphaF() * 0.7f);
            return c;
        };
        s.tintColor = [] { return colors::controlAccentColor(); };
        // The tint goes under the accent at 0.7 of its alpha. With an opaque accent and nothing
        // painted behind, the backdrop covers 0.7 and the tint fills the remaining 0.3, which
        // together give the full accent colour.
        s.tintFilter = TF::destOver;
        return s;
    }();
    return e;
}

// ---- blend groups ----

NSMaterialView::BlendGroup::BlendGroup() : value_(newGroupName())
{
    // Made first, so the list outlives a group kept to the end of the program (the shared one).
    liveMaterialViews();
}

// Views that carry this name each move to a fresh one through groupReleased, so they do not go on
// sharing a name whose group is gone.
NSMaterialView::BlendGroup::~BlendGroup()
{
    // Copied first: a member may leave the list while it takes its new name.
    const std::vector<NSMaterialView*> views = liveMaterialViews();
    for (NSMaterialView* v : views)
        v->groupReleased(value_);
}

const std::shared_ptr<NSMaterialView::BlendGroup>& NSMaterialView::BlendGroup::global()
{
    static const std::shared_ptr<BlendGroup> group = std::make_shared<BlendGroup>();
    return group;
}

// ---- rim ----

void NSMaterialView::RimLayer::setRadius(double r)
{
    radius_ = finiteOr(r, 0);
    updateCornerRadii();
}

// Runs after a change of either the radius or the border width. The outer ring lies around the
// material, so its radius grows by the ring's width to keep both curves parallel: radius 10 with
// width 1 gives 11 outside and 10 inside.
void NSMaterialView::RimLayer::updateCornerRadii()
{
    innerCornerRadius = radius_;
    cornerRadius = radius_ + borderWidth;
}

void NSMaterialView::RimLayer::layoutSublayers()
{
    // The frame includes the outer ring, so taking the ring's width off each side gives the
    // material's rectangle in local coordinates. A 100 by 50 view with width 1 has a 102 by 52
    // frame and an inner frame of 100 by 50 at (1, 1).
    innerFrame = QRectF(QPointF(0, 0), frame.size()).adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
}

// ---- window configuration ----

void NSMaterialView::WindowConfigurator::configure(QWidget* window)
{
    if (!window)
        return;
    // The old state is saved before anything changes. A second call without restore in between
    // would save the replacement colour as the original, so the view configures a window just when
    // it has none configured.
    translucent = window->testAttribute(Qt::WA_TranslucentBackground);
    backgroundColor = window->palette().color(QPalette::Window);
    // A window already shown keeps its surface: translucency only takes on one not yet created, under a compositor.
    if (!window->testAttribute(Qt::WA_WState_Created))
        window->setAttribute(Qt::WA_TranslucentBackground, true);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.001f));
    window->setPalette(p);
    configured = true;
}

void NSMaterialView::WindowConfigurator::restore(QWidget* window)
{
    // Without a preceding configure there is nothing saved to put back; the flag also makes a
    // repeated call do nothing.
    if (!window || !configured)
        return;
    // A window created in the meantime keeps the translucency it was created with, while its
    // palette colour goes back in either case.
    if (!window->testAttribute(Qt::WA_WState_Created))
        window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    QPalette p = window->palette();
    if (backgroundColor)
        p.setColor(QPalette::Window, *backgroundColor);
    window->setPalette(p);
    configured = false;
}

// ---- the view ----

NSMaterialView::NSMaterialView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    liveMaterialViews().push_back(this);
    // Until setBlendingGroup is called the view has a name of its own and so shares a group with
    // no other view.
    backdrop_.groupName = newGroupName();
    effect_ = Effect::clear();
    applyEffect();
}

NSMaterialView::~NSMaterialView()
{
    auto& views = liveMaterialViews();
    // Once out of the list, the view can no longer be reached by a group released later.
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    leaveConfiguredWindow();
}

void NSMaterialView::setEffect(const Effect& effect)
{
    effect_ = effect;
    applyEffect();
}

// Factors that the effect leaves empty keep the view's present values, so the result depends on
// what was applied before. Going from panelLight, with saturation 1.8 and blur 30, to mediumDark
// changes the colours and leaves 1.8 and 30 in place.
void NSMaterialView::applyEffect()
{
    backdrop_.backgroundColor = effect_.backgroundColor ? effect_.backgroundColor() : QColor(Qt::transparent);
    tintColor_ = effect_.tintColor ? effect_.tintColor() : QColor(Qt::transparent);
    // Set without a look at the active state, because paint ignores the filter while the backdrop
    // is disabled.
    tintFilter_ = effect_.tintFilter;
    backdrop_.saturation = effect_.saturationFactor.value_or(backdrop_.saturation);
    backdrop_.brightness = effect_.brightnessFactor.value_or(backdrop_.brightness);
    backdrop_.blurRadius = effect_.blurRadius.value_or(backdrop_.blurRadius);
    rim_.innerColor = effect_.rimColor.first;
    rim_.outerColor = effect_.rimColor.second;
    // Negative and non-finite widths become 0, which paint takes as no ring.
    rim_.borderWidth = std::max(0.0, finiteOr(effect_.rimWidth.second, 0));
    rim_.innerBorderWidth = std::max(0.0, finiteOr(effect_.rimWidth.first, 0));
    // The outer radius and the rim's frame both depend on the border width, so they are worked out
    // after it is set.
    rim_.updateCornerRadii();
    layoutLayers();
    update();
}

// Asks the colour functions again, so selection() follows a new accent. It leaves the factors and
// the rim alone; a full applyEffect would overwrite a blur or saturation set through the setters
// with the effect's own.
void NSMaterialView::refreshColors()
{
    backdrop_.backgroundColor = effect_.backgroundColor ? effect_.backgroundColor() : QColor(Qt::transparent);
    tintColor_ = effect_.tintColor ? effect_.tintColor() : QColor(Qt::transparent);
    update();
}

void NSMaterialView::setBlendingGroup(const std::shared_ptr<BlendGroup>& group)
{
    group_ = group;
    // A null group takes the view out of sharing by giving it a new name of its own.
    backdrop_.groupName = group ? group->value() : newGroupName();
}

void NSMaterialView::groupReleased(const QString& value)
{
    // The comparison protects a view that has since moved to another group: its name differs and
    // is kept.
    if (backdrop_.groupName == value)
        backdrop_.groupName = newGroupName();
}

// These three replace what the effect set, until an effect with its own value for that factor is
// applied.
void NSMaterialView::setBlurRadius(double v) { backdrop_.blurRadius = finiteOr(v, 0); }
void NSMaterialView::setSaturationFactor(double v) { backdrop_.saturation = finiteOr(v, 0); }
void NSMaterialView::setBrightnessFactor(double v) { backdrop_.brightness = finiteOr(v, 0); }

void NSMaterialView::setCornerRadius(double r)
{
    cornerRadius_ = std::max(0.0, finiteOr(r, 0));
    rim_.setRadius(cornerRadius_);
    update();
}

void NSMaterialView::setCornerMask(unsigned mask)
{
    // Bits outside the known corners are dropped.
    cornerMask_ = mask & allCorners;
    rim_.maskedCorners = cornerMask_;
    update();
}

void NSMaterialView::setRimOpacity(double opacity)
{
    // A non-finite opacity becomes 1, so bad input leaves the rim fully visible rather than hiding
    // it.
    rim_.opacity = std::clamp(finiteOr(opacity, 1), 0.0, 1.0);
    update();
}

void NSMaterialView::setState(State state)
{
    state_ = state;
    evaluateActiveState();
}

void NSMaterialView::setReduceTransparency(bool on)
{
    reduceTransparency_ = on;
    evaluateActiveState();
}

// Reduced transparency wins over any state, even an active one. Whether the window is main matters
// just for followsWindowActiveState.
bool NSMaterialView::backdropDisabled(bool reduceTransparency, State state, bool windowIsMain)
{
    return reduceTransparency || state == State::inactive || (state == State::followsWindowActiveState && !windowIsMain);
}

void NSMaterialView::evaluateActiveState()
{
    // window() returns the widget itself when it has no parent window, so a view not yet placed
    // counts as not being in a main window.
    const bool windowIsMain = window() != this && window()->isActiveWindow();
    const bool disabled = backdropDisabled(reduceTransparency_, state_, windowIsMain);
    backdrop_.enabled = !disabled;
    backdrop_.inserted = !disabled;
    // The filter blends with the backdrop, so it is dropped with it and taken from the effect
    // again when the backdrop returns.
    tintFilter_ = disabled ? std::nullopt : effect_.tintFilter;
    update();
}

void NSMaterialView::leaveConfiguredWindow()
{
    if (configuredWindow_)
        configurator_.restore(configuredWindow_);
    // A null pointer tells the ParentChange handling that the next window may be configured.
    configuredWindow_ = nullptr;
}

// A view counts when it is marked as content or when it covers its top-level parent exactly. The
// ParentChange handling asks this, so the geometry at that moment decides.
bool NSMaterialView::countsAsContentView() const
{
    if (isContentView_)
        return true;
    const QWidget* p = parentWidget();
    return p && p->isWindow() && geometry() == p->rect();
}

// The rim's frame reaches beyond the view by the outer width on each side. It must be set before
// layoutSublayers, which derives the inner frame from it.
void NSMaterialView::layoutLayers()
{
    const QRectF bounds(QPointF(0, 0), QSizeF(size()));
    const double w = rim_.borderWidth;
    rim_.frame = bounds.adjusted(-w, -w, w, w);
    rim_.layoutSublayers();
}

void NSMaterialView::resizeEvent(QResizeEvent* event)
{
    layoutLayers();
    QWidget::resizeEvent(event);
}

bool NSMaterialView::event(QEvent* event)
{

    switch (event->type()) {
    case QEvent::ParentChange: {
        // Qt tells only after the move: the window left is given back first, then the new one is changed.
        const bool content = parentWidget() && countsAsContentView();
        backdrop_.windowServerAware = content;
        // The configurator holds the saved state of one window, so the old window must be restored
        // before configure overwrites that state.
        if (configuredWindow_ && (!content || configuredWindow_ != window()))
            leaveConfiguredWindow();
        if (content && !configuredWindow_) {
            configuredWindow_ = window();
            configurator_.configure(configuredWindow_);
        }
        break;
    }
    // The new palette that configure gives the window can arrive here too. refreshColors just
    // reads colours and asks for a repaint, so no further palette change follows.
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        refreshColors();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // The active state reads whether the window is main each time it runs.
        if (state_ == State::followsWindowActiveState)
            evaluateActiveState();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Replaces the word after "material:", so "view material: Glass; flat" becomes "view material:
// MavrelMaterial; flat". The split serves to find the word; the replacement runs on the original
// text, which keeps its spacing, and changes every occurrence of that word. Text without the
// label, or with nothing after it, comes back unchanged.
QString NSMaterialView::rewriteMaterialDescription(const QString& description)
{
    static const QRegularExpression space(QStringLiteral("[ \\t]+"));
    const QStringList parts = description.split(space, Qt::SkipEmptyParts);
    const auto it = std::find(parts.begin(), parts.end(), QStringLiteral("material:"));
    if (it == parts.end() || std::next(it) == parts.end())
        return description;
    QString out = description;
    return out.replace(*std::next(it), QStringLiteral("MavrelMaterial;"));
}

// Paints from its arguments alone, in the order ground, tint, outer ring, inner ring. The radius
// is the material's: with a 100 by 50 rect and an outer width of 1, the material is 98 by 48 at
// (1, 1).
void NSMaterialView::paint(QPainter& p, const QRectF& rect, double radius, unsigned cornerMask, const QColor& backdrop, const QColor& tint,
                           std::optional<TintFilter> filter, bool disabled, const RimLayer& rim)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double wo = rim.borderWidth, wi = rim.innerBorderWidth;
    // The outer ring takes the outermost points of the rect; the material lies inside it.
    const QRectF material = rect.adjusted(wo, wo, -wo, -wo);
    const QPainterPath shape = roundedRectPath(material, radius, cornerMask);
    // Without its backdrop nothing behind the material may show: its colour, made opaque, stands in for what the
    // backdrop would have sampled, so a translucent recipe turns opaque rather than clearer.
    QColor ground = backdrop;
    if (disabled)
        ground.setAlpha(255);
    p.fillPath(shape, ground);
    if (tint.alpha() > 0) {
        p.setCompositionMode(disabled ? QPainter::CompositionMode_SourceOver : materialTintMode(filter));
        p.fillPath(shape, tint);
        // The rings are drawn next and must not blend in the tint's mode.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Multiplying keeps an opacity the caller had set. It comes after the fills, so the rim's
    // opacity fades the rings and not the material.
    p.setOpacity(p.opacity() * rim.opacity);
    p.setBrush(Qt::NoBrush);
    if (wo > 0 && rim.outerColor.alpha() > 0) {
        p.setPen(QPen(rim.outerColor, wo));
        // A pen is centred on its path, so the path lies half a width inside the rect and the
        // stroke stays within it. With radius 10 and width 1 the path has radius 10.5 and the
        // stroke covers 10 to 11.
        p.drawPath(roundedRectPath(rect.adjusted(wo / 2, wo / 2, -wo / 2, -wo / 2), radius + wo / 2, cornerMask));
    }
    if (wi > 0 && rim.innerColor.alpha() > 0) {
        p.setPen(QPen(rim.innerColor, wi));
        p.drawPath(roundedRectPath(material.adjusted(wi / 2, wi / 2, -wi / 2, -wi / 2), std::max(0.0, radius - wi / 2), allCorners));
    }
    p.restore();
}

void NSMaterialView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), cornerRadius_, cornerMask_, backdrop_.backgroundColor, tintColor_, tintFilter_, !backdrop_.enabled, rim_);
}

} // namespace mavrel::kit
