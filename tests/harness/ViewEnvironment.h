#pragma once
// The drawing environment of views in tests: a widget that counts the changes of it it is told of (the desktop's
// display options, a value of its surroundings), and the desktop's options put back as a test leaves.
#include "mavrel/support/ViewScheme.h"

#include <QEvent>
#include <QWidget>

struct EnvironmentTold : QWidget {
    explicit EnvironmentTold(QWidget* parent = nullptr) : QWidget(parent) {}
    int told = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == mavrel::environmentChangeEvent())
            ++told;
        return QWidget::event(e);
    }
};

struct DisplayOptionsRestored {
    ~DisplayOptionsRestored() { mavrel::setApplicationDisplayOptions({}); }
};
