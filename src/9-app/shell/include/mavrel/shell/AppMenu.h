#pragma once
// The main menu and its own commands, and the problem report's log export.
#include <tolvane/Dispatch.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMenuBar;
class QWidget;

namespace mavrel::report {
struct ReportEnvironment;
}

namespace mavrel::shell {

namespace AppMenu {
// What the menu's own commands do; the program's start-up gives them. Quit and Close run a moment later, after
// the menu has closed; `chosen` runs at once as either is chosen, for what must not wait for them. Quit's key works
// wherever the keyboard is in the program, in a sheet or a dialog too. An empty command does nothing.
struct Commands {
    std::function<void()> showSettings;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
    std::function<void()> close;
    std::function<void()> chosen;
    // What the system report reads; the start-up gives the machine's models once they exist.
    std::function<report::ReportEnvironment()> reportEnvironment;
};
// A new main menu, owned by the caller until the main window takes it.
QMenuBar* makeMainMenu(Commands commands);
void openWebsite();
// The application's name in its menu ("App" when unknown).
QString applicationName();
} // namespace AppMenu

namespace LogExport {
// Journal matches for the application's and the daemon's entries and the application's errors and faults.
QString predicate();
// Writes `lines` as MavrelLogs/MavrelLogs.log into a zip archive at `archivePath` and reads the archive back
// to check it. Returns the error text, or nothing on success.
std::optional<QString> writeArchive(const QStringList& lines, const QString& archivePath);
// Replaces whatever is at `destination` with the archive. Returns the error text, or nothing.
std::optional<QString> saveArchive(const QString& archivePath, const QString& destination);
} // namespace LogExport

// The flow behind "Report A Problem": asks, chooses where, then reads the journal and writes the archive on a task
// of its own, which ends with it (cancelled and joined, its result dropped).
class LogExporter : public QObject {
public:
    explicit LogExporter(QObject* parent = nullptr) : QObject(parent) {}
    ~LogExporter() override;
    // `fetch` gives the log lines (the journal's unless given), `chooseDestination` the target file (a save
    // dialog unless given).
    void run(QWidget* parent, std::function<QStringList()> fetch = {}, std::function<QString()> chooseDestination = {});
    // The part after the questions: the archive is made and saved to `destination` off the GUI thread, then
    // `finished` hears the error (nothing on success) on the GUI thread while this exporter lives.
    void exportTo(const QString& destination, std::function<QStringList()> fetch, std::function<void(std::optional<QString> error)> finished);
    // Exports started and not yet finished.
    int running() const { return tasks_.running(); }

private:
    tolvane::TaskGroup tasks_;
};

} // namespace mavrel::shell
