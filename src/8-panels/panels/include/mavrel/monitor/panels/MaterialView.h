#pragma once
// The application's translucent material as a value with its seven settings, pushed whole into one material
// surface on every update, always in the same order and without comparing with what the surface holds. The shell
// and the panels draw their material surfaces through it.
#include "mavrel/kit/Material.h"
#include "mavrel/kit/Views.h"
#include "mavrel/monitor/panels/PanelStyle.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace mavrel {

// Whether the material looks active.
enum class MaterialState { followsWindowActiveState, active, inactive };

// A group of materials blended together; groups are the same when they are the same object.
struct MaterialBlendGroup {
    std::shared_ptr<kit::NSMaterialView::BlendGroup> group;
    static MaterialBlendGroup make() { return {std::make_shared<kit::NSMaterialView::BlendGroup>()}; }
    // The one group every panel joins.
    static MaterialBlendGroup global() { return {kit::NSMaterialView::BlendGroup::global()}; }
    bool operator==(const MaterialBlendGroup& o) const { return group == o.group; }
};

// What a material view draws into: the material surface's setters.
class MaterialSurface {
public:
    virtual ~MaterialSurface() = default;
    virtual void setEffect(const MaterialEffect& effect) = 0;
    virtual void setState(MaterialState state) = 0;
    virtual void setContentView(bool isContentView) = 0;
    virtual void setBlendingMode(kit::BlendingMode mode) = 0;
    virtual void setBlendGroup(const std::optional<MaterialBlendGroup>& group) = 0;
    virtual void setCornerRadius(double radius) = 0;
    virtual void setCornerMask(unsigned mask) = 0;
};

struct MaterialView {
    MaterialView(MaterialEffect effect, MaterialState state, bool isWindowContentView, kit::BlendingMode blendingMode,
                 std::optional<MaterialBlendGroup> blendGroup, double cornerRadius, unsigned cornerMask)
        : effect(std::move(effect)), state(state), isContentView(isWindowContentView), blendingMode(blendingMode),
          blendGroup(std::move(blendGroup)), cornerRadius(cornerRadius), cornerMask(cornerMask)
    {
    }
    MaterialEffect effect;
    MaterialState state;
    bool isContentView;
    kit::BlendingMode blendingMode;
    std::optional<MaterialBlendGroup> blendGroup;
    double cornerRadius;
    unsigned cornerMask; // kit::CornerMask bits

    // Hands every setting to the surface: effect, state, content-view flag, blending mode, blend group (also when
    // none), corner radius, corner mask.
    void update(MaterialSurface& surface) const;
};

// A panel material recipe as the material view's effect.
kit::NSMaterialView::Effect materialViewEffect(const MaterialEffect& effect);

// The material view the values are pushed into: it keeps the recipe and draws it as the material view does.
class MaterialSurfaceWidget : public kit::NSMaterialView, public MaterialSurface {
    Q_OBJECT
public:
    explicit MaterialSurfaceWidget(QWidget* parent = nullptr);
    void setEffect(const MaterialEffect& effect) override;
    void setState(MaterialState state) override;
    void setContentView(bool isContentView) override { NSMaterialView::setContentView(isContentView); }
    // The blending mode follows from the content-view flag; the value is kept for those who ask.
    void setBlendingMode(kit::BlendingMode mode) override { blendingMode_ = mode; }
    void setBlendGroup(const std::optional<MaterialBlendGroup>& group) override;
    void setCornerRadius(double radius) override { NSMaterialView::setCornerRadius(radius); }
    void setCornerMask(unsigned mask) override { NSMaterialView::setCornerMask(mask); }

    const MaterialEffect& effect() const { return recipe_; }
    MaterialState state() const { return state_; }
    kit::BlendingMode blendingMode() const { return blendingMode_; }
    const std::optional<MaterialBlendGroup>& blendGroup() const { return blendGroup_; }

private:
    MaterialEffect recipe_;
    MaterialState state_ = MaterialState::followsWindowActiveState;
    kit::BlendingMode blendingMode_ = kit::BlendingMode::behindWindow;
    // Kept alive here: the material view only holds its group weakly.
    std::optional<MaterialBlendGroup> blendGroup_;
};

// Shows a material view: owns one surface for its whole life and applies the value given on every update.
class MaterialViewHost : public QWidget {
    Q_OBJECT
public:
    explicit MaterialViewHost(const MaterialView& view, QWidget* parent = nullptr);
    void setView(const MaterialView& view);
    MaterialSurfaceWidget* materialView() const { return surface_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    MaterialSurfaceWidget* surface_;
};

} // namespace mavrel
