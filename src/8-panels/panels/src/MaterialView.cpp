/*
 * Carries a material description over to the kit's view that paints it. A host widget owns one
 * surface, fills it from the description on construction and at each setView(), and stretches it
 * over its own area. The surface translates effect, state and blend group into the kit's terms.
 */
#include "mavrel/monitor/panels/MaterialView.h"

namespace mavrel {

void MaterialView::update(MaterialSurface& surface) const
{
    surface.setEffect(effect);
    surface.setState(state);
    surface.setContentView(isContentView);
    surface.setBlendingMode(blendingMode);
    surface.setBlendGroup(blendGroup);
    surface.setCornerRadius(cornerRadius);
    surface.setCornerMask(cornerMask);
}

kit::NSMaterialView::Effect materialViewEffect(const MaterialEffect& e)
{
    using F = kit::NSMaterialView::TintFilter;
    kit::NSMaterialView::Effect out;
    const QColor background = e.backgroundColor, tint = e.tintColor;
    // The kit takes colours as functions, so each captures its own copy and does not depend on `e`
    // living on.
    out.backgroundColor = [background] { return background; };
    out.tintColor = [tint] { return tint; };
    switch (e.tintFilter) {
    case MaterialEffect::TintFilter::none: out.tintFilter = std::nullopt; break;
    case MaterialEffect::TintFilter::darken: out.tintFilter = F::darkenBlendMode; break;
    case MaterialEffect::TintFilter::lighten: out.tintFilter = F::lightenBlendMode; break;
    }
    out.saturationFactor = e.saturationFactor;
    out.brightnessFactor = e.brightnessFactor;
    out.blurRadius = e.blurRadius;
    out.rimColor = {e.innerRimColor, e.outerRimColor};
    out.rimWidth = {e.innerRimWidth, e.outerRimWidth};
    return out;
}

MaterialSurfaceWidget::MaterialSurfaceWidget(QWidget* parent) : kit::NSMaterialView(parent) {}

void MaterialSurfaceWidget::setEffect(const MaterialEffect& effect)
{
    // The effect is kept as given, beside the translated one handed to the base class. The base is
    // named in the call because this class's setEffect hides it.
    recipe_ = effect;
    NSMaterialView::setEffect(materialViewEffect(effect));
}

void MaterialSurfaceWidget::setState(MaterialState state)
{
    state_ = state;
    using S = kit::NSMaterialView::State;
    // A state that is neither active nor inactive follows the window's.
    NSMaterialView::setState(state == MaterialState::active     ? S::active
                             : state == MaterialState::inactive ? S::inactive
                                                                : S::followsWindowActiveState);
}

void MaterialSurfaceWidget::setBlendGroup(const std::optional<MaterialBlendGroup>& group)
{
    blendGroup_ = group;
    // No group reaches the base as a null pointer, which also replaces a group set earlier.
    setBlendingGroup(group ? group->group : nullptr);
}

MaterialViewHost::MaterialViewHost(const MaterialView& view, QWidget* parent) : QWidget(parent), surface_(new MaterialSurfaceWidget(this))
{
    // Decoration only: nothing for assistive technology to announce, nothing to click.
    setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through to what lies beneath, for the child surface as well.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setView(view);
}

void MaterialViewHost::setView(const MaterialView& view)
{
    view.update(*surface_);
}

void MaterialViewHost::resizeEvent(QResizeEvent*)
{
    // No layout manages the surface, so it gets its size here; rect() starts at 0,0, as a child's
    // geometry is relative to its parent.
    surface_->setGeometry(rect());
}

} // namespace mavrel
