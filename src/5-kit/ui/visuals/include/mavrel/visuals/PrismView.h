#pragma once
// The prism design shown on its own, without the layer list: a pyramid that tumbles and slowly morphs into a slimmer
// one and back, washed out by a wide blur, on the control background with a faint grain. Its constants differ from
// the backdrop's prism (farther camera, slower turn, narrower blur, the morph).
#include "mavrel/visuals/GlView.h"
#include "mavrel/visuals/Pipelines.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace mavrel::visuals {

inline constexpr PrismParameters prismViewParameters{prismViewCamera, 15, 200, true};

class PrismView : public QWidget {
    Q_OBJECT
public:
    // `makeDevice` gives the GL to draw with (the system's default unless given); without one only the background
    // and the grain show.
    explicit PrismView(QWidget* parent = nullptr, std::function<std::shared_ptr<GLDevice>()> makeDevice = {});
    ~PrismView() override;

    const std::vector<QColor>& colors() const { return colors_; }
    void setColors(std::vector<QColor> colors);
    void start();
    void stop();

    GLVisualView* surface() const { return view_; }
    PrismPipeline* prism() const { return prism_.get(); }
    struct Appearance {
        double viewOpacity, noiseOpacity;
    };
    // 0.9 and 0.01 in the light appearance, 0.35 and 0.03 in the dark one.
    static Appearance appearanceFor(bool dark);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateAppearance();

    GLVisualView* view_;
    std::shared_ptr<PrismPipeline> prism_;
    std::vector<QColor> colors_;
};

} // namespace mavrel::visuals
