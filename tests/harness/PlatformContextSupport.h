#pragma once
// Platform objects to install in one test: build a context, replace what the test needs, install it for a scope.
#include "mavrel/platform/PlatformContext.h"

#include <memory>

namespace platformtest {

// An empty machine (no registry entries, no variables, no sysctl values) with its parts open to replacement.
inline std::shared_ptr<mavrel::platform::PlatformContext> emptyMachine()
{
    return std::make_shared<mavrel::platform::PlatformContext>(
        *mavrel::platform::PlatformContext::makeFromSnapshot(tolvane::Json::object()));
}

// The Linux objects over a tree, open to replacement.
inline std::shared_ptr<mavrel::platform::PlatformContext> linuxMachine(const mavrel::platform::SystemRoot& root)
{
    return std::make_shared<mavrel::platform::PlatformContext>(*mavrel::platform::PlatformContext::makeLinux(root));
}

inline std::shared_ptr<mavrel::platform::PlatformContext> withRegistry(std::shared_ptr<mavrel::platform::Registry> registry)
{
    auto c = emptyMachine();
    c->registry = std::move(registry);
    return c;
}

inline std::shared_ptr<mavrel::platform::PlatformContext> withNvram(std::shared_ptr<mavrel::platform::NvramStore> store)
{
    auto c = emptyMachine();
    c->nvram = std::move(store);
    return c;
}

} // namespace platformtest
