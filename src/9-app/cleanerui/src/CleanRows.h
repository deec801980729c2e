#pragma once
// The two row kinds of the results list: a group (check box, disclosure, icon, name, count, size) and an item
// (check box, icon, name with its path as tool tip, size).
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QToolButton;

namespace mavrel::cleanui {

class CleanGroupRowView : public QWidget {
    Q_OBJECT
public:
    struct Data {
        QString title;
        QString detail; // item count
        QString sizeText;
        QString iconName;
        int checkState = 0; // Qt::CheckState
        bool expanded = false;
        bool enabled = true;
        bool operator==(const Data&) const = default;
    };
    static constexpr double height = 46;
    CleanGroupRowView();
    void setup(const Data& data);
    std::function<void(bool)> toggled;
    std::function<void()> expandToggled;

private:
    int state_ = 0;
    QCheckBox* check_;
    QToolButton* disclosure_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* detail_;
    QLabel* size_;
};

class CleanItemRowView : public QWidget {
    Q_OBJECT
public:
    struct Data {
        QString title;
        QString sizeText;
        QString toolTip;
        QString iconName;
        bool checked = false;
        bool operator==(const Data&) const = default;
    };
    static constexpr double height = 34;
    CleanItemRowView();
    void setup(const Data& data);
    std::function<void(bool)> toggled;

private:
    QCheckBox* check_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* size_;
};

} // namespace mavrel::cleanui
