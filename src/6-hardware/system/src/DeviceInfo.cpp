/*
 * Collects the machine's UUID, system version and model into one record and codes it as JSON.
 * DeviceInfo::current asks the registry first, and without a UUID there it returns nothing; the
 * version from the host and the model from sysctl are filled in only where those sources exist.
 * Decoding, in contrast, demands all three texts.
 */
#include "mavrel/system/DeviceInfo.h"

#include "mavrel/system/SystemInfo.h"

namespace mavrel {

QString DeviceInfo::formatVersion(const QString& systemName, qint64 major, qint64 minor, qint64 patch, const QString& versionString)
{
    // A patch of 0 is left out: 14, 5, 0 reads "14.5", while 14, 5, 1 reads "14.5.1".
    const QString patchPart = patch == 0 ? QString() : QStringLiteral(".") + QString::number(patch);
    const QString build = SystemInfo::operatingSystemBuild(versionString);
    return systemName + u' ' + QString::number(major) + u'.' + QString::number(minor) + patchPart + QStringLiteral(" (") + build + u')';
}

std::optional<DeviceInfo> DeviceInfo::current(const SystemPlatform& platform)
{
    if (!platform.registry)
        return std::nullopt;
    // The first platform device, as the registry lists them.
    const auto services = platform.registry->servicesMatching(QStringLiteral("IOPlatformExpertDevice"));
    if (services.empty())
        return std::nullopt;
    auto props = platform.registry->properties(services.front());
    // The tests run left to right, so props is dereferenced only once it is known to be set and to
    // hold an object.
    if (!props || !props->is_object() || !props->contains("IOPlatformUUID") || !(*props)["IOPlatformUUID"].is_string())
        return std::nullopt;
    DeviceInfo d;
    d.uuid = QString::fromStdString((*props)["IOPlatformUUID"].get<std::string>());
    if (platform.host) {
        const auto pretty = platform.host->linuxPrettyName();
        const auto kernel = platform.host->kernelRelease();
        // One of the two is enough; a missing name becomes "Linux" and a missing release "-".
        if (pretty || kernel) {
            // Linux: the distribution's name with the kernel release as its build.
            d.osVersion = pretty.value_or(QStringLiteral("Linux")) + QStringLiteral(" (") + kernel.value_or(QStringLiteral("-")) + u')';
        } else {
            const auto v = platform.host->operatingSystemVersion();
            d.osVersion = formatVersion(QStringLiteral("macOS"), v.major, v.minor, v.patch, platform.host->operatingSystemVersionString());
        }
    }
    if (platform.sysctl) {
        // A model value of 128 bytes or more is ignored, and model keeps its initial value.
        if (auto m = platform.sysctl->read(QStringLiteral("hw.model")); m && m->text.size() < 128) {
            // The value may carry a terminating NUL, which would otherwise end up inside the
            // string.
            const qsizetype nul = m->text.indexOf('\0');
            d.model = QString::fromUtf8(nul >= 0 ? m->text.left(nul) : m->text);
        }
    }
    return d;
}

QString DeviceInfo::debugDescription() const
{
    return QStringLiteral("DeviceInfo:\nUUID: ") + uuid + QStringLiteral("\nOS Version: ") + osVersion + QStringLiteral("\nModel: ") + model;
}

void to_json(tolvane::Json& j, const DeviceInfo& d)
{
    j = tolvane::Json{{"uuid", d.uuid.toStdString()}, {"osVersion", d.osVersion.toStdString()}, {"model", d.model.toStdString()}};
}

void from_json(const tolvane::Json& j, DeviceInfo& d)
{
    auto text = [&j](const char* key) {
        if (!j.is_object() || !j.contains(key) || !j.at(key).is_string())
            throw tolvane::Json::type_error::create(302, std::string("missing or non-text key ") + key, &j);
        return QString::fromStdString(j.at(key).get<std::string>());
    };
    d.uuid = text("uuid");
    d.osVersion = text("osVersion");
    d.model = text("model");
}

} // namespace mavrel
