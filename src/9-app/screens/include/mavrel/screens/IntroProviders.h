#pragma once
// The intro pages of the cleaner, optimizer, TRIM, uninstaller and monitor. Each button leads to the feature's
// working page through the navigation callback the shell hands in.
#include "mavrel/screens/Intro.h"

#include "tolvane/Dispatch.h"

#include <QImage>
#include <QStringList>

#include <atomic>

namespace mavrel::visuals {
class AnimatingGridView;
}

namespace mavrel::screens {

using OpenPage = std::function<void()>;

// A 240×240 side artwork with the icon centred in it (line icons filled with the accent colour).
QWidget* introArtwork(const QIcon& icon, bool tint = true);

class CleanIntroProvider : public IntroProvider {
public:
    // `savedItems` tells how many items a finished scan left (none: no saved results); `clearSaved` forgets them.
    CleanIntroProvider(OpenPage showResults, std::function<std::optional<int>()> savedItems = {}, std::function<void()> clearSaved = {});
    std::vector<Action> actions() override;

private:
    OpenPage showResults_;
    std::function<std::optional<int>()> savedItems_;
    std::function<void()> clearSaved_;
};

class OptimizerIntroProvider : public IntroProvider {
public:
    explicit OptimizerIntroProvider(OpenPage viewItems);
    std::vector<Action> actions() override;

private:
    OpenPage viewItems_;
};

class TrimIntroProvider : public IntroProvider {
public:
    explicit TrimIntroProvider(OpenPage showTrimPage);
    std::vector<Action> actions() override;

private:
    OpenPage showTrimPage_;
};

// Its artwork is the sliding grid of the installed applications' icons: scanned once when the page first appears
// (the grid stays hidden until they arrive, then fades in), and stopped when the page goes. The scan is a task of
// the provider's own: the page's going (a quit among them) stops it and waits for it.
class UninstallerIntroProvider : public IntroProvider {
public:
    // Lists the icon names to show; runs off the GUI thread, and ends soon once `stop` is set. The applications
    // folders of the desktop unless given.
    using IconNames = std::function<QStringList(const std::atomic<bool>& stop)>;
    // Reads the listed icon files as images; runs off the GUI thread too, and ends soon once `stop` is set.
    // uninstall::loadApplicationIcons unless given.
    using IconDecoder = std::function<std::vector<QImage>(const QStringList& files, const std::atomic<bool>& stop)>;
    // `savedCount`: the number of applications of the last results, none before the first scan.
    UninstallerIntroProvider(OpenPage showResults, std::function<std::optional<int>()> savedCount = {}, std::function<void()> clearSaved = {},
                             IconNames iconNames = {}, IconDecoder decodeIcons = {});
    std::vector<Action> actions() override;
    void viewWillAppear() override;
    void viewDidDisappear() override;
    visuals::AnimatingGridView* iconGrid() const;

private:
    OpenPage showResults_;
    std::function<std::optional<int>()> savedCount_;
    std::function<void()> clearSaved_;
    IconNames iconNames_;
    IconDecoder decodeIcons_;
    bool sharesIconCache_ = false; // the desktop's icons are kept for the process; given names are not
    bool scanStarted_ = false;
    // Last: the icons' scan is stopped and joined before anything else of the provider goes.
    tolvane::TaskGroup tasks_;
};

class MonitorIntroProvider : public IntroProvider {
public:
    MonitorIntroProvider();
};

} // namespace mavrel::screens
