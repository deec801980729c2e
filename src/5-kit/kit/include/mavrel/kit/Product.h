#pragma once
// What the kit offers a product: the about window with its acknowledgements, the update wrapper, and a first-run
// tour of pages.
#include "mavrel/support/Animations.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QTextBrowser;

namespace mavrel::kit {

// ----- Markdown -----

// GitHub-flavoured Markdown (tables, strikethrough, task lists, autolinks) as HTML. Raw HTML in the text is not
// passed through.
QString markdownToHtml(const QString& markdown);

// ----- About -----

// The application icon (the catalogued application badge), drawn at `size`.
QImage appIcon(int size);

class AcknowledgementsView : public QWidget {
    Q_OBJECT
public:
    explicit AcknowledgementsView(const QString& path, QWidget* parent = nullptr);
    // The text read from the file; none when it could not be read.
    std::optional<QString> acknowledgements() const { return acknowledgements_; }
    QTextBrowser* browser() const { return browser_; }

private:
    std::optional<QString> acknowledgements_;
    QTextBrowser* browser_ = nullptr;
};

class AboutView : public QWidget {
    Q_OBJECT
public:
    // `acknowledgementsPath`: the Markdown file; none hides the button. By default the bundled one.
    explicit AboutView(std::optional<QString> acknowledgementsPath = defaultAcknowledgementsPath(), QWidget* parent = nullptr);
    static std::optional<QString> defaultAcknowledgementsPath();
    // "Version 2.1 (415)" when both parts are known.
    static std::optional<QString> versionText(const std::optional<QString>& version, const std::optional<QString>& build);
    static QString rightsNotice(int year);

    QPushButton* acknowledgementsButton() const { return ackButton_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* rightsLabel() const { return rights_; }
    // The acknowledgements window, once opened (one per about view).
    QWidget* acknowledgementsWindow() const { return ackWindow_; }
    void openAcknowledgements();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> ackPath_;
    QPushButton* ackButton_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* rights_ = nullptr;
    QPointer<QWidget> ackWindow_;
};

class AboutWindowController : public QObject {
    Q_OBJECT
public:
    // The window is made at once and hidden; it goes with the controller.
    explicit AboutWindowController(QObject* parent = nullptr);
    ~AboutWindowController() override;
    QWidget* window() const { return window_; }
    AboutView* aboutView() const { return view_; }

public Q_SLOTS:
    // Shows a fresh about view, centred.
    void showAbout();

private:
    QPointer<QWidget> window_;
    QPointer<AboutView> view_;
};

// ----- Updates -----

// What checking for updates does. The installed form leaves updates to the package manager: it never downloads,
// installs or runs anything.
class UpdateController {
public:
    virtual ~UpdateController() = default;
    virtual void startUpdater() = 0;
    virtual bool isStarted() const = 0;
    virtual void checkForUpdates() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // Whether the program looks for updates itself, so that a switch for doing it automatically means something.
    virtual bool checksForUpdatesItself() const { return true; }
};

// How the program at `executable` came to be there: run from a build folder (a CMakeCache.txt in a folder above
// it), in the package manager's folders (under /usr, but not /usr/local), or installed by hand anywhere else.
// `isFile` answers whether a path is a file (the file system's answer by default).
enum class InstallKind { packageManager, buildFolder, byHand };
InstallKind installKind(const QString& executable, const std::function<bool(const QString&)>& isFile = {});

class PackageManagerUpdateController : public UpdateController {
public:
    // `notify` shows the title and message (a message box by default); `executable` is the program whose
    // updates are asked for (the running one when empty), which says who updates it.
    explicit PackageManagerUpdateController(std::function<void(const QString& title, const QString& message)> notify = {},
                                            QString executable = {});
    void startUpdater() override { started_ = true; }
    bool isStarted() const override { return started_; }
    void checkForUpdates() override;
    bool automaticallyChecksForUpdates() const override { return automatic_; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic_ = on; }
    // The package manager updates the program: there is nothing for it to check on its own.
    bool checksForUpdatesItself() const override { return false; }

private:
    std::function<void(const QString&, const QString&)> notify_;
    QString executable_;
    bool started_ = false;
    bool automatic_ = false;
};

// The program's updater: made once at start-up and handed to the menu's command and the settings page.
class Updater : public QObject {
    Q_OBJECT
public:
    // Not started until start(); without a controller, updates are left to the package manager.
    explicit Updater(std::unique_ptr<UpdateController> controller = nullptr, QObject* parent = nullptr);
    void start();
    bool automaticallyChecksForUpdates() const;
    bool checksForUpdatesItself() const;
    void setAutomaticallyChecksForUpdates(bool on);
    UpdateController& controller() { return *controller_; }

public Q_SLOTS:
    void checkForUpdates();

private:
    std::unique_ptr<UpdateController> controller_;
};

// ----- Onboarding -----

struct OnboardingFeature {
    QUuid id = QUuid::createUuid();
    QString icon; // a catalogued image name
    QString title;
    QString description;
    QColor color;
};

struct OnboardingHighlight {
    QString title;
    QString subtitle;
    QString description;
    std::optional<QString> artworkSystemName;
    std::vector<QColor> artworkGradient;
    std::optional<MavrelAnimation> animation; // looping artwork; none: the gradient card
    std::optional<QString> badge;
};

using OnboardingStep = std::variant<std::vector<OnboardingFeature>, OnboardingHighlight>;

// Plays one of the application's animations: in a loop from the start until it goes away, or once each time it
// is told to play, showing its last frame before and after.
class AnimationPlayerView : public QWidget {
    Q_OBJECT
public:
    enum class Playback { loop, once };
    explicit AnimationPlayerView(MavrelAnimation animation, QWidget* parent = nullptr, Playback playback = Playback::loop);
    ~AnimationPlayerView() override;
    int frame() const { return frame_; }
    int frameCount() const { return frameCount_; }
    MavrelAnimation animation() const { return animation_; }
    bool isPlaying() const;
    void setFrame(int frame);
    // From the first frame. A single play runs on the kit's animation clock.
    void play();
    void stop();
    // Another animation, from its first frame while playing (else as before a play); playing goes on if it was.
    void setAnimation(MavrelAnimation animation);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void tick();
    MavrelAnimation animation_;
    Playback playback_;
    int frame_ = 0;
    int frameCount_ = 0;
    QTimer timer_;
    QPointer<QVariantAnimation> once_;
};

class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 480;
    static constexpr int cardHeight = 540;
    OnboardingView(const QString& appName, std::optional<QImage> appIcon, std::vector<OnboardingStep> steps,
                   std::function<void()> onComplete, QWidget* parent = nullptr);
    int currentPage() const { return currentPage_; }
    int pageCount() const { return int(pages_.size()); }
    QWidget* page(int i) const { return pages_.at(size_t(i)); }
    QPushButton* button(int page) const { return buttons_.at(size_t(page)); }
    QWidget* row() const { return row_; }
    // The button title of a page: "Get Started" on the last one, "Next" otherwise.
    static QString buttonTitle(int page, int count);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void advance(int page);
    QWidget* makeIntro(const std::vector<OnboardingFeature>& features, int index);
    QWidget* makeHighlight(const OnboardingHighlight& h, int index);
    QString appName_;
    std::optional<QImage> appIcon_;
    std::function<void()> onComplete_;
    int currentPage_ = 0;
    QWidget* row_;
    std::vector<QWidget*> pages_;
    std::vector<QPushButton*> buttons_;
};

} // namespace mavrel::kit
