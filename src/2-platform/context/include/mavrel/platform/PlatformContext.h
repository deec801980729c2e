#pragma once
// The platform objects the program reads the machine through, all made from one system tree: the registry, the
// NVRAM store, the sysctl source and the SMC flags. A program makes them once at start-up and installs them:
//
//     mavrel::platform::installDefaults(mavrel::platform::SystemRoot());   // the real machine
//
// (`mavrel-inspect --root DIR` and the daemon's configured root install another tree the same way). Code that
// reads the machine takes what is installed at the time of the read, so a later install (a test's fixture tree)
// reaches every reader that did not keep an object of the earlier one.
#include "mavrel/platform/NvramStore.h"
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SysctlSource.h"
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/platform/smc/SmcMachine.h"

#include <memory>

namespace mavrel::platform {

struct PlatformContext {
    SystemRoot root;
    std::shared_ptr<Registry> registry;
    std::shared_ptr<NvramStore> nvram;
    std::shared_ptr<const SysctlSource> sysctl;
    SmcMachineFlags smc;

    // The Linux objects over `root`; the registry's options entry shows the same NVRAM store.
    static std::shared_ptr<const PlatformContext> makeLinux(const SystemRoot& root);
    // A captured machine: {"entries": [...registry...], "nvram": {...}, "sysctl": {...},
    // "smc": {"isAppleCPU": bool, "isLegacySMC": bool}}; a missing section reads as empty. Throws CodingError
    // when the file cannot be read or a section is malformed.
    static std::shared_ptr<const PlatformContext> makeFromSnapshotFile(const QString& file);
    static std::shared_ptr<const PlatformContext> makeFromSnapshot(const tolvane::Json& snapshot);
};

// Installs `context` for the process (and its root as SystemRoot::current()). Thread-safe.
void install(std::shared_ptr<const PlatformContext> context);
// The start-up call: the Linux objects over `root`, installed.
void installDefaults(const SystemRoot& root);
// What is installed. When a program reads before installing anything, the real machine's objects are installed
// then (and logged once).
std::shared_ptr<const PlatformContext> platformContext();

// Installs a context for the lifetime of a scope (tests), then puts the previous one back.
class ScopedPlatformContext {
public:
    explicit ScopedPlatformContext(std::shared_ptr<const PlatformContext> context);
    ~ScopedPlatformContext();
    ScopedPlatformContext(const ScopedPlatformContext&) = delete;
    ScopedPlatformContext& operator=(const ScopedPlatformContext&) = delete;

private:
    std::shared_ptr<const PlatformContext> previous_;
};

} // namespace mavrel::platform
