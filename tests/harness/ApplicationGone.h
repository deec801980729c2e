#pragma once
// For a program that is ending. applicationGoneWithin, for a worker: waits until the application object has gone,
// at most `bound`, and says whether it went. A worker the application's end waits for never sees it go, however
// long the wait; one left running sees it as soon as it happens, however busy the machine.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <dirent.h>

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

// Whether no thread of this process bears `name` (as the kernel keeps it: its first 15 characters), waiting at most
// `bound` for it to go: a joined thread can stay listed for a moment while the kernel finishes its exit. Reads only
// /proc, so it can be asked after the application object and Qt's statics have gone.
inline bool threadGoneWithin(const std::string& name, std::chrono::milliseconds bound)
{
    const std::string kept = name.substr(0, 15);
    const auto listed = [&kept] {
        DIR* tasks = ::opendir("/proc/self/task");
        if (!tasks)
            return false;
        bool found = false;
        while (const dirent* task = ::readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            const std::string path = std::string("/proc/self/task/") + task->d_name + "/comm";
            if (std::FILE* comm = std::fopen(path.c_str(), "r")) {
                char line[32] = {};
                if (std::fgets(line, sizeof line, comm) && std::string(line).substr(0, std::string(line).find('\n')) == kept)
                    found = true;
                std::fclose(comm);
            }
        }
        ::closedir(tasks);
        return found;
    };
    const auto until = std::chrono::steady_clock::now() + bound;
    while (listed()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace mavreltest
