// The hardware lists as collection screens: drives in an internal and an external grid, graphics processors and
// displays in two grids. Each card is its device's list card and leads to the device's own page.
#include "mavrel/pages/Sections.h"

#include "PageSupport.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/ui/collection/SectionLayouts.h"

#include <QUuid>

namespace mavrel::pages {

using namespace mavrel::ui;

namespace {

QString freshIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

SectionPtr cardSection(const QString& identifier, const QString& title, std::vector<CellModelPtr> cards)
{
    if (cards.empty())
        return nullptr;
    return std::make_shared<CollectionViewSection>(
        identifier, std::move(cards), std::make_shared<CardLayout>(),
        CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, title));
}

template <class Open, class Id>
CellOptions<CardViewItem> cardOptions(QString identifier, const Open& open, Id id)
{
    CellOptions<CardViewItem> o;
    o.identifier = std::move(identifier);
    if (open)
        o.selectionHandler = [open, id](CollectionView&, IndexPath, CardViewItem&) { open(id); };
    return o;
}

} // namespace

CardViewItem::Model driveListCard(const Drive& d, const std::optional<QString>& benchmarkingDriveId)
{
    CardViewItem::Model m = driveCard(d, benchmarkingDriveId);
    m.title = d.name;   // a list card without a name has no title
    return m;
}

CardViewItem::Model displayListCard(const DisplayDevice& d)
{
    return {d.name.value_or(Localized::generalUnknown()), d.description, displayImage(QSize(144, 120)), std::nullopt};
}

std::vector<SectionPtr> storageListSections(const MachineState& s, const PageNavigator& nav)
{
    std::vector<CellModelPtr> internal, external;
    for (const auto& d : s.drives)
        if (d)
            (d->isInternal ? internal : external)
                .push_back(CollectionViewCellModel::make<CardViewItem>(driveListCard(*d, s.benchmarkingDriveId), cardOptions(d->id(), nav.openDisk, d->id())));
    std::vector<SectionPtr> out;
    for (auto section : {cardSection(QStringLiteral("internal"), Localized::storageInternal(), std::move(internal)),
                         cardSection(QStringLiteral("external"), Localized::storageExternal(), std::move(external))})
        if (section)
            out.push_back(std::move(section));
    return out;
}

std::vector<SectionPtr> graphicsListSections(const MachineState& s, const PageNavigator& nav)
{
    std::vector<CellModelPtr> gpus, displays;
    for (const auto& g : s.gpus)
        if (g)
            gpus.push_back(CollectionViewCellModel::make<CardViewItem>(gpuListCard(*g), cardOptions(freshIdentifier(), nav.openGpu, g->mtlDeviceID)));
    for (const auto& d : s.displays)
        if (d)
            displays.push_back(
                CollectionViewCellModel::make<CardViewItem>(displayListCard(*d), cardOptions(freshIdentifier(), nav.openDisplay, d->displayId)));
    std::vector<SectionPtr> out;
    for (auto section : {cardSection(QStringLiteral("gpu"), Localized::graphicsProcessingUnits(), std::move(gpus)),
                         cardSection(QStringLiteral("display"), Localized::graphicsDisplays(), std::move(displays))})
        if (section)
            out.push_back(std::move(section));
    return out;
}

} // namespace mavrel::pages
