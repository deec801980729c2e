/*
 * Turns the battery of a MachineState into the sections of its page: a header with a capacity bar,
 * two badges for health and temperature, and a table of facts. batterySections drives the rest and
 * gives an empty list when the machine has no battery. A reading may be missing on its own; the
 * helpers then put "-" or the localized unknown text in its place, so a partial report still gives
 * a page. infoTableSection and twoColumnTable at the end know nothing about batteries and serve
 * any table of title and value rows. No state is kept between calls.
 */
#include "mavrel/pages/Sections.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/Assets.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/items/SimpleItems.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPalette>
#include <QLocale>

namespace mavrel::pages {

using namespace mavrel::ui;

namespace {

// The capacity bar is 100 high (labels above and below its markers) and sits under the name, charge and maker
// lines, which take the header's first 100 points: 180 would cut off the current capacity's label.
constexpr double batteryHeaderHeight = 208;

// The unit stays when the value is missing: 11400 with " mV" gives "11400 mV", and no value gives
// "- mV". The caller supplies the space in front of the unit.
QString withUnit(std::optional<int64_t> v, const char* unit)
{
    return (v ? QString::number(*v) : QStringLiteral("-")) + QLatin1String(unit);
}
// Zero counts as known: a pack with 0 cycles reads "0", and only an absent count reads as unknown.
QString orUnknown(std::optional<int64_t> v) { return v ? QString::number(*v) : Localized::generalUnknown(); }

ColorRef assetColor(const ColorAsset& asset) { return ColorRef::fixedColor(asset.color().current()); }

QString healthDescription(std::optional<Battery::HealthStatus> s)
{
    using H = Battery::HealthStatus;
    if (!s)
        return Localized::batteryStatusMissing();
    switch (*s) {
    case H::danger: return Localized::batteryStatusDanger();
    case H::low: return Localized::batteryStatusLow();
    case H::aging: return Localized::batteryStatusAging();
    case H::medium: return Localized::batteryStatusMedium();
    case H::max: return Localized::batteryStatusMax();
    case H::exceedingMax: return Localized::batteryStatusExceedingMax();
    }
    // Reached only by a value the switch does not name. Without a default label the compiler can
    // warn when a status is added to the enum but not here.
    return Localized::batteryStatusMissing();
}

// The number and the look come from separate fields: the title from the temperature, the
// description and colours from the thermal status. A badge can therefore show a temperature in the
// greys of a missing status, or "-" beside a known status.
BadgeCardViewItem::Model temperatureBadge(const Battery& b, TemperatureUnitFormat unit)
{
    using T = Battery::ThermalStatus;
    BadgeCardViewItem::Model m;
    m.title = b.thermal.temperature ? TemperatureFormatter::string(*b.thermal.temperature, TemperatureUnit::celsius, 0, unit) : QStringLiteral("-");
    m.badgeModel.image = assetImage(Asset::Icons::tempBadgeIcon, QSize(40, 40));
    // Each case must set the description and both colours, since nothing after the switch fills
    // them in.
    switch (b.thermal.status) {
    case T::cool:
        m.description = Localized::batteryThermalStatusCoolDescription();
        m.badgeModel.topColor = assetColor(Asset::Colors::tempCoolTop);
        m.badgeModel.bottomColor = assetColor(Asset::Colors::tempCoolBottom);
        break;
    case T::hot:
        m.description = Localized::batteryThermalStatusHotDescription();
        m.badgeModel.topColor = assetColor(Asset::Colors::tempHotTop);
        m.badgeModel.bottomColor = assetColor(Asset::Colors::tempHotBottom);
        break;
    case T::warning:
        m.description = Localized::batteryThermalStatusWarningDescription();
        m.badgeModel.topColor = assetColor(Asset::Colors::tempDangerTop);
        m.badgeModel.bottomColor = assetColor(Asset::Colors::tempDangerBottom);
        break;
    case T::missing:
        m.description = Localized::batteryThermalStatusMissingDescription();
        m.badgeModel.topColor = ColorRef::fixedColor(QColor(209, 209, 214));
        m.badgeModel.bottomColor = ColorRef::fixedColor(QColor(142, 142, 147));
        break;
    }
    return m;
}

} // namespace

InfoTableView::Model batteryInfoTable(const Battery& b)
{
    const QString unknown = Localized::generalUnknown();
    std::optional<QString> made;
    // The moment is converted to local time before it is cut to a day, so the day can differ from
    // the stored one: 23:30 UTC on 4 March reads as 05 March at UTC+1. The month's name follows
    // the default locale.
    if (b.pack.manufactureDate)
        made = QLocale().toString(b.pack.manufactureDate->toQDateTime().toLocalTime().date(), QStringLiteral("dd MMMM yyyy"));
    InfoTableView::Model m;
    m.style = InfoTableView::Style::standard;
    // Both columns hold six rows, so a row added to one alone leaves them uneven. A negative
    // amperage keeps its sign ("-1200 mA"), unlike a missing one ("- mA"). The remaining charge
    // falls back to unknown only when chargeTimeText gives nothing; a negative estimate already
    // reads "Calculating...".
    m.columns.push_back({{{Localized::batterySerial(), b.pack.serialNumber.value_or(unknown)},
                          {Localized::batteryVoltage(), withUnit(b.electrical.voltage, " mV")},
                          {Localized::batteryAmperage(), withUnit(b.electrical.amperage, " mA")},
                          // A reserve is a charge, not a current.
                          {Localized::batteryPackReserve(), withUnit(b.pack.packReserve, " mAh")},
                          {Localized::batteryCellCount(), QString::number(b.electrical.cells.size())},
                          {Localized::batteryRemainingCharge(), chargeTimeText(b.charge).value_or(unknown)}}});
    m.columns.push_back({{{Localized::batteryManufacturer(), b.pack.manufacturer.value_or(unknown)},
                          {Localized::batteryManufactureDate(), made.value_or(unknown)},
                          {Localized::batteryDesignCapacity(), withUnit(b.capacity.design, " mAh")},
                          {Localized::batteryMaxCapacity(), withUnit(b.capacity.max, " mAh")},
                          {Localized::batteryDesignCycleCount(), orUnknown(b.pack.designCycleCount)},
                          {Localized::batteryCycleCount(), orUnknown(b.capacity.cycleCount)}}});
    return m;
}

std::vector<SectionPtr> batterySections(const MachineState& s)
{
    std::vector<SectionPtr> out;
    // The reference taken below relies on this check.
    if (!s.battery)
        return out;
    const Battery& b = *s.battery;
    const auto& c = b.capacity;
    // The bar takes plain numbers, so all four figures must be present. If one is missing the
    // whole header is left out, while the badges and the table still show. A figure of zero is
    // present and passes.
    if (c.current && c.max && c.design && c.currentPercent) {
        LargeEntityHeaderViewItem::Model h;
        h.title = b.pack.name ? b.pack.name->toUpper() : Localized::generalUnknown();
        h.subtitle = QString::number(*c.currentPercent) + QLatin1Char('%');
        h.detail = b.pack.manufacturer.value_or(Localized::hardwareUnknownVendor());
        h.image = assetImage(Asset::Icons::batteryIcon, QSize(96, 96), QGuiApplication::palette().color(QPalette::WindowText));
        h.sizeTitle = QString::number(*c.design) + QStringLiteral(" mAh");
        h.sizeDetailTitle = Localized::powerCapacity();
        // The bar's model is filled by position: current, maximum and design capacity, then the
        // charging flag and the percentage. The capacities are all plain numbers, so a swapped
        // pair would still compile and draw a wrong bar.
        h.accessoryViews.push_back(DataSetupableViewModel::make<BatteryBarView>(
            QStringLiteral("bar"), BatteryBarView::Model{*c.current, *c.max, *c.design, b.charge.isCharging, *c.currentPercent}));
        out.push_back(std::make_shared<CollectionViewSection>(
            QStringLiteral("battery header"), std::vector<CellModelPtr>{CollectionViewCellModel::make<LargeEntityHeaderViewItem>(h)},
            std::make_shared<FullWidthLayout>(batteryHeaderHeight, false)));
    }
    BadgeCardViewItem::Model health;
    // Health is a fraction, 0.87 for 87 percent, while currentPercent in the header is already a
    // percentage and only gets its sign added.
    health.title = c.health ? fractionPercentageString(double(*c.health)) : QStringLiteral("-");
    health.description = healthDescription(c.healthStatus);
    health.badgeModel = {assetImage(Asset::Icons::healthBadgeIcon, QSize(40, 40)), assetColor(Asset::Colors::healthTop),
                         assetColor(Asset::Colors::healthBottom)};
    // Added even when both badges read "-", so a machine with a battery always has this section
    // and the table after it.
    out.push_back(std::make_shared<CollectionViewSection>(
        QStringLiteral("battery summary"),
        std::vector<CellModelPtr>{CollectionViewCellModel::make<BadgeCardViewItem>(health),
                                  CollectionViewCellModel::make<BadgeCardViewItem>(temperatureBadge(b, s.temperatureUnit))},
        std::make_shared<BadgeCardLayout>(true),
        CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, Localized::powerBatteryHealth())));
    out.push_back(infoTableSection(QStringLiteral("battery info"), Localized::informationSection(), batteryInfoTable(b)));
    return out;
}

// One identifier names the section, its cell and the table view inside, so two tables on the same
// page need different ones. No fixed height is passed to the layout, unlike for the battery
// header.
SectionPtr infoTableSection(const QString& identifier, const QString& title, InfoTableView::Model table)
{
    GenericViewItem::Model item{DataSetupableViewModel::make<InfoTableView>(identifier, std::move(table))};
    return std::make_shared<CollectionViewSection>(
        identifier, std::vector<CellModelPtr>{CollectionViewCellModel::make<GenericViewItem>(item, {.identifier = identifier})},
        std::make_shared<FullWidthLayout>(std::nullopt, true),
        CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, title));
}

InfoTableView::Model twoColumnTable(const std::vector<std::pair<QString, QString>>& rows, InfoTableView::Style style)
{
    InfoTableView::Model m;
    m.style = style;
    // Rounded up, so the first column takes the extra row: 7 rows split into 4 and 3, in their
    // given order.
    const size_t half = (rows.size() + 1) / 2;
    InfoTableView::Column a, b;
    for (size_t i = 0; i < rows.size(); ++i)
        (i < half ? a : b).entries.push_back({rows[i].first, rows[i].second});
    m.columns.push_back(std::move(a));
    // With one row or none the second column is empty and is dropped. The first is kept
    // regardless, so the table has at least one column.
    if (!b.entries.empty())
        m.columns.push_back(std::move(b));
    return m;
}

} // namespace mavrel::pages
