// The platform expert entry: the machine from DMI or the device tree.
#include "mavrel/platform/LinuxRegistry.h"

#include "ProviderSupport.h"
#include "mavrel/platform/SysFs.h"

#include <QDate>

namespace mavrel::platform {

using tolvane::Json;
namespace fs = sysfs;
using providers::dtDir;
using providers::readDeviceTreeText;
using providers::readNonEmpty;

namespace {

const QString dmiDir = QStringLiteral("/sys/class/dmi/id");

// DMI fills unset fields with placeholders; those are no information.
bool isPlaceholder(const QString& v)
{
    // Compared as a whole value, trimmed and without regard to case: "DEFAULT STRING" is dropped,
    // "Default string 2" is kept.
    static const QStringList junk{QStringLiteral("To be filled by O.E.M."), QStringLiteral("To Be Filled By O.E.M."),
                                  QStringLiteral("Default string"),         QStringLiteral("System Product Name"),
                                  QStringLiteral("System Serial Number"),   QStringLiteral("Not Specified"),
                                  QStringLiteral("Not Applicable"),         QStringLiteral("None"),
                                  QStringLiteral("0123456789"),             QStringLiteral("Type1ProductConfigId")};
    return v.trimmed().isEmpty() || junk.contains(v.trimmed(), Qt::CaseInsensitive);
}

// Missing, empty and placeholder fields all come back as nullopt, which lets callers chain their
// fallbacks with a plain test.
std::optional<QString> readDmi(const SystemRoot& root, const QString& field)
{
    auto v = readNonEmpty(root, dmiDir + QLatin1Char('/') + field);
    if (!v || isPlaceholder(*v))
        return std::nullopt;
    return v;
}

// The name becomes a part of the entry's path, where a slash would start a new level: "A/B" turns
// into "A_B".
QString safeName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

} // namespace

PlatformExpertProvider::PlatformExpertProvider(SystemRoot root) : root_(std::move(root)) {}

// The device tree model is tried first, then the DMI product name. The class name is the last
// resort, so there is always a usable path.
QString PlatformExpertProvider::entryName(const SystemRoot& root)
{
    if (auto model = readDeviceTreeText(root, dtDir + QStringLiteral("/model")))
        return safeName(*model);
    if (auto product = readDmi(root, QStringLiteral("product_name")))
        return safeName(*product);
    return QStringLiteral("IOPlatformExpertDevice");
}

std::vector<RegistryNode> PlatformExpertProvider::enumerate() const
{
    RegistryNode node;
    node.className = QStringLiteral("IOPlatformExpertDevice");
    node.superclasses = {QStringLiteral("IOService")};
    node.name = entryName(root_);
    // The order matters: the registry identifies an entry by its first path, so the handle does
    // not depend on the model name. The other providers' top entries also name this plane root as
    // their parent.
    node.paths = {QStringLiteral("IODeviceTree:/"), QStringLiteral("IOService:/") + node.name};
    Json& p = node.properties;

    const auto dtModel = readDeviceTreeText(root_, dtDir + QStringLiteral("/model"));
    const auto product = readDmi(root_, QStringLiteral("product_name"));
    // Here the DMI product name goes before the device tree model, the reverse of entryName, so
    // with both present the entry's name and its model property can differ.
    if (auto model = product ? product : dtModel) {
        p["model"] = registryCString(*model);
        p["product-name"] = registryCString(*model);
    }
    // The device tree is consulted only when DMI gives no usable vendor.
    if (auto vendor = readDmi(root_, QStringLiteral("sys_vendor")))
        p["manufacturer"] = registryCString(*vendor);
    else if (auto compatible = readDeviceTreeText(root_, dtDir + QStringLiteral("/compatible"))) {
        // "vendor,board": the vendor part names the maker.
        const QString maker = compatible->section(QLatin1Char(','), 0, 0);
        // Only the first compatible text is looked at: "acme,board1" gives "acme", while a text
        // without a comma names no maker and sets nothing.
        if (!maker.isEmpty() && compatible->contains(QLatin1Char(',')))
            p["manufacturer"] = registryCString(maker);
    }
    if (auto v = readDmi(root_, QStringLiteral("product_version")))
        p["version"] = registryCString(*v);
    if (auto board = readDmi(root_, QStringLiteral("board_name")))
        p["board-id"] = registryCString(*board);
    if (auto family = readDmi(root_, QStringLiteral("product_family")))
        p["product-family"] = registryCString(*family);
    if (auto chassis = fs::readInt(root_, dmiDir + QStringLiteral("/chassis_type")))
        p["chassis-type"] = *chassis;
    // Serials and the UUID are readable by root only: absent for everyone else.
    auto serial = readDmi(root_, QStringLiteral("product_serial"));
    // Also reached when the DMI serial exists but is a placeholder or cannot be read by this user.
    if (!serial)
        serial = readDeviceTreeText(root_, dtDir + QStringLiteral("/serial-number"));
    // The serial and the UUID are stored as plain values, unlike the neighbouring texts, which
    // registryCString turns into NUL-terminated bytes. Readers have to tell the two forms apart.
    if (serial)
        p["IOPlatformSerialNumber"] = *serial;
    if (auto uuid = readDmi(root_, QStringLiteral("product_uuid")))
        p["IOPlatformUUID"] = uuid->toUpper();
    if (auto board = readDmi(root_, QStringLiteral("board_serial")))
        p["mlb-serial-number"] = registryCString(*board);
    return {node};
}

} // namespace mavrel::platform
