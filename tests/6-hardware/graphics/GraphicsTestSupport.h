#pragma once
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/graphics/Graphics.h"

#include <QString>

namespace graphicstest {

inline QString fixtures() { return QStringLiteral(MAVREL_FIXTURES_DIR "/graphics"); }

inline std::shared_ptr<const mavrel::platform::PlatformContext> fixtureMachineContext()
{
    mavrel::platform::graphics::registerGraphicsRegistryProvider();
    return mavrel::platform::PlatformContext::makeLinux(mavrel::platform::SystemRoot(fixtures() + QStringLiteral("/machine")));
}

// The fixture machine's platform objects installed for one test.
struct FixtureMachine {
    mavrel::platform::ScopedPlatformContext installed{fixtureMachineContext()};
};

} // namespace graphicstest
