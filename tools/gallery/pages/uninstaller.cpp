// The uninstaller: the browser with fixture applications in the application, group and file cells (long and
// hostile names, a package-managed application with its package's files, one checked group, one partly checked; applications nothing here
// removes, checked), a search with no match,
// the progress of a scan, and this machine's own applications with their leftovers.
#include "Gallery.h"

#include "mavrel/uninstallui/UninstallerPage.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

namespace gallery_uninstaller {

using namespace mavrel;
using namespace mavrel::uninstall;

// Three fixture applications, one each from the user's own files, a package and Flatpak. The paths
// are only text in these records and nothing here touches the disk. The third field of a file is
// true for the paths outside the home folder, and the last one is set only for files that come
// with the package or the Flatpak application.
std::vector<ApplicationItem> galleryApplications()
{
    using C = ResourceCategory;
    // A made-up home folder, so the pages look the same on every machine.
    const QString h = QStringLiteral("/home/user");
    // Six files in six different categories, with no package name. The sizes run from 230 bytes to
    // 734,003,200, which is 700 MiB, so small and large units stand in one list.
    ApplicationLeftovers editor{{QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), QStringLiteral("accessories-text-editor"),
                                 QStringLiteral("editor"), {}, ApplicationSource::user, {}, {}},
                                {{h + "/.local/share/applications/org.example.Editor.desktop", C::binaries, false, 412},
                                 {h + "/.config/org.example.Editor", C::preferences, false, 18'400},
                                 {h + "/.cache/org.example.Editor", C::caches, false, 734'003'200},
                                 {h + "/.local/share/org.example.Editor", C::supportFiles, false, 52'428'800},
                                 {h + "/.local/state/org.example.Editor.log", C::logs, false, 96'000},
                                 {h + "/.config/autostart/org.example.Editor.desktop", C::loginItems, false, 230}}};
    // Mixes three files of the package itself with two caches that are not part of it. One of
    // those caches lies under /var, so a path outside the home folder does not always belong to
    // the package.
    ApplicationLeftovers maps{{QStringLiteral("org.gnome.Maps"), QStringLiteral("Maps"), QStringLiteral("maps"), QStringLiteral("gnome-maps"), {},
                               ApplicationSource::package, QStringLiteral("gnome-maps"), {}},
                              {{QStringLiteral("/usr/bin/gnome-maps"), C::binaries, true, 1'250'000, true},
                               {QStringLiteral("/usr/share/applications/org.gnome.Maps.desktop"), C::binaries, true, 3'100, true},
                               {QStringLiteral("/usr/share/gnome-maps/gnome-maps.data.gresource"), C::binaries, true, 2'400'000, true},
                               {h + "/.cache/org.gnome.Maps", C::caches, false, 120'000'000},
                               {QStringLiteral("/var/cache/org.gnome.Maps"), C::caches, true, 4'096}}};
    // The edge cases for drawing a row: a name and an identifier too long for the list, no icon
    // name, a file name with a line break in it and a file of zero bytes.
    ApplicationLeftovers longName{{QStringLiteral("com.example.a.very.long.identifier.that.goes.on"),
                                   QStringLiteral("An application with a very long name that does not fit in the list at all"), {}, {}, {},
                                   ApplicationSource::flatpak, QStringLiteral("com.example.a.very.long.identifier.that.goes.on"), {}},
                                  {{QStringLiteral("/var/lib/flatpak/app/com.example.a.very.long.identifier.that.goes.on"), C::binaries, true,
                                    1'200'000, true},
                                   {h + "/.var/app/com.example.a.very.long.identifier.that.goes.on", C::containers, false, 9'000'000},
                                   {h + "/.config/com.example.a.very.long.identifier.that.goes.on.conf\nwith a line break", C::preferences, false, 0}}};
    return {editor, maps, longName};
}

// More applications than the narrowest list shows, the first a package's with thousands of files of its own and
// nearly a terabyte: its count and size cannot share a line.
std::vector<ApplicationItem> galleryCrowdedApplications()
{
    // Starts from the three fixtures above; with the large one and the twelve small ones the list
    // has 16 applications.
    std::vector<ApplicationItem> apps = galleryApplications();
    const QString h = QStringLiteral("/home/user");
    // The sizes need 64 bits. The program file has 493,825,000,000 bytes and the 4,321 cache files
    // of 114,285,000 bytes add 493,825,485,000, which makes 987,650,485,000 bytes in 4,322 files.
    ApplicationLeftovers huge{{QStringLiteral("org.example.Archive"), QStringLiteral("Archive Manager"), {}, QStringLiteral("archive"), {},
                               ApplicationSource::package, QStringLiteral("archive-manager"), {}},
                              {{QStringLiteral("/usr/bin/archive-manager"), ResourceCategory::binaries, true, 493'825'000'000ull, true}}};
    for (int i = 0; i < 4321; ++i)
        huge.leftovers.push_back({h + QStringLiteral("/.cache/org.example.Archive/%1").arg(i), ResourceCategory::caches, false, 114'285'000ull});
    // Moved in only after the loop has filled it, which saves a copy of the thousands of records;
    // huge must not be used after this.
    apps.push_back(ApplicationItem(std::move(huge)));
    // Each has its own identifier and size, from 1,000,000 to 12,000,000 bytes, so no two rows are
    // alike.
    for (int i = 1; i <= 12; ++i) {
        ApplicationLeftovers small{{QStringLiteral("org.example.Tool%1").arg(i), QStringLiteral("Tool %1").arg(i), {}, {}, {}, ApplicationSource::user, {}, {}},
                                   {{h + QStringLiteral("/.cache/org.example.Tool%1").arg(i), ResourceCategory::caches, false, quint64(i) * 1'000'000}}};
        apps.push_back(ApplicationItem(std::move(small)));
    }
    return apps;
}

// Hosts the real page on a session of its own. The session is filled first and the page is built
// on it afterwards.
class GalleryUninstallerPage : public QWidget {
public:
    // prepare puts the session into the state to show and is called once, before the page exists.
    // With live set, the machine's own applications are scanned in first.
    explicit GalleryUninstallerPage(std::function<void(uninstallui::UninstallerSession&)> prepare, bool live = false)
    {
        // Unless live, the session's paths lie under a new temporary folder, so this machine's
        // files do not mix with the fixtures.
        session_ = std::make_unique<uninstallui::UninstallerSession>(live ? UninstallPaths::native() : UninstallPaths::underRoot(dir_.path()),
                                                                      nullptr, nullptr, [](const QString&, const platform::RemovalRules&) {
                                                                          // Every removal request is answered with a failure,
                                                                          // whatever the path, so this callback deletes
                                                                          // nothing, even for the live page.
                                                                          return platform::RemovalResult{false, QStringLiteral("not in the gallery")};
                                                                      });
        // The scan runs in this thread and the constructor waits for it. The stop flag is required
        // by the call but never set, so the scan goes through to its end.
        if (live) {
            std::atomic<bool> stop{false};
            session_->setResults(ApplicationScanner::scanNow(UninstallPaths::native(), {}, stop).applications);
        }
        // Comes after the live results, so prepare has the last word on the session's state.
        prepare(*session_);
        // The page shows the session's search in its field.
        auto* page = new uninstallui::UninstallerPage(*session_, this);
        // Answers no to every question without opening a dialog, so an action that asks first goes
        // no further.
        page->confirm = [](int, const QString&) { return false; };
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(page);
    }
    // Stops a scan while the session and its folder still exist; the members are destroyed only
    // after this body.
    ~GalleryUninstallerPage() override { session_->stopScan(); }

private:
    // Declared before the session and so destroyed after it, because the session's paths point
    // into this folder. The folder is deleted from disk together with this object.
    QTemporaryDir dir_;
    std::unique_ptr<uninstallui::UninstallerSession> session_;
};

// Registers the pages while the globals are initialized. The functions stored here build a new
// page, with its own session, at each call.
const bool uninstallerPagesRegistered = [] {
    const QString area = QStringLiteral("uninstaller");
    const QSize size(860, 560);
    gallery::add({area, QStringLiteral("uninstaller-results"), size, [] {
                      return new GalleryUninstallerPage([](uninstallui::UninstallerSession& s) {
                          s.setResults(galleryApplications());
                          // The groups exist only after setResults(), and the indexes are not
                          // checked, so this relies on the fixtures giving at least two groups.
                          s.state().allGroups[0]->setChecked(true);
                          // Goes down from an application to its first category and that
                          // category's first file; checking one file of several leaves the
                          // application partly checked.
                          s.state().allGroups[1]->children()[0]->children()[0]->setChecked(true);
                          // The checks were set on the items directly and not through the session,
                          // so it has to be told of them.
                          s.notifyChecksChanged();
                      });
                  }});
    // Without a package service: what is checked of Maps and the Flatpak application is not removed, and said so.
    gallery::add({area, QStringLiteral("uninstaller-not-removed"), size, [] {
                      return new GalleryUninstallerPage([](uninstallui::UninstallerSession& s) {
                          s.setResults(galleryApplications());
                          // Checks whole applications, so files of every kind of source are chosen
                          // at once.
                          for (const auto& g : s.state().allGroups)
                              g->setChecked(true);
                          s.state().highlightedGroupIndex = 2;
                          s.notifyChecksChanged();
                      });
                  }});
    gallery::add({area, QStringLiteral("uninstaller-results-long"), size, [] {
                      return new GalleryUninstallerPage([](uninstallui::UninstallerSession& s) {
                          s.setResults(galleryApplications());
                          s.state().highlightedGroupIndex = 3;
                      });
                  }});
    // The least window (980 × 612 less the sidebar and the toolbar), the list scrolling.
    gallery::add({area, QStringLiteral("uninstaller-narrowest-crowded"), QSize(980 - 200, 612 - 52), [] {
                      return new GalleryUninstallerPage([](uninstallui::UninstallerSession& s) { s.setResults(galleryCrowdedApplications()); });
                  }});
    gallery::add({area, QStringLiteral("uninstaller-search-empty"), size, [] {
                      return new GalleryUninstallerPage([](uninstallui::UninstallerSession& s) {
                          s.setResults(galleryApplications());
                          // Set after the results, so the list has applications and the search
                          // hides them all; this differs from a session without results.
                          s.setFilter(QStringLiteral("nothing like this"));
                      });
                  }});
    // Sets no results and starts no scan; the session is only told to show 35 % and this line of
    // text.
    gallery::add({area, QStringLiteral("uninstaller-scanning"), size, [] {
                      return new GalleryUninstallerPage(
                          [](uninstallui::UninstallerSession& s) { s.showProgressPreview(0.35, QStringLiteral("Scanning Containers...")); });
                  }});
    // Nothing is left to prepare, since the constructor has scanned already. What this page shows
    // depends on the machine, and it takes as long to build as the scan does.
    gallery::add({area, QStringLiteral("uninstaller-live"), size, [] { return new GalleryUninstallerPage([](auto&) {}, true); }});
    return true;
}();

} // namespace gallery_uninstaller
