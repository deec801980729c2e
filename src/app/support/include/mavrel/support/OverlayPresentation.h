#pragma once
// Overlays presented over a screen (a host widget): a view model shown in an overlay container, replaced or updated
// by the next one, and a message overlay that dismisses itself after 1.5 seconds.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <typeindex>

class QPropertyAnimation;

namespace mavrel {

// A type-erased view model: which view shows it, the data that view is set up from, and an identifier.
struct DataSetupableViewModel {
    QString identifier;
    std::type_index viewType = typeid(void);
    std::function<QWidget*(QWidget* parent)> makeView;
    std::function<void(QWidget* view, const std::any& data)> setupView;
    std::any data;
    std::function<void(QWidget*)> viewConfigurator;
};

// The overlay container: a translucent backdrop with the model's view in the middle.
class OverlayViewController : public QWidget {
    Q_OBJECT
public:
    explicit OverlayViewController(QWidget* parent = nullptr);
    std::optional<QString> presentingOverlayIdentifier() const { return presentingOverlayIdentifier_; }
    // True when the content shows no view yet, or one of another type than the model's.
    bool needsNewContentView(const DataSetupableViewModel& model) const;
    void setup(const DataSetupableViewModel& model);
    QWidget* contentView() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    // Keeps the overlay covering its host when the host is resized.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> presentingOverlayIdentifier_;
    QWidget* content_ = nullptr;
    std::type_index contentType_ = typeid(void);
};

// Fades overlays in and out.
class OverlayAnimator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void present(OverlayViewController* overlay, QWidget* host);
    void dismiss(OverlayViewController* overlay);
};

struct MessageOverlayModel {
    QString animation; // resource name of the animation, may be empty
    QString message;
    std::function<void()> animationCompletion;
};

namespace overlays {
OverlayAnimator* overlayAnimator(QWidget* host);
OverlayViewController* presentedOverlayViewController(QWidget* host);
void presentOverlay(QWidget* host, const DataSetupableViewModel& model);
// Presents a ready overlay (it then carries no identifier unless set up from a model).
void presentOverlay(QWidget* host, OverlayViewController* overlay);
void presentMessageOverlay(QWidget* host, const MessageOverlayModel& model, double delaySeconds = 1.5);
// Dismisses the presented overlay; with an identifier only when the overlay carries that identifier.
void dismissOverlay(QWidget* host, const std::optional<QString>& identifier = std::nullopt);
} // namespace overlays

} // namespace mavrel
