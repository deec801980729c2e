#pragma once
// The step onboarding: providers describing each step, the view of one step, the container that shows the
// unfulfilled steps one after another, and the four steps of the first launch.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "mavrel/kit/Product.h"

#include <QLineEdit>
#include <QPushButton>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace mavrel::screens {

class OnboardingStepView;

// Where the steps keep what they learned; the shell backs it with the application's settings.
struct OnboardingSettings {
    std::function<bool(const QString& key)> value;
    std::function<void(const QString& key, bool on)> setValue;
};

class OnboardingStepProvider {
public:
    virtual ~OnboardingStepProvider();
    QPointer<OnboardingStepView> viewController;
    std::optional<QString> title, description, footnote;
    // The name of one of the application's animations ("envelope"); when set, the image is not shown.
    std::optional<QString> animation;
    std::optional<QImage> image;
    // Owned by the provider until a step view takes them.
    std::vector<QPointer<QWidget>> supplementaryViews;
    bool wasFulfilled = false;

    virtual void setup(OnboardingStepView* view);
    // Answers whether the step is already done; the answer may come later (the filter waits 10 s at most).
    virtual void checkCompletion(std::function<void(bool)> answer) { answer(wasFulfilled); }

protected:
    void complete();
};

class OnboardingStepView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingStepView(QWidget* parent = nullptr);
    std::shared_ptr<OnboardingStepProvider> stepProvider() const { return provider_; }
    void setStepProvider(std::shared_ptr<OnboardingStepProvider> provider);
    std::function<void()> completionCallback;

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* footnoteLabel() const { return footnote_; }
    QWidget* artworkContainer() const { return artwork_; }
    QWidget* stackView() const { return stack_; }
    QPushButton* nextButton() const { return next_; }
    // The step's animation (played once each time the step appears, stopped when it goes), or none.
    kit::AnimationPlayerView* animationView() const { return animationView_; }
    QWidget* imageView() const { return imageView_; }
    void nextPress();
    // Plays that animation from its start in the step's animation view; nothing without one.
    void playAnimation(const QString& name);
    void showNextButton();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<OnboardingStepProvider> provider_;
    QPointer<kit::AnimationPlayerView> animationView_;
    QPointer<QWidget> imageView_;
    QWidget* artwork_;
    QLabel* title_;
    QLabel* description_;
    QLabel* footnote_;
    QWidget* stack_;
    QHBoxLayout* stackLayout_;
    QPushButton* next_;
};

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(QWidget* parent = nullptr);
    void queueSteps(const std::vector<std::shared_ptr<OnboardingStepProvider>>& providers);
    void showNextStep();
    std::function<void()> completionCallback;
    QWidget* contentView() const { return content_; }
    OnboardingStepView* currentStep() const { return current_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showStep(OnboardingStepView* step);
    void placeStep(OnboardingStepView* step, double fadeIn);

    QWidget* backdrop_;
    QWidget* content_;
    std::vector<QPointer<OnboardingStepView>> queued_;
    QPointer<OnboardingStepView> current_;
};

// Asks every step whether it is complete and hands back, once all answered or 10 s passed, those that are not.
void getIncompleteSteps(const std::vector<std::shared_ptr<OnboardingStepProvider>>& steps,
                        std::function<void(std::vector<std::shared_ptr<OnboardingStepProvider>>)> done, int timeoutMs = 10000);

// ----- The four steps -----

class WelcomeOnboardingProvider : public OnboardingStepProvider {
public:
    WelcomeOnboardingProvider();
    void setup(OnboardingStepView* view) override;
};

// The folders of the home folder whose contents could not be listed, in the given order; one that does not exist
// is not among them.
std::vector<QString> foldersThatCannotBeListed(const std::vector<QString>& folders);
// Downloads, Desktop and Documents of the user's home folder.
std::vector<QString> protectedHomeFolders(const QString& home);

class DiskAccessOnboardingProvider : public OnboardingStepProvider {
public:
    explicit DiskAccessOnboardingProvider(OnboardingSettings settings, std::vector<QString> folders = {});
    void checkCompletion(std::function<void(bool)> answer) override;
    void grantPress();
    // The folders that failed (none: all granted), named in the view's alert; access counts as asked either way.
    void handleAccessResult(const std::vector<QString>& failed);
    QPushButton* grantButton() const { return grant_; }
    std::function<void(const QString& title, const QString& message)> showAlert;

private:
    OnboardingSettings settings_;
    std::vector<QString> folders_;
    QPointer<QPushButton> grant_;
};

class NewsletterOnboardingProvider : public OnboardingStepProvider {
public:
    // Sends the address to the newsletter and answers, on the main thread, with the reason when it could not.
    using Subscribe = std::function<void(const QString& email, std::function<void(std::optional<QString> failure)> done)>;
    // Without `subscribe` no address goes anywhere: Subscribe says that it is not available.
    explicit NewsletterOnboardingProvider(OnboardingSettings settings, Subscribe subscribe = {});
    void checkCompletion(std::function<void(bool)> answer) override;
    void setup(OnboardingStepView* view) override;
    void cancelPress();
    void subscribePress();

    QLineEdit* textField() const { return email_; }
    QPushButton* subscribeButton() const { return subscribe_; }
    QPushButton* noThanksButton() const { return noThanks_; }
    // The step's answer to Subscribe, shown under its buttons.
    QString message() const { return message_; }

    static QString unavailableMessage();

private:
    void say(const QString& text);

    OnboardingSettings settings_;
    Subscribe send_;
    QPointer<QLineEdit> email_;
    QPointer<QPushButton> subscribe_;
    QPointer<QPushButton> noThanks_;
    QString message_;
};

class FinishOnboardingProvider : public OnboardingStepProvider {
public:
    FinishOnboardingProvider();
    void setup(OnboardingStepView* view) override;
};

std::vector<std::shared_ptr<OnboardingStepProvider>> launchOnboardingSteps(const OnboardingSettings& settings);

} // namespace mavrel::screens
