/*
 * Turns the GPU and display records of a MachineState into page sections. gpuSections() and
 * displaySections() look a device up by id, return nothing if it is absent, and otherwise append
 * sections in page order, leaving out optional parts that have no data. The row functions mostly
 * fill a missing value with placeholder text instead of dropping its row. Firmware export happens
 * outside the build: the section carries a callback that later asks for a path and writes its own
 * copy of the bytes.
 */
#include "mavrel/pages/Sections.h"

#include "PageSupport.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/support/FileUrl.h"
#include "mavrel/platform/graphics/Edid.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/items/SimpleItems.h"

#include "tolvane/AtomicFile.h"
#include "tolvane/Log.h"
#include "tolvane/Files.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace mavrel::pages {

using namespace mavrel::ui;

namespace {

QString unknownGpuText() { return Localized::generalUnknown(); }
QString gpuYesNo(bool v) { return v ? Localized::generalYes() : Localized::generalNo(); }
// Keeps what follows the last separator: "a.b.Driver" split at '.' gives "Driver". Text without
// the separator comes back whole. split() keeps empty parts, so the list has at least one element
// and last() is valid even for an empty string.
QString lastPart(const std::optional<QString>& text, QChar separator)
{
    if (!text)
        return unknownGpuText();
    return text->split(separator).last();
}
// Two cases end as the unknown text: no clock value at all, and a value for which
// megaHertzString() returns nothing.
QString mhzText(const std::optional<float>& v)
{
    if (!v)
        return unknownGpuText();
    return megaHertzString(double(*v)).value_or(unknownGpuText());
}

const std::array<GPUPerformanceStatisticType, 5>& pageStatisticTypes()
{
    using T = GPUPerformanceStatisticType;
    // This order is also the order of the charts on the page. The array is built on the first call
    // and lives until the program ends, so returning a reference to it is valid.
    static const std::array<T, 5> types{T::deviceUtilization, T::coreClockMHz, T::memoryClockMHz, T::totalPower, T::temperature};
    return types;
}

} // namespace

// The optional feature-set row is inserted before the last element, so the driver stays at the
// bottom: eleven rows without it, twelve with it. Only the last reported set is shown.
std::vector<std::pair<QString, QString>> gpuInfoRows(const GPUDevice& g)
{
    std::vector<std::pair<QString, QString>> rows{{Localized::hardwareVendor(), g.vendor.value_or(unknownGpuText())},
            {Localized::hardwareSubvendor(), g.subvendor.value_or(unknownGpuText())},
            {Localized::hardwareFamily(), g.family.value_or(unknownGpuText())},
            {Localized::hardwarePartId(), g.partID.value_or(unknownGpuText())},
            {Localized::hardwareClockSpeed(), mhzText(g.clockMHz)},
            {Localized::hardwareMemoryClockSpeed(), mhzText(g.memoryClockMHz)},
            {Localized::hardwareRevision(), g.revisionId.value_or(unknownGpuText())},
            {Localized::hardwareSupportsAudio(), gpuYesNo(g.audioSupported)},
            {Localized::hardwareRemovable(), gpuYesNo(g.isRemovable)},
            {Localized::hardwareAccelerator(), lastPart(g.accelerator, QLatin1Char('_'))},
            {Localized::hardwareDriver(), lastPart(g.driverBundle, QLatin1Char('.'))}};
    // The feature-set row names another system's graphics interface; it shows only where a GPU reports sets.
    if (!g.supportedFeatureSets.isEmpty())
        rows.insert(rows.end() - 1, {Localized::hardwareSupportedMetalFeatureSets(), g.supportedFeatureSets.last()});
    return rows;
}

CardViewItem::Model gpuListCard(const GPUDevice& g) { return {g.name, g.description, gpuImage(g, QSize(144, 120)), std::nullopt}; }

namespace {

// Returns either no section or a single one holding the charts, in the order of types. A device
// without a report gives an empty result, which the caller can append without a test.
std::vector<SectionPtr> gpuChartSections(const MachineState& s, uint64_t deviceId, const std::vector<GPUPerformanceStatisticType>& types)
{
    std::vector<SectionPtr> out;
    const auto& reports = s.histories->gpuReportsCollector->reports;
    const auto it = reports.find(deviceId);
    if (it == reports.end())
        return out;
    std::vector<CellModelPtr> charts;
    for (auto t : types) {
        // A statistic that was never recorded, or whose history is still empty, is skipped so that
        // no blank chart appears.
        const auto h = it->second.statistics.find(t);
        if (h == it->second.statistics.end() || h->second.elements.empty())
            continue;
        // The samples are copied into the model, so the chart does not refer to the collector's
        // history. Converting to double is exact for whole numbers up to 2^53.
        LargeLineChartViewItem::Model m;
        for (int64_t v : h->second.elements)
            m.values.push_back(double(v));
        m.title = gpuPerformanceStatisticType::localizedTitle(t);
        m.description = gpuPerformanceStatisticType::localizedDescription(t);
        // Taken from the collector, so that the chart and the history share one limit if it is
        // changed.
        m.maxCount = GPUReportCollector::maxCount;
        // The identifier comes from the statistic, not from its position. If the core clock has no
        // samples, the memory clock moves from index 2 to index 1 but keeps its identifier.
        charts.push_back(CollectionViewCellModel::make<LargeLineChartViewItem>(m, {.identifier = gpuPerformanceStatisticType::rawValue(t)}));
    }
    if (!charts.empty())
        out.push_back(std::make_shared<CollectionViewSection>(QStringLiteral("chart entries"), std::move(charts),
                                                              std::make_shared<FullWidthLayout>(LargeLineChartViewItem::height, false)));
    return out;
}

} // namespace

// The model gets either a reason why export is unavailable or an action to perform, never both.
FirmwareExportItem::Model firmwareExportAction(const GPUDevice& gpu)
{
    FirmwareExportItem::Model m;
    m.title = Localized::graphicsExportFirmware();
    // The order of these tests matters: each one makes the next dereference valid. Firmware
    // details may be known while the image bytes are absent or empty, and that also counts as
    // unavailable.
    if (!gpu.firmware || !gpu.firmware->data || gpu.firmware->data->isEmpty()) {
        m.unavailableReason = firmwareUnavailableText();
        return m;
    }
    // Name and bytes are captured by value because the callback can run long after this GPU record
    // is gone.
    m.perform = [name = gpu.name, bytes = *gpu.firmware->data] { saveFirmware(name, bytes); };
    return m;
}

namespace {

// Requires gpu.firmware to be set; gpuSections() tests it before calling. The export cell is added
// even when the bytes are missing, and then carries the reason.
SectionPtr firmwareSection(const GPUDevice& gpu)
{
    const auto& f = *gpu.firmware;
    InfoTableView::Model table;
    // Two columns of two rows each, with the unknown text wherever a field is absent.
    table.columns = {{{{Localized::graphicsEfiVersion(), f.efiVersion.value_or(unknownGpuText())},
                       {Localized::graphicsRevision(), f.revision.value_or(unknownGpuText())}}},
                     {{{Localized::graphicsCompileDate(), f.compileDate.value_or(unknownGpuText())},
                       {Localized::graphicsVbiosRevision(), f.vBiosRevision.value_or(unknownGpuText())}}}};
    const QString id = QStringLiteral("firmware info");
    GenericViewItem::Model item{DataSetupableViewModel::make<InfoTableView>(id, std::move(table))};
    std::vector<CellModelPtr> cells{CollectionViewCellModel::make<GenericViewItem>(item, {.identifier = id}),
                                    CollectionViewCellModel::make<FirmwareExportItem>(firmwareExportAction(gpu),
                                                                                     {.identifier = QStringLiteral("firmware action cell")})};
    return std::make_shared<CollectionViewSection>(
        id, std::move(cells), std::make_shared<FullWidthLayout>(std::nullopt, true),
        CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, Localized::graphicsFirmware()));
}

} // namespace

// Runs when the export action is performed. The file dialog blocks until the user closes it; a
// failed write is both logged and shown, while a successful one is silent.
void saveFirmware(const QString& gpuName, const QByteArray& bytes)
{
    // Null when no window of the application is active; the dialogs then open without a parent.
    QWidget* parent = QApplication::activeWindow();
    const QString path = QFileDialog::getSaveFileName(parent, Localized::graphicsExportFirmware(), fileurl::savePanelPath(firmwareFileName(gpuName)));
    if (path.isEmpty())
        return;   // cancelled
    // writeFirmware() returns a text only on failure, so this branch is the error path.
    if (const auto error = writeFirmware(path, bytes)) {
        logError(QStringLiteral("Firmware export to %1 failed: %2").arg(path, *error));
        QMessageBox::warning(parent, Localized::graphicsExportFirmware(), QStringLiteral("The firmware could not be saved.\n%1").arg(*error));
    }
}

// Section order is header, info, firmware, charts, then the statistics button. An unknown id gives
// an empty vector, the same case in which GPUEntitiesProvider::missingText() supplies a message.
std::vector<SectionPtr> gpuSections(const MachineState& s, uint64_t deviceId, const PageNavigator& nav)
{
    std::vector<SectionPtr> out;
    const auto gpu = s.gpu(deviceId);
    if (!gpu)
        return out;
    LargeEntityHeaderViewItem::Model h;
    h.title = gpu->name;
    h.subtitle = gpu->description;
    h.detail = gpu->vendor.value_or(Localized::hardwareUnknownVendor());
    h.image = gpuImage(*gpu, QSize(96, 96));
    // Figure and label are set together, so a GPU with unknown memory does not show a "VRAM" label
    // without a size.
    if (gpu->vram) {
        h.sizeTitle = byteString(*gpu->vram, tolvane::ByteCountFormatter::useAll, tolvane::ByteCountFormatter::CountStyle::memory);
        h.sizeDetailTitle = QStringLiteral("VRAM");
    }
    out.push_back(std::make_shared<CollectionViewSection>(
        QStringLiteral("header"),
        std::vector<CellModelPtr>{CollectionViewCellModel::make<LargeEntityHeaderViewItem>(h, {.identifier = QStringLiteral("header")})},
        std::make_shared<FullWidthLayout>(180.0, false)));
    out.push_back(infoTableSection(QStringLiteral("info"), Localized::informationSection(), twoColumnTable(gpuInfoRows(*gpu))));
    // This test protects the dereference at the start of firmwareSection().
    if (gpu->firmware)
        out.push_back(firmwareSection(*gpu));
    const auto& types = pageStatisticTypes();
    auto stats = gpuChartSections(s, deviceId, std::vector<GPUPerformanceStatisticType>(types.begin(), types.end()));
    out.insert(out.end(), stats.begin(), stats.end());
    // The button is offered only if the navigator has a handler for it. The lambda copies the
    // handler and the id, so it does not depend on nav after this function returns.
    if (nav.openGpuStatistics) {
        ActionViewItem::Model actions;
        actions.actions.push_back({Localized::graphicsShowAllStatistics(), MavrelButtonView::Style::primary,
                                   [open = nav.openGpuStatistics, deviceId] { open(deviceId); }});
        out.push_back(std::make_shared<CollectionViewSection>(
            QStringLiteral("statistics"),
            std::vector<CellModelPtr>{CollectionViewCellModel::make<ActionViewItem>(actions, {.identifier = QStringLiteral("stats action cell")})},
            std::make_shared<FullWidthLayout>(ActionViewItem::height, false)));
    }
    return out;
}

// Falls through its sources until one gives a usable serial; zero counts as not set. Descriptor
// text " AB12 " gives "AB12"; blank text with block number 1234 gives "1234"; no usable EDID
// serial with a system serial of 77 gives "77"; with nothing at all the result is "-".
QString displaySerialText(const std::optional<QByteArray>& edid, std::optional<uint32_t> systemSerial)
{
    // The panel's own identity, read from its EDID (readable by any user under /sys/class/drm): the serial
    // descriptor, else the block's serial number. Never the computer's serial.
    if (edid) {
        // If the block cannot be parsed, the edid member is empty and the search goes on to the
        // system serial.
        const auto parsed = platform::graphics::parseEdid(*edid);
        if (parsed.edid) {
            // Tested after trimming, so a descriptor made of spaces does not hide the number that
            // follows.
            if (parsed.edid->serialText && !parsed.edid->serialText->trimmed().isEmpty())
                return parsed.edid->serialText->trimmed();
            if (parsed.edid->serialNumber != 0)
                return QString::number(parsed.edid->serialNumber);
        }
    }
    if (systemSerial && *systemSerial != 0)
        return QString::number(*systemSerial);
    return QStringLiteral("-");
}

// Backlight has three states: yes, no and not reported. The last shows a dash, so it is not
// mistaken for "no".
std::vector<std::pair<QString, QString>> displayInfoRows(const DisplayDevice& d)
{
    return {{Localized::graphicsVendorId(), d.vendorId},
            {Localized::graphicsProductId(), d.productId},
            {Localized::batteryManufactureDate(), d.manufactureDate.value_or(QStringLiteral("-"))},
            {Localized::graphicsSerialNumber(), displaySerialText(d.edid, d.serialNumber)},
            {Localized::graphicsType(), d.isInternal ? Localized::graphicsInternal() : Localized::graphicsExternal()},
            {Localized::graphicsBacklit(), d.isBacklit ? gpuYesNo(*d.isBacklit) : QStringLiteral("-")},
            {Localized::graphicsDisplayUnit(), QString::number(d.unitNumber)},
            {Localized::graphicsMainDisplay(), gpuYesNo(d.isMain)}};
}

std::vector<std::pair<QString, QString>> displayModeRows(const DisplayMode& m)
{
    const QString none = QStringLiteral("-");
    // The suffix is added only to a value that exists: 109 with " PPI" gives "109 PPI", while an
    // absent value gives a plain dash with no unit.
    auto withSuffix = [&](const std::optional<int64_t>& v, const char* suffix) { return v ? QString::number(*v) + QLatin1String(suffix) : none; };
    return {{Localized::graphicsResolution(), QString::number(m.width) + QStringLiteral(" x ") + QString::number(m.height)},
            {Localized::graphicsRefreshRate(), m.refreshRate ? stringValue(*m.refreshRate) + QStringLiteral(" Hz") : none},
            {Localized::graphicsPixelDensity(), withSuffix(m.ppi, " PPI")},
            {Localized::graphicsBuiltIn(), gpuYesNo(m.isBuiltIn)},
            {Localized::graphicsNative(), gpuYesNo(m.isNative)},
            {Localized::graphicsDefault(), gpuYesNo(m.isDefault)},
            {Localized::graphicsSafeForHardware(), gpuYesNo(m.isSafeForHardware)},
            {Localized::graphicsPixelEncoding(), m.pixelEncoding.value_or(none)},
            {Localized::graphicsDepthFormat(), withSuffix(m.depthFormat, "-bit")},
            {Localized::graphicsSampling(), withSuffix(m.samplesPerPixel, "x")},
            {Localized::graphicsStretched(), gpuYesNo(m.isStretched)},
            {Localized::graphicsTvOutput(), gpuYesNo(m.isTVOutput)}};
}

// An id that matches no display gives an empty vector, in agreement with
// DisplayEntitiesProvider::missingText(), which applies the same match.
std::vector<SectionPtr> displaySections(const MachineState& s, uint32_t displayId)
{
    std::vector<SectionPtr> out;
    std::shared_ptr<const DisplayDevice> d;
    // Null entries are skipped. The loop runs to the end, so if two displays shared an id the
    // later one would be used. The shared pointer keeps the display alive while the sections are
    // built.
    for (const auto& x : s.displays)
        if (x && x->displayId == displayId)
            d = x;
    if (!d)
        return out;
    LargeEntityHeaderViewItem::Model h;
    h.title = d->name.value_or(Localized::generalUnknown());
    h.subtitle = d->description;
    h.image = displayImage(QSize(96, 96));
    h.sizeTitle = d->inchesString;
    out.push_back(std::make_shared<CollectionViewSection>(
        QStringLiteral("header"),
        std::vector<CellModelPtr>{CollectionViewCellModel::make<LargeEntityHeaderViewItem>(h, {.identifier = QStringLiteral("header")})},
        std::make_shared<FullWidthLayout>(180.0, false)));
    out.push_back(infoTableSection(QStringLiteral("info"), Localized::informationSection(), twoColumnTable(displayInfoRows(*d))));
    // The mode table is left out when the display has no current mode.
    if (d->currentDisplayMode)
        out.push_back(infoTableSection(QStringLiteral("mode"), Localized::graphicsMode(), twoColumnTable(displayModeRows(*d->currentDisplayMode))));
    return out;
}

// Builds a suggested file name from a GPU name: "a/b:c" becomes "a_b_c.bios".
QString firmwareFileName(const QString& gpuName)
{
    QString name;
    // Path separators, colons and control characters are replaced one for one, so the name cannot
    // point into another folder. A tab is a control character and becomes an underscore before
    // trimming could remove it.
    for (QChar c : gpuName)
        name += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20) ? QLatin1Char('_') : c;
    // Trimming comes before the dots are stripped, so " .x" also loses its dot and gives "x.bios".
    // A leading dot would make the file hidden on Unix systems.
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // This check has to come last, since trimming and stripping can use up the whole name: "..."
    // ends here as "GPU.bios" rather than a bare ".bios".
    if (name.isEmpty())
        name = QStringLiteral("GPU");
    return name + QStringLiteral(".bios");
}

// Returns nullopt on success and the error text on failure.
std::optional<QString> writeFirmware(const QString& path, const QByteArray& bytes)
{
    // The atomic writer stages the bytes next to the target and renames them over it only when every write
    // succeeded: a failed write leaves no half-written file and is reported, never ignored.
    const auto result = tolvane::files::writeUserDestination(path, bytes);
    // An empty message is replaced by a general one, so the caller has something to log and show.
    if (!result.ok())
        return result.message.isEmpty() ? QStringLiteral("The file could not be written.") : result.message;
    return std::nullopt;
}

QString firmwareUnavailableText() { return QStringLiteral("The firmware image can only be read by the administrator (root), so it cannot be exported."); }

} // namespace mavrel::pages
