#pragma once
// Where the machine description reads its facts: the registry and kernel-variable stand-ins of the platform
// layer, plus the few host facts that live in neither (machine name, host name, operating system, locale, files).
// The Linux form reads the real machine; the fixture form reads one JSON file, so a test can describe a whole
// machine of either system.
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SysctlSource.h"
#include "mavrel/platform/SystemRoot.h"
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mavrel {

struct OperatingSystemVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
};

class SystemHost {
public:
    virtual ~SystemHost() = default;

    // The machine field of the system identification record (up to 256 bytes, NUL padded); none when it fails.
    virtual std::optional<QByteArray> unameMachine() const = 0;
    // The host's user-visible name; none when the system has none.
    virtual std::optional<QString> localizedHostName() const = 0;
    // The computer name of the system configuration store; none when unset.
    virtual std::optional<QString> computerName() const = 0;

    // The other system's version numbers and its "Version 13.4.1 (Build 22F82)" text.
    virtual OperatingSystemVersion operatingSystemVersion() const = 0;
    virtual QString operatingSystemVersionString() const = 0;
    // Linux: the distribution's pretty name and the kernel release, shown in place of the other system's name.
    // None on the other system, whose text is built from the version numbers.
    virtual std::optional<QString> linuxPrettyName() const = 0;
    virtual std::optional<QString> kernelRelease() const = 0;

    virtual QString homeDirectory() const = 0;
    // Folder of the system's marketing-name tables, ending in "/".
    virtual QString systemInformationResources() const = 0;
    // A resource of the application ("models", "plist"): a file path, or empty when there is none.
    virtual QString bundleResource(const QString& name, const QString& extension) const = 0;

    virtual QStringList preferredLanguages() const = 0;
    virtual std::optional<QString> regionCode() const = 0;
    virtual std::optional<QString> languageCode() const = 0;
};

struct SystemPlatform {
    std::shared_ptr<platform::Registry> registry;
    std::shared_ptr<const platform::SysctlSource> sysctl;
    std::shared_ptr<const SystemHost> host;

    // The running machine: the installed registry and sysctl stand-ins and the Linux host facts of their root.
    static SystemPlatform current();
    // The Linux stand-ins over another root (a fake sysfs/procfs tree). Host name, kernel release and architecture
    // come from the root's /proc/sys/kernel (or /etc/hostname), never from this machine.
    static SystemPlatform linux(const platform::SystemRoot& root);
    // A machine described by one JSON file: {"registry": <registry snapshot>, "sysctl": {...}, "host": {
    //   "machine", "hostName", "computerName", "osVersion": [major, minor, patch], "osVersionString",
    //   "prettyName", "kernel", "home", "systemInformationResources", "resources": {"models.plist": path},
    //   "languages": [...], "region", "language"}}; relative paths are taken from the file's folder.
    // Throws CodingError when the file is unreadable or malformed.
    static SystemPlatform fromFixtureFile(const QString& path);
    static SystemPlatform fromFixture(const tolvane::Json& description, const QString& baseFolder);
};

// The first service of a class whose properties hold one of the given pairs in the same text form (the
// registry's matching rule); none when nothing matches.
std::optional<platform::RegistryHandle> firstServiceMatching(platform::Registry& registry, const QString& className,
                                                             const tolvane::Json& matchingAny);

} // namespace mavrel
