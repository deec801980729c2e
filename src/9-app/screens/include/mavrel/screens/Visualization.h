#pragma once
// The animated backdrop of the intro and onboarding screens: accent-coloured drawing layers (supplied by the GPU
// views when a context exists) under a faint tiled grain of noise.
#include <QColor>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel::screens {

enum class Visualization { prism = 0, blocks = 1 };

// What one look asks of the drawing layers, by appearance. Blend factors keep the numbering of the
// shading-language-neutral blend table (2 source colour, 4 source alpha, 6 destination colour, 8 destination
// alpha, 11 blend colour).
struct VisualizationLook {
    double noiseOpacity = 1;
    double viewOpacity = 1;
    std::optional<std::array<float, 3>> blocksColor;
    std::optional<float> blocksAlpha;
    std::optional<int> sourceRGB, sourceAlpha, destinationRGB, destinationAlpha;
};
VisualizationLook visualizationLook(Visualization visualization, bool dark);

// The drawing layers: the GPU prism/blocks views implement this; without a GPU context the host keeps none.
class VisualizationLayers {
public:
    virtual ~VisualizationLayers() = default;
    virtual QWidget* widget() = 0;
    virtual void apply(Visualization visualization, const std::vector<QColor>& colors, const VisualizationLook& look) = 0;
};

class VisualizationView : public QWidget {
    Q_OBJECT
public:
    // `layers` may be null: the grain alone is drawn then.
    explicit VisualizationView(std::unique_ptr<VisualizationLayers> layers = nullptr, QWidget* parent = nullptr);
    ~VisualizationView() override;

    std::optional<Visualization> visualization() const { return visualization_; }
    // Every assignment applies the look again, with a fresh order of the accent colours.
    void setVisualization(std::optional<Visualization> v);
    const std::vector<QColor>& colors() const { return colors_; }
    double noiseOpacity() const { return noiseOpacity_; }
    bool hasLayers() const { return layers_ != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<VisualizationLayers> layers_;
    std::optional<Visualization> visualization_;
    std::vector<QColor> colors_;
    double noiseOpacity_ = 1;
};

} // namespace mavrel::screens
