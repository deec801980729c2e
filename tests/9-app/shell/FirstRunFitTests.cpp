// What a new user sees first shows its texts whole in each desktop's sans font at each of its usual sizes: the
// first launch's steps, the background service's sheet in each of its screens, the first run's alerts, the about
// window and the settings page. Each takes the size its content needs in that font, never less than it was
// designed for and never more than the screen's free part.
#include "DesktopFonts.h"
#include "ShellTestSupport.h"
#include "TextFit.h"

#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/daemonclient/DaemonOnboardingView.h"
#include "mavrel/kit/FittedWindow.h"
#include "mavrel/kit/Product.h"
#include "mavrel/screens/Onboarding.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/FeaturePages.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/SystemReportExport.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AppearanceManager.h"

#include "tolvane/Dispatch.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTreeView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace mavrel;
using namespace mavrel::shell;
using mavrel::daemonclient::ServiceState;
using mavrel::testing::DesktopFont;

namespace {

bool settleUntil(const std::function<bool()>& done)
{
    return tolvane::processMainEventsUntil(done, std::chrono::milliseconds(5000));
}

void settle()
{
    for (int i = 0; i < 8; ++i)
        QApplication::processEvents();
}

// The daemon's sheet over `window` in the screen a service manager in `state` leads to; `then` moves it on.
struct DaemonSheet {
    std::shared_ptr<daemonclient::FixtureServiceBackend> backend;
    std::shared_ptr<daemonclient::DaemonManager> manager;
    QPointer<QDialog> sheet;

    DaemonSheet(QWidget* window, ServiceState state, const std::function<void(DaemonSheet&)>& then = {})
        : backend(std::make_shared<daemonclient::FixtureServiceBackend>(state)),
          manager(std::make_shared<daemonclient::DaemonManager>(std::nullopt, backend, [b = backend] { return b->current() == ServiceState::enabled; }))
    {
        bool done = false;
        manager->updateStatus([&done] { done = true; });
        settleUntil([&done] { return done; });
        sheet = daemonclient::makeDaemonOnboardingSheet(manager, window);
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        sheet->open();
        settle();
        if (then)
            then(*this);
    }
    ~DaemonSheet() { delete sheet.data(); }
    daemonclient::DaemonOnboardingView* view() const { return sheet->findChild<daemonclient::DaemonOnboardingView*>(); }
};

// Faults of a window as it shows: texts cut, a size below the designed one or beyond the screen's free part.
QStringList faultsOf(QWidget* window, QSize designed, bool onItsOwn = true)
{
    settle();
    (void)window->grab();
    QStringList faults = mavrel::testing::cutTexts(window);
    if (window->width() < designed.width() || window->height() < designed.height())
        faults << QStringLiteral("%1 × %2, smaller than its %3 × %4").arg(window->width()).arg(window->height()).arg(designed.width()).arg(designed.height());
    const QRect screen = kit::availableScreenArea(window);
    if (onItsOwn && (window->width() > screen.width() || window->height() > screen.height()))
        faults << QStringLiteral("%1 × %2, larger than the screen's %3 × %4").arg(window->width()).arg(window->height()).arg(screen.width()).arg(screen.height());
    return faults;
}

std::string joined(const QStringList& faults) { return faults.join(QLatin1Char('\n')).toStdString(); }

// The install commands of the sheet's explanation that its label breaks across lines at the width it has.
QStringList brokenCommands(const daemonclient::DaemonOnboardingView& view)
{
    QLabel* explanation = nullptr;
    for (auto* l : view.findChildren<QLabel*>())
        if (l->text() == view.explanationText())
            explanation = l;
    if (!explanation)
        return {QStringLiteral("no explanation")};
    const QStringList lines = mavrel::testing::labelLines(explanation);
    QStringList broken;
    for (const QString& command : {QStringLiteral("sudo cmake --install build"), QStringLiteral("sudo systemctl daemon-reload"),
                                  QStringLiteral("sudo systemctl enable --now com.tolvane.MavrelDaemon.socket")})
        if (!lines.contains(command))
            broken << command + QStringLiteral(" broken in: ") + lines.join(QStringLiteral(" | "));
    return broken;
}

// The main window the sheets stand on, at its smallest size.
struct Host {
    QWidget window;
    Host()
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(980, 612);
        window.show();
        settle();
    }
};

const std::pair<const char*, std::function<void(DaemonSheet&)>> daemonScreens[] = {
    {"enable", {}},
    {"enable failed",
     [](DaemonSheet& s) {
         s.backend->setRegisterFails(true);
         s.view()->model().installDaemon();
         settleUntil([&] { return !s.view()->errorText().isEmpty(); });
     }},
    {"approve",
     [](DaemonSheet& s) {
         s.backend->setStateAfterRegister(ServiceState::requiresApproval);
         s.view()->model().installDaemon();
         settleUntil([&] { return s.view()->titleText() == QStringLiteral("Approve Background Item"); });
     }},
    {"not installed", {}},
    {"done", {}},
};

ServiceState stateOf(const std::string& screen)
{
    if (screen == "not installed")
        return ServiceState::notFound;
    if (screen == "done")
        return ServiceState::enabled;
    return ServiceState::notRegistered;
}

class FirstRunFit : public ::testing::TestWithParam<DesktopFont> {};

} // namespace

TEST_P(FirstRunFit, TheBackgroundServiceSheetIsWholeInEachScreen)
{
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        Host host;
        for (const auto& [name, then] : daemonScreens) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(int(points)) + " points");
            DaemonSheet s(&host.window, stateOf(name), then);
            ASSERT_TRUE(s.sheet);
            EXPECT_EQ(joined(faultsOf(s.sheet, daemonclient::DaemonOnboardingView::designedSize)), "");
            // The screen has room for all of it: nothing scrolls, and no command is broken.
            for (auto* bar : s.sheet->findChildren<QScrollBar*>())
                EXPECT_FALSE(bar->isVisibleTo(s.sheet)) << (bar->orientation() == Qt::Vertical ? "vertical" : "horizontal");
            if (s.view()->titleText() == QStringLiteral("Background Service Not Installed")) {
                EXPECT_EQ(joined(brokenCommands(*s.view())), "");
            }
        }
    }
}

TEST_P(FirstRunFit, TheFirstLaunchStepsAndAlertsAreWhole)
{
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        SCOPED_TRACE(std::to_string(int(points)) + " points");
        Host host;
        shelltest::SettingsFile settings;
        std::unique_ptr<QDialog> sheet(presentStepOnboarding(&host.window, settings.store, {}));
        ASSERT_TRUE(sheet);
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(settleUntil([&] { return sheet->findChildren<screens::OnboardingStepViewController*>().size() == 4; }));
        // Each step as the sheet shows it, then on to the next as its step is done.
        const auto steps = sheet->findChildren<screens::OnboardingStepViewController*>();
        auto shown = [&] {
            screens::OnboardingStepViewController* only = nullptr;
            for (auto* step : steps)
                if (step->isVisibleTo(sheet.get())) {
                    if (only)
                        return static_cast<screens::OnboardingStepViewController*>(nullptr);
                    only = step;
                }
            return only;
        };
        for (qsizetype i = 0; i < steps.size(); ++i) {
            ASSERT_TRUE(settleUntil([&] { return shown() != nullptr; }));
            auto* step = shown();
            SCOPED_TRACE(step->stepProvider()->title.value_or(QString()).toStdString());
            EXPECT_EQ(joined(faultsOf(sheet.get(), QSize(600, 460))), "");
            step->stepProvider()->wasFulfilled = true;
            step->completionCallback();
            if (i + 1 < steps.size()) {
                ASSERT_TRUE(settleUntil([&] { return shown() && shown() != step; }));
            }
        }
        const std::unique_ptr<QMessageBox> alerts[] = {
            std::unique_ptr<QMessageBox>(makeDiskAccessAlert(&host.window, Localized::onboardingDiskAccessWarningTitle(),
                                                             Localized::onboardingDiskAccessWarningMessage(QStringLiteral("Desktop, Documents, Downloads")))),
            std::unique_ptr<QMessageBox>(makeMoveToApplicationsAlert()),
        };
        for (const auto& alert : alerts) {
            SCOPED_TRACE(alert->text().toStdString());
            alert->setAttribute(Qt::WA_DontShowOnScreen);
            alert->show();
            EXPECT_EQ(joined(faultsOf(alert.get(), QSize())), "");
        }
    }
}

TEST_P(FirstRunFit, TheAboutWindowAndTheSettingsPageAreWhole)
{
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        SCOPED_TRACE(std::to_string(int(points)) + " points");
        kit::AboutWindowController about;
        about.window()->setAttribute(Qt::WA_DontShowOnScreen);
        about.showAbout();
        EXPECT_EQ(joined(faultsOf(about.window(), QSize(720, 320))), "");
        ASSERT_TRUE(about.aboutView());
        about.aboutView()->openAcknowledgements();
        ASSERT_TRUE(about.aboutView()->acknowledgementsWindow());
        EXPECT_EQ(joined(faultsOf(about.aboutView()->acknowledgementsWindow(), QSize(540, 600))), "");

        // The settings page in the content of the smallest main window (its sidebar open), made tall enough for
        // every row to be laid out.
        shelltest::SettingsFile settings;
        AppearanceManager appearance([](const char*) { return std::optional<unsigned>(); });
        ThemeManager themes(settings.store, appearance);
        kit::Updater updater;
        SettingsPage page(settings.store, themes, updater);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(980 - 200, 1600);
        page.show();
        EXPECT_EQ(joined(faultsOf(&page, QSize(), false)), "");
    }
}

namespace {

// HOME (and the named folders' settings) in a folder of the test's own while it lives, as short as a user's own.
struct OwnHome {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/mr-XXXXXX")};
    QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    OwnHome()
    {
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral(".config"))));
        QDir(dir.path()).mkpath(QStringLiteral("Desktop/Old Reports"));
        // An earlier report for the list to show a row of each column.
        QFile file(dir.filePath(QStringLiteral("Desktop/SystemReport_Mac_2024-12-01_090000.pdf")));
        if (file.open(QIODevice::WriteOnly))
            file.write("notes");
    }
    ~OwnHome()
    {
        qputenv("HOME", home);
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    }
};

// The sizes a list and its header ask for each column, which Qt keeps to them.
struct ListSizes : QTreeView {
    static int column(const QTreeView* list, int c) { return static_cast<const ListSizes*>(list)->sizeHintForColumn(c); }
};
struct HeaderSizes : QHeaderView {
    static int section(const QHeaderView* header, int c) { return static_cast<const HeaderSizes*>(header)->sectionSizeFromContents(c).width(); }
};

// What of the save dialog a user cannot read: the message, the folder box's folder, the proposed name, the list's
// columns and their headings.
QStringList saveDialogFaults(QFileDialog* dialog, const QString& message, const QString& name)
{
    QStringList faults = faultsOf(dialog, QSize());
    QLabel* shown = nullptr;
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->text() == message && label->isVisibleTo(dialog))
            shown = label;
    auto* folder = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!folder || !nameEdit || !list)
        return faults << QStringLiteral("no folder box, name field or list");
    if (!shown)
        faults << QStringLiteral("the message is not shown on a label of its own");
    else if (shown->mapTo(dialog, QPoint()).y() + shown->height() > folder->mapTo(dialog, QPoint()).y())
        faults << QStringLiteral("the message is not above the folder box");
    // The folder box shortens its folder in the middle to the room its field has.
    QStyleOptionComboBox box;
    box.initFrom(folder);
    box.editable = folder->isEditable();
    box.iconSize = folder->iconSize();
    const QRect field = folder->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, folder);
    const int folderRoom = field.width() - folder->iconSize().width() - 4;
    const int folderNeeds = folder->fontMetrics().horizontalAdvance(folder->currentText());
    if (folderNeeds > folderRoom)
        faults << QStringLiteral("the folder \"%1\" needs %2 px, its box has %3").arg(folder->currentText()).arg(folderNeeds).arg(folderRoom);
    // A name wider than its field shows only its tail.
    QStyleOptionFrame frame;
    frame.initFrom(nameEdit);
    frame.lineWidth = nameEdit->hasFrame() ? nameEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, nameEdit) : 0;
    const QMargins margins = nameEdit->textMargins();
    const int nameRoom = nameEdit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, nameEdit).width() - margins.left() - margins.right() - 2 * 2;
    const int nameNeeds = nameEdit->fontMetrics().horizontalAdvance(nameEdit->text());
    if (nameEdit->text() != name)
        faults << QStringLiteral("the name field holds \"%1\"").arg(nameEdit->text());
    else if (nameNeeds > nameRoom)
        faults << QStringLiteral("the name \"%1\" needs %2 px, its field has %3").arg(name).arg(nameNeeds).arg(nameRoom);
    if (!list->isVisibleTo(dialog))
        return faults << QStringLiteral("the list of the folder's files is not shown");
    QHeaderView* header = list->header();
    // The name column shortens a long name in the middle, as file lists do; the others show theirs whole.
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int needs = std::max(HeaderSizes::section(header, column), ListSizes::column(list, column));
        if (header->sectionSize(column) < needs)
            faults << QStringLiteral("the list's column \"%1\" needs %2 px, has %3")
                          .arg(list->model()->headerData(column, Qt::Horizontal).toString()).arg(needs).arg(header->sectionSize(column));
    }
    return faults;
}

} // namespace

// The report's save dialog as a user finds it: its message on a line of its own, the folder in the folder box,
// the whole proposed name and the list's columns whole, the dialog within the screen.
TEST_P(FirstRunFit, TheReportsSaveDialogShowsItsMessageFolderAndNameWhole)
{
    const QString message = QStringLiteral("Choose where to save the system diagnostic report");
    const QString name = SystemReportManager::reportFileName(QStringLiteral("MacBookPro18,3"), QDateTime(QDate(2025, 1, 31), QTime(14, 25, 30)));
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        SCOPED_TRACE(std::to_string(int(points)) + " points");
        OwnHome home;
        ASSERT_TRUE(home.dir.isValid());
        Host host;
        std::unique_ptr<QFileDialog> dialog(SystemReportManager::makeSaveDialog(&host.window, name));
        // The folder's files come from the file system's model once it has read the folder.
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        dialog->show();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save System Report"));
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        // The model reads other folders too (the way down to this one, the places beside it): this one's turn.
        const auto folderRead = [&] {
            for (const QList<QVariant>& signal : loaded)
                if (QDir(signal.value(0).toString()) == dialog->directory())
                    return true;
            return false;
        };
        ASSERT_TRUE(settleUntil([&] { return folderRead() && list->model()->rowCount(list->rootIndex()) > 0; }));
        settle();
        EXPECT_EQ(joined(saveDialogFaults(dialog.get(), message, name)), "");
    }
}

// The daemon's notice under the sidebar's rows, in the smallest main window: whole, and its last line clear of the
// window's bottom edge by the margin it keeps above its first.
TEST_P(FirstRunFit, TheSidebarsNoticeKeepsItsMarginAboveTheWindowsEdge)
{
    for (double points : mavrel::testing::desktopPointSizes()) {
        const mavrel::testing::ApplicationFont font(GetParam(), points);
        ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
        for (const auto status : {daemonclient::DaemonStatus::notFound, daemonclient::DaemonStatus::requiresApproval}) {
            SCOPED_TRACE(std::to_string(int(points)) + " points, " + daemonNotice(status).toStdString());
            shelltest::SettingsFile settings;
            Router router{[] { return true; }};
            PageRegistry pages;
            MainWindow window{router, pages, settings.store};
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.show();
            window.sidebar()->setNotice(daemonNotice(status));
            settle();
            // The least size this screen leaves it.
            window.resize(window.minimumSize());
            settle();
            ASSERT_EQ(window.size(), window.minimumSize());
            QLabel* notice = nullptr;
            for (auto* label : window.sidebar()->findChildren<QLabel*>())
                if (label->text() == daemonNotice(status))
                    notice = label;
            ASSERT_TRUE(notice);
            ASSERT_TRUE(notice->isVisibleTo(&window));
            EXPECT_EQ(joined(faultsOf(notice, QSize(), false)), "");
            const QRect text = notice->contentsRect();
            const int lines = notice->heightForWidth(notice->width()) - notice->contentsMargins().top() - notice->contentsMargins().bottom();
            const int lastLineBottom = notice->mapTo(&window, QPoint(0, text.top() + lines)).y();
            const int margin = notice->contentsMargins().top();
            EXPECT_GT(margin, 0);
            EXPECT_GE(window.height() - lastLineBottom, margin) << "the last line ends at y " << lastLineBottom << " of " << window.height();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, FirstRunFit, ::testing::ValuesIn(mavrel::testing::desktopFonts()),
                         [](const ::testing::TestParamInfo<DesktopFont>& info) { return info.param.tag(); });

// At a size past the usual ones (20 points, a desktop's large text) the sheet's title is still whole, on two lines
// if it must, the sheet no larger than the screen.
TEST(FirstRunFitLarge, TheBackgroundServiceSheetsTitleIsWholeAtTwentyPoints)
{
    const mavrel::testing::ApplicationFont font(mavrel::testing::desktopFonts().front(), 20);
    ASSERT_TRUE(font.fault().isEmpty()) << font.fault().toStdString();
    Host host;
    DaemonSheet s(&host.window, ServiceState::notFound);
    ASSERT_TRUE(s.sheet);
    settle();
    (void)s.sheet->grab();
    QLabel* title = nullptr;
    for (auto* label : s.sheet->findChildren<QLabel*>())
        if (label->text() == s.view()->titleText())
            title = label;
    ASSERT_TRUE(title);
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    EXPECT_EQ(joined(mavrel::testing::cutTexts(title)), "");
    const QRect screen = kit::availableScreenArea(s.sheet);
    EXPECT_LE(s.sheet->width(), screen.width());
    EXPECT_LE(s.sheet->height(), screen.height());
    // What the sheet cannot show at once scrolls: the view keeps the height its texts need.
    EXPECT_GE(s.view()->height(), s.view()->heightForWidth(s.view()->width()));
}
