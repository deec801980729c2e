#pragma once
// The panel and status views: a panel draws its panel widgets as one column on its material, a status item its
// status widgets side by side. Widgets are drawn by the views their kinds register; until a kind has one, a plain
// placeholder shows its title.
#include "mavrel/monitor/data/WidgetDataProvider.h"
#include "mavrel/kit/MouseTracking.h"
#include "mavrel/monitor/panels/MaterialView.h"
#include "mavrel/monitor/panels/MonitorSettings.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

namespace mavrel {

// The drawing environment of panel views (colour scheme and accessibility flags, preview inside another window).
struct PanelRenderEnv {
    MaterialEnvironment material;
    bool previewMode = false;
    // From the widget's palette: dark when the window colour is dark.
    static PanelRenderEnv of(const QWidget* widget, bool previewMode = false);
};

// Makes the view of one widget in a context. The program makes one over the widget kinds at start-up and hands
// it to the panel and status views through their models.
class WidgetViewFactory {
public:
    virtual ~WidgetViewFactory() = default;
    virtual QWidget* make(const WidgetPtr& widget, WidgetContext context, const std::shared_ptr<PanelStyle>& style,
                          const std::shared_ptr<WidgetDataProvider>& data, QWidget* parent) = 0;
    // What the widget's view shows, as text: two equal texts draw the same picture. Status images are drawn
    // again only when it changes. The placeholder shows only its title.
    virtual QString displayKey(const WidgetPtr& widget, WidgetContext context, const WidgetDataProvider* data, ColorScheme scheme);
};

// A factory whose views are placeholders showing each widget's title.
std::shared_ptr<WidgetViewFactory> makePlaceholderViewFactory();

// Draws a material recipe: backdrop colour, tint (darken and lighten approximated), and the inner and outer rims.
void paintMaterial(QPainter& painter, const QRectF& rect, double radius, const MaterialEffect& effect);

// How a change of the highlighted widget shows: at once, or fading over 0.2 s (in when set, out when cleared).
enum class HighlightAnimation { none, easeOut, easeIn };

class PanelViewModel : public ObservableObject {
public:
    // `views` makes the widgets' views (placeholders when null).
    PanelViewModel(PanelPtr panel, std::shared_ptr<PanelStyle> style, std::shared_ptr<WidgetDataProvider> data,
                   std::shared_ptr<WidgetViewFactory> views);
    const PanelPtr& panel() const { return panel_; }
    void setPanel(PanelPtr p);
    const std::shared_ptr<PanelStyle>& style() const { return style_; }
    void setStyle(std::shared_ptr<PanelStyle> s);
    const std::optional<QUuid>& hoveredId() const { return hoveredId_; }
    void setHoveredId(std::optional<QUuid> id, HighlightAnimation animation = HighlightAnimation::none);
    // How the last change of the highlighted widget is to be shown.
    HighlightAnimation highlightAnimation() const { return highlightAnimation_; }
    const std::shared_ptr<WidgetDataProvider>& dataProvider() const { return data_; }
    WidgetViewFactory& viewFactory() const { return *viewFactory_; }

private:
    PanelPtr panel_;
    std::shared_ptr<PanelStyle> style_;
    std::optional<QUuid> hoveredId_;
    HighlightAnimation highlightAnimation_ = HighlightAnimation::none;
    std::shared_ptr<WidgetDataProvider> data_;
    std::shared_ptr<WidgetViewFactory> viewFactory_;
};

// The highlight of one widget tile, 0 (none) to 1 (full), animated through the kit's animation clock.
class WidgetHighlight : public QObject {
    Q_OBJECT
    Q_PROPERTY(double level READ level WRITE setLevel)
public:
    explicit WidgetHighlight(std::function<void()> changed, QObject* parent = nullptr) : QObject(parent), changed_(std::move(changed)) {}
    double level() const { return level_; }
    void setLevel(double level);
    // Moves to `target` over 0.2 s on the curve, or at once.
    void moveTo(double target, HighlightAnimation animation);

private:
    double level_ = 0;
    std::function<void()> changed_;
};

class PanelView : public QWidget {
public:
    using HoverCallback = std::function<void(bool inside, std::optional<QPointF> point)>;
    using FramesCallback = std::function<void(const std::map<QUuid, QRectF>&)>;
    // Without a frames callback no frames are reported and pointer moves are not reported.
    PanelView(std::shared_ptr<PanelViewModel> model, HoverCallback hover = {}, FramesCallback frames = {}, QWidget* parent = nullptr);
    ~PanelView() override;

    void setPreviewMode(bool on);
    // Takes the model's changes now; otherwise they show on the next turn. A window about to show the view measures
    // it after this, so it is not shown at the size of what it held before.
    void followModelNow() { rebuild(); }
    QSize sizeHint() const override;
    const std::map<QUuid, QRectF>& widgetFrames() const { return frames_; }
    // How strongly a widget's tile is highlighted now (0 to 1).
    double highlightLevel(const QUuid& id) const;

    // The material view under the widgets, and the pointer watcher over the whole panel.
    MaterialViewHost* materialHost() const { return material_; }
    kit::NSMouseTrackingView* trackingView() const { return tracking_; }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // `remake`: new views even for the panel shown (they were made for another colour scheme).
    void rebuild(bool remake = false);
    void relayout();
    void followHighlight();
    void syncMaterial();
    void placeLayers();
    void paintTiles(QPainter& p);

    std::shared_ptr<PanelViewModel> model_;
    std::map<QUuid, WidgetHighlight*> highlights_;
    HoverCallback hover_;
    FramesCallback framesCallback_;
    std::vector<std::pair<QUuid, QPointer<QWidget>>> views_;
    QPointer<QWidget> loading_;
    std::map<QUuid, QRectF> frames_;
    int height_ = 0;
    bool previewMode_ = false;
    // The window's surroundings (scheme, contrast, transparency), taken where they can change.
    PanelRenderEnv env_;
    tolvane::Cancellable observer_;
    PanelPtr shown_;
    // The scheme the widgets' views were made for: they take their colours from it once, when made.
    ColorScheme viewsScheme_ = ColorScheme::light;
    MaterialViewHost* material_ = nullptr;
    QWidget* tiles_ = nullptr;
    kit::NSMouseTrackingView* tracking_ = nullptr;
};

// A widget's warning mark: a 20-point red disc with a white exclamation mark and a soft shadow.
class WidgetWarningBadge : public QWidget {
public:
    static constexpr double side = 20;
    explicit WidgetWarningBadge(QWidget* parent = nullptr);
    // Draws the badge centred on `center`.
    static void paint(QPainter& p, QPointF center);

protected:
    void paintEvent(QPaintEvent*) override;
};

class StatusItemView : public QWidget {
public:
    // `views` makes the widgets' views (placeholders when null).
    StatusItemView(PanelPtr panel, std::shared_ptr<WidgetDataProvider> data, std::shared_ptr<PanelStyle> style, std::shared_ptr<WidgetViewFactory> views,
                   QWidget* parent = nullptr);
    const PanelPtr& panel() const { return panel_; }
    void setPanel(PanelPtr panel);
    QSize sizeHint() const override;
    // Places the widgets side by side at their current sizes (they grow and shrink with their readings).
    void place();
    // The status view of `panel` with the current data, drawn once into an image of `scale` device pixels per point.
    static QImage renderImage(const PanelPtr& panel, const std::shared_ptr<WidgetDataProvider>& data, const std::shared_ptr<PanelStyle>& style,
                              const std::shared_ptr<WidgetViewFactory>& views, ColorScheme scheme, qreal scale);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    PanelPtr panel_;
    ColorScheme viewsScheme_ = ColorScheme::light;
    std::shared_ptr<WidgetDataProvider> data_;
    std::shared_ptr<PanelStyle> style_;
    std::shared_ptr<WidgetViewFactory> viewFactory_;
    std::vector<QPointer<QWidget>> views_;
    tolvane::Cancellable observer_;
};

} // namespace mavrel
