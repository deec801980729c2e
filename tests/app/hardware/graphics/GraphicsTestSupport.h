#pragma once
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/platform/graphics/Graphics.h"

#include <QString>

namespace graphicstest {

inline QString fixtures() { return QStringLiteral(MAVREL_FIXTURES_DIR "/graphics"); }

// The fixture machine as the process's system root and shared registry, for one test.
struct FixtureMachine {
    mavrel::platform::ScopedSystemRoot root{mavrel::platform::SystemRoot(fixtures() + QStringLiteral("/machine"))};
    FixtureMachine()
    {
        mavrel::platform::graphics::registerGraphicsRegistryProvider();
        mavrel::platform::Registry::setShared(mavrel::platform::Registry::makeLinux(mavrel::platform::SystemRoot::current()));
    }
    ~FixtureMachine() { mavrel::platform::Registry::setShared(nullptr); }
};

} // namespace graphicstest
