// The cleaner's results page on the grouped-results browser: results with long and hostile names, nothing and
// something checked, a bundle opened, an entry's preview, the notice naming mounts left out; the page while a scan
// runs; no results at all.
#include "Gallery.h"

#include "mavrel/cleanui/CleanResultsScreen.h"

#include <mavrel/clean/MountPoints.h>
#include <mavrel/resultsui/GroupedResultsViewController.h>
#include <tolvane/Dispatch.h>

#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <condition_variable>
#include <mutex>

namespace gallery_clean {

using namespace mavrel;
using filescan::FileNode;
using filescan::NodeType;

// A search of the home folder that tells where it is and then waits until it is stopped, so that the page is
// drawn while its scan runs.
class GalleryHeldQuery : public filescan::MetadataQuery {
public:
    // Reports progress once and then blocks the calling thread until stop() is called. It must
    // therefore not run on the thread that is to draw the page or call stop().
    std::vector<std::vector<FileNode::Ptr>> run(const QString& home, const std::vector<filescan::MetadataPredicate>& predicates,
                                                const filescan::DiskScanner::ProgressHandler& progress) override
    {
        // The handler is called before the mutex is taken, so a handler that calls stop() does not
        // deadlock.
        if (progress)
            progress(filescan::ScanProgress{48'213, 61'734'000'000, home + QStringLiteral("/Videos/Holiday 2024/raw footage/day three")});
        std::unique_lock lock(mutex_);
        // The flag is tested before the first sleep and after each wake-up, so a stop() that came
        // early ends the wait at once and a spurious wake-up does not end it.
        stopped_.wait(lock, [this] { return isStopped_; });
        // One empty list for each predicate: three predicates give three empty lists, the shape of
        // a search that ran and found nothing.
        return std::vector<std::vector<FileNode::Ptr>>(predicates.size());
    }
    void stop() override
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the change cannot fall between the waiter's test of the flag and
        // its going to sleep, where the notification would be lost.
        isStopped_ = true;
        stopped_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    // Never set back to false, so a query that has been stopped returns at once from any later
    // run. The page's scanner gets a new query from each call of its factory.
    bool isStopped_ = false;
};

// Owns the session of one rendered page (the page does not own it).
class GalleryCleanPage : public QWidget {
public:
    // With results, the session is filled from galleryGroups() and a search would find nothing;
    // without them, the search is the one that blocks. `prepare` is called from inside this
    // constructor, once the screen exists, to bring session and screen into the state to be drawn.
    explicit GalleryCleanPage(std::function<void(cleanui::CleanerSession&, cleanui::CleanResultsScreen&)> prepare, bool withResults)
    {
        // The scanner's paths are built on the page's own temporary folder. The factory captures
        // withResults by value because the scanner keeps it and may call it after the constructor
        // has returned.
        auto scanner = std::make_shared<clean::CleanScanner>(clean::CleanPaths::underRoot(dir_.path()), [withResults]() -> std::shared_ptr<filescan::MetadataQuery> {
            if (!withResults)
                return std::make_shared<GalleryHeldQuery>();
            return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{});
        });
        session_ = std::make_unique<cleanui::CleanerSession>(scanner, nullptr);
        if (withResults)
            session_->setResults(galleryGroups());
        auto* screen = new cleanui::CleanResultsScreen(*session_, this);
        // Answers no to whatever the screen asks to have confirmed, without opening a dialog that
        // would wait for a user.
        screen->confirm = [](int, const QString&) { return false; };
        prepare(*session_, *screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(screen);
    }
    // The scanning page is captured with its scan still running, so the scan is stopped here,
    // before the session and the temporary folder are destroyed.
    ~GalleryCleanPage() override { session_->stopScan(); }

private:
    static clean::CleanGroups galleryGroups()
    {
        const auto file = [](const QString& p, qint64 s) { return FileNode::make(p, nullptr, s, NodeType::file); };
        const auto dir = [](const QString& p, qint64 s) { return FileNode::make(p, nullptr, s, NodeType::directory); };
        clean::CleanGroups g;
        g[clean::CleanScanGroup::userCache] = {
            clean::CleanScanItem::make(dir("/home/user/.cache/org.example.Editor", 734'003'200), {}, QStringLiteral("Editor Caches"), QStringLiteral("accessories-text-editor")),
            clean::CleanScanItem::make(dir("/home/user/.cache/thumbnails", 52'428'800)),
            clean::CleanScanItem::make(file("/home/user/.cache/a name with a\nline break and a very long tail that goes on and on.bin", 4096))};
        g[clean::CleanScanGroup::downloads] = {clean::CleanScanItem::make(file("/home/user/Downloads/notes.txt", 1200))};
        g[clean::CleanScanGroup::packages] = {clean::CleanScanItem::make(file("/home/user/Downloads/tool_1.2.3_amd64.deb", 48'000'000)),
                                              clean::CleanScanItem::make(file("/home/user/Desktop/App-x86_64.AppImage", 121'000'000))};
        g[clean::CleanScanGroup::diskImages] = {clean::CleanScanItem::make(file("/home/user/Downloads/distro-12.5-amd64.iso", 3'900'000'000))};
        g[clean::CleanScanGroup::systemLogs] = {clean::CleanScanItem::make(file("/var/log/syslog.2.gz", 880'000))};
        // Indexing adds an empty list for a group that was not filled above and leaves the filled
        // ones as they are, so each group has an entry.
        for (auto group : clean::allCleanScanGroups())
            g[group];
        return g;
    }

    // Declared before session_ and so destroyed after it: the folder under the scanner's paths is
    // removed only when this page has let go of its session.
    QTemporaryDir dir_;
    std::unique_ptr<cleanui::CleanerSession> session_;
};

// Initialising this constant runs the registrations before main(). They store only builders, since
// a widget may not be created before the QApplication exists. Each call of a builder makes a new
// page with its own session, so what one rendering checks or opens does not show in the next.
const bool cleanPagesRegistered = [] {
    const QString area = QStringLiteral("clean");
    gallery::add({area, QStringLiteral("clean-results"), QSize(820, 560), [] {
                      return new GalleryCleanPage([](cleanui::CleanerSession&, cleanui::CleanResultsScreen&) {}, true);
                  }});
    gallery::add({area, QStringLiteral("clean-results-open-checked"), QSize(820, 560), [] {
                      return new GalleryCleanPage(
                          [](cleanui::CleanerSession& s, cleanui::CleanResultsScreen& screen) {
                              auto& state = *s.mutableResults();
                              // The place follows from the sizes in galleryGroups(): the caches
                              // add up to 734,003,200 + 52,428,800 + 4,096 = 786,436,096 bytes,
                              // below the disk image's 3,900,000,000 and above the packages'
                              // 169,000,000. Changing those sizes can make this index, and the one
                              // on the next line, point at another group.
                              state.highlightedGroupIndex = 2; // the caches, second largest
                              state.groups[1]->children()[0]->setChecked(true);
                              screen.browser()->refresh(true);
                          },
                          true);
                  }});
    gallery::add({area, QStringLiteral("clean-results-preview"), QSize(820, 560), [] {
                      return new GalleryCleanPage(
                          [](cleanui::CleanerSession& s, cleanui::CleanResultsScreen& screen) {
                              // A text file of the gallery's own, previewed from the entry's menu.
                              static QTemporaryDir files;
                              // The folder is static, so the file is still there when the page is
                              // drawn after this function has returned. The second appearance
                              // writes the same file again.
                              const QString path = files.filePath(QStringLiteral("install-notes.txt"));
                              QFile f(path);
                              if (f.open(QIODevice::WriteOnly))
                                  f.write("Release notes\n\n- Faster start-up\n- A very long line that wraps inside the preview panel because it "
                                          "keeps going well past the panel's width, to show the wrapping\n");
                              // Closing writes out what is still buffered, so the preview finds
                              // the whole text on disk.
                              f.close();
                              clean::CleanGroups g;
                              g[clean::CleanScanGroup::downloads] = {clean::CleanScanItem::make(FileNode::make(path, nullptr, 180, NodeType::file))};
                              s.setResults(g);
                              // setResults() has replaced the groups given by the constructor with
                              // a single one, so the first child of the first group is the file
                              // just written.
                              auto entry = s.mutableResults()->groups[0]->children()[0];
                              screen.browser()->performEntryAction(resultsui::EntryAction::preview, entry.get());
                          },
                          true);
                  }});
    gallery::add({area, QStringLiteral("clean-results-mounts"), QSize(820, 560), [] {
                      return new GalleryCleanPage(
                          [](cleanui::CleanerSession& s, cleanui::CleanResultsScreen& screen) {
                              // The notice naming a mount among the Downloads' entries and one deeper inside an offered folder.
                              s.mutableResults()->gaps.otherMounts = {
                                  clean::mountPointNotice(QStringLiteral("/home/user/Downloads/usb-stick")),
                                  clean::mountPointInsideNotice(QStringLiteral("/home/user/.cache/org.example.Editor"),
                                                                QStringLiteral("/home/user/.cache/org.example.Editor/remote/share"))};
                              // The notices were written straight into the results, so the session
                              // and the browser are both told to bring themselves up to date.
                              s.notifyChecksChanged();
                              screen.browser()->refresh(true);
                          },
                          true);
                  }});
    // Replaces the constructor's groups with none at all, which differs from galleryGroups(),
    // where a group without entries is still present.
    gallery::add({area, QStringLiteral("clean-results-empty"), QSize(820, 400), [] {
                      return new GalleryCleanPage(
                          [](cleanui::CleanerSession& s, cleanui::CleanResultsScreen&) { s.setResults({}); }, true);
                  }});
    gallery::add({area, QStringLiteral("clean-scanning"), QSize(820, 360), [] {
                      // Main events are handled here, inside the page's constructor, until items
                      // have been counted and the fraction has passed 0.6. The held query reports
                      // 48,213 items and then stays put, so the state does not run on to a
                      // finished scan. After five seconds the wait ends in any case, and the page
                      // is drawn as it then stands.
                      return new GalleryCleanPage(
                          [](cleanui::CleanerSession& s, cleanui::CleanResultsScreen&) {
                              // The plan reaches the held search of the home folder.
                              tolvane::processMainEventsUntil([&] { return s.progress().items > 0 && s.fraction() > 0.6; },
                                                              std::chrono::milliseconds(5000));
                          },
                          false);
                  }});
    return true;
}();

} // namespace gallery_clean
