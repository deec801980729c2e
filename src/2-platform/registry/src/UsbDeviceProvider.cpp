// One USB device entry per device of /sys/bus/usb/devices.
#include "mavrel/platform/LinuxRegistry.h"

#include "ProviderSupport.h"
#include "mavrel/platform/SysFs.h"

namespace mavrel::platform {

using tolvane::Json;
namespace fs = sysfs;
using providers::dtDir;
using providers::readDeviceTreeText;
using providers::readNonEmpty;

namespace {

const QString usbDir = QStringLiteral("/sys/bus/usb/devices");

} // namespace

UsbDeviceProvider::UsbDeviceProvider(SystemRoot root) : root_(std::move(root)) {}

std::optional<Json> UsbDeviceProvider::readDevice(const SystemRoot& root, const QString& dir)
{
    auto readHex = [&](const char* file) -> std::optional<qint64> {
        auto t = readNonEmpty(root, dir + QLatin1Char('/') + QLatin1String(file));
        if (!t)
            return std::nullopt;
        bool ok = false;
        const qint64 v = t->toLongLong(&ok, 16);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    };
    const auto vendor = readHex("idVendor");
    const auto product = readHex("idProduct");
    if (!vendor || !product)
        return std::nullopt; // interfaces and other non-device entries
    Json d = Json::object();
    d["idVendor"] = *vendor;
    d["idProduct"] = *product;
    if (auto v = readHex("bcdDevice"))
        d["bcdDevice"] = *v;
    if (auto v = readHex("bDeviceClass"))
        d["bDeviceClass"] = *v;
    if (auto v = readHex("bDeviceSubClass"))
        d["bDeviceSubClass"] = *v;
    if (auto v = readHex("bDeviceProtocol"))
        d["bDeviceProtocol"] = *v;
    if (auto v = readNonEmpty(root, dir + QStringLiteral("/product"))) {
        d["USB Product Name"] = *v;
        d["kUSBProductString"] = *v;
    }
    if (auto v = readNonEmpty(root, dir + QStringLiteral("/manufacturer"))) {
        d["USB Vendor Name"] = *v;
        d["kUSBVendorString"] = *v;
    }
    if (auto v = readNonEmpty(root, dir + QStringLiteral("/serial"))) {
        d["USB Serial Number"] = *v;
        d["kUSBSerialNumberString"] = *v;
    }
    const auto bus = fs::readInt(root, dir + QStringLiteral("/busnum"));
    if (auto v = fs::readInt(root, dir + QStringLiteral("/devnum")))
        d["USB Address"] = *v;
    // The location: bus number in the top byte, then one nibble per hub port along the path.
    if (bus && *bus >= 0 && *bus < 256) {
        quint32 location = quint32(*bus) << 24;
        if (auto devpath = readNonEmpty(root, dir + QStringLiteral("/devpath")); devpath && *devpath != QLatin1String("0")) {
            int shift = 20;
            for (const QString& port : devpath->split(QLatin1Char('.'))) {
                bool ok = false;
                const int n = port.toInt(&ok);
                if (!ok || shift < 0)
                    break;
                location |= quint32(n & 0xF) << shift;
                shift -= 4;
            }
        }
        d["locationID"] = location;
    }
    if (auto speed = readNonEmpty(root, dir + QStringLiteral("/speed"))) {
        // Megabits per second → the speed classes low, full, high, super, super+, super+ 2x2.
        static const std::map<QString, int> classes{{QStringLiteral("1.5"), 0},   {QStringLiteral("12"), 1},
                                                    {QStringLiteral("480"), 2},   {QStringLiteral("5000"), 3},
                                                    {QStringLiteral("10000"), 4}, {QStringLiteral("20000"), 5}};
        if (auto it = classes.find(*speed); it != classes.end())
            d["Device Speed"] = it->second;
    }
    return d;
}

std::vector<RegistryNode> UsbDeviceProvider::enumerate() const
{
    std::vector<RegistryNode> out;
    for (const QString& entry : fs::listDir(root_, usbDir)) {
        if (entry.contains(QLatin1Char(':')))
            continue; // interface
        const QString dir = usbDir + QLatin1Char('/') + entry;
        auto props = readDevice(root_, dir);
        if (!props)
            continue;
        RegistryNode node;
        node.className = QStringLiteral("IOUSBHostDevice");
        node.superclasses = {QStringLiteral("IOUSBDevice"), QStringLiteral("IOService")};
        node.name = props->contains("USB Product Name") ? QString::fromStdString(props->at("USB Product Name").get<std::string>())
                                                        : entry;
        node.paths = {QStringLiteral("IOService:/IOUSBHostDevice/") + entry};
        node.parentPath = QStringLiteral("IODeviceTree:/");
        node.properties = *props;
        out.push_back(std::move(node));
    }
    return out;
}

} // namespace mavrel::platform
