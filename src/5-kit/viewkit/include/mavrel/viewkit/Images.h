#pragma once
// Image views: the cross-fading image, the blurred wallpaper, the plain image view with a scaling, and the
// container that stacks its content with an alignment.
#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

namespace mavrel::kit {
class AspectFillImageView;
}

namespace mavrel::viewkit {

// Cross-fades to each new image over 0.25 seconds; aspect fill crops to the widget, otherwise it fits. The kind
// and the content scale are fixed at creation. An aspect-filling view draws its image at a content scale (device
// pixels per point) of 1, or of `contentScale` when one is given; a fitting view draws at the screen's scale and
// ignores `contentScale`. A filling view shows the image in a kit AspectFillImageView.
class AnimatingImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    explicit AnimatingImageView(const QImage& image, bool aspectFill, std::optional<double> contentScale = std::nullopt,
                                QWidget* parent = nullptr);
    void setImage(const QImage& image);
    QImage image() const { return current_; }
    bool aspectFill() const { return aspectFill_; }
    double progress() const { return progress_; }
    void setProgress(double p);
    // The scale the image is drawn at; none means the screen's.
    std::optional<double> contentScale() const { return contentScale_; }
    // The scale an image view of that kind is given (pure): 1, or a finite positive `requested`, when filling.
    static std::optional<double> effectiveContentScale(bool aspectFill, std::optional<double> requested);
    // The view the image shows in: this one, or its aspect-fill image view when filling.
    QWidget* imageView();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void drawImage(QPainter& p, const QImage& image);
    kit::AspectFillImageView* fillView_ = nullptr;
    QImage previous_, current_;
    bool aspectFill_;
    std::optional<double> contentScale_;
    double progress_ = 1;
};

// The wallpaper, blurred and enlarged by 1.2, filling the widget; the blur is made once per size.
class BlurredWallpaperView : public QWidget {
    Q_OBJECT
public:
    explicit BlurredWallpaperView(QWidget* parent = nullptr);
    // The catalog's wallpaper picture filling a size (cropped to it).
    static QImage wallpaper(QSize size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage cache_;
};

// How an image view fits its image, with the platform's raw values.
enum class ImageScaling { proportionallyDown = 0, axesIndependently = 1, none = 2, proportionallyUpOrDown = 3 };
// Where an image of `image` size is drawn in `bounds` (pure): centred; shrunk (never grown) keeping its ratio,
// stretched to the bounds, left at its size, or scaled up or down keeping its ratio. Empty for an empty image.
QRectF imageScalingRect(QSizeF image, QSizeF bounds, ImageScaling scaling);

// An optional image with a scaling; it gives way when space is short instead of forcing the image's size.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(std::optional<QImage> image = std::nullopt, ImageScaling scaling = ImageScaling::proportionallyDown,
                       QWidget* parent = nullptr);
    // Both are applied to the same view on every update: the image (none when absent), then the scaling.
    void update(std::optional<QImage> image, ImageScaling scaling);
    const std::optional<QImage>& image() const { return image_; }
    ImageScaling scaling() const { return scaling_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QImage> image_;
    ImageScaling scaling_;
};

// Stacks its content, each view one layer over the ones before it, placed in the container by `alignment`.
// A view that expands along an axis takes the container's extent there; otherwise it keeps its preferred size.
class ContainerView : public QWidget {
    Q_OBJECT
public:
    ContainerView(Qt::Alignment alignment, std::vector<QWidget*> content, QWidget* parent = nullptr);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    const std::vector<QWidget*>& content() const { return content_; }
    QSize sizeHint() const override;
    // Where one layer of `layer` size lies in a container of `container` size (pure).
    static QRect layerFrame(QSize container, QSize layer, Qt::Alignment alignment);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    Qt::Alignment alignment_;
    std::vector<QWidget*> content_;
};

} // namespace mavrel::viewkit
