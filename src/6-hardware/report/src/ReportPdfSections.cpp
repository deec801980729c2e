// The nine section renderers of the report PDF.
#include "mavrel/report/SystemReportPDFGenerator.h"

namespace mavrel::report {

namespace {
// Sizes are divided by 2 to the power 30 although the label says GB, so 1610612736 bytes prints as
// "1.5 GB". Every GB figure in the sections below uses this divisor.
constexpr double gibibyte = 1073741824.0;
QString gigabytes(qint64 bytes) { return QString::asprintf("%.1f GB", double(bytes) / gibibyte); }
QString decimal(qint64 v) { return QString::number(v); }
const ReportFont bodyFont{11, ReportFont::Weight::regular};
} // namespace

// All the section renderers share currentY_, the vertical position on the page. It falls as the
// page fills, because PDF coordinates grow upward. A renderer starts with its section header and
// ends by taking off sectionSpacing, which sets the next section apart. The order of the calls is
// therefore the order on paper.
void SystemReportPDFGenerator::drawIdentification(const SystemReport::MacIdentification& id)
{
    drawSectionHeader(QStringLiteral("System Identification"));
    drawRow(QStringLiteral("Model"), id.modelName);
    drawRow(QStringLiteral("Model Identifier"), id.modelIdentifier);
    drawRow(QStringLiteral("Serial Number"), id.serialNumber);
    drawRow(QStringLiteral("Hardware UUID"), id.hardwareUUID);
    // The extra gap belongs to the SMC row, so it is taken only when that row is drawn.
    if (id.smc) {
        currentY_ -= 10;
        drawRow(QStringLiteral("SMC Version"), id.smc->version);
    }
    currentY_ -= sectionSpacing;
}

void SystemReportPDFGenerator::drawProcessor(const SystemReport::ProcessorInfo& p)
{
    // The second argument is the height of what follows directly, here the CPU sub-heading and its
    // first row, so that the header is placed with them in mind. It has to be changed along with
    // the content below.
    drawSectionHeader(QStringLiteral("Processor Information"), subHeadingHeight + lineHeight);
    subHeading(QStringLiteral("CPU"), 13);
    const auto& cpu = p.cpu;
    drawRow(QStringLiteral("Processor"), cpu.name, 20);
    drawRow(QStringLiteral("Architecture"), cpu.architecture, 20);
    drawRow(QStringLiteral("Cores"), decimal(cpu.physicalCores) + QStringLiteral(" Physical, ") + decimal(cpu.logicalCores)
                                         + QStringLiteral(" Logical"), 20);
    // Both counts are needed for the row; a machine that knows just one of them, or neither, shows
    // the plain core totals alone.
    if (cpu.performanceCores && cpu.efficiencyCores)
        drawRow(QStringLiteral("Core Types"), decimal(*cpu.performanceCores) + QStringLiteral(" Performance, ")
                                                  + decimal(*cpu.efficiencyCores) + QStringLiteral(" Efficiency"), 20);
    if (cpu.frequency)
        drawRow(QStringLiteral("Base Frequency"), QString::asprintf("%.2f GHz", *cpu.frequency), 20);
    // The gap and the sub-heading are skipped together when there are no GPUs, so no bare
    // "Graphics" title is left.
    if (!p.gpu.empty()) {
        currentY_ -= 15;
        subHeading(QStringLiteral("Graphics"), 13);
        for (const auto& g : p.gpu) {
            drawRow(QStringLiteral("GPU"), g.name, 20);
            drawRow(QStringLiteral("Vendor"), g.vendor, 20);
            // Integer division gives whole MB, rounded down: 8589934592 bytes prints as "8192 MB".
            // Memory that machineGPUs left unset has no row.
            if (g.vram)
                drawRow(QStringLiteral("VRAM"), decimal(*g.vram / 1048576) + QStringLiteral(" MB"), 20);
        }
    }
    currentY_ -= sectionSpacing;
}

void SystemReportPDFGenerator::drawBattery(const SystemReport::BatteryInfo& b)
{
    drawSectionHeader(QStringLiteral("Battery Information"));
    if (b.cycleCount)
        drawRow(QStringLiteral("Cycle Count"), decimal(*b.cycleCount));
    if (b.health) {
        // Health is a fraction, so 0.85 prints as "85.0%" in yellow. Below 80 is red and 90 or
        // more is green. The colour follows the unrounded figure: 79.96 prints as "80.0%" and is
        // still red.
        const double percent = *b.health * 100;
        const QColor c = percent < 80 ? systemRed() : percent < 90 ? systemYellow() : systemGreen();
        statusLine(QStringLiteral("Battery Health:"), margin, QString::asprintf("%.1f%%", percent), margin + 150, c, true);
    }
    drawRow(QStringLiteral("Condition"), b.condition);
    // The two capacities make sense as a pair, so the row is dropped unless both are known.
    if (b.maxCapacity && b.designCapacity)
        drawRow(QStringLiteral("Capacity"), decimal(*b.maxCapacity) + QStringLiteral(" / ") + decimal(*b.designCapacity)
                                                + QStringLiteral(" mAh"));
    if (b.temperature)
        drawRow(QStringLiteral("Temperature"), QString::asprintf("%.1f°C", *b.temperature));
    // An unknown charging state reads as "Not Charging", so the row is there in every case.
    drawRow(QStringLiteral("Charging Status"), b.isCharging.value_or(false) ? QStringLiteral("Charging") : QStringLiteral("Not Charging"));
    currentY_ -= sectionSpacing;
}

void SystemReportPDFGenerator::drawMemory(const SystemReport::MemoryInfo& m)
{
    drawSectionHeader(QStringLiteral("Memory Information"));
    // The total is rounded to whole GB, while the parts below keep one decimal. A total of 15.6
    // prints as "16 GB".
    drawRow(QStringLiteral("Total Memory"), QString::asprintf("%.0f GB", double(m.totalSize) / gibibyte));
    // Pressure is unset when memoryFromMeminfo could not form its counters. The section then ends
    // after the total.
    if (m.pressure) {
        currentY_ -= 10;
        const auto& p = *m.pressure;
        drawRow(QStringLiteral("Memory Used"), QString::asprintf("%.1f GB (%.1f%%)", double(p.used) / gibibyte,
                                                                 double(p.used) / double(m.totalSize) * 100));
        drawRow(QStringLiteral("Wired Memory"), gigabytes(p.wired));
        drawRow(QStringLiteral("Compressed"), gigabytes(p.compressed));
        drawRow(QStringLiteral("Memory Free"), gigabytes(p.free));
    }
    currentY_ -= sectionSpacing;
}

// Whole days are split off and the rest stays in hours: 50 gives "2 days, 2 hours". Under a day
// the first part is dropped, so 5 gives "5 hours".
QString SystemReportPDFGenerator::powerOnText(qint64 hours)
{
    const qint64 days = hours / 24, rest = hours % 24;
    return days > 0 ? decimal(days) + QStringLiteral(" days, ") + decimal(rest) + QStringLiteral(" hours")
                    : decimal(rest) + QStringLiteral(" hours");
}

void SystemReportPDFGenerator::drawStorage(const std::vector<SystemReport::StorageInfo::StorageDevice>& devices)
{
    // These are matched as parts of a name, with case respected, so an attribute with extra words
    // around one of them is still found.
    static const char* const shownAttributes[] = {"Reallocated Sectors Count", "Wear Leveling Count", "Media Wearout Indicator",
                                                  "Available Reserved Space", "Program Fail Count", "Erase Fail Count"};
    // With no devices there is no block to keep with the header, so a single line's height is
    // enough.
    drawSectionHeader(QStringLiteral("Storage Devices"), devices.empty() ? lineHeight : storageDeviceRoom);
    for (const auto& d : devices) {
        // Room for a device is asked for before its name is drawn, so that the name isn't left at
        // the foot of a page without its rows.
        ensureSpace(storageDeviceRoom);
        drawText(d.name, margin, currentY_, {12, ReportFont::Weight::bold}, valueColor);
        currentY_ -= 20;
        drawRow(QStringLiteral("Capacity"), gigabytes(d.capacity), 20);
        drawRow(QStringLiteral("Used"), QString::asprintf("%.1f GB (%.1f%%)", double(d.used) / gibibyte, d.usagePercent), 20);
        drawRow(QStringLiteral("Available"), gigabytes(d.available), 20);
        drawRow(QStringLiteral("File System"), d.fileSystem, 20);
        drawRow(QStringLiteral("Mount Point"), d.mountPoint, 20);
        // A drive without health data, such as one whose read failed in the smartReports closure,
        // shows its capacity rows and nothing about health.
        if (d.smart) {
            const auto& s = *d.smart;
            currentY_ -= 10;
            // The heading with its first line.
            ensureSpace(18 + lineHeight);
            drawText(QStringLiteral("S.M.A.R.T. Status"), margin + 20, currentY_, {11, ReportFont::Weight::bold}, valueColor);
            currentY_ -= 18;
            // Lower-casing serves the comparison alone; the row prints the status as it was given.
            // A word outside the known sets keeps the normal text colour, so an unfamiliar status
            // is shown as neither good nor bad.
            const QString word = s.status.toLower();
            const QColor statusColor = (word == QLatin1String("verified") || word == QLatin1String("ok") || word == QLatin1String("passed"))
                ? systemGreen()
                : word == QLatin1String("warning")                                        ? systemOrange()
                : (word == QLatin1String("failed") || word == QLatin1String("failing")) ? systemRed()
                                                                                          : valueColor;
            statusLine(QStringLiteral("Health Status:"), margin + 40, s.status, margin + 190, statusColor, true);
            if (s.temperature) {
                // The limits themselves belong to the milder side: 61 is red, 60 is orange and 50
                // keeps the normal colour.
                const QColor c = *s.temperature > 60 ? systemRed() : *s.temperature > 50 ? systemOrange() : valueColor;
                statusLine(QStringLiteral("Temperature:"), margin + 40, decimal(*s.temperature) + QStringLiteral("°C"), margin + 190, c, false);
            }
            if (s.powerOnHours)
                drawRow(QStringLiteral("Power On Time"), powerOnText(*s.powerOnHours), 40);
            if (s.powerCycles)
                drawRow(QStringLiteral("Power Cycles"), decimal(*s.powerCycles), 40);
            if (s.attributes && !s.attributes->empty()) {
                currentY_ -= 5;
                int shown = 0;
                for (const auto& [name, value] : *s.attributes) {
                    // Counts the rows drawn, not the attributes looked at. The loop passes over
                    // unwanted names and stops after three matches, taken in the container's order
                    // and not in that of shownAttributes.
                    if (shown >= 3)
                        break;
                    const bool wanted = std::any_of(std::begin(shownAttributes), std::end(shownAttributes),
                                                    [&](const char* a) { return name.contains(QLatin1String(a)); });
                    if (!wanted)
                        continue;
                    drawRow(name, value, 40);
                    ++shown;
                }
            }
        }
        currentY_ -= 15;
    }
    currentY_ -= sectionSpacing;
}

// Each unit takes what the larger one leaves, and spare seconds are dropped: 93784 gives "1 day, 2
// hours, 3 minutes". Days appear from one upward, while hours and minutes are printed even at
// zero.
QString SystemReportPDFGenerator::uptimeText(double seconds)
{
    // Casting NaN or infinity to an integer is undefined, so such a value is replaced by 0 first.
    const qint64 s = std::isfinite(seconds) ? qint64(seconds) : 0;
    const qint64 days = s / 86400, hours = (s % 86400) / 3600, minutes = (s % 3600) / 60;
    QString text;
    if (days >= 1)
        text += decimal(days) + QStringLiteral(" day") + (days != 1 ? QStringLiteral("s") : QString()) + QStringLiteral(", ");
    text += decimal(hours) + QStringLiteral(" hour") + (hours != 1 ? QStringLiteral("s") : QString()) + QStringLiteral(", ");
    text += decimal(minutes) + QStringLiteral(" minute") + (minutes != 1 ? QStringLiteral("s") : QString());
    return text;
}

void SystemReportPDFGenerator::drawUsage(const SystemReport::SystemUsage& u)
{
    drawSectionHeader(QStringLiteral("System Usage"));
    drawRow(QStringLiteral("System Uptime"), uptimeText(u.uptime));
    if (u.bootTime)
        drawRow(QStringLiteral("Boot Time"), bootTimeText(*u.bootTime));
    // The size is checked before the three entries are indexed. collectSystemUsage supplies three,
    // but the type itself would allow fewer.
    if (u.loadAverage && u.loadAverage->size() >= 3)
        drawRow(QStringLiteral("Load Average"), QString::asprintf("%.2f, %.2f, %.2f", (*u.loadAverage)[0], (*u.loadAverage)[1], (*u.loadAverage)[2]));
    currentY_ -= sectionSpacing;
}

void SystemReportPDFGenerator::drawThermal(const std::vector<SystemReport::ThermalInfo::Sensor>& sensors)
{
    using Type = SystemReport::ThermalInfo::Sensor::SensorType;
    // These are pointers into the caller's list, which must stay unchanged while the section is
    // drawn. The split keeps the collector's order inside each group and has to come first, as the
    // header's room depends on which groups are filled.
    std::vector<const SystemReport::ThermalInfo::Sensor*> temperatures, fans;
    for (const auto& s : sensors) {
        if (s.type == Type::temperature)
            temperatures.push_back(&s);
        else if (s.type == Type::fan)
            fans.push_back(&s);
    }
    // The fans' sub-heading comes 10 lower when it is the first.
    drawSectionHeader(QStringLiteral("Thermal Sensors"), !temperatures.empty() ? subHeadingHeight + lineHeight
                                                         : !fans.empty()       ? 10 + subHeadingHeight + lineHeight
                                                                               : lineHeight);
    if (!temperatures.empty()) {
        subHeading(QStringLiteral("Temperature Sensors"), 12);
        // Fifteen temperatures at most, the first ones in the list. The battery is added last by
        // collectThermalInfo, so it is among those cut when the list is long. Fans have no such
        // limit.
        for (size_t i = 0; i < temperatures.size() && i < 15; ++i) {
            const auto& s = *temperatures[i];
            // Above 80 is red and above 60 is orange, so exactly 80 is still orange. Machine
            // sensors arrive cut to whole degrees, which means a reading of 80.7 comes here as 80
            // and is orange too.
            const QColor c = s.value > 80 ? systemRed() : s.value > 60 ? systemOrange() : valueColor;
            statusLine(s.name + QLatin1Char(':'), margin + 20, QString::asprintf("%.1f", s.value) + s.unit, margin + 200, c, false);
        }
    }
    if (!fans.empty()) {
        currentY_ -= 10;
        subHeading(QStringLiteral("Fan Speeds"), 12);
        // The space sits in the number's format, giving "1200 RPM", whereas a temperature has its
        // unit directly after the figure.
        for (const auto* f : fans)
            drawRow(f->name, QString::asprintf("%.0f ", f->value) + f->unit, 20);
    }
    currentY_ -= sectionSpacing;
}

void SystemReportPDFGenerator::drawUSB(const SystemReport::USBInfo& usb)
{
    // The count line (25) with the first device, or the line that says there is none.
    drawSectionHeader(QStringLiteral("USB Devices"), usb.devices.empty() ? 20 : 25 + usbDeviceRoom);
    if (usb.devices.empty()) {
        ensureRow();
        drawText(QStringLiteral("No USB devices connected"), margin, currentY_, bodyFont, labelColor);
        currentY_ -= 20;
    } else {
        // The count covers all devices even though the list below ends at ten: with twelve
        // connected the line says "12 devices connected" and ten are described.
        const qint64 n = qint64(usb.devices.size());
        ensureRow();
        drawText(decimal(n) + QStringLiteral(" device") + (n != 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" connected"),
                 margin, currentY_, bodyFont, labelColor);
        currentY_ -= 25;
        for (size_t i = 0; i < usb.devices.size() && i < 10; ++i) {
            // Asked for again with each device, so that its two rows stay together when the list
            // runs over a page.
            ensureSpace(usbDeviceRoom);
            drawRow(QStringLiteral("Device"), usb.devices[i].name, 0);
            drawRow(QStringLiteral("Vendor"), usb.devices[i].vendor, 20);
            currentY_ -= 10;
        }
    }
    currentY_ -= sectionSpacing;
}

void SystemReportPDFGenerator::drawNetwork(const SystemReport::NetworkInfo& n)
{
    // Bluetooth's sub-heading comes 15 lower when it is the first.
    drawSectionHeader(QStringLiteral("Network Interfaces"),
                      n.wifi ? subHeadingHeight + lineHeight : n.bluetooth ? 15 + subHeadingHeight + lineHeight : lineHeight);
    if (n.wifi) {
        subHeading(QStringLiteral("Wi-Fi"), 12);
        drawRow(QStringLiteral("Status"), n.wifi->enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"), 20);
        // While Wi-Fi is off, the status row is all that is shown; a network name or signal in the
        // record is ignored.
        if (n.wifi->enabled) {
            drawRow(QStringLiteral("Network"), n.wifi->ssid, 20);
            if (const auto rssi = n.wifi->rssi) {
                // Signal strength is in dBm, where a value nearer to zero is stronger. The limits
                // are exclusive: -49 is "Excellent", -50 is "Good", -60 is "Fair" and -70 is
                // "Poor". Word and colour are picked together so that they can't disagree.
                const auto [quality, color] = *rssi > -50 ? std::pair{QStringLiteral("Excellent"), systemGreen()}
                    : *rssi > -60                          ? std::pair{QStringLiteral("Good"), systemGreen()}
                    : *rssi > -70                          ? std::pair{QStringLiteral("Fair"), systemYellow()}
                                                           : std::pair{QStringLiteral("Poor"), systemRed()};
                statusLine(QStringLiteral("Signal:"), margin + 20, decimal(*rssi) + QStringLiteral(" dBm (") + quality + QLatin1Char(')'),
                           margin + 170, color, false);
            }
        }
    }
    if (n.bluetooth) {
        // This gap is taken whether or not Wi-Fi came before it, which is why the header's room
        // counts 15 more when Bluetooth leads.
        currentY_ -= 15;
        subHeading(QStringLiteral("Bluetooth"), 12);
        drawRow(QStringLiteral("Status"), n.bluetooth->enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"), 20);
    }
    currentY_ -= sectionSpacing;
}

} // namespace mavrel::report
