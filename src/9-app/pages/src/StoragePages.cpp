/*
 * Builds the contents of the storage pages from a machine state: the drive cards, the sections of
 * one disk's page and those of a drive's health page. The functions return models and section
 * lists and keep no state of their own. diskSections puts together diskInfoRows and diskContents,
 * while diskHealthSections decodes the last stored report and passes it to smartValueRows. A disk
 * or report that cannot be found gives an empty list, and most missing facts become the general
 * unknown text.
 */
#include "mavrel/pages/Sections.h"
#include "mavrel/pages/SmartSymbols.h"

#include "PageSupport.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/smart/SmartReport.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/Assets.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/items/RowItems.h"
#include "mavrel/ui/items/SimpleItems.h"
#include "mavrel/ui/views/InfoTable.h"

#include <QGuiApplication>
#include <QPalette>

namespace mavrel::pages {

using namespace mavrel::ui;

namespace {

QString unknownDiskText() { return Localized::generalUnknown(); }
QString yesNo(bool v) { return v ? Localized::generalYes() : Localized::generalNo(); }
// Three answers: a fact that was not reported reads as unknown, not as No.
QString yesNo(std::optional<bool> v) { return v ? yesNo(*v) : unknownDiskText(); }
QString bytesText(std::optional<uint64_t> v) { return v ? byteString(*v) : unknownDiskText(); }
QString textOr(const std::optional<QString>& v) { return v.value_or(unknownDiskText()); }
QString typeText(const Disk& d) { return d.type ? diskType::localizedName(*d.type) : unknownDiskText(); }

// The pictures of the benchmark, health and statistics tiles, drawn in the text colour of the appearance.
constexpr QSize featurePictureSize(96, 96);
// Read at each call, not held in a constant, so sections built after a palette change take the new
// text colour.
QColor featurePictureTint() { return QGuiApplication::palette().color(QPalette::WindowText); }

std::optional<bool> caseSensitive(const Disk& d) { return d.filesystem ? d.filesystem->isCaseSensitive : std::nullopt; }

// The rows of a volume, snapshot or plain partition: its left facts and its space.
std::vector<DiskRow> volumeRows(const Disk& d, std::vector<DiskRow> leftHead, std::vector<DiskRow> rightHead)
{
    // Returns one flat list, the left half first and the right half after it. The halves come out
    // equal: a snapshot has 2 + 4 rows on the left and 1 + 5 on the right, a plain partition 1 + 4
    // and 0 + 5. Keep them equal when adding a row, as the result no longer marks where the right
    // half begins.
    std::vector<DiskRow> left = std::move(leftHead), right = std::move(rightHead);
    left.push_back({Localized::storageCaseSensitive(), yesNo(caseSensitive(d))});
    left.push_back({Localized::hardwareRemovable(), yesNo(d.isRemovable)});
    left.push_back({Localized::storageWritable(), yesNo(d.isWritable)});
    left.push_back({Localized::storageApfsConvertible(), yesNo(d.isApfsConvertible)});
    right.push_back({Localized::storageMountPoint(), textOr(d.mountPoint)});
    right.push_back({Localized::storageCapacity(), bytesText(d.size)});
    // Available as df reads it: what an ordinary user may still write, without the blocks kept for root.
    const auto space = d.volumeSpace();
    // When no volume space can be had, the disk's own free space stands in, and if that is missing
    // too the row reads unknown.
    right.push_back({Localized::storageAvailable(), bytesText(space ? std::optional<uint64_t>(space->free) : d.freeSpace)});
    right.push_back({Localized::storageUsed(), bytesText(d.usedSpace)});
    right.push_back({Localized::storageDiskIdentifier(), d.id()});
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// A drive formatted whole (no partition table, as virtual disks often are) carries its mounted file system
// itself: on its page that volume is its child, as the system's own tools list the mount point on its line.
bool carriesOwnVolume(const Disk& d) { return dynamic_cast<const Drive*>(&d) && d.isMounted(); }

// Counts the disks at all levels below d, without d itself; null children are skipped. A container
// with two volumes, one of which has a snapshot, gives 3.
size_t descendantCount(const Disk& d)
{
    size_t n = 0;
    for (const auto& c : d.children)
        if (c)
            n += 1 + descendantCount(*c);
    return n;
}

// Walks the tree depth first: a child's row is followed at once by the rows of its own
// descendants, one level deeper. The indentation drawn from the level makes sense only in this
// order.
void appendContents(const Disk& d, int level, std::vector<DiskContentRow>& out)
{
    for (const auto& c : d.children) {
        if (!c)
            continue;
        QString kind;
        if (auto drive = std::dynamic_pointer_cast<const Drive>(c))
            kind = drive->driveDescription.value_or(QString());
        else
            kind = c->type ? diskType::localizedName(*c->type) : QStringLiteral("-");
        const size_t shared = descendantCount(*c);
        // A leaf shares with nobody: no "shared with 0 volumes" line.
        std::optional<QString> sharedText;
        if (shared > 0)
            sharedText = Localized::diskContainerChildrenSharedWith(qint64(shared)).toUpper();
        // The row keeps a shared pointer to the child, so the disk stays alive as long as the row
        // does, even if the machine state is replaced.
        out.push_back({level, c->name.value_or(unknownDiskText()), kind + QStringLiteral(" • ") + c->id(), sharedText, c});
        appendContents(*c, level + 1, out);
    }
}

} // namespace

// The first class that matches decides the rows. A disk that is neither drive, container, volume
// nor snapshot falls through to the plain partition rows at the end.
std::vector<DiskRow> diskInfoRows(const Disk& d)
{
    if (auto drive = dynamic_cast<const Drive*>(&d)) {
        const bool locked = false;   // a whole drive is never locked; encryption locks its volumes
        // The children row counts a drive's own mounted volume as well, to agree with the extra
        // row diskContents puts first: a mounted drive without partitions shows 1, not 0.
        return {{Localized::hardwareVendor(), textOr(drive->vendor)},
                {Localized::storageDiskType(), Drive::localizedName(drive->driveType)},
                {Localized::storageInterface(), textOr(drive->diskProtocol)},
                {Localized::storageDiskLocation(), drive->locationDescription},
                {Localized::storageDiskCapacity(), bytesText(d.size)},
                {Localized::storageDiskIdentifier(), d.id()},
                {Localized::storageDiskSmartSupport(), yesNo(drive->smartCapability.has_value())},
                {Localized::storageDiskBlockSize(), drive->blockSize ? QString::number(*drive->blockSize) : unknownDiskText()},
                {Localized::storageDiskSmartStatus(), Drive::localizedDescription(drive->smartStatus)},
                {Localized::storageDiskThermalThrottlingSupported(), yesNo(drive->thermalThrottlingSupported)},
                {Localized::hardwareRemovable(), yesNo(d.isRemovable)},
                {Localized::storageDiskLocked(), yesNo(locked)},
                {Localized::storageDiskChildren(), QString::number(d.children.size() + (carriesOwnVolume(d) ? 1 : 0))},
                {Localized::storageDiskBarrierEnabled(), yesNo(drive->barrierSupported)},
                {Localized::storageDiskSerial(), textOr(drive->serial)},
                {Localized::storageDiskRevision(), textOr(drive->revision)}};
    }
    // An empty list of physical stores means they are not known, so that row reads unknown and not
    // 0, whereas the volumes row does show 0 for a container without children.
    if (auto c = dynamic_cast<const APFSContainer*>(&d))
        return {{Localized::storageDiskType(), typeText(d)},
                {Localized::storageVolumes(), QString::number(d.children.size())},
                {Localized::storagePhysicalStores(), c->physicalStoreUUIDs.isEmpty() ? unknownDiskText() : QString::number(c->physicalStoreUUIDs.size())},
                {QStringLiteral("Fusion"), yesNo(c->isFusion)},
                {Localized::storageCapacity(), bytesText(d.size)},
                {Localized::storageAvailable(), bytesText(d.freeSpace)},
                {Localized::storageUsed(), bytesText(d.usedSpace)},
                {Localized::storageDiskIdentifier(), d.id()}};
    if (auto v = dynamic_cast<const APFSVolume*>(&d))
        return {{Localized::storageDiskType(), typeText(d)},
                {Localized::storageApfsUuid(), textOr(v->apfsUUID)},
                {Localized::storageApfsContainerUuid(), textOr(v->apfsContainerUUID)},
                {Localized::storageEncrypted(), yesNo(v->isEncrypted)},
                {Localized::storageDiskLocked(), yesNo(v->isLocked)},
                {Localized::storageDiskErasable(), yesNo(v->erasable)},
                {Localized::storageMountPoint(), textOr(d.mountPoint)},
                {Localized::storageCapacity(), bytesText(d.size)},
                {Localized::storageAvailable(), bytesText(d.freeSpace)},
                {Localized::storageUsed(), bytesText(d.usedSpace)},
                {Localized::storageDiskIdentifier(), d.id()}};
    if (auto snap = dynamic_cast<const APFSSnapshot*>(&d))
        return volumeRows(d,
                          {{QStringLiteral("Snapshot UUID"), textOr(snap->snapshotUUID)},
                           {QStringLiteral("Volume Group UUID"), textOr(snap->volumeGroupUUID)}},
                          {{QStringLiteral("Seal Status"), snap->sealStatus ? APFSSnapshot::localizedName(*snap->sealStatus) : unknownDiskText()}});
    return volumeRows(d, {{Localized::storageDiskType(), typeText(d)}}, {});
}

// The drive's own volume, if it carries one, comes first at level 0, beside its direct children
// and not above them. Its row points back at the drive itself, which diskSections relies on to
// tell it from a real child. shared_from_this() needs the disk to be owned by a shared pointer
// already; for one that is not, it throws. The const cast is there because the row's pointer is
// not const.
std::vector<DiskContentRow> diskContents(const MachineState&, const Disk& disk)
{
    std::vector<DiskContentRow> out;
    if (carriesOwnVolume(disk)) {
        const QString kind = disk.filesystem && disk.filesystem->localizedName ? *disk.filesystem->localizedName : typeText(disk);
        out.push_back({0, *disk.mountPoint, kind + QStringLiteral(" • ") + disk.id(), std::nullopt,
                       std::const_pointer_cast<Disk>(disk.shared_from_this())});
    }
    appendContents(disk, 0, out);
    return out;
}

// The badge is set for the one drive whose id equals the benchmarking id; with no benchmark
// running the id is empty and no card gets a badge.
CardViewItem::Model driveCard(const Drive& d, const std::optional<QString>& benchmarkingDriveId)
{
    std::optional<QString> badge;
    if (benchmarkingDriveId && *benchmarkingDriveId == d.id())
        badge = Localized::storageBenchmarking();
    return {d.name.value_or(unknownDiskText()), d.driveDescription, driveImage(d, QSize(144, 120)), badge};
}

// Sorts the drives into internal and external, keeping their order in the state within each group.
// Internal comes first, and a group without drives gets no section, so a machine without drives
// gives an empty list. Each card is paired with its drive's id.
std::vector<DriveCardSection> storageOverviewSections(const MachineState& s)
{
    DriveCardSection internal{Localized::storageInternal(), {}}, external{Localized::storageExternal(), {}};
    for (const auto& d : s.drives)
        if (d)
            (d->isInternal ? internal : external).cards.emplace_back(d->id(), driveCard(*d, s.benchmarkingDriveId));
    std::vector<DriveCardSection> out;
    for (auto* section : {&internal, &external})
        if (!section->cards.empty())
            out.push_back(std::move(*section));
    return out;
}

// The order of the sections is header, feature tiles, information, contents. The tiles are for
// whole drives only, and contents is left out when there is nothing to list. An id the state does
// not know gives no sections at all.
std::vector<SectionPtr> diskSections(const MachineState& s, const QString& diskId, const PageNavigator& nav)
{
    std::vector<SectionPtr> out;
    const DiskPtr disk = s.disk(diskId);
    if (!disk)
        return out;
    const auto drive = std::dynamic_pointer_cast<const Drive>(disk);
    LargeEntityHeaderViewItem::Model h;
    h.title = disk->name;
    h.image = driveImage(*disk, QSize(96, 96));
    // A drive is described by its description and vendor, where a missing vendor has a text of its
    // own. Other disks show their type and file system, and leave the line unset when these are
    // missing.
    if (drive) {
        h.subtitle = drive->driveDescription;
        h.detail = drive->vendor.value_or(Localized::hardwareUnknownVendor());
    } else {
        if (disk->type)
            h.subtitle = diskType::localizedName(*disk->type);
        if (disk->filesystem)
            h.detail = disk->filesystem->localizedName;
    }
    out.push_back(std::make_shared<CollectionViewSection>(
        QStringLiteral("header"),
        std::vector<CellModelPtr>{CollectionViewCellModel::make<LargeEntityHeaderViewItem>(h, {.identifier = QStringLiteral("header")})},
        std::make_shared<FullWidthLayout>(180.0, false)));
    if (drive) {
        std::vector<CellModelPtr> tiles;
        auto tile = [&](QString title, QString subtitle, const char* picture, const std::function<void(const QString&)>& open) {
            CellOptions<LargeThumbnailViewItem> o;
            // The handler runs long after this function has returned, so it holds copies of the
            // callback and the id, not references to nav and diskId. Without a callback the tile
            // is still shown but gets no handler.
            if (open)
                o.selectionHandler = [open, id = diskId](CollectionView&, IndexPath, LargeThumbnailViewItem&) { open(id); };
            tiles.push_back(CollectionViewCellModel::make<LargeThumbnailViewItem>(
                {std::move(title), std::move(subtitle), assetImage(ImageAsset{picture}, featurePictureSize, featurePictureTint())}, std::move(o)));
        };
        tile(Localized::storageDiskBenchmark(), Localized::storageBenchmarkFeatureDescription(), "benchmark-thumbnail", nav.openDiskBenchmark);
        tile(Localized::storageDiskHealth(), Localized::storageHealthFeatureDescription(), "health-thumbnail", nav.openDiskHealth);
        tile(Localized::storageDiskStatistics(), Localized::storageStatisticsFeatureDescription(), "statistic-thumbnail", nav.openDiskStatistics);
        // The tiles are moved into the section here, so further tiles have to be added above this
        // point.
        out.push_back(std::make_shared<CollectionViewSection>(
            QStringLiteral("features"), std::move(tiles), std::make_shared<ThumbnailLayout>(),
            CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, Localized::featuresSection())));
    }
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& r : diskInfoRows(*disk))
        rows.emplace_back(r.title, r.value);
    out.push_back(infoTableSection(QStringLiteral("info"), Localized::informationSection(), twoColumnTable(rows)));
    std::vector<CellModelPtr> children;
    for (const DiskContentRow& r : diskContents(s, *disk)) {
        // The pointer is set in each row: diskContents skips null children, and its extra row
        // holds the disk itself.
        const Disk& d = *r.disk;
        // A disk without a type gets black as its colour and one without a size a dash, so the row
        // is shown whatever is missing.
        DiskChildViewItem::Model m{r.title,
                                   driveImage(d, QSize(32, 32)),
                                   r.subtitle,
                                   r.depth,
                                   ColorRef::fixedColor(d.type ? diskType::color(*d.type) : QColor(Qt::black)),
                                   d.size ? byteString(*d.size) : QStringLiteral("-"),
                                   r.sharedWith};
        CellOptions<DiskChildViewItem> o;
        // The pointers are compared, not the ids or titles; they are equal exactly for the row
        // that diskContents made from the disk itself.
        if (nav.openDisk && r.disk != disk) // the drive's own volume is this page
            o.selectionHandler = [open = nav.openDisk, id = d.id()](CollectionView&, IndexPath, DiskChildViewItem&) { open(id); };
        children.push_back(CollectionViewCellModel::make<DiskChildViewItem>(m, std::move(o)));
    }
    if (!children.empty())
        out.push_back(std::make_shared<CollectionViewSection>(
            QStringLiteral("children"), std::move(children), std::make_shared<FullWidthLayout>(DiskChildViewItem::fittedHeight(), true, DirectionalInsets{0, 20, 20, 20}, 20, 12.0),
            CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, Localized::storageContents())));
    return out;
}

// Gives the top and bottom colours of the temperature badge. No status at all yields two greys,
// which is a different case from the cool status.
std::pair<ColorRef, ColorRef> thermalBadgeColors(std::optional<smart::ThermalStatus> status)
{
    auto asset = [](const ColorAsset& c) { return ColorRef::fixedColor(c.color().current()); };
    if (!status)
        return {ColorRef::fixedColor(QColor(209, 209, 214)), ColorRef::fixedColor(QColor(142, 142, 147))};
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a status added later. The return below is reached only by a value outside the enumerators.
    switch (*status) {
    case smart::ThermalStatus::cool: return {asset(Asset::Colors::tempCoolTop), asset(Asset::Colors::tempCoolBottom)};
    case smart::ThermalStatus::hot: return {asset(Asset::Colors::tempHotTop), asset(Asset::Colors::tempHotBottom)};
    case smart::ThermalStatus::warning: return {asset(Asset::Colors::tempDangerTop), asset(Asset::Colors::tempDangerBottom)};
    }
    return {};
}

// Makes one row per value, in the order of the report. The position in that order sets the look of
// the row, so sorting or filtering has to happen before this loop, not on its result.
std::vector<SmartValueViewItem::Model> smartValueRows(const smart::SmartReport& report, TemperatureUnitFormat unit)
{
    std::vector<SmartValueViewItem::Model> rows;
    const auto& values = report.values();
    for (size_t i = 0; i < values.size(); ++i) {
        const smart::SmartValue& v = values[i];
        SmartValueViewItem::Model m;
        m.title = v.name;
        m.subtitle = v.description.isEmpty() ? smart::localizedName(v.attributeType) : v.description;
        // A temperature is formatted here from its Celsius number, so that it follows the chosen
        // unit; other kinds already carry their text. A temperature without a current reading is
        // shown as unknown.
        if (v.valueType == smart::SmartValueType::temperature)
            m.value = v.current ? TemperatureFormatter::string(*v.current, TemperatureUnit::celsius, 0, unit) : unknownDiskText();
        else
            m.value = v.formattedValue;
        // The pictures and tint of the value's kind and status have one owner, the S.M.A.R.T. symbols.
        m.leftImage = assetImage(smartIcon(v.attributeType), QSize(22, 22));
        m.rightImage = assetImage(smartIcon(v.state), QSize(20, 20));
        m.rightImageColor = ColorRef::fixedColor(smartColor(v.state).current());
        using Style = SmartValueViewItem::Model::Style;
        // The style follows the position: three values get top, middle and bottom. The odd
        // indexes, that is the second, fourth and further even rows, take the alternative
        // background.
        m.style = i == 0 ? Style::top : (i + 1 == values.size() ? Style::bottom : Style::middle);
        m.alternativeBackground = i % 2 == 1;
        rows.push_back(std::move(m));
    }
    return rows;
}

// Gives the summary cards and then the table of values. A drive without a collected report,
// without a stored S.M.A.R.T. report or with one that does not decode yields an empty list, so a
// caller sees these three cases alike.
std::vector<SectionPtr> diskHealthSections(const MachineState& s, const QString& driveId)
{
    std::vector<SectionPtr> out;
    const auto& reports = s.histories->storageReportsCollector->reports;
    const auto it = reports.find(driveId);
    // The test for an empty history is also what lets last() be dereferenced below.
    if (it == reports.end() || it->second.smartReports.elements.empty())
        return out;
    // Optional, because the report is assigned inside the try block and used after it. Past the
    // catch it is set, since a failed decode returns.
    std::optional<smart::SmartReport> report;
    try {
        report = smart::SmartReport::decode(*it->second.smartReports.last());
    } catch (const std::exception&) {
        return out;   // a report that does not decode counts as none
    }
    BadgeCardViewItem::Model health;
    health.title = percentageString(int(report->healthPercentage()));
    health.description = report->healthDescription();
    health.badgeModel = {assetImage(Asset::Icons::healthBadgeIcon, QSize(40, 40)), ColorRef::fixedColor(Asset::Colors::healthTop.color().current()),
                         ColorRef::fixedColor(Asset::Colors::healthBottom.color().current())};
    BadgeCardViewItem::Model temperature;
    const auto t = report->temperatureCelsius();
    // The reading and the thermal status may be missing independently. Without a reading the title
    // is a dash; without a status the description reads unknown and the badge turns grey.
    temperature.title = t ? TemperatureFormatter::string(*t, TemperatureUnit::celsius, 0, s.temperatureUnit) : QStringLiteral("-");
    const auto thermal = report->thermalStatus();
    temperature.description = thermal ? smart::localizedDescription(*thermal) : unknownDiskText();
    const auto [top, bottom] = thermalBadgeColors(thermal);
    temperature.badgeModel = {assetImage(Asset::Icons::tempBadgeIcon, QSize(40, 40)), top, bottom};
    out.push_back(std::make_shared<CollectionViewSection>(
        QStringLiteral("summary"),
        std::vector<CellModelPtr>{CollectionViewCellModel::make<BadgeCardViewItem>(health), CollectionViewCellModel::make<BadgeCardViewItem>(temperature)},
        std::make_shared<BadgeCardLayout>(false, DirectionalInsets{10, 40, 20, 40})));
    std::vector<CellModelPtr> rows;
    // The loop keeps the returned vector alive until it ends, so its models can be moved out
    // instead of copied.
    for (auto& m : smartValueRows(*report, s.temperatureUnit))
        rows.push_back(CollectionViewCellModel::make<SmartValueViewItem>(std::move(m)));
    // A report that lists no values still shows its two summary cards, without an empty table
    // under them.
    if (!rows.empty())
        out.push_back(std::make_shared<CollectionViewSection>(
            QStringLiteral("smart values"), std::move(rows),
            std::make_shared<FullWidthLayout>(SmartValueViewItem::fittedHeight(), true, DirectionalInsets{0, 20, 20, 20}, 20, 1.0),
            CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, Localized::storageSmartValues())));
    return out;
}

} // namespace mavrel::pages
