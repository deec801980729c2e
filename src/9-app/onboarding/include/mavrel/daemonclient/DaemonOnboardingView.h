#pragma once
// The daemon onboarding sheet (500 by 380 at least, larger where its texts need it in the application's font): enable the background item, approve it, done; or, where the daemon
// is not installed, how to install it and a way to close. The screens follow the model; this widget only shows
// them and passes the button on.
#include "mavrel/daemonclient/DaemonOnboardingModel.h"

#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace mavrel::daemonclient {

class AnimatedBackground;

class DaemonOnboardingView : public QWidget {
    Q_OBJECT
public:
    DaemonOnboardingView(std::shared_ptr<DaemonManaging> manager, std::function<void()> onComplete, QWidget* parent = nullptr);
    static constexpr QSize designedSize{500, 380};

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override;

    DaemonOnboardingModel& model() { return *model_; }
    QPushButton* actionButton() const { return button_; }
    QString titleText() const;
    QString explanationText() const;
    QString errorText() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void act();

    static constexpr int outerMargin = 20;
    static constexpr int textMargin = 20;

    std::shared_ptr<DaemonManaging> manager_;
    std::function<void()> onClose_; // the sheet's close, also where the daemon cannot be enabled
    DaemonOnboardingModel* model_;
    AnimatedBackground* background_;
    QStackedLayout* artwork_;
    QWidget* artworkHost_;
    QLabel* title_;
    QLabel* explanation_;
    QLabel* error_;
    QPushButton* button_;
    std::optional<DaemonOnboardingPhase::Kind> shownKind_;
    std::optional<std::pair<DaemonOnboardingPhase::Kind, std::optional<QString>>> shownPhase_;
};

// The sheet that holds the view over `window`, exactly the view's size so that nothing but the view shows (at most
// the free part of the window's screen, the view scrolled beyond it); it closes itself when the view is done and
// is deleted on close.
QDialog* makeDaemonOnboardingSheet(std::shared_ptr<DaemonManaging> manager, QWidget* window);

} // namespace mavrel::daemonclient
