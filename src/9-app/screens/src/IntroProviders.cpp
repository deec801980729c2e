/*
 * Supplies the content of the intro pages: constructors fill in texts, features, a backdrop and
 * usually artwork, while actions() works out the buttons anew at each call. The cleaner and
 * uninstaller pages ask a callback for a saved count there, so their buttons follow the state at
 * the time of the call. The uninstaller page also fills a grid with application icons:
 * viewWillAppear starts a background task, its result is posted to the main thread, and
 * viewDidDisappear stops the animation. Theme icons and scanned application icons are kept in
 * function-level statics without a lock, so both belong to the main thread.
 */
#include "mavrel/screens/IntroProviders.h"

#include "mavrel/uninstall/ApplicationIcons.h"

#include "mavrel/screens/Visualization.h"
#include "mavrel/support/DesktopEntry.h"
#include "mavrel/visuals/AnimatingGridView.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSet>
#include <QStandardPaths>
#include <QPointer>
#include <QLabel>
#include <QVBoxLayout>

namespace mavrel::screens {

using Style = ui::MavrelButtonView::Style;

// Returns a widget without a parent, so the caller must take ownership. A null icon leaves the
// label empty but still laid out, and the page keeps its 240 by 240 space. With tint the icon is
// redrawn by accentPixmap at 160 by 160 for the widget's pixel ratio; without it the icon keeps
// its own colours and is asked for at up to 200 by 200.
QWidget* introArtwork(const QIcon& icon, bool tint)
{
    auto* art = new QWidget;
    art->setFixedSize(240, 240);
    auto* l = new QVBoxLayout(art);
    l->setContentsMargins(0, 0, 0, 0);
    auto* image = new QLabel(art);
    image->setFixedSize(200, 200);
    image->setAlignment(Qt::AlignCenter);
    if (!icon.isNull())
        image->setPixmap(tint ? accentPixmap(icon, QSize(160, 160), art->devicePixelRatioF()) : icon.pixmap(QSize(200, 200)));
    l->addWidget(image, 0, Qt::AlignCenter);
    return art;
}

namespace {
QWidget* introBackdrop(Visualization look)
{
    auto* v = new VisualizationViewController;
    v->setVisualization(look);
    return v;
}

// The catalogue's image first, then the desktop theme's. Each is found and read once per icon theme: the pages
// that show it are made on every visit, and the same icon finds its tinted drawing kept (accentPixmap).
QIcon introThemeIcon(std::initializer_list<const char*> names)
{
    static QHash<QString, QIcon> found;
    // The key is the theme name followed by the wanted names, one per line: theme "breeze" with
    // {"clean", "user-trash-full"} gives "breeze", "clean", "user-trash-full" joined by newlines.
    // A theme change therefore leads to a fresh search, and the separator keeps {"ab", "c"} apart
    // from {"a", "bc"}.
    QString key = QIcon::themeName();
    for (const char* n : names)
        key += QLatin1Char('\n') + QLatin1String(n);
    if (auto it = found.constFind(key); it != found.constEnd())
        return *it;
    QIcon out;
    // Names are tried in order, and for each one the catalogue comes before the theme. A theme
    // icon for the first name thus wins over a catalogue image for the second.
    for (const char* n : names) {
        if (auto asset = assets::imageNamed(QString::fromLatin1(n))) {
            out = *asset;
            break;
        }
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(n));
        if (!icon.isNull()) {
            out = icon;
            break;
        }
    }
    // A search that found nothing is stored as well, as a null icon, so it is not repeated while
    // the theme stays the same.
    found.insert(key, out);
    return out;
}

QIcon introApplicationIcon()
{
    const QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? introThemeIcon({"kestrane-icon", "utilities-system-monitor"}) : icon;
}

// The press handlers run after the page may be gone; they only call the navigation, which outlives pages.
IntroProvider::Action introAction(const QString& title, Style style, OpenPage open)
{
    // An empty OpenPage is accepted: the button is still made, and pressing it does nothing.
    return {title, style, [open = std::move(open)] {
                if (open)
                    open();
            }};
}
} // namespace

// ----- Cleaner -----

CleanIntroProvider::CleanIntroProvider(OpenPage showResults, std::function<std::optional<int>()> savedItems, std::function<void()> clearSaved)
    : showResults_(std::move(showResults)), savedItems_(std::move(savedItems)), clearSaved_(std::move(clearSaved))
{
    title = Localized::cleanTitle();
    description = Localized::cleanDescription();
    features = {{Localized::cleanRecycleTitle(), Localized::cleanRecycleDescription(), introThemeIcon({"storage", "drive-harddisk"})},
                {Localized::cleanSystemTitle(), Localized::cleanSystemDescription(), introThemeIcon({"catalina-logo", "applications-system"})}};
    backgroundViewController = introBackdrop(Visualization::prism);
    artworkView = introArtwork(introThemeIcon({"clean", "user-trash-full"}));
}

std::vector<IntroProvider::Action> CleanIntroProvider::actions()
{
    // A missing callback counts as nothing saved. The test below is for a value being present, not
    // for its size: a saved count of 0 still gives the two buttons, and only nullopt gives the
    // single one.
    const std::optional<int> saved = savedItems_ ? savedItems_() : std::nullopt;
    if (!saved)
        return {introAction(Localized::optimizerViewItems(), Style::primary, showResults_)};
    // The callbacks are copied into locals so that the lambda holds them itself and not the
    // provider. The press stays valid even if this object has been destroyed by then.
    auto clear = clearSaved_;
    auto open = showResults_;
    // The saved items are cleared before the page is opened; in the other order the page would
    // open while they still exist.
    return {introAction(Localized::cleanNewScan(), Style::standard,
                        [clear, open] {
                            if (clear)
                                clear();
                            if (open)
                                open();
                        }),
            introAction(Localized::cleanViewItems(*saved), Style::primary, showResults_)};
}

// ----- Optimizer -----

OptimizerIntroProvider::OptimizerIntroProvider(OpenPage viewItems) : viewItems_(std::move(viewItems))
{
    title = Localized::optimizerTitle();
    description = Localized::optimizerDescription();
    features = {{Localized::optimizerLoginItemsTitle(), Localized::optimizerLoginItemsDescription(), introThemeIcon({"power-icon", "system-shutdown"})},
                {Localized::optimizerLaunchAgentsTitle(), Localized::optimizerLaunchAgentsDescription(), introThemeIcon({"command-tool-icon", "utilities-terminal"})}};
    backgroundViewController = introBackdrop(Visualization::prism);
}

std::vector<IntroProvider::Action> OptimizerIntroProvider::actions()
{
    return {introAction(Localized::optimizerViewItems(), Style::primary, viewItems_)};
}

// ----- TRIM -----

TrimIntroProvider::TrimIntroProvider(OpenPage showTrimPage) : showTrimPage_(std::move(showTrimPage))
{
    title = Localized::trimTitle();
    description = Localized::trimDescription();
    features = {{Localized::trimIntroCertifiedDriver(), Localized::trimIntroCertifiedDescription(), introThemeIcon({"kext", "drive-harddisk-solidstate"})}};
    backgroundViewController = introBackdrop(Visualization::blocks);
    // The tint is turned off so that the picture is shown in its own colours.
    artworkView = introArtwork(introThemeIcon({"kestrane-icon", "drive-harddisk-solidstate"}), false);
}

std::vector<IntroProvider::Action> TrimIntroProvider::actions()
{
    return {introAction(Localized::trimIntroShow(), Style::primary, showTrimPage_)};
}

// ----- Uninstaller -----

namespace {
// The application and icon folders of this user: the user's own entries (and flatpak exports) before the
// system's, icons from the user's theme before hicolor and pixmaps.
uninstall::ApplicationIconSources userApplicationIconSources()
{
    uninstall::ApplicationIconSources sources;
    const QString home = QDir::homePath();
    sources.userEntryDirs = {QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation),
                             home + QStringLiteral("/.local/share/flatpak/exports/share/applications")};
    // The standard locations include the writable one, so folders already in the user's list are
    // skipped. With ~/.local/share/applications and /usr/share/applications, only the second goes
    // to the system list, and no folder is in both.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        if (!sources.userEntryDirs.contains(dir))
            sources.systemEntryDirs << dir;
    sources.systemEntryDirs << QStringLiteral("/var/lib/flatpak/exports/share/applications");
    sources.iconDataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // An empty theme name is left out, so themes stays empty when Qt reports none.
    if (!QIcon::themeName().isEmpty())
        sources.themes << QIcon::themeName();
    return sources;
}
// The installed applications' icons, once scanned, for every later showing of the page (main thread only).
std::optional<std::vector<QImage>>& uninstallerIconCache()
{
    // The optional tells two states apart: no value means no scan has finished yet, while an empty
    // vector means one finished without finding pictures and need not run again.
    static std::optional<std::vector<QImage>> cache;
    return cache;
}
} // namespace

UninstallerIntroProvider::UninstallerIntroProvider(OpenPage showResults, std::function<std::optional<int>()> savedCount,
                                                   std::function<void()> clearSaved, IconNames iconNames, IconDecoder decodeIcons)
    : showResults_(std::move(showResults)), savedCount_(std::move(savedCount)), clearSaved_(std::move(clearSaved)),
      iconNames_(std::move(iconNames)), decodeIcons_(std::move(decodeIcons))
{
    title = Localized::uninstallerTitle();
    description = Localized::uninstallerDescription();
    features = {{Localized::uninstallerUninstallAppsWithEaseTitle(), Localized::uninstallerUninstallAppsWithEaseDescription(),
                 introThemeIcon({"apps-icon", "applications-other"})},
                {Localized::uninstallerRemoveHiddenFilesTitle(), Localized::uninstallerRemoveHiddenFilesDescription(),
                 introThemeIcon({"kext", "folder-hidden"})}};
    backgroundViewController = introBackdrop(Visualization::prism);
    // This must be read before the default is filled in below, since afterwards iconNames_ is set
    // in both cases. A provider given its own name source neither reads nor fills the shared
    // cache, so its pictures do not turn up on other pages.
    sharesIconCache_ = !iconNames_;
    // The sources are read here, on the GUI thread (the icon theme's name is the GUI's).
    if (!iconNames_)
        iconNames_ = [sources = userApplicationIconSources()](const std::atomic<bool>& stop) {
            return uninstall::ApplicationIconsScanProcedure(sources).iconFiles([&stop] { return stop.load(); });
        };
    if (!decodeIcons_)
        decodeIcons_ = [](const QStringList& files, const std::atomic<bool>& stop) {
            return uninstall::loadApplicationIcons(files, 128, [&stop] { return stop.load(); });
        };
    auto* grid = new visuals::AnimatingGridView;
    grid->setFixedSize(240, 240);
    auto* hidden = new QGraphicsOpacityEffect(grid);
    hidden->setOpacity(0);   // until the icons are there
    grid->setGraphicsEffect(hidden);
    artworkView = grid;
}

// Gives null when the artwork is gone or is another kind of widget, so callers have to check the
// result.
visuals::AnimatingGridView* UninstallerIntroProvider::iconGrid() const
{
    return qobject_cast<visuals::AnimatingGridView*>(artworkView.data());
}

void UninstallerIntroProvider::viewWillAppear()
{
    auto* grid = iconGrid();
    if (!grid)
        return;
    // On a repeated showing of the same provider, the grid that viewDidDisappear stopped is set up
    // again from the pictures it already has. If the first scan is still running there are none
    // yet; nothing is started twice, and the running scan delivers its result when it is done.
    if (scanStarted_) {
        if (!grid->model().images.empty())
            grid->setup(grid->model());
        return;
    }
    scanStarted_ = true;
    // A later showing of the page (a new provider) shows the icons of the first scan at once.
    if (sharesIconCache_ && uninstallerIconCache()) {
        // The transparent effect from the constructor has to go here, because no fade follows on
        // this path and the grid would stay invisible.
        grid->setGraphicsEffect(nullptr);
        grid->setup({*uninstallerIconCache()});
        return;
    }
    QPointer<visuals::AnimatingGridView> weak(grid);
    const bool share = sharesIconCache_;
    // Listing and decoding (up to 70 pictures) both run on the task: the GUI thread only shows the result. A scan
    // stopped part way shows nothing and keeps nothing.
    tasks_.start([names = iconNames_, decode = decodeIcons_, weak, share](const std::atomic<bool>& stop) {
        const QStringList files = names(stop);
        if (stop.load())
            return;
        auto images = decode(files, stop);
        if (stop.load())
            return;
        tolvane::mainAsync([weak, share, images = std::move(images)]() mutable {
            // The cache takes its copy before the pictures are moved into the grid, and before the
            // check on the grid. A scan that ends after its page has closed still serves the next
            // showing.
            if (share)
                uninstallerIconCache() = images;
            if (!weak)
                return;
            weak->setup({std::move(images)});
            // The page may have been hidden while the scan ran, in which case viewDidDisappear has
            // already made its call. Without this stop the grid could go on animating out of
            // sight.
            if (!weak->isVisible())
                weak->stop();
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(weak->graphicsEffect());
            if (!effect)
                return;
            // The grid is the parent of the animation, so a fade still running when the page
            // closes is destroyed with it. Otherwise the animation deletes itself once it stops.
            auto* fade = new QPropertyAnimation(effect, "opacity", weak);
            fade->setDuration(300);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            // Drawn directly again once shown: the effect costs an offscreen pass per frame.
            QObject::connect(fade, &QPropertyAnimation::finished, weak, [weak] {
                if (weak)
                    weak->setGraphicsEffect(nullptr);
            });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        });
    });
}

void UninstallerIntroProvider::viewDidDisappear()
{
    if (auto* grid = iconGrid())
        grid->stop();
}

std::vector<IntroProvider::Action> UninstallerIntroProvider::actions()
{
    // Follows the same rule as the cleaner page: a count that is present, even 0, offers a new
    // scan beside the saved list, and no count offers only the scan.
    if (const auto count = savedCount_ ? savedCount_() : std::nullopt) {
        auto clear = clearSaved_;
        auto open = showResults_;
        return {introAction(Localized::uninstallerNewScan(), Style::standard,
                            [clear, open] {
                                if (clear)
                                    clear();
                                if (open)
                                    open();
                            }),
                introAction(Localized::uninstallerViewApps(*count), Style::primary, showResults_)};
    }
    return {introAction(Localized::uninstallerScanForApps(), Style::primary, showResults_)};
}

// ----- Monitor -----

MonitorIntroProvider::MonitorIntroProvider()
{
    title = Localized::monitorTitle();
    description = QStringLiteral("Mavrel Monitor needs a desktop that shows status items. Enable a status-item area in your "
                                 "desktop's settings to use this feature.");
    backgroundViewController = introBackdrop(Visualization::prism);
    artworkView = introArtwork(introApplicationIcon(), false);
}

} // namespace mavrel::screens
