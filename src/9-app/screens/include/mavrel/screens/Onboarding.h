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
#include "mavrel/operations/ProcedureQueue.h"
#include "mavrel/operations/Results.h"

#include <QLineEdit>
#include <QPushButton>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace mavrel::screens {

class OnboardingStepViewController;

// Where the steps keep what they learned; the shell backs it with the application's settings.
struct OnboardingSettings {
    std::function<bool(const QString& key)> value;
    std::function<void(const QString& key, bool on)> setValue;
};

class OnboardingStepProvider {
public:
    virtual ~OnboardingStepProvider();
    QPointer<OnboardingStepViewController> viewController;
    std::optional<QString> title, description, footnote;
    // The name of one of the application's animations ("envelope"); when set, the image is not shown.
    std::optional<QString> animation;
    std::optional<QImage> image;
    // Owned by the provider until a step view takes them.
    std::vector<QPointer<QWidget>> supplementaryViews;
    bool wasFulfilled = false;

    virtual void setup(OnboardingStepViewController* view);
    // Answers whether the step is already done; the answer may come later (the filter waits 10 s at most).
    virtual void checkCompletion(std::function<void(bool)> answer) { answer(wasFulfilled); }

protected:
    void complete();
};

class OnboardingStepViewController : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingStepViewController(QWidget* parent = nullptr);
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

class OnboardingViewController : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingViewController(QWidget* parent = nullptr);
    void queueSteps(const std::vector<std::shared_ptr<OnboardingStepProvider>>& providers);
    void showNextStep();
    std::function<void()> completionCallback;
    QWidget* contentView() const { return content_; }
    OnboardingStepViewController* currentStep() const { return current_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showStep(OnboardingStepViewController* step);
    void placeStep(OnboardingStepViewController* step, double fadeIn);

    QWidget* backdrop_;
    QWidget* content_;
    std::vector<QPointer<OnboardingStepViewController>> queued_;
    QPointer<OnboardingStepViewController> current_;
};

// Why a step's completion test gave no answer; such a step counts as not complete.
enum class OnboardingError { timeout };

// Picks, from the steps of a launch, those still to be shown. The shell makes one and passes it in.
class OnboardingManager {
public:
    using Steps = std::vector<std::shared_ptr<OnboardingStepProvider>>;
    explicit OnboardingManager(int timeoutMs = 10000) : timeoutMs_(timeoutMs) {}

    Steps launchSteps;

    // Asks every step whether it is complete and hands back, once all answered or the time is up, those that
    // are not, in the order of their answers (a step without one last).
    void getIncompleteSteps(const Steps& steps, std::function<void(Steps)> done) const;

private:
    int timeoutMs_;
};

// ----- The four steps -----

class WelcomeOnboardingProvider : public OnboardingStepProvider {
public:
    WelcomeOnboardingProvider();
    void setup(OnboardingStepViewController* view) override;
};

// Downloads, Desktop and Documents of the user's home folder.
std::vector<QString> protectedHomeFolders(const QString& home);

// Lists each of the given folders (by default the user's Downloads, Desktop and Documents, as the desktop names
// them) and gives as its output, in the given order, those whose contents could not be listed: what the cleaner
// could not read. A folder that does not exist is not among them.
class FolderAccessOnboardingProcedure : public ops::OutputProcedure<std::vector<QString>> {
public:
    FolderAccessOnboardingProcedure();
    explicit FolderAccessOnboardingProcedure(std::vector<QString> directories);
    const std::vector<QString>& directories() const { return directories_; }

    static std::vector<QString> foldersThatCannotBeListed(const std::vector<QString>& folders);

protected:
    void execute() override;

private:
    std::vector<QString> directories_;
};

class DiskAccessOnboardingProvider : public OnboardingStepProvider {
public:
    explicit DiskAccessOnboardingProvider(OnboardingSettings settings, std::vector<QString> folders = {});
    ~DiskAccessOnboardingProvider() override;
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
    std::unique_ptr<ops::ProcedureQueue> queue_;
};

class NewsletterOnboardingProvider : public OnboardingStepProvider {
public:
    // Sends the address to the newsletter and answers, on the main thread, with the reason when it could not.
    using Subscribe = std::function<void(const QString& email, std::function<void(std::optional<QString> failure)> done)>;
    // Without `subscribe` no address goes anywhere: Subscribe says that it is not available.
    explicit NewsletterOnboardingProvider(OnboardingSettings settings, Subscribe subscribe = {});
    void checkCompletion(std::function<void(bool)> answer) override;
    void setup(OnboardingStepViewController* view) override;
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
    void setup(OnboardingStepViewController* view) override;
};

std::vector<std::shared_ptr<OnboardingStepProvider>> launchOnboardingSteps(const OnboardingSettings& settings);

} // namespace mavrel::screens
