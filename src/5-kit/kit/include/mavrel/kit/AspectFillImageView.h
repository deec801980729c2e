#pragma once
// An image that fills its whole frame, cropped evenly on the long side instead of fitted inside.
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

namespace mavrel::kit {

class AspectFillImageView : public QWidget {
    Q_OBJECT
public:
    explicit AspectFillImageView(QWidget* parent = nullptr);
    // Absent: the screen's scale. A pinned scale takes the image's pixels at that scale.
    std::optional<double> contentScale;
    std::shared_ptr<const QImage> image() const { return image_; }
    // Shown at once, never faded.
    void setImage(std::shared_ptr<const QImage> image);
    // The scale the image's pixels are taken at now.
    double contentsScale() const;
    // The part of an image of `imageSize` that fills a frame of `viewSize`, cropped evenly on the long side.
    static QRectF sourceRect(QSizeF imageSize, QSizeF viewSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const QImage> image_;
};

} // namespace mavrel::kit
