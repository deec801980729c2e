#include "mavrel/shell/SystemReportExport.h"

#include "tolvane/Dispatch.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using mavrel::shell::SystemReportManager;

TEST(SystemReportExport, FileNameKeepsOnlySafeCharacters)
{
    const QDateTime at(QDate(2025, 1, 31), QTime(14, 25, 30));
    struct Case { std::optional<QString> model; const char* expected; };
    const Case cases[] = {
        {QStringLiteral("MacBookPro18,3"), "SystemReport_MacBookPro18-3_2025-01-31_142530.pdf"},
        {QStringLiteral("a,b,c"), "SystemReport_a-b-c_2025-01-31_142530.pdf"},
        {std::nullopt, "SystemReport_Mac_2025-01-31_142530.pdf"},
        {QStringLiteral("../../etc/passwd"), "SystemReport_etcpasswd_2025-01-31_142530.pdf"},
        {QStringLiteral("Board/Name with spaces\n"), "SystemReport_BoardNamewithspaces_2025-01-31_142530.pdf"},
        {QStringLiteral("...."), "SystemReport_Mac_2025-01-31_142530.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemReportManager::reportFileName(c.model, at), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(SystemReportExport, ProgressWindowLayout)
{
    std::unique_ptr<QDialog> w(SystemReportManager::makeProgressWindow(nullptr));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w->size(), QSize(300, 100));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Generating Report"));
    const auto labels = w->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Collecting system information..."));
    EXPECT_EQ(labels.front()->geometry(), QRect(50, 60, 200, 20));
}

namespace {

// An environment whose first use waits (at most a moment) for the test to open the gate, and says when it is done.
struct SlowEnvironment {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    std::atomic<bool> returned{false};

    mavrel::report::ReportEnvironment operator()()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(300), [this] { return open; });
        returned = true;
        return {};
    }
    void waitUntilEntered()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
};

} // namespace

// The manager goes (the program quits) while a report is being collected: it waits for its task, which never
// reaches the GUI thread afterwards.
TEST(SystemReportExport, AManagerThatGoesWaitsForItsExportAndDropsItsResult)
{
    auto environment = std::make_shared<SlowEnvironment>();
    auto manager = std::make_unique<SystemReportManager>([environment] { return (*environment)(); });
    bool asked = false;
    manager->setSaveFlow({[&](QWidget*, const QString&) -> std::optional<QString> {
                              asked = true;
                              return std::nullopt;
                          },
                          {}, {}});
    manager->generateReportWithSavePanel(nullptr);
    environment->waitUntilEntered();
    manager.reset();
    EXPECT_TRUE(environment->returned.load());
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
}

// After the save dialog the GUI thread goes back to its events at once; the PDF is drawn and written on a task and
// announced afterwards, into the chosen folder.
TEST(SystemReportExport, TheChosenFileIsWrittenOffTheGuiThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("report.pdf");
    SystemReportManager manager([] { return mavrel::report::ReportEnvironment{}; });
    bool inDialogTurn = false, announcedInDialogTurn = true, saved = false;
    QString failure;
    manager.setSaveFlow({[&](QWidget*, const QString& suggested) -> std::optional<QString> {
                             EXPECT_TRUE(suggested.endsWith(".pdf"));
                             inDialogTurn = true;
                             // Runs as soon as the GUI thread returns to its events after the dialog.
                             QMetaObject::invokeMethod(qApp, [&] { inDialogTurn = false; }, Qt::QueuedConnection);
                             return path;
                         },
                         [&](QWidget*, const QString& at) {
                             announcedInDialogTurn = inDialogTurn;
                             EXPECT_EQ(at, path);
                             saved = true;
                         },
                         [&](QWidget*, const QString& message) { failure = message; }});
    manager.generateReportWithSavePanel(nullptr);
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return saved || !failure.isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_FALSE(announcedInDialogTurn);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5).startsWith("%PDF"));
}

// The report's save dialog opens where every save dialog of the program opens: the Desktop folder, or the home
// folder without one; never the program's working folder. The dialog is read as the user sees it and cancelled.
TEST(SystemReportExport, TheSaveDialogOpensOnTheDesktopOrAtHome)
{
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    for (const bool withDesktop : {true, false}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // A home folder of the test's own, with no named folders configured: the Desktop is home's "Desktop".
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral(".config"))));
        if (withDesktop) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Desktop")));
        }
        const QString expected = withDesktop ? dir.filePath(QStringLiteral("Desktop")) : dir.path();
        ASSERT_NE(QDir::currentPath(), expected);
        SystemReportManager manager([] { return mavrel::report::ReportEnvironment{}; });
        QString opened, proposed;
        bool asked = false;
        // The dialog shows modally: it is found and read on the loop it runs, then cancelled.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    opened = dialog->directory().absolutePath();
                    proposed = dialog->selectedFiles().value(0);
                    asked = true;
                    dialog->reject();
                }
        });
        look.start(20);
        manager.generateReportWithSavePanel(nullptr);
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return asked; }, std::chrono::seconds(30))) << withDesktop;
        EXPECT_EQ(opened, expected) << withDesktop;
        EXPECT_TRUE(proposed.startsWith(expected + QLatin1Char('/')) && proposed.endsWith(QStringLiteral(".pdf"))) << proposed.toStdString();
    }
    qputenv("HOME", home);
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
}
