#pragma once
// The application's own translucent material: one effect value (backdrop colour, tint and its blend, filter
// amounts, a two-tone rim) drawn by a material view, with the blend groups that join several views into one
// surface and the window adaptation of a view that is its window's content.
//
// Nothing behind a window can be sampled here, so the backdrop is its colour: an enabled material draws the
// backdrop colour with the tint blended over it (a desktop that blurs behind the window blurs what shows through),
// a disabled one (reduced transparency, inactive) the backdrop colour made opaque with the tint over it by ordinary
// compositing, so nothing behind it shows. The filter amounts are kept as values and never change what is painted.
#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPainter;

namespace mavrel::kit {

class NSMaterialView : public QWidget {
    Q_OBJECT
public:
    enum class State { followsWindowActiveState = 0, active = 1, inactive = 2 };
    enum class TintFilter { darkenBlendMode, lightenBlendMode, destOver };

    struct Effect {
        // Resolved anew at every application and colour refresh, so a colour of the appearance follows it.
        std::function<QColor()> backgroundColor = [] { return QColor(Qt::transparent); };
        std::function<QColor()> tintColor = [] { return QColor(Qt::transparent); };
        std::optional<TintFilter> tintFilter;
        // Absent: the view keeps its current amount.
        std::optional<double> saturationFactor;
        std::optional<double> brightnessFactor;
        std::optional<double> blurRadius;
        std::pair<QColor, QColor> rimColor{Qt::transparent, Qt::transparent}; // inner, outer
        std::pair<double, double> rimWidth{0, 0};                              // inner, outer

        // The presets, made on first use and assignable.
        static Effect& clear();
        static Effect& mediumLight();
        static Effect& panelLight();
        static Effect& panelDark();
        static Effect& panelDarkReducedTransparency();
        static Effect& panelDarkIncreasedContrast();
        static Effect& panelLightReducedTransparency();
        static Effect& panelLightIncreasedContrast();
        static Effect& light();
        static Effect& ultraLight();
        static Effect& mediumDark();
        static Effect& dark();
        static Effect& ultraDark();
        static Effect& selection();
    };

    // A group of views sharing one blended backdrop; a released group sends its members back to names of their own.
    class BlendGroup {
    public:
        BlendGroup();
        ~BlendGroup();
        BlendGroup(const BlendGroup&) = delete;
        BlendGroup& operator=(const BlendGroup&) = delete;
        const QString& value() const { return value_; }
        static const std::shared_ptr<BlendGroup>& global();

    private:
        QString value_;
    };

    // The two rings of the edge: the outer one just outside the material, the inner one just inside it.
    struct RimLayer {
        QColor innerColor{Qt::transparent};
        QColor outerColor{Qt::transparent};
        double borderWidth = 0.5;      // the outer ring
        double innerBorderWidth = 1.0; // the inner ring
        double opacity = 1;
        unsigned maskedCorners = 15;
        QRectF frame;          // in the material view's coordinates
        QRectF innerFrame;     // in the rim's own coordinates
        double cornerRadius = 0;      // of the outer ring
        double innerCornerRadius = 0; // of the inner ring (always on all four corners)

        double radius() const { return radius_; }
        // Runs updateCornerRadii().
        void setRadius(double r);
        void updateCornerRadii();
        // The inner ring inside the rim's bounds, inset by the outer ring's width.
        void layoutSublayers();

    private:
        double radius_ = 0;
    };

    // What the view changes on its window when it is the window's content, and puts back when it leaves.
    struct WindowConfigurator {
        bool translucent = false;
        std::optional<QColor> backgroundColor;
        bool configured = false;
        void configure(QWidget* window);
        void restore(QWidget* window);
    };

    explicit NSMaterialView(QWidget* parent = nullptr);
    ~NSMaterialView() override;

    bool animatesImplicitStateChanges = false;

    const Effect& effect() const { return effect_; }
    void setEffect(const Effect& effect);
    std::shared_ptr<BlendGroup> blendingGroup() const { return group_.lock(); }
    // Held weakly: the view never keeps its group alive.
    void setBlendingGroup(const std::shared_ptr<BlendGroup>& group);
    double blurRadius() const { return backdrop_.blurRadius; }
    void setBlurRadius(double v);
    double saturationFactor() const { return backdrop_.saturation; }
    void setSaturationFactor(double v);
    double brightnessFactor() const { return backdrop_.brightness; }
    void setBrightnessFactor(double v);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    unsigned cornerMask() const { return cornerMask_; }
    void setCornerMask(unsigned mask);
    double rimOpacity() const { return rim_.opacity; }
    void setRimOpacity(double opacity);
    double scale() const { return backdrop_.scale; }
    void setScale(double s) { backdrop_.scale = s; }
    bool isContentView() const { return isContentView_; }
    void setContentView(bool on) { isContentView_ = on; }
    State state() const { return state_; }
    // Any assignment evaluates the active state again.
    void setState(State state);
    // The platform's reduce-transparency option, as its change notification delivers it.
    void setReduceTransparency(bool on);

    // The view counts as its window's content when it is marked so or fills a window as its only child.
    bool countsAsContentView() const;
    // Behind the window for a content view, within it otherwise.
    bool blendsBehindWindow() const { return countsAsContentView(); }

    // What the backdrop holds now.
    struct Backdrop {
        bool enabled = true;
        bool inserted = true;
        bool windowServerAware = false;
        QString groupName;
        double scale = 0.25;
        double saturation = 2.5;
        double blurRadius = 30;
        double brightness = 0;
        QColor backgroundColor;
    };
    const Backdrop& backdrop() const { return backdrop_; }
    QColor tintColor() const { return tintColor_; }
    std::optional<TintFilter> tintCompositingFilter() const { return tintFilter_; }
    const RimLayer& rim() const { return rim_; }
    const WindowConfigurator& configurator() const { return configurator_; }

    // The backdrop is off with reduced transparency, when inactive, or when following a window that is not main.
    static bool backdropDisabled(bool reduceTransparency, State state, bool windowIsMain);
    // The platform's description with the material's name replaced by ours, when it names one.
    static QString rewriteMaterialDescription(const QString& description);
    // Draws a material into any painter: backdrop colour and blended tint (over the backdrop colour made opaque when
    // disabled), clipped to the masked corners, the rim's rings inside the rect (a widget draws nothing outside itself).
    static void paint(QPainter& painter, const QRectF& rect, double radius, unsigned cornerMask, const QColor& backdrop,
                      const QColor& tint, std::optional<TintFilter> filter, bool disabled, const RimLayer& rim);

    // The colours of the effect resolved again (the system colours changed).
    void refreshColors();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyEffect();
    void evaluateActiveState();
    void groupReleased(const QString& value);
    void layoutLayers();
    void leaveConfiguredWindow();
    friend class BlendGroup;

    Effect effect_;
    std::weak_ptr<BlendGroup> group_;
    double cornerRadius_ = 0;
    unsigned cornerMask_ = 15;
    bool isContentView_ = false;
    State state_ = State::followsWindowActiveState;
    bool reduceTransparency_ = false;
    Backdrop backdrop_;
    QColor tintColor_;
    std::optional<TintFilter> tintFilter_;
    RimLayer rim_;
    WindowConfigurator configurator_;
    QPointer<QWidget> configuredWindow_;
};

} // namespace mavrel::kit
