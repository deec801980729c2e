#pragma once
// The application's translucent material as a value with its seven settings, pushed whole into one material
// surface on every update, always in the same order and without comparing with what the surface holds.
#include "mavrel/kit/Views.h"
#include "mavrel/monitor/panels/PanelStyle.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace mavrel::shell {

// Whether the material looks active.
enum class MaterialState { followsWindowActiveState, active, inactive };

// A named group of materials blended together.
struct MaterialBlendGroup {
    QString value;
    bool operator==(const MaterialBlendGroup&) const = default;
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

// The drawn material: the effect's fill, tint and rims inside the rounded corners of the mask.
class MaterialSurfaceWidget : public QWidget, public MaterialSurface {
    Q_OBJECT
public:
    explicit MaterialSurfaceWidget(QWidget* parent = nullptr);
    void setEffect(const MaterialEffect& effect) override;
    void setState(MaterialState state) override { state_ = state; }
    void setContentView(bool isContentView) override { isContentView_ = isContentView; }
    void setBlendingMode(kit::BlendingMode mode) override { blendingMode_ = mode; }
    void setBlendGroup(const std::optional<MaterialBlendGroup>& group) override { blendGroup_ = group; }
    void setCornerRadius(double radius) override;
    void setCornerMask(unsigned mask) override;

    const MaterialEffect& effect() const { return effect_; }
    MaterialState state() const { return state_; }
    bool isContentView() const { return isContentView_; }
    kit::BlendingMode blendingMode() const { return blendingMode_; }
    const std::optional<MaterialBlendGroup>& blendGroup() const { return blendGroup_; }
    double cornerRadius() const { return cornerRadius_; }
    unsigned cornerMask() const { return cornerMask_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MaterialEffect effect_;
    MaterialState state_ = MaterialState::followsWindowActiveState;
    bool isContentView_ = false;
    kit::BlendingMode blendingMode_ = kit::BlendingMode::behindWindow;
    std::optional<MaterialBlendGroup> blendGroup_;
    double cornerRadius_ = 0;
    unsigned cornerMask_ = kit::allCorners;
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

} // namespace mavrel::shell
