/*
 * Collects a system report, writes it as a PDF and tells the user how it went. The slow work runs
 * in tasks owned by the manager, and each result returns to the main thread through mainAsync
 * before any widget is touched. One path collects first, then asks for a destination and saves
 * there; the other shows a progress window, writes into a folder of the program's own and offers
 * to open the result. The destructor waits for the tasks, while callbacks already queued check a
 * QPointer, since they can run after the manager is gone.
 */
#include "mavrel/shell/SystemReportExport.h"

#include "mavrel/kit/FittedWindow.h"
#include "mavrel/kit/Screens.h"
#include "mavrel/support/FileUrl.h"
#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/SystemPlatform.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace mavrel::shell {

using report::PdfWriteResult;
using report::SystemReport;

SystemReportManager::SystemReportManager(std::function<report::ReportEnvironment()> environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    // The three steps that meet the user are replaceable functions; these are the defaults. The
    // code that calls them tests each one first, so an empty one is skipped.
    flow_.chooseDestination = [](QWidget* owner, const QString& suggested) -> std::optional<QString> {
        std::unique_ptr<QFileDialog> dialog(makeSaveDialog(owner, suggested));
        // Cancelling gives no path, which ends the export without a message.
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return std::nullopt;
        return dialog->selectedFiles().constFirst();
    };
    flow_.saved = [](QWidget*, const QString& path) {
        showNotification(QStringLiteral("Report Exported"), QStringLiteral("System report saved successfully to ") + QFileInfo(path).fileName());
        kit::screens::showInFileManager(path);
    };
    flow_.failed = [](QWidget* owner, const QString& message) {
        showErrorAlert(owner, QStringLiteral("Export Failed"), QStringLiteral("Failed to save system report: ") + message);
    };
}

// Tasks use `this` directly, so they must have ended before the members are destroyed.
SystemReportManager::~SystemReportManager() { tasks_.cancelAndWait(); }

// The model "Mac14,2" at 09:07:02 gives a name that starts with "SystemReport_Mac14-2_" and ends
// with "_090702.pdf". The time is written without colons, and its seconds keep reports made in
// different seconds apart.
QString SystemReportManager::reportFileName(const std::optional<QString>& model, const QDateTime& at)
{
    QString name = model.value_or(QString());
    name.replace(QLatin1Char(','), QLatin1Char('-'));
    // The comma has to be turned into a dash before this, or it would be dropped and "Mac14,2"
    // would read "Mac142". Slashes and spaces go too, so the model cannot add a folder to the
    // path.
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")));
    // Never a hidden file or a name made of dots alone.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Reached when there is no model, or when nothing of it survived the filtering.
    if (name.isEmpty())
        name = QStringLiteral("Mac");
    return QStringLiteral("SystemReport_") + name + QLatin1Char('_') + at.toString(QStringLiteral("yyyy-MM-dd_HHmmss"))
        + QStringLiteral(".pdf");
}

QString SystemReportManager::reportFileName() const
{
    const auto platform = SystemPlatform::current();
    std::optional<QString> model;
    // Without a sysctl source the model stays empty and the name falls back to "Mac".
    if (platform.sysctl)
        model = SystemInfo::sysctlString(*platform.sysctl, QStringLiteral("hw.model"));
    return reportFileName(model, QDateTime::currentDateTime());
}

SystemReport SystemReportManager::collect() const
{
    // The environment is asked for anew at each collection, on whichever thread calls this; for
    // the asynchronous exports that is the task's, so the function given to the constructor must
    // be callable there.
    return report::SystemReportCollector(environment_()).collect();
}

// Calls done on the main thread, and only while the manager still exists; callers may therefore
// capture `this` in it. When the task is cancelled or the manager is gone, done is never called.
void SystemReportManager::collectAsync(std::function<void(SystemReport)> done)
{
    QPointer<SystemReportManager> self(this);
    tasks_.start([this, self, done = std::move(done)](const std::atomic<bool>& cancelled) mutable {
        // Shared, so that the callback can move the report out to done without copying it.
        auto r = std::make_shared<SystemReport>(collect());
        // Cancelling does not interrupt a collection; it only keeps the finished result from being
        // delivered.
        if (cancelled)
            return;
        tolvane::mainAsync([self, r, done = std::move(done)] {
            if (self)
                done(std::move(*r));
        });
    });
}

// Takes the report by value, because the task outlives this call. The flag is read only before
// writing: once the PDF is begun it is finished, even if the manager is waiting to go.
void SystemReportManager::saveAsync(QWidget* parent, SystemReport r, const QString& path)
{
    QPointer<SystemReportManager> self(this);
    // The owner may be closed while the file is written; the pointer then reads null and the
    // outcome is shown without a parent.
    QPointer<QWidget> owner(parent);
    tasks_.start([self, owner, r = std::move(r), path](const std::atomic<bool>& cancelled) {
        if (cancelled)
            return;
        // A generator of this export's own: a drawing keeps its page state in it.
        const PdfWriteResult written = report::SystemReportPDFGenerator().writePDF(r, path, report::SystemReportPDFGenerator::Destination::userChosen);
        const QString error = written.ok ? QString() : written.error;
        tolvane::mainAsync([self, owner, path, error] {
            if (!self)
                return;
            if (!error.isEmpty()) {
                if (self->flow_.failed)
                    self->flow_.failed(owner, error);
                return;
            }
            if (self->flow_.saved)
                self->flow_.saved(owner, path);
        });
    });
}

// The generateReport overloads collect and write on the calling thread, which waits until both are
// done.
std::optional<QByteArray> SystemReportManager::generateReport() { return report::SystemReportPDFGenerator().generatePDF(collect()); }

PdfWriteResult SystemReportManager::generateReport(const QString& path) { return report::SystemReportPDFGenerator().writePDF(collect(), path); }

// Returns the path along with the result, since the caller did not choose it. It shows no window,
// so it can run inside a task.
std::pair<QString, PdfWriteResult> SystemReportManager::generateTemporaryReport()
{
    const SystemReport r = collect();
    // A private folder of our own: the shared temporary folder is writable by everyone.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // A session without a runtime folder uses the cache folder instead.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString folder = base + QStringLiteral("/mavrel-reports");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString path = folder + QLatin1Char('/') + reportFileName();
    return {path, report::SystemReportPDFGenerator().writePDF(r, path)};
}

// The report is collected before the dialog opens, so the suggested name carries the time of
// asking and a cancelled dialog discards a finished report.
void SystemReportManager::generateReportWithSavePanel(QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    collectAsync([this, owner](SystemReport r) {
        const auto path = flow_.chooseDestination ? flow_.chooseDestination(owner, reportFileName()) : std::nullopt;
        if (!path)
            return;
        saveAsync(owner, std::move(r), *path);
    });
}

void SystemReportManager::exportWithProgress(QWidget* parent)
{
    QPointer<QDialog> progress = makeProgressWindow(parent);
    // Shown without exec(), so this method goes on to start the task and the window stays live
    // meanwhile.
    progress->show();
    progress->raise();
    QPointer<QWidget> owner(parent);
    QPointer<SystemReportManager> self(this);
    // The task belongs to this manager, which waits for it when it goes: `this` is alive while it runs.
    tasks_.start([this, self, progress, owner](const std::atomic<bool>& cancelled) {
        auto result = std::make_shared<std::pair<QString, PdfWriteResult>>(generateTemporaryReport());
        if (cancelled)
            return;
        tolvane::mainAsync([self, progress, owner, result] {
            // Comes before the test of self, so the window also goes when the manager went after
            // this was queued. The pointer is null if the window was already closed, as it deletes
            // itself then.
            if (progress)
                progress->deleteLater();
            if (!self)
                return;
            const auto& [path, written] = *result;
            if (!written.ok) {
                showErrorAlert(owner, QStringLiteral("Export Failed"), written.error);
                return;
            }
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Report Generated"), QStringLiteral("Report Generated"),
                            QMessageBox::NoButton, owner);
            box.setTextFormat(Qt::PlainText);
            box.setInformativeText(QStringLiteral("System report has been generated successfully."));
            QPushButton* open = box.addButton(QStringLiteral("Open Report"), QMessageBox::AcceptRole);
            QPushButton* show = box.addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
            box.addButton(QStringLiteral("Done"), QMessageBox::RejectRole);
            // Runs an event loop of its own, during which the manager may go; the code after it
            // uses only the local box and the path, which the shared result keeps alive.
            box.exec();
            if (box.clickedButton() == open)
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
            else if (box.clickedButton() == show)
                kit::screens::showInFileManager(path);
        });
    });
}

// The caller owns the dialog and runs it. An owner, if given, is also its Qt parent.
QFileDialog* SystemReportManager::makeSaveDialog(QWidget* owner, const QString& suggestedName)
{
    auto* dialog = new QFileDialog(owner, QStringLiteral("Save System Report"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // In the folder every save dialog of the program opens in, not the program's working folder.
    dialog->selectFile(fileurl::savePanelPath(suggestedName));
    // The message on a line of its own above the dialog's rows: beside the folder box it would take the room the
    // folder and the name need. A desktop's own dialog has no place for it and shows the title alone.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        // A grid layout cannot insert a row, so every item is taken out and put back one row
        // lower, with its column and spans unchanged.
        struct Placed {
            QLayoutItem* item;
            int row, column, rows, columns;
        };
        std::vector<Placed> placed;
        std::vector<int> stretches;
        for (int r = 0; r < grid->rowCount(); ++r)
            stretches.push_back(grid->rowStretch(r));
        while (grid->count() > 0) {
            Placed p{};
            // The position must be read before takeAt(), which removes the item and moves the next
            // one to index 0.
            grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
            p.item = grid->takeAt(0);
            placed.push_back(p);
        }
        auto* message = new QLabel(QStringLiteral("Choose where to save the system diagnostic report"), dialog);
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        grid->addWidget(message, 0, 0, 1, std::max(1, grid->columnCount()));
        for (const Placed& p : placed)
            grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
        // Stretches belong to row numbers, not to items, so they move down as well: what row 1 had
        // goes to row 2. The message row then gets none and stays as low as its text.
        for (int r = 0; r < int(stretches.size()); ++r)
            grid->setRowStretch(r + 1, stretches[size_t(r)]);
        grid->setRowStretch(0, 0);
    }
    // The list's columns are sized for a short date and type at the start: once the folder is read, each but the
    // name (which shortens long names in the middle) takes what its rows need, and the dialog widens to show
    // them, within the screen.
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    // These are internals of Qt's own dialog; where either is not found, the columns keep their
    // sizes.
    if (model && list) {
        auto widened = std::make_shared<bool>(false);
        // With the dialog as context the connection ends with it, so the raw pointers stay valid
        // in here.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [dialog, list, widened](const QString& path) {
            // The model reads other folders too (the way down to this one, the places beside it).
            if (QDir(path) != dialog->directory())
                return;
            QHeaderView* header = list->header();
            for (int column = 1; column < header->count(); ++column) {
                const int before = header->sectionSize(column);
                list->resizeColumnToContents(column);
                // Columns only grow: one 80 wide whose rows need 60 stays at 80, one that needs
                // 120 gets 120.
                if (header->sectionSize(column) < before)
                    header->resizeSection(column, before);
            }
            // The dialog is widened for the first folder only; moving to another one later leaves
            // the size the user sees or has set.
            if (*widened)
                return;
            *widened = true;
            int columns = 0;
            for (int column = 0; column < header->count(); ++column)
                if (!header->isSectionHidden(column))
                    columns += header->sectionSize(column);
            // With columns of 620 in a viewport of 540, the dialog grows by 80.
            const int missing = columns - list->viewport()->width();
            if (missing > 0)
                dialog->resize(kit::fittedWindowSize(dialog->size() + QSize(missing, 0), kit::availableScreenArea(dialog)));
        });
    }
    return dialog;
}

// The window hints leave a title bar without a close button. The size is fixed, so the children
// are placed by hand.
QDialog* SystemReportManager::makeProgressWindow(QWidget* parent)
{
    auto* window = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Generating Report"));
    window->setFixedSize(300, 100);
    auto* bar = new QProgressBar(window);
    bar->setRange(0, 0); // busy
    bar->setTextVisible(false);
    // The top is the height less the distance from the bottom less the bar's own height: 100 - 50
    // - 20 = 30. The label's is 100 - 20 - 20 = 60, which puts it below the bar.
    bar->setGeometry(100, 100 - 50 - 20, 100, 20);
    auto* label = new QLabel(QStringLiteral("Collecting system information..."), window);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(50, 100 - 20 - 20, 200, 20);
    return window;
}

void SystemReportManager::showNotification(const QString& title, const QString& message)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // Order and integer widths must match the signature of Notify: the 0 asks for a new
    // notification instead of replacing one, and -1 leaves the display time to the service.
    call << QCoreApplication::applicationName() << quint32(0) << QString() << title << message << QStringList() << hints << qint32(-1);
    // Fire and forget: without a notification service the saved file is still shown in the file manager.
    QDBusConnection::sessionBus().send(call);
}

void SystemReportManager::showErrorAlert(QWidget* parent, const QString& title, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, title, title, QMessageBox::Ok, parent);
    // Plain text, so that a path or system message containing markup characters appears as
    // written.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(message);
    box.exec();
}

} // namespace mavrel::shell

