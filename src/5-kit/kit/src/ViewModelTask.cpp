/*
 * Runs an operation on a pool thread and, if it throws, logs the error and shows an alert on the
 * application's thread. The alert goes to the presenter set for the process, or to a message box
 * when there is none.
 */
#include "mavrel/kit/Task.h"
#include "mavrel/kit/ViewModel.h"

#include "tolvane/Log.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent>

#include <mutex>

namespace mavrel::kit {

ViewModel::ViewModel(tolvane::Scheduler& scheduler, QObject* parent) : QObject(parent), scheduler_(scheduler) {}

namespace {
std::mutex g_presenterMutex;
std::function<void(const ErrorAlertText&, QWidget*)> g_presenter;

void presentAlert(const ErrorAlertText& text, QWidget* parent)
{
    std::function<void(const ErrorAlertText&, QWidget*)> presenter;
    {
        std::lock_guard lock(g_presenterMutex);
        // Copied under the lock and called outside it, so a presenter may itself call
        // setErrorAlertPresenter() without a deadlock.
        presenter = g_presenter;
    }
    if (presenter) {
        presenter(text, parent);
        return;
    }
    QMessageBox box(QMessageBox::Warning, text.title, text.message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

ErrorAlertText errorAlertText(const std::exception& error)
{
    if (auto* described = dynamic_cast<const tolvane::DescribedError*>(&error))
        return {described->localizedDescription(), described->caseDescription()};
    return {QString::fromUtf8(error.what()), QString()};
}

void setErrorAlertPresenter(std::function<void(const ErrorAlertText&, QWidget*)> presenter)
{
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}

// The future finishes normally after a caught std::exception, so waiting on it doesn't tell
// whether the operation failed.
QFuture<void> withErrorAlert(std::function<void()> operation, QWidget* parent)
{
    QPointer<QWidget> weakParent(parent);
    return QtConcurrent::run([operation = std::move(operation), weakParent] {
        try {
            operation();
        } catch (const std::exception& error) {
            logError(error, tolvane::SourceLocation(__FILE__, "withErrorAlert(_:)", 18));
            const ErrorAlertText text = errorAlertText(error);
            auto* app = QCoreApplication::instance();
            // Without an application object there is no event loop to show the alert, and the log
            // entry is all that remains.
            if (!app)
                return;
            // If the parent was destroyed in the meantime, data() gives null and the alert appears
            // without a parent.
            QMetaObject::invokeMethod(app, [text, weakParent] { presentAlert(text, weakParent.data()); }, Qt::QueuedConnection);
        }
    });
}

} // namespace mavrel::kit
