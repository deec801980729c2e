#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include <mavrel/resultsui/GroupedResultsViewController.h>
#include <mavrel/support/PlainText.h>
#include <mavrel/ui/collection/CollectionView.h>
#include <mavrel/ui/controls/Controls.h>
#include <mavrel/ui/items/ListItems.h>
#include <mavrel/ui/views/TitleViews.h>
#include <mavrel/uninstall/UninstallerTree.h>

#include <tolvane/Dispatch.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace mavrel;
using namespace mavrel::uninstall;

namespace {

// Records what it was asked to remove; never touches the system's packages.
class ScreenPackages : public PackageBackend {
public:
    QStringList removed;
    // A scan asks on its own thread.
    mutable std::atomic<int> availabilityAsked = 0;
    bool isAvailable() const override
    {
        ++availabilityAsked;
        return true;
    }
    std::optional<QString> removePackage(const QString& package, const std::atomic<bool>&) override
    {
        removed << package;
        return std::nullopt;
    }
};

// A package's application: its files listed for their size, none of them a path to delete.
ApplicationLeftovers screenPackaged(const QString& id, const QString& package, quint64 size)
{
    ApplicationLeftovers a;
    a.application.identifier = id;
    a.application.name = id.section('.', -1);
    a.application.source = ApplicationSource::package;
    a.application.package = package;
    a.leftovers = {{"/usr/bin/" + package, ResourceCategory::binaries, true, size, true}};
    return a;
}

ApplicationLeftovers screenUserApp(const QString& id, const QStringList& files, quint64 size)
{
    ApplicationLeftovers a;
    a.application.identifier = id;
    a.application.name = id.section('.', -1);
    a.application.source = ApplicationSource::user;
    for (const QString& f : files)
        a.leftovers.push_back({f, ResourceCategory::caches, false, size});
    return a;
}

std::vector<ui::GroupResultViewItem*> screenGroupRows(resultsui::GroupedResultsViewController* browser)
{
    std::vector<ui::GroupResultViewItem*> rows;
    for (auto* r : browser->groupList()->findChildren<ui::GroupResultViewItem*>())
        if (r->isVisible())
            rows.push_back(r);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return rows;
}

// The session's own file removal where none is expected: any path it is handed fails the test, and nothing goes.
platform::RemovalResult removalNotExpected(const QString& p, const platform::RemovalRules&)
{
    ADD_FAILURE() << "nothing is removed here: " << p.toStdString();
    return platform::RemovalResult{false, QStringLiteral("refused by the test")};
}

void screenSettle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A stand-in for the session's own file removal: records the paths it is handed and removes nothing.
clean::OwnFileRemover screenRecorder(QStringList& removed)
{
    return [&removed](const QString& p, const platform::RemovalRules&) {
        removed << p;
        return platform::RemovalResult{false, QStringLiteral("refused by the test")};
    };
}

// What the confirmation of a click on Delete says, read from its own loop, which the reading then cancels.
struct ScreenConfirmation {
    bool asked = false;
    QString text, informative, deleteButton;
};

ScreenConfirmation screenCancelledConfirmation(resultsui::GroupedResultsViewController* browser)
{
    ScreenConfirmation seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.asked = true;
        seen.text = box->text();
        seen.informative = box->informativeText();
        for (auto* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole)
                seen.deleteButton = b->text();
        box->reject();
    });
    QTest::mouseClick(browser->deleteButton(), Qt::LeftButton);
    screenSettle();
    return seen;
}

bool screenShowsText(const QWidget& page, const QString& text)
{
    for (const auto* label : page.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

} // namespace

// Checking a package's application shows Delete at once, counts it with what else is checked, and says what will
// become of it (its package manager removes the package) before anything is deleted.
TEST(UninstallerScreen, CheckingAPackagedApplicationOffersItsRemovalAtOnce)
{
    QTemporaryDir dir;
    ScreenPackages packages;
    uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, &packages, removalNotExpected);
    session.setResults({screenPackaged("org.x.Vim", "vim", 4000), screenUserApp("org.x.Tool", {dir.path() + "/home/user/.cache/org.x.Tool"}, 3000)});
    uninstallui::UninstallerPage page(session);
    page.resize(980, 612);
    page.show();
    screenSettle();
    auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
    ASSERT_TRUE(browser);
    auto rows = screenGroupRows(browser);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->titleLabel->text(), QStringLiteral("Vim"));
    // The package service is asked for (a call that waits on the bus) only once a plan needs it.
    EXPECT_EQ(packages.availabilityAsked, 0);

    QTest::mouseClick(rows[0]->checkButton, Qt::LeftButton);
    screenSettle();
    EXPECT_GT(packages.availabilityAsked, 0);
    EXPECT_TRUE(browser->isDeleteBarShown());
    EXPECT_TRUE(browser->deleteButton()->isEnabled());
    EXPECT_EQ(browser->deleteBarTitle(), QStringLiteral("4 KB selected"));
    EXPECT_TRUE(screenShowsText(page, QStringLiteral("Vim: the system's package manager removes the package \u201cvim\u201d with its files, once an "
                                                     "administrator approves.")));

    // With another application's files: both in the count.
    rows = screenGroupRows(browser);
    QTest::mouseClick(rows[1]->checkButton, Qt::LeftButton);
    screenSettle();
    EXPECT_EQ(browser->deleteBarTitle(), QStringLiteral("7 KB selected"));

    // Unchecked again: neither the panel nor the line stay.
    rows = screenGroupRows(browser);
    QTest::mouseClick(rows[0]->checkButton, Qt::LeftButton);
    QTest::mouseClick(rows[1]->checkButton, Qt::LeftButton);
    screenSettle();
    EXPECT_FALSE(browser->isDeleteBarShown());
    EXPECT_FALSE(screenShowsText(page, QStringLiteral("Vim: the system's package manager removes the package \u201cvim\u201d with its files, once an "
                                                      "administrator approves.")));
    EXPECT_TRUE(packages.removed.isEmpty());
}

// An entry whose program another package holds ("vim" for vim-common's entry): the line says at once that both
// packages go, the confirmation names both, and Delete removes both.
TEST(UninstallerScreen, ThePackageOfTheEntrysProgramIsNamedAndRemovedToo)
{
    QTemporaryDir dir;
    ScreenPackages packages;
    uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, &packages, removalNotExpected);
    auto vim = screenPackaged("org.x.Vim", "vim-common", 4000);
    vim.application.programPackage = QStringLiteral("vim");
    session.setResults({vim});
    uninstallui::UninstallerPage page(session);
    QStringList promised;
    page.confirmPackages = [&](const QStringList& names) {
        promised = names;
        return true;
    };
    page.alert = [](const QString&, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    page.resize(980, 612);
    page.show();
    screenSettle();
    auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
    ASSERT_TRUE(browser);
    QTest::mouseClick(screenGroupRows(browser).at(0)->checkButton, Qt::LeftButton);
    screenSettle();
    EXPECT_TRUE(screenShowsText(page, QStringLiteral("Vim: the system's package manager removes the packages \u201cvim-common\u201d and "
                                                     "\u201cvim\u201d with their files, once an administrator approves.")));
    bool finished = false;
    QObject::connect(&session, &uninstallui::UninstallerSession::deletionFinished, [&](const clean::DeletionReport&) { finished = true; });
    QTest::mouseClick(browser->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finished; }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(promised, QStringList{"Vim (vim-common, vim)"});
    EXPECT_EQ(packages.removed, (QStringList{"vim-common", "vim"}));
}

// The confirmation asks its question in its text (a window title is cut or not shown), the warning below it;
// cancelling it deletes nothing.
TEST(UninstallerScreen, TheConfirmationAsksInItsText)
{
    QTemporaryDir dir;
    QStringList removed;
    uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, nullptr, screenRecorder(removed));
    const QString cache = dir.path() + "/home/user/.cache/";
    session.setResults({screenUserApp("org.x.Tool", {cache + "org.x.Tool", cache + "org.x.Tool.b"}, 300)});
    uninstallui::UninstallerPage page(session);
    page.resize(980, 612);
    page.show();
    screenSettle();
    auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
    QTest::mouseClick(screenGroupRows(browser).at(0)->checkButton, Qt::LeftButton);
    screenSettle();
    ASSERT_TRUE(browser->isDeleteBarShown());

    const ScreenConfirmation asked = screenCancelledConfirmation(browser);
    ASSERT_TRUE(asked.asked);
    EXPECT_EQ(asked.text, QStringLiteral("Are you sure you want to delete 2 items permanently?"));
    EXPECT_EQ(asked.informative, QStringLiteral("This action can not be reversed."));
    EXPECT_FALSE(session.isDeleting());
    EXPECT_TRUE(removed.isEmpty());
}

// "No applications were found." is what a finished scan found, never what shows while the scan runs.
TEST(UninstallerScreen, NoFindingsAreSaidOnlyOnceTheScanHasEnded)
{
    QTemporaryDir dir;
    uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, nullptr);
    uninstallui::UninstallerPage page(session);
    page.resize(980, 612);
    page.show();
    ASSERT_TRUE(session.isScanning());
    auto* header = page.findChild<ui::GroupResultHeaderView*>();
    ASSERT_TRUE(header);
    EXPECT_NE(header->descriptionLabel->text(), QStringLiteral("No applications were found."));
    EXPECT_FALSE(screenShowsText(page, QStringLiteral("No applications were found.")));
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning(); }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(header->descriptionLabel->text(), QStringLiteral("No applications were found."));
}

// An application without an icon shows the generic picture in the group list as in the outline, also where no
// icon theme has one.
TEST(UninstallerScreen, AnApplicationWithoutAnIconShowsTheGenericPictureInTheList)
{
    QTemporaryDir themes;
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    const QString fallbackTheme = QIcon::fallbackThemeName();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("none"));
    QIcon::setFallbackThemeName(QStringLiteral("none"));
    QIcon::setFallbackSearchPaths({});
    {
        QTemporaryDir dir;
        uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, nullptr);
        session.setResults({screenUserApp("org.x.Tool", {dir.path() + "/home/user/.cache/org.x.Tool"}, 300)});
        uninstallui::UninstallerPage page(session);
        page.resize(980, 612);
        page.show();
        screenSettle();
        auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
        auto* list = browser->findChild<resultsui::GroupedResultsListViewController*>();
        ASSERT_TRUE(list && list->picture);
        const auto& group = *session.state().groups.at(0);
        const auto picture = list->picture(group);
        EXPECT_TRUE(picture && !picture->isNull());
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallbackTheme);
    QIcon::setFallbackSearchPaths(fallbackPaths);
}

// Files named alike tell their folders apart by their tooltip, the path.
TEST(UninstallerScreen, AFileRowsTooltipIsItsPath)
{
    QTemporaryDir dir;
    uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, nullptr);
    const QString h = dir.path() + "/home/user";
    session.setResults({screenUserApp("org.x.Tool", {h + "/.cache/org.x.Tool/tool.1.gz", h + "/.config/org.x.Tool/tool.1.gz"}, 300)});
    uninstallui::UninstallerPage page(session);
    page.resize(980, 612);
    page.show();
    screenSettle();
    auto* outline = page.findChild<QTreeView*>();
    ASSERT_TRUE(outline);
    QStringList tips;
    for (int r = 0; r < outline->model()->rowCount(); ++r) {
        const QModelIndex app = outline->model()->index(r, 0);
        for (int c = 0; c < outline->model()->rowCount(app); ++c) {
            const QModelIndex category = outline->model()->index(c, 0, app);
            for (int f = 0; f < outline->model()->rowCount(category); ++f) {
                const QModelIndex file = outline->model()->index(f, 0, category);
                const QRect rect = outline->visualRect(file);
                ASSERT_TRUE(rect.isValid());
                QHelpEvent help(QEvent::ToolTip, rect.center(), outline->viewport()->mapToGlobal(rect.center()));
                QApplication::sendEvent(outline->viewport(), &help);
                tips << QToolTip::text();
                QToolTip::hideText();
            }
        }
    }
    tips.sort();
    EXPECT_EQ(tips, QStringList({plainToolTip(h + "/.cache/org.x.Tool/tool.1.gz"), plainToolTip(h + "/.config/org.x.Tool/tool.1.gz")}));
}

// A system application that nothing here removes (no package service runs, or Flatpak or snap keeps it): checking
// it changes neither what is selected nor Delete, the line under the list says ahead that it will not be removed,
// and a deletion leaves it listed without asking for it or saying it again.
TEST(UninstallerScreen, WhatWillNotBeRemovedDoesNotCount)
{
    struct Case {
        ApplicationSource source;
        bool serviceRunning;
        const char* line;
    };
    const Case cases[] = {
        {ApplicationSource::package, false,
         "Monitor will not be removed: no package service is running. It is installed by the package \u201cgnome-system-monitor\u201d: "
         "remove it with the system's package manager (apt remove gnome-system-monitor)."},
        {ApplicationSource::flatpak, true, "Monitor will not be removed: it is a Flatpak application: remove it with \u201cflatpak uninstall gnome-system-monitor\u201d."},
        {ApplicationSource::snap, true, "Monitor will not be removed: it is a snap: remove it with \u201csnap remove gnome-system-monitor\u201d."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QTemporaryDir dir;
        struct Packages : ScreenPackages {
            bool running = true;
            bool isAvailable() const override { return running; }
        } packages;
        packages.running = c.serviceRunning;
        const QString file = dir.path() + "/home/user/.cache/org.x.Tool";
        QStringList removed;
        uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, &packages, screenRecorder(removed));
        auto monitor = screenPackaged("gnome-system-monitor", "gnome-system-monitor", 4000);
        monitor.application.name = QStringLiteral("Monitor");
        monitor.application.source = c.source;
        session.setResults({monitor, screenUserApp("org.x.Tool", {file}, 3000)});
        uninstallui::UninstallerPage page(session);
        page.confirm = [](int, const QString&) { return true; };
        page.confirmPackages = [](const QStringList& names) {
            ADD_FAILURE() << names.join(", ").toStdString();
            return false;
        };
        QString alerted;
        page.alert = [&](const QString&, const QString& text) { alerted = text; };
        page.resize(980, 612);
        page.show();
        screenSettle();
        auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
        ASSERT_TRUE(browser);
        auto rowOf = [&](const QString& title) -> ui::GroupResultViewItem* {
            for (auto* r : screenGroupRows(browser))
                if (r->titleLabel->text() == title)
                    return r;
            return nullptr;
        };
        ASSERT_TRUE(rowOf("Monitor") && rowOf("Tool"));

        // Alone, it gives nothing to delete, but the line says why at once.
        QTest::mouseClick(rowOf("Monitor")->checkButton, Qt::LeftButton);
        screenSettle();
        EXPECT_FALSE(browser->deleteButton()->isEnabled());
        EXPECT_FALSE(browser->isDeleteBarShown());
        EXPECT_TRUE(screenShowsText(page, QString::fromUtf8(c.line)));
        // With another application's file: only that file counts.
        QTest::mouseClick(rowOf("Tool")->checkButton, Qt::LeftButton);
        screenSettle();
        EXPECT_TRUE(browser->deleteButton()->isEnabled());
        EXPECT_EQ(browser->deleteBarTitle(), QStringLiteral("3 KB selected"));
        EXPECT_TRUE(screenShowsText(page, QString::fromUtf8(c.line)));

        bool finished = false;
        QObject::connect(&session, &uninstallui::UninstallerSession::deletionFinished, [&](const clean::DeletionReport&) { finished = true; });
        QTest::mouseClick(browser->deleteButton(), Qt::LeftButton);
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finished; }, std::chrono::milliseconds(10000)));
        EXPECT_EQ(removed, QStringList{file});
        EXPECT_TRUE(packages.removed.isEmpty());
        EXPECT_TRUE(rowOf("Monitor"));
        // The failed file is reported; what was said ahead is not repeated as a failure.
        EXPECT_TRUE(alerted.contains(file)) << qPrintable(alerted);
        EXPECT_FALSE(alerted.contains("gnome-system-monitor")) << qPrintable(alerted);
    }
}

// An application's row counts its files as its outline lists them and the confirmation counts them, however many
// categories hold them.
TEST(UninstallerScreen, AnApplicationsRowCountsTheFilesItsOutlineListsAndTheConfirmationDeletes)
{
    QTemporaryDir dir;
    QStringList removed;
    uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, nullptr, screenRecorder(removed));
    const QString h = dir.path() + "/home/user";
    ApplicationLeftovers tool;
    tool.application.identifier = QStringLiteral("org.x.Tool");
    tool.application.name = QStringLiteral("Tool");
    tool.application.source = ApplicationSource::user;
    tool.leftovers = {{h + "/.local/bin/tool", ResourceCategory::binaries, false, 700},
                      {h + "/.config/org.x.Tool", ResourceCategory::preferences, false, 600},
                      {h + "/.local/share/org.x.Tool", ResourceCategory::supportFiles, false, 500},
                      {h + "/.cache/org.x.Tool", ResourceCategory::caches, false, 400},
                      {h + "/.cache/org.x.Tool.thumbnails", ResourceCategory::caches, false, 300},
                      {h + "/.local/state/org.x.Tool/log", ResourceCategory::logs, false, 200},
                      {h + "/.config/autostart/org.x.Tool.desktop", ResourceCategory::loginItems, false, 100}};
    session.setResults({tool});
    uninstallui::UninstallerPage page(session);
    page.resize(980, 612);
    page.show();
    screenSettle();
    auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
    ASSERT_TRUE(browser);
    const auto rows = screenGroupRows(browser);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->subtitleLabel->text(), QStringLiteral("7 items"));

    // The outline: the application, its six categories, their seven files.
    auto* outline = page.findChild<QTreeView*>();
    ASSERT_TRUE(outline);
    int categories = 0, files = 0;
    for (int r = 0; r < outline->model()->rowCount(); ++r) {
        const QModelIndex app = outline->model()->index(r, 0);
        categories += outline->model()->rowCount(app);
        for (int c = 0; c < outline->model()->rowCount(app); ++c)
            files += outline->model()->rowCount(outline->model()->index(c, 0, app));
    }
    EXPECT_EQ(categories, 6);
    EXPECT_EQ(files, 7);

    QTest::mouseClick(rows[0]->checkButton, Qt::LeftButton);
    screenSettle();
    const ScreenConfirmation asked = screenCancelledConfirmation(browser);
    ASSERT_TRUE(asked.asked);
    EXPECT_EQ(asked.text, QStringLiteral("Are you sure you want to delete 7 items permanently?"));
    EXPECT_EQ(asked.deleteButton, QStringLiteral("Delete 7 items"));
    EXPECT_TRUE(removed.isEmpty());
}

// Asking the bus whether the package service runs waits for its answer: it is asked once for the results shown,
// however many applications are checked and however often the list is drawn again; new results ask again.
TEST(UninstallerScreen, ThePackageServiceIsAskedOncePerScan)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    constexpr int apps = 6;
    for (int i = 0; i < apps; ++i) {
        const QString id = QStringLiteral("org.x.App%1").arg(i);
        const QString program = QStringLiteral("app%1").arg(i);
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=App" + QByteArray::number(i) + "\nExec=" + program.toUtf8() + "\n";
        for (const auto& [path, text] : {std::pair{root + "/usr/share/applications/" + id + ".desktop", entry}, std::pair{root + "/usr/bin/" + program, QByteArray("x")},
                                         std::pair{root + "/var/lib/dpkg/info/pkg-" + program + ".list",
                                                   ("/usr/share/applications/" + id + ".desktop\n/usr/bin/" + program + "\n").toUtf8()}}) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
    }
    ScreenPackages packages;
    uninstallui::UninstallerSession session(UninstallPaths::underRoot(root), nullptr, &packages, removalNotExpected);
    uninstallui::UninstallerPage page(session);
    page.resize(980, 612);
    page.show();
    auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
    ASSERT_TRUE(browser);
    // Checks every application, one row at a time, as a user does; the line below the list says each one's plan.
    auto checkAll = [&] {
        for (int i = 0; i < apps; ++i) {
            const auto rows = screenGroupRows(browser);
            ASSERT_EQ(rows.size(), size_t(apps));
            for (auto* row : rows)
                if (row->checkButton->checkState() != Qt::Checked) {
                    QTest::mouseClick(row->checkButton, Qt::LeftButton);
                    screenSettle();
                    break;
                }
        }
        for (auto* row : screenGroupRows(browser))
            EXPECT_EQ(row->checkButton->checkState(), Qt::Checked);
        EXPECT_TRUE(browser->isDeleteBarShown());
        // The remembered answer is the one said: each application's package is removed by the package service.
        QString plan;
        for (const auto* label : page.findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(QStringLiteral("package manager removes")))
                plan = label->text();
        for (int i = 0; i < apps; ++i)
            EXPECT_TRUE(plan.contains(QStringLiteral("App%1: the system's package manager removes the package \u201cpkg-app%1\u201d").arg(i)))
                << qPrintable(plan);
    };
    for (int scan = 1; scan <= 2; ++scan) {
        SCOPED_TRACE(scan);
        if (scan == 2)
            session.startScan();
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning() && session.hasResults(); }, std::chrono::milliseconds(10000)));
        screenSettle();
        checkAll();
        EXPECT_EQ(packages.availabilityAsked.load(), scan);
    }
    // Results shown otherwise (not by a scan) are asked about once, when first needed.
    session.setResults(std::vector<ApplicationItem>(session.applications()));
    screenSettle();
    checkAll();
    EXPECT_EQ(packages.availabilityAsked.load(), 3);
    EXPECT_TRUE(packages.removed.isEmpty());
}

// An application's row counts the files the confirmation deletes and names apart its package's files, which only
// the package manager removes ("Remove N applications?" confirms them): the row and the confirmation of the same
// selection say one number.
TEST(UninstallerScreen, AnApplicationsRowCountsWhatTheConfirmationDeletesApartFromItsPackagesFiles)
{
    struct Case {
        const char* name;
        int ownFiles, packageFiles;
        const char* row;
        const char* question; // how the first confirmation a click on Delete shows begins
    };
    const Case cases[] = {
        {"own and package files", 2, 3, "2 items + package", "Are you sure you want to delete 2 items permanently?"},
        {"package files alone", 0, 2, "package files", "Remove 1 application?"},
        {"own files alone", 2, 0, "2 items", "Are you sure you want to delete 2 items permanently?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ScreenPackages packages;
        QStringList removed;
        uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, &packages, screenRecorder(removed));
        ApplicationLeftovers app;
        app.application.identifier = QStringLiteral("org.x.Vim");
        app.application.name = QStringLiteral("Vim");
        app.application.source = c.packageFiles > 0 ? ApplicationSource::package : ApplicationSource::user;
        app.application.package = c.packageFiles > 0 ? QStringLiteral("vim") : QString();
        for (int i = 0; i < c.packageFiles; ++i)
            app.leftovers.push_back({QStringLiteral("/usr/share/vim/file%1").arg(i), ResourceCategory::binaries, true, 1000, true});
        const QString h = dir.path() + "/home/user";
        for (int i = 0; i < c.ownFiles; ++i)
            app.leftovers.push_back({h + QStringLiteral("/.config/org.x.Vim.%1").arg(i), ResourceCategory::preferences, false, 500});
        session.setResults({app});
        uninstallui::UninstallerPage page(session);
        page.resize(980, 612);
        page.show();
        screenSettle();
        auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
        ASSERT_TRUE(browser);
        auto rows = screenGroupRows(browser);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->subtitleLabel->text(), QString::fromUtf8(c.row)) << qPrintable(rows[0]->subtitleLabel->text());

        QTest::mouseClick(rows[0]->checkButton, Qt::LeftButton);
        screenSettle();
        ASSERT_TRUE(browser->isDeleteBarShown());
        const ScreenConfirmation asked = screenCancelledConfirmation(browser);
        ASSERT_TRUE(asked.asked);
        EXPECT_TRUE(asked.text.startsWith(QString::fromUtf8(c.question))) << qPrintable(asked.text);
        if (c.ownFiles > 0) {
            EXPECT_EQ(asked.deleteButton, QStringLiteral("Delete %1 items").arg(c.ownFiles));
        }
        EXPECT_TRUE(removed.isEmpty());
        EXPECT_TRUE(packages.removed.isEmpty());
    }
}

// The packages' confirmation asks its question in its text, where it always shows, and names each package below.
TEST(UninstallerScreen, ThePackagesConfirmationAsksInItsText)
{
    QTemporaryDir dir;
    ScreenPackages packages;
    uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, &packages, removalNotExpected);
    uninstallui::UninstallerPage page(session);
    page.resize(980, 612);
    page.show();
    screenSettle();
    ScreenConfirmation seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.asked = true;
        seen.text = box->text();
        seen.informative = box->informativeText();
        box->reject();
    });
    EXPECT_FALSE(page.confirmPackages({QStringLiteral("vim"), QStringLiteral("gnome-maps")}));
    ASSERT_TRUE(seen.asked);
    EXPECT_EQ(seen.text, QStringLiteral("Remove 2 applications?"));
    EXPECT_TRUE(seen.informative.contains(QStringLiteral("vim\ngnome-maps"))) << seen.informative.toStdString();
}

// The line under the list and the packages' confirmation say that files of the user's go with a package only where
// the application lists some besides its package's files.
TEST(UninstallerScreen, OwnFilesAreSaidToGoOnlyWhereSomeAreListed)
{
    struct Case {
        const char* name;
        int ownFiles;
        const char* programPackage; // a second package; empty: none
        const char* line;
    };
    const Case cases[] = {
        {"package files alone", 0, "",
         "Vim: the system's package manager removes the package \u201cvim\u201d with its files, once an administrator approves."},
        {"own files too", 2, "",
         "Vim: the system's package manager removes the package \u201cvim\u201d with its files, once an administrator approves. "
         "Your own files listed here are removed with it."},
        {"two packages' files alone", 0, "vim-runtime",
         "Vim: the system's package manager removes the packages \u201cvim\u201d and \u201cvim-runtime\u201d with their files, once "
         "an administrator approves."},
        {"two packages and own files", 1, "vim-runtime",
         "Vim: the system's package manager removes the packages \u201cvim\u201d and \u201cvim-runtime\u201d with their files, once "
         "an administrator approves. Your own files listed here are removed with them."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ScreenPackages packages;
        QStringList removed;
        uninstallui::UninstallerSession session(UninstallPaths::underRoot(dir.path()), nullptr, &packages, screenRecorder(removed));
        auto vim = screenPackaged("org.x.Vim", "vim", 4000);
        vim.application.programPackage = QString::fromUtf8(c.programPackage);
        for (int i = 0; i < c.ownFiles; ++i)
            vim.leftovers.push_back({dir.path() + QStringLiteral("/home/user/.config/org.x.Vim.%1").arg(i), ResourceCategory::preferences, false, 500});
        session.setResults({vim});
        uninstallui::UninstallerPage page(session);
        page.confirm = [](int, const QString&) { return true; };
        page.resize(980, 612);
        page.show();
        screenSettle();
        auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
        ASSERT_TRUE(browser);
        QTest::mouseClick(screenGroupRows(browser).at(0)->checkButton, Qt::LeftButton);
        screenSettle();
        QString plan;
        for (const auto* label : page.findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith(QStringLiteral("Vim: ")))
                plan = label->text();
        EXPECT_EQ(plan, QString::fromUtf8(c.line));

        // The packages' confirmation, read from its own loop and cancelled there: nothing goes.
        ScreenConfirmation seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.asked = true;
            seen.informative = box->informativeText();
            box->reject();
        });
        QTest::mouseClick(browser->deleteButton(), Qt::LeftButton);
        screenSettle();
        ASSERT_TRUE(seen.asked);
        EXPECT_EQ(seen.informative.contains(QStringLiteral("Your own files")), c.ownFiles > 0) << qPrintable(seen.informative);
        EXPECT_TRUE(removed.isEmpty());
        EXPECT_TRUE(packages.removed.isEmpty());
    }
}
