#include "mavrel/platform/PlatformContext.h"

#include "tolvane/CodableDictionary.h"
#include "tolvane/Log.h"

#include <QFile>

#include <mutex>

namespace mavrel::platform {

using tolvane::CodingError;
using tolvane::Json;

namespace {
std::mutex& installedMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<const PlatformContext>& installedSlot()
{
    static std::shared_ptr<const PlatformContext> slot;
    return slot;
}
} // namespace

std::shared_ptr<const PlatformContext> PlatformContext::makeLinux(const SystemRoot& root)
{
    auto c = std::make_shared<PlatformContext>();
    c->root = root;
    c->nvram = std::make_shared<FileNvramStore>(root);
    c->registry = Registry::makeLinux(root, c->nvram);
    c->sysctl = std::make_shared<LinuxSysctl>(root);
    c->smc = detectSmcMachineFlags(root);
    return c;
}

std::shared_ptr<const PlatformContext> PlatformContext::makeFromSnapshot(const Json& snapshot)
{
    if (!snapshot.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "A machine snapshot must be an object");
    auto c = std::make_shared<PlatformContext>();
    c->registry = Registry::makeFromSnapshot(snapshot.contains("entries") ? snapshot : Json{{"entries", Json::array()}});
    const Json nvram = snapshot.contains("nvram") ? Registry::decodeValue(snapshot.at("nvram")) : Json::object();
    if (!nvram.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "The snapshot's \"nvram\" must be an object");
    c->nvram = std::make_shared<MemoryNvramStore>(nvram);
    c->sysctl = FixtureSysctl::fromJson(snapshot.contains("sysctl") ? snapshot.at("sysctl") : Json::object());
    if (snapshot.contains("smc")) {
        const Json& smc = snapshot.at("smc");
        c->smc.isAppleCPU = tolvane::coding::decodeIfPresent<bool>(smc, "isAppleCPU").value_or(false);
        c->smc.isLegacySMC = tolvane::coding::decodeIfPresent<bool>(smc, "isLegacySMC").value_or(false);
    }
    return c;
}

std::shared_ptr<const PlatformContext> PlatformContext::makeFromSnapshotFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot read the snapshot " + file.toStdString());
    const QByteArray bytes = f.readAll();
    const Json j = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (j.is_discarded())
        throw CodingError(CodingError::Kind::dataCorrupted, "The snapshot " + file.toStdString() + " is not JSON");
    return makeFromSnapshot(j);
}

void install(std::shared_ptr<const PlatformContext> context)
{
    if (!context)
        return;
    SystemRoot::setCurrent(context->root);
    std::lock_guard lock(installedMutex());
    installedSlot() = std::move(context);
}

void installDefaults(const SystemRoot& root) { install(PlatformContext::makeLinux(root)); }

std::shared_ptr<const PlatformContext> platformContext()
{
    {
        std::lock_guard lock(installedMutex());
        if (installedSlot())
            return installedSlot();
    }
    // Made outside the lock: detection reads files. Two first readers may both make one; the first stays.
    auto made = PlatformContext::makeLinux(SystemRoot());
    std::lock_guard lock(installedMutex());
    if (!installedSlot()) {
        logWarn(QStringLiteral("No platform objects installed at start-up; reading the real machine"));
        SystemRoot::setCurrent(made->root);
        installedSlot() = std::move(made);
    }
    return installedSlot();
}

ScopedPlatformContext::ScopedPlatformContext(std::shared_ptr<const PlatformContext> context)
{
    {
        std::lock_guard lock(installedMutex());
        previous_ = installedSlot();
    }
    install(std::move(context));
}

ScopedPlatformContext::~ScopedPlatformContext()
{
    std::lock_guard lock(installedMutex());
    installedSlot() = previous_;
    SystemRoot::setCurrent(previous_ ? previous_->root : SystemRoot());
}

} // namespace mavrel::platform
