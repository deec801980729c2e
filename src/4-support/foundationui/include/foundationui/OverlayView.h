#pragma once
// A modal card over the rest of a window: a translucent dark backdrop covering the whole parent, and in its
// centre a rounded card at the content's ideal size, optionally with a close button in its top-left corner.
// The card grows and fades in each time the overlay is shown. Clicks on the backdrop reach nothing behind it.
#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;
class QVariantAnimation;

namespace tolvane {

class OverlayCard;

class OverlayView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal presentation READ presentation WRITE setPresentation)
public:
    // The overlay covers `parent` and follows its size; it takes ownership of `content`.
    OverlayView(bool showCloseButton, std::function<void()> onDismiss, QWidget* content, QWidget* parent);

    static constexpr qreal backdropOpacity = 0.4;
    static constexpr qreal cornerRadius = 20;
    static constexpr qreal hiddenScale = 0.8;
    static constexpr int springDurationMs = 500;
    static constexpr int dismissDurationMs = 300;

    bool showCloseButton() const { return showCloseButton_; }
    bool isCardVisible() const { return isVisible_; }
    QWidget* content() const { return content_; }
    QWidget* card() const;
    QToolButton* closeButton() const { return closeButton_; }

    // 0 (scale 0.8, transparent) … 1 (full size, opaque); driven by the animation.
    qreal presentation() const { return presentation_; }
    void setPresentation(qreal value);
    qreal cardScale() const;
    qreal cardOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutCard();
    void closePressed();

    bool showCloseButton_;
    std::function<void()> onDismiss_;
    QPointer<QWidget> content_;
    OverlayCard* card_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    bool isVisible_ = false;
    qreal presentation_ = 0;
    QPixmap snapshot_;
};

} // namespace tolvane
