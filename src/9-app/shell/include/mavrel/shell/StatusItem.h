#pragma once
// A status item of variable length whose button hosts a fixed placeholder view. Nothing in the program creates
// one: the menu-bar monitor makes and keeps its own items.
#include "mavrel/monitor/panels/MonitorRuntime.h"

#include "tolvane/Reactive.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace mavrel::shell {

// The placeholder content: red, designed 100 by 30 points.
class StatusItemPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit StatusItemPlaceholder(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {100, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The item's button: as wide as its content asks (variable length), with the content pinned to both sides at a
// height of 20 points, vertically centred. A press highlights the background; a click runs nothing.
class StatusItemButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int contentHeight = 20;
    explicit StatusItemButton(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    QSize sizeHint() const override;
    // Where the content sits in a button of `size`.
    static QRect contentRect(QSize size);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* content_;
};

class StatusItem {
public:
    // Adds one item to the host's status bar. Releasing the object leaves the item where it is.
    explicit StatusItem(StatusBarHost& host);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // The item's id in the host.
    const QUuid& item() const { return itemId_; }
    StatusItemButton* button() const { return button_; }
    tolvane::CancellableBag& cancellables() { return cancellables_; }

private:
    tolvane::CancellableBag cancellables_;
    QUuid itemId_;
    QPointer<StatusItemButton> button_; // the status bar may have taken it over
};

} // namespace mavrel::shell
