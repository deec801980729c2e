#pragma once
// Shared by the page tests: an event-loop wait and runners that keep background work in the test's hands.
#include "mavrel/optimizerui/Background.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <deque>
#include <functional>

namespace optimizeruitest {

inline bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

inline void pumpEvents(int ms = 30)
{
    QDeadlineTimer deadline(ms);
    // At least once, however late this thread runs.
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (!deadline.hasExpired());
}

// Work runs when the test says so: a request can be held "in flight".
struct HeldRunner {
    std::deque<std::function<void()>> queue;
    mavrel::optimizerui::BackgroundRunner runner()
    {
        return [this](std::function<void()> w) { queue.push_back(std::move(w)); };
    }
    void runAll()
    {
        while (!queue.empty()) {
            auto w = std::move(queue.front());
            queue.pop_front();
            w();
        }
    }
};

inline mavrel::optimizerui::BackgroundRunner inlineRunner()
{
    return [](std::function<void()> w) { w(); };
}

} // namespace optimizeruitest
