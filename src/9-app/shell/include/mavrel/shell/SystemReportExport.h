#pragma once
// Turns a freshly collected system report into a PDF file for the user: the save flow of the Help menu and the
// quick flow into a private temporary folder. Collection, drawing and writing run off the GUI thread, as tasks of
// the manager that end with it; every text is fixed English.
#include "mavrel/report/SystemReportCollector.h"
#include "mavrel/report/SystemReportPDFGenerator.h"

#include "tolvane/Dispatch.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;
class QDialog;
class QFileDialog;

namespace mavrel::shell {

class SystemReportManager : public QObject {
public:
    // `environment` describes the machine for one collection; it is called on the collecting thread.
    explicit SystemReportManager(std::function<report::ReportEnvironment()> environment, QObject* parent = nullptr);
    // Cancels the exports still running and waits for them; their results are dropped.
    ~SystemReportManager() override;

    // The user's side of the save flow, on the GUI thread: where to save (none: cancelled), and what is shown once
    // it is saved or failed. The defaults are the save dialog, a notification with the file manager, an alert.
    struct SaveFlow {
        std::function<std::optional<QString>(QWidget* parent, const QString& suggestedName)> chooseDestination;
        std::function<void(QWidget* parent, const QString& path)> saved;
        std::function<void(QWidget* parent, const QString& message)> failed;
    };
    void setSaveFlow(SaveFlow flow) { flow_ = std::move(flow); }

    // "SystemReport_<model>_<yyyy-MM-dd_HHmmss>.pdf": the model's "," become "-", and only letters, digits, ".",
    // "_" and "-" are kept (the model comes from firmware text); "Mac" without a readable model.
    static QString reportFileName(const std::optional<QString>& model, const QDateTime& at);
    QString reportFileName() const;

    // Collect, ask where to save, write, announce; or show the error.
    void generateReportWithSavePanel(QWidget* parent);
    // A progress window, then the report in a private temporary folder with the choice to open or show it.
    void exportWithProgress(QWidget* parent);

    // Programmatic forms; they block their caller (never the GUI thread).
    std::optional<QByteArray> generateReport();
    report::PdfWriteResult generateReport(const QString& path);
    // The written file's path, or the error.
    std::pair<QString, report::PdfWriteResult> generateTemporaryReport();

    static QDialog* makeProgressWindow(QWidget* parent);
    // The save flow's dialog, not yet shown: titled "Save System Report", the message above the folder, PDF only,
    // the proposed name in the folder save dialogs open in.
    static QFileDialog* makeSaveDialog(QWidget* owner, const QString& suggestedName);
    static void showNotification(const QString& title, const QString& message);
    static void showErrorAlert(QWidget* parent, const QString& title, const QString& message);

private:
    report::SystemReport collect() const;
    // Collects on a task of this manager and hands the report to `done` on the GUI thread while this manager lives.
    void collectAsync(std::function<void(report::SystemReport)> done);
    // Draws and writes the report to the user's destination on a task, then calls the flow's saved or failed.
    void saveAsync(QWidget* parent, report::SystemReport r, const QString& path);

    std::function<report::ReportEnvironment()> environment_;
    SaveFlow flow_;
    // Last: joined before the rest of the manager goes.
    tolvane::TaskGroup tasks_;
};

} // namespace mavrel::shell
