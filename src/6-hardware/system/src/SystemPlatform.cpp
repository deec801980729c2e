#include "mavrel/system/SystemPlatform.h"

#include "mavrel/RegistryLookup.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/SysFs.h"
#include "mavrel/platform/SystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include <sys/utsname.h>

#include <cstring>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;

namespace {

// "KEY=value" files (os-release, machine-info), with optional quotes.
std::optional<QString> keyValue(const QString& file, const QString& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    if (f.size() > 64 * 1024)
        return std::nullopt;
    const QString prefix = key + u'=';
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (!line.startsWith(prefix))
            continue;
        QString v = line.mid(prefix.size());
        if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        v.replace(QLatin1String("\\\""), QLatin1String("\""));
        v.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        if (v.isEmpty())
            return std::nullopt;
        return v;
    }
    return std::nullopt;
}

class LinuxHost final : public SystemHost {
public:
    explicit LinuxHost(platform::SystemRoot root) : root_(std::move(root)) {}

    std::optional<QByteArray> unameMachine() const override
    {
        QByteArray machine;
        if (root_.isRealMachine()) {
            struct utsname u;
            std::memset(&u, 0, sizeof u);
            if (::uname(&u) != 0)
                return std::nullopt;
            machine = QByteArray(u.machine, qsizetype(strnlen(u.machine, sizeof u.machine)));
        } else {
            machine = platform::sysfs::readText(root_, QStringLiteral("/proc/sys/kernel/arch")).value_or(QString()).toUtf8();
            if (machine.isEmpty())
                return std::nullopt;
        }
        // The same 64-bit ARM architecture under this system's name.
        if (machine == "aarch64")
            machine = "arm64";
        return machine;
    }

    std::optional<QString> localizedHostName() const override
    {
        if (auto pretty = keyValue(root_.path(QStringLiteral("/etc/machine-info")), QStringLiteral("PRETTY_HOSTNAME")))
            return pretty;
        // Another root describes another machine: its own files answer, never this machine's name.
        QString name;
        if (root_.isRealMachine()) {
            name = QSysInfo::machineHostName();
        } else {
            name = platform::sysfs::readText(root_, QStringLiteral("/proc/sys/kernel/hostname")).value_or(QString());
            if (name.isEmpty())
                name = platform::sysfs::readText(root_, QStringLiteral("/etc/hostname")).value_or(QString());
        }
        if (name.isEmpty())
            return std::nullopt;
        return name;
    }

    std::optional<QString> computerName() const override { return localizedHostName(); }

    OperatingSystemVersion operatingSystemVersion() const override { return {}; }
    QString operatingSystemVersionString() const override { return QString(); }

    std::optional<QString> linuxPrettyName() const override
    {
        if (auto v = keyValue(root_.path(QStringLiteral("/etc/os-release")), QStringLiteral("PRETTY_NAME")))
            return v;
        if (auto v = keyValue(root_.path(QStringLiteral("/usr/lib/os-release")), QStringLiteral("PRETTY_NAME")))
            return v;
        return std::nullopt;
    }

    std::optional<QString> kernelRelease() const override
    {
        if (!root_.isRealMachine()) {
            const auto release = platform::sysfs::readText(root_, QStringLiteral("/proc/sys/kernel/osrelease"));
            if (!release || release->isEmpty())
                return std::nullopt;
            return release;
        }
        struct utsname u;
        std::memset(&u, 0, sizeof u);
        if (::uname(&u) != 0)
            return std::nullopt;
        return QString::fromUtf8(u.release, qsizetype(strnlen(u.release, sizeof u.release)));
    }

    QString homeDirectory() const override { return QDir::homePath(); }
    QString systemInformationResources() const override
    {
        return QStringLiteral("/System/Applications/Utilities/System Information.app/Contents/Resources/");
    }
    QString bundleResource(const QString& name, const QString& extension) const override
    {
        const QString path = QStringLiteral(":/system/") + name + u'.' + extension;
        return QFileInfo::exists(path) ? path : QString();
    }

    QStringList preferredLanguages() const override { return QLocale().uiLanguages(); }
    std::optional<QString> regionCode() const override
    {
        const auto t = QLocale().territory();
        if (t == QLocale::AnyTerritory)
            return std::nullopt;
        return QLocale::territoryToCode(t);
    }
    std::optional<QString> languageCode() const override
    {
        const auto l = QLocale().language();
        if (l == QLocale::AnyLanguage || l == QLocale::C)
            return std::nullopt;
        return QLocale::languageToCode(l);
    }

private:
    platform::SystemRoot root_;
};

std::optional<QString> optText(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected text for host key \"") + key + "\"");
    return QString::fromStdString(it->get<std::string>());
}

class FixtureHost final : public SystemHost {
public:
    FixtureHost(const Json& j, const QString& base)
    {
        if (!j.is_object())
            throw CodingError(CodingError::Kind::typeMismatch, "Expected the host description to be an object");
        machine_ = optText(j, "machine");
        hostName_ = optText(j, "hostName");
        computerName_ = optText(j, "computerName");
        if (auto it = j.find("osVersion"); it != j.end() && it->is_array() && it->size() == 3) {
            version_ = {(*it)[0].get<qint64>(), (*it)[1].get<qint64>(), (*it)[2].get<qint64>()};
        }
        versionString_ = optText(j, "osVersionString").value_or(QString());
        prettyName_ = optText(j, "prettyName");
        kernel_ = optText(j, "kernel");
        auto resolve = [&base](const QString& p) { return QDir::isAbsolutePath(p) || p.startsWith(u':') ? p : base + u'/' + p; };
        home_ = resolve(optText(j, "home").value_or(QStringLiteral("home")));
        sysInfo_ = resolve(optText(j, "systemInformationResources").value_or(QStringLiteral("SystemInformation"))) + u'/';
        if (auto it = j.find("resources"); it != j.end() && it->is_object())
            for (auto r = it->begin(); r != it->end(); ++r)
                resources_[QString::fromStdString(r.key())] = resolve(QString::fromStdString(r.value().get<std::string>()));
        if (auto it = j.find("languages"); it != j.end() && it->is_array())
            for (const auto& l : *it)
                languages_.append(QString::fromStdString(l.get<std::string>()));
        region_ = optText(j, "region");
        language_ = optText(j, "language");
    }

    std::optional<QByteArray> unameMachine() const override
    {
        return machine_ ? std::optional<QByteArray>(machine_->toLatin1()) : std::nullopt;
    }
    std::optional<QString> localizedHostName() const override { return hostName_; }
    std::optional<QString> computerName() const override { return computerName_; }
    OperatingSystemVersion operatingSystemVersion() const override { return version_; }
    QString operatingSystemVersionString() const override { return versionString_; }
    std::optional<QString> linuxPrettyName() const override { return prettyName_; }
    std::optional<QString> kernelRelease() const override { return kernel_; }
    QString homeDirectory() const override { return home_; }
    QString systemInformationResources() const override { return sysInfo_; }
    QString bundleResource(const QString& name, const QString& extension) const override
    {
        auto it = resources_.find(name + u'.' + extension);
        if (it != resources_.end())
            return it->second;
        // Without an entry the library's own lists answer, as they do for the running program.
        const QString path = QStringLiteral(":/system/") + name + u'.' + extension;
        return QFileInfo::exists(path) ? path : QString();
    }
    QStringList preferredLanguages() const override { return languages_; }
    std::optional<QString> regionCode() const override { return region_; }
    std::optional<QString> languageCode() const override { return language_; }

private:
    std::optional<QString> machine_, hostName_, computerName_, prettyName_, kernel_, region_, language_;
    OperatingSystemVersion version_;
    QString versionString_, home_, sysInfo_;
    std::map<QString, QString> resources_;
    QStringList languages_;
};

} // namespace

SystemPlatform SystemPlatform::current()
{
    const auto installed = platform::platformContext();
    return SystemPlatform{installed->registry, installed->sysctl, std::make_shared<LinuxHost>(installed->root)};
}

SystemPlatform SystemPlatform::linux(const platform::SystemRoot& root)
{
    return SystemPlatform{platform::Registry::makeLinux(root), std::make_shared<platform::LinuxSysctl>(root),
                          std::make_shared<LinuxHost>(root)};
}

SystemPlatform SystemPlatform::fromFixture(const Json& d, const QString& baseFolder)
{
    if (!d.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected a machine description object");
    SystemPlatform p;
    p.registry = platform::Registry::makeFromSnapshot(d.contains("registry") ? d["registry"] : Json{{"entries", Json::array()}});
    p.sysctl = platform::FixtureSysctl::fromJson(d.contains("sysctl") ? d["sysctl"] : Json::object());
    p.host = std::make_shared<FixtureHost>(d.contains("host") ? d["host"] : Json::object(), baseFolder);
    return p;
}

SystemPlatform SystemPlatform::fromFixtureFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot read machine description " + path.toStdString());
    Json d;
    try {
        d = Json::parse(f.readAll().toStdString());
    } catch (const Json::exception& e) {
        throw CodingError(CodingError::Kind::dataCorrupted, std::string("Malformed machine description: ") + e.what());
    }
    return fromFixture(d, QFileInfo(path).absolutePath());
}

std::optional<platform::RegistryHandle> firstServiceMatching(platform::Registry& registry, const QString& className,
                                                             const Json& matchingAny)
{
    if (!matchingAny.is_object() || matchingAny.empty())
        return std::nullopt;
    for (auto service : registry.servicesMatching(className)) {
        auto p = registry.properties(service);
        if (!p || !p->is_object() || p->empty())
            continue;
        for (auto it = matchingAny.begin(); it != matchingAny.end(); ++it) {
            auto found = p->find(it.key());
            if (found != p->end() && IOKit::matchText(*found) == IOKit::matchText(it.value()))
                return service;
        }
    }
    return std::nullopt;
}

} // namespace mavrel
