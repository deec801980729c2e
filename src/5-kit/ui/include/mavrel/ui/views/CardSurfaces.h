#pragma once
// The surfaces cards are built on: a hairline or filled border, the translucent rounded card background in its four
// looks (light or dark, vibrant or not), a container that turns vibrancy off for its content, and a material that
// blends within the window and draws nothing of its own.
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace mavrel::ui {

class BorderView : public QWidget {
    Q_OBJECT
public:
    explicit BorderView(QWidget* parent = nullptr);
    // Absent: nothing is drawn. Neither setting repaints by itself.
    std::optional<QColor> color;
    bool isHairline = true;
    bool allowsVibrancy() const { return true; }

    // What a paint of `dirty` fills in a view of `height` (y down): a hairline is a 1-point line on the bottom edge,
    // its lower half in the colour and its upper half at alpha 0.3; otherwise `dirty` whole.
    struct Strip {
        QRectF rect;
        double alpha = 1;
        bool operator==(const Strip&) const = default;
    };
    static std::vector<Strip> strips(const QRectF& dirty, double height, bool hairline);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CardBackgroundView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 10;
    static constexpr double bandHeight = 26;
    explicit CardBackgroundView(QWidget* parent = nullptr);
    // Chooses the vibrant look at the next rebuild; alone it changes nothing on screen.
    bool isVibrant = true;
    // Rebuilds the layers for the appearance in force now (nothing calls it on an appearance change: a card keeps
    // the look it was made with).
    void updateAppearance();

    enum class Blend { sourceOver, plusLighter, plusDarker };
    struct Layer {
        enum class Role { fill, highlight, band };
        Role role;
        QRectF frame; // y down
        QColor color;
        double opacity = 1;
        Blend blend = Blend::sourceOver;
        bool operator==(const Layer&) const = default;
    };
    // The layers of a card of `size`, back to front.
    static std::vector<Layer> layers(bool dark, bool vibrant, QSizeF size);
    const std::vector<Layer>& currentLayers() const { return layers_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool builtDark_ = false;
    bool builtVibrant_ = true;
    std::vector<Layer> layers_;
};

class CardContainerView : public QWidget {
    Q_OBJECT
public:
    explicit CardContainerView(QWidget* parent = nullptr) : QWidget(parent) {}
    bool allowsVibrancy() const { return false; }
};

class CardMaterialView : public QWidget {
    Q_OBJECT
public:
    explicit CardMaterialView(QWidget* parent = nullptr);
    bool blendsWithinWindow() const { return true; }
    // The platform's description with its material named as ours.
    QString debugDescription() const;
};

QPainter::CompositionMode compositionMode(CardBackgroundView::Blend blend);

} // namespace mavrel::ui
