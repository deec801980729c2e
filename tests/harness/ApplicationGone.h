#pragma once
// For a worker in a program that is ending: waits until the application object has gone, at most `bound`, and
// says whether it went. A worker the application's end waits for never sees it go, however long the wait; one
// left running sees it as soon as it happens, however busy the machine.
#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace mavreltest {

inline bool applicationGoneWithin(std::chrono::milliseconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (QCoreApplication::instance()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace mavreltest
