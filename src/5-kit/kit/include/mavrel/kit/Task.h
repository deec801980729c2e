#pragma once
// Starts work off the interface thread; an error it throws is logged and shown in a standard alert.
#include <QFuture>

#include <functional>

class QWidget;

namespace mavrel::kit {

// Runs `operation` on the thread pool. A thrown error is logged once and then shown to the user in a modal
// alert (on the interface thread, over `parent`). The returned future itself never fails.
QFuture<void> withErrorAlert(std::function<void()> operation, QWidget* parent = nullptr);

// The alert the kit shows for an error (exposed so the text can be checked): title and message.
struct ErrorAlertText {
    QString title;
    QString message;
};
ErrorAlertText errorAlertText(const std::exception& error);
// Where the alert goes; tests replace it to see the alert without a modal loop.
void setErrorAlertPresenter(std::function<void(const ErrorAlertText&, QWidget* parent)> presenter);

} // namespace mavrel::kit
