#include "mavrel/shell/AppMenu.h"

#include "mavrel/kit/Product.h"
#include "mavrel/support/FileUrl.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/Identity.h"
#include "mavrel/shell/Router.h"
#include "mavrel/shell/SystemReportExport.h"
#include "mavrel/strings/Localized.h"
#include "tolvane/AtomicFile.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Files.h"
#include "tolvane/Log.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <zip.h>


namespace mavrel::shell {

namespace {

void alert(QWidget* parent, const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Asks with one button that goes on and Cancel; true when the user chose to go on.
bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& goOn)
{
    QMessageBox box(QMessageBox::Information, title, message, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* button = box.addButton(goOn, QMessageBox::AcceptRole);
    box.addButton(Localized::generalCancel(), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == button;
}

// The Quit key wherever the keyboard is: in a sheet or a dialog that holds the window (whose own shortcuts it
// blocks), or another window of the program. A key press reaches a widget only when no shortcut took it, so where the
// menu's own shortcut works the key is left to it.
class QuitKeyAnywhere final : public QObject {
public:
    explicit QuitKeyAnywhere(QAction* quit) : QObject(quit), quit_(quit) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // On the widget, not the window it goes through first: once.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || quit_->shortcut().isEmpty())
            return false;
        if (static_cast<QKeyEvent*>(event)->keyCombination() != quit_->shortcut()[0] || !quit_->isEnabled())
            return false;
        quit_->trigger();
        return true;
    }

private:
    QAction* const quit_;
};

QUrl buildUrl(const char* value)
{
    const QUrl url(QString::fromUtf8(value), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) ? url : QUrl();
}

} // namespace

QString AppMenu::applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("App") : name;
}

QMenuBar* AppMenu::makeMainMenu(Commands commands)
{
    auto* bar = new QMenuBar;
    const QString name = applicationName();
    QMenu* app = bar->addMenu(name);
    // Lives as long as the menu bar.
    auto* about = new kit::AboutWindowController(bar);
    app->addAction(QStringLiteral("About ") + name, about, &kit::AboutWindowController::showAbout);
    app->addSeparator();
    auto run = [](std::function<void()> command) {
        return [command = std::move(command)] {
            if (command)
                command();
        };
    };
    auto later = [chosen = commands.chosen](std::function<void()> command) {
        return [chosen, command = std::move(command)] {
            if (!command)
                return;
            if (chosen)
                chosen();
            tolvane::mainAfter(0.1, command);
        };
    };
    app->addAction(QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), run(commands.showSettings));
    app->addAction(QStringLiteral("Check for Updates…"), run(commands.checkForUpdates));
    app->addSeparator();
    // Command is Ctrl here; Hide and Services have no counterpart on this desktop.
    QAction* quit = app->addAction(QStringLiteral("Quit ") + name, QKeySequence(Qt::CTRL | Qt::Key_Q), later(commands.quit));
    new QuitKeyAnywhere(quit);

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    auto forward = [](QKeySequence::StandardKey key) {
        return [key] {
            if (QWidget* w = QApplication::focusWidget()) {
                const QKeySequence seq(key);
                if (seq.isEmpty())
                    return;
                QKeyEvent press(QEvent::KeyPress, seq[0].key(), seq[0].keyboardModifiers());
                QApplication::sendEvent(w, &press);
            }
        };
    };
    edit->addAction(QStringLiteral("Undo"), QKeySequence::Undo, forward(QKeySequence::Undo));
    edit->addAction(QStringLiteral("Redo"), QKeySequence::Redo, forward(QKeySequence::Redo));
    edit->addSeparator();
    edit->addAction(QStringLiteral("Cut"), QKeySequence::Cut, forward(QKeySequence::Cut));
    edit->addAction(QStringLiteral("Copy"), QKeySequence::Copy, forward(QKeySequence::Copy));
    edit->addAction(QStringLiteral("Paste"), QKeySequence::Paste, forward(QKeySequence::Paste));
    edit->addAction(QStringLiteral("Select All"), QKeySequence::SelectAll, forward(QKeySequence::SelectAll));

    QMenu* window = bar->addMenu(QStringLiteral("Window"));
    window->addAction(QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), later(commands.close));
    window->addAction(QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), [bar] {
        if (QWidget* w = bar->window())
            w->showMinimized();
    });
    window->addAction(QStringLiteral("Zoom"), [bar] {
        if (QWidget* w = bar->window())
            w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
    window->addSeparator();
    window->addAction(QStringLiteral("Enter Full Screen"), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F), [bar] {
        if (QWidget* w = bar->window())
            w->isFullScreen() ? w->showNormal() : w->showFullScreen();
    });

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    help->addAction(Localized::appMenuOpenWebsite(), [] { openWebsite(); });
    auto* logs = new LogExporter(bar);
    help->addAction(Localized::appMenuReportProblem(), [logs, bar] { logs->run(bar->window()); });
    help->addSeparator();
    // One report manager for the menu's life; each choice collects its own report.
    auto* reports = new SystemReportManager(commands.reportEnvironment, bar);
    auto* report = help->addAction(QStringLiteral("Export System Report…"), [reports, bar] { reports->generateReportWithSavePanel(bar->window()); });
    report->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    return bar;
}



void AppMenu::openWebsite()
{
    const QUrl url = buildUrl(MAVREL_PRODUCT_URL);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}


QString LogExport::predicate()
{
    const QString app = QLatin1String(AppIdentifiers::appName);
    return QStringLiteral("LOG_SUBSYSTEM=%1 + LOG_SUBSYSTEM=%2 + _COMM=%3 + _COMM=%4 PRIORITY=3 + _COMM=%4 PRIORITY=2")
        .arg(QLatin1String(AppIdentifiers::bundleIdentifier), QLatin1String(AppIdentifiers::daemonIdentifier),
             QLatin1String(AppIdentifiers::daemonName), app);
}

std::optional<QString> LogExport::writeArchive(const QStringList& lines, const QString& archivePath)
{
    const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    QFile::remove(archivePath);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString message = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return message;
    }
    auto fail = [&](zip_t* a) {
        const QString message = QString::fromUtf8(zip_strerror(a));
        zip_discard(a);
        QFile::remove(archivePath);
        return message;
    };
    if (zip_dir_add(archive, "MavrelLogs", ZIP_FL_ENC_UTF_8) < 0)
        return fail(archive);
    // libzip reads the buffer when the archive is closed; `text` outlives that.
    zip_source_t* source = zip_source_buffer(archive, text.constData(), zip_uint64_t(text.size()), 0);
    if (!source)
        return fail(archive);
    if (zip_file_add(archive, "MavrelLogs/MavrelLogs.log", source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return fail(archive);
    }
    if (zip_close(archive) < 0)
        return fail(archive);

    // Read it back: the entry must be there with the text's size and checksum intact.
    zip_t* check = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!check)
        return QStringLiteral("The archive could not be read back.");
    zip_stat_t st;
    zip_stat_init(&st);
    bool ok = zip_stat(check, "MavrelLogs/MavrelLogs.log", 0, &st) == 0 && st.size == zip_uint64_t(text.size());
    if (ok) {
        QByteArray back(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen(check, "MavrelLogs/MavrelLogs.log", 0);
        ok = f && zip_fread(f, back.data(), st.size) == zip_int64_t(st.size) && back == text;
        if (f)
            zip_fclose(f);
    }
    zip_discard(check);
    if (!ok) {
        QFile::remove(archivePath);
        return QStringLiteral("The archive did not hold the log.");
    }
    return std::nullopt;
}

std::optional<QString> LogExport::saveArchive(const QString& archivePath, const QString& destination)
{
    QFile source(archivePath);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    const QByteArray data = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return source.errorString();
    // The atomic writer: a failure (a full disk included) leaves any earlier file intact and is reported.
    const auto result = tolvane::files::writeUserDestination(destination, data);
    if (!result.ok())
        return result.message;
    return std::nullopt;
}

LogExporter::~LogExporter() { tasks_.cancelAndWait(); }

void LogExporter::run(QWidget* parent, std::function<QStringList()> fetch, std::function<QString()> chooseDestination)
{
    if (!confirm(parent, Localized::appMenuReportProblem(), Localized::appMenuReportProblemMessage(), Localized::appMenuSaveLogs()))
        return;
    QString destination;
    if (chooseDestination) {
        destination = chooseDestination();
    } else {
        destination = QFileDialog::getSaveFileName(parent, QString(), fileurl::savePanelPath(QStringLiteral("MavrelLogs.zip")),
                                                   QStringLiteral("Zip archive (*.zip)"));
    }
    if (destination.isEmpty())
        return;
    QPointer<QWidget> guard(parent);
    const bool hadParent = parent != nullptr;
    exportTo(destination, std::move(fetch), [guard, hadParent](std::optional<QString> error) {
        QWidget* parent = hadParent ? guard.data() : nullptr;
        if (error) {
            logError(QStringLiteral("Unable to save logs: ") + *error);
            alert(parent, Localized::generalErrorOccurred(), Localized::appMenuSaveLogsError(*error));
            return;
        }
        if (confirm(parent, Localized::appMenuLogsSaved(), Localized::appMenuSaveLogsSuccess(), Localized::appMenuVisitSupport())) {
            const QUrl url = buildUrl(MAVREL_SUPPORT_URL);
            if (url.isValid())
                QDesktopServices::openUrl(url);
        }
    });
}

void LogExporter::exportTo(const QString& destination, std::function<QStringList()> fetch, std::function<void(std::optional<QString> error)> finished)
{
    if (!fetch)
        fetch = [] { return tolvane::AppLogger::fetchLogs(LogExport::predicate(), 1, 1000); };
    QPointer<LogExporter> self(this);
    tasks_.start([self, fetch = std::move(fetch), destination, finished = std::move(finished)](const std::atomic<bool>& cancelled) {
        std::optional<QString> error;
        {
            // A private folder (mode 0700, unique name) keeps other users away from the archive; it goes before the
            // task ends.
            const QString runtime = SystemPaths::runtimeDir();
            QTemporaryDir dir((runtime.isEmpty() ? QDir::tempPath() : runtime) + QStringLiteral("/mavrel-logs-XXXXXX"));
            try {
                if (!dir.isValid())
                    throw std::runtime_error(dir.errorString().toStdString());
                const QStringList lines = fetch();
                const QString archive = dir.filePath(QStringLiteral("MavrelLogs.zip"));
                error = LogExport::writeArchive(lines, archive);
                // A quit while the journal was read writes nothing to the user's folder.
                if (!error && !cancelled)
                    error = LogExport::saveArchive(archive, destination);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
        }
        if (cancelled)
            return;
        tolvane::mainAsync([self, finished, error] {
            if (self && finished)
                finished(error);
        });
    });
}

} // namespace mavrel::shell
