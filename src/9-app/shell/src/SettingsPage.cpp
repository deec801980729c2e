/*
 * Builds the settings page as a list of sections whose rows read and write the settings store, the
 * theme manager and the updater directly. The provider describes the rows; the screen asks it for
 * sections and shows them. Each row has two paths: an action that stores what the user picks, and
 * a display handler that sets the control from the current value when the row is about to show.
 * The page also listens to the store, so that its monitor switch follows changes made elsewhere.
 * The store, theme manager and updater are held by reference or plain pointer and must outlive the
 * page.
 */
#include "mavrel/shell/SettingsProvider.h"

#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/SettingItems.h"
#include "mavrel/ui/items/SimpleItems.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace mavrel::shell {

namespace {

using Row = ui::SettingViewItem;
using Header = ui::CollectionHeaderFooterViewModel;

// The tables share one width and the same insets, so they line up; only the room for a footer
// differs.
std::shared_ptr<const ui::SettingsTableLayout> tableLayout(bool hasFooter)
{
    return std::make_shared<ui::SettingsTableLayout>(hasFooter, 960, ui::DirectionalInsets{0, 120, 20, 120}, 0);
}

// A placed row's controls carry the names of the setting they show (a reused row drops its former names).
void nameControls(Row& row, const QString& switchName, const QString& optionsName)
{
    // Both names are set each time, an empty one included. The page finds the monitor switch by
    // its name, so a name left on a reused row would make it change the wrong switch.
    row.switchButton->setObjectName(switchName);
    row.optionsButton->setObjectName(optionsName);
}

// Selects the pop-up entry whose tag is the value's index in the list; a value not in the list leaves it alone.
template <class T>
void selectCurrent(QComboBox* box, const std::vector<T>& list, const T& current)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == current) {
            // The entry is looked up by its tag, not its position, so entries in the box may stand
            // elsewhere than in the list. findData gives -1 when no entry has the tag, and the
            // selection then stays.
            const int at = box->findData(int(i));
            if (at >= 0)
                box->setCurrentIndex(at);
            return;
        }
    }
}

} // namespace

SettingsProvider::SettingsProvider(AppSettings& store, ThemeManager& theme, kit::Updater& updater)
    : store_(store), theme_(theme), updater_(updater)
{
    title = Localized::settingsTitle();
    identifier = QStringLiteral("settings");
    navigationBarStyle = NavigationBarStyle::collapsingHeader;
}

std::optional<std::vector<ui::SectionPtr>> SettingsProvider::collectionViewSections()
{
    std::vector<ui::SectionPtr> sections{spacerSection()};
    // No section comes back when the updater does not check by itself; the monitor section then
    // follows the spacer directly.
    if (ui::SectionPtr updates = updatesSection())
        sections.push_back(std::move(updates));
    sections.push_back(monitorSection());
    sections.push_back(appearanceSection());
    return sections;
}

ui::SectionPtr SettingsProvider::spacerSection() const
{
    auto layout = std::make_shared<ui::FullWidthLayout>(std::nullopt, false, ui::DirectionalInsets{0, 20, 20, 20}, 0, 20);
    return std::make_shared<ui::CollectionViewSection>(
        ui::defaultIdentifier(), std::vector<ui::CellModelPtr>{ui::CollectionViewCellModel::make<ui::SpacerViewItem>({10, false})}, layout);
}

ui::SectionPtr SettingsProvider::updatesSection() const
{
    if (!updater_.checksForUpdatesItself())
        return nullptr;
    Row::Model m;
    m.title = Localized::settingsCheckForUpdatesAutomatically();
    // The handlers hold the updater itself, not this provider, so they do not depend on the
    // provider's lifetime.
    kit::Updater* updater = &updater_;
    m.switchAction = [updater](bool on) { updater->setAutomaticallyChecksForUpdates(on); };
    ui::CellOptions<Row> o;
    o.willDisplayHandler = [updater](ui::CollectionView&, ui::IndexPath, Row& row) {
        nameControls(row, QStringLiteral("checkForUpdates"), {});
        // Read when the row shows, not when the section is built, so a row scrolled back into view
        // has the present value.
        row.switchButton->setOn(updater->automaticallyChecksForUpdates(), false);
    };
    return std::make_shared<ui::CollectionViewSection>(ui::defaultIdentifier(),
                                                       std::vector<ui::CellModelPtr>{ui::CollectionViewCellModel::make<Row>(m, std::move(o))},
                                                       tableLayout(false), Header::make(Header::Style::smallHeader, Localized::generalTitle(), false));
}

ui::SectionPtr SettingsProvider::monitorSection() const
{
    Row::Model m;
    m.title = QStringLiteral("Enable Mavrel Monitor");
    AppSettings* store = &store_;
    m.switchAction = [store](bool on) { store->setValue(SettingsKeys::enableMonitor(), on); };
    ui::CellOptions<Row> o;
    o.willDisplayHandler = [store](ui::CollectionView&, ui::IndexPath, Row& row) {
        // The page's store listener searches for exactly this name; the two must change together.
        nameControls(row, QStringLiteral("enableMonitor"), {});
        row.switchButton->setOn(store->value(SettingsKeys::enableMonitor()), false);
    };
    return std::make_shared<ui::CollectionViewSection>(
        ui::defaultIdentifier(), std::vector<ui::CellModelPtr>{ui::CollectionViewCellModel::make<Row>(m, std::move(o))}, tableLayout(true),
        Header::make(Header::Style::smallHeader, Localized::generalTitle(), false),
        Header::make(Header::Style::smallFooter,
                     QStringLiteral("Mavrel Monitor is the minimized version of Mavrel that runs in your status bar, providing easy access "
                                    "to realtime stats. You can edit your Monitor panels and status items from the Monitor tab.")));
}

ui::SectionPtr SettingsProvider::appearanceSection()
{
    AppSettings* store = &store_;
    const auto& allUnits = temperatureUnitFormat::allCases();
    const std::vector<TemperatureUnitFormat> units(allUnits.begin(), allUnits.end());
    // Paired with the units by position, so the order must be that of
    // temperatureUnitFormat::allCases(): system, Celsius, Fahrenheit, Kelvin. A unit added there
    // without a name here gets an empty label, as QStringList::value returns an empty string past
    // the end.
    const QStringList unitNames{Localized::settingsTemperatureSystem(), Localized::settingsTemperatureCelsius(),
                                Localized::settingsTemperatureFahrenheit(), Localized::settingsTemperatureKelvin()};
    Row::Model unitRow;
    unitRow.style = Row::Model::Style::top;
    unitRow.title = Localized::settingsTemperatureTitle();
    std::vector<Row::Model::Option> unitOptions;
    // Each action keeps its own copy of the unit, since the list and the loop index are gone by
    // the time the user picks.
    for (size_t i = 0; i < units.size(); ++i)
        unitOptions.push_back({unitNames.value(int(i)), [store, unit = units[i]] { store->setValue(SettingsKeys::temperatureUnitFormat(), unit); }, {}});
    unitRow.options = {std::move(unitOptions)};
    ui::CellOptions<Row> unitOptionsOf;
    // The list is copied into the handler, which runs after this function has returned. It must
    // have the same order as the options, because selectCurrent takes an index in it as the
    // option's tag.
    unitOptionsOf.willDisplayHandler = [store, units](ui::CollectionView&, ui::IndexPath, Row& row) {
        nameControls(row, {}, QStringLiteral("temperatureUnit"));
        selectCurrent(row.optionsButton, units, store->value(SettingsKeys::temperatureUnitFormat()));
    };

    const auto& allThemes = theme::allCases();
    const std::vector<Theme> themes(allThemes.begin(), allThemes.end());
    Row::Model themeRow;
    themeRow.style = Row::Model::Style::bottom;
    themeRow.title = Localized::settingsThemeTitle();
    std::vector<Row::Model::Option> themeOptions;
    // Held weakly: once the page is gone, a pick does nothing.
    const std::weak_ptr<SettingsProvider> weak = weak_from_this();
    for (Theme t : themes)
        themeOptions.push_back({theme::localizedName(t), [weak, t] {
                                    // The lock also keeps the provider alive until setTheme
                                    // returns, even if changing the theme makes the page let go of
                                    // it.
                                    if (auto self = weak.lock())
                                        self->setTheme(t);
                                },
                                {}});
    themeRow.options = {std::move(themeOptions)};
    ui::CellOptions<Row> themeOptionsOf;
    ThemeManager* manager = &theme_;
    // Shows the theme the manager holds now, so a change made outside this page appears the next
    // time the row is displayed.
    themeOptionsOf.willDisplayHandler = [manager, themes](ui::CollectionView&, ui::IndexPath, Row& row) {
        nameControls(row, {}, QStringLiteral("theme"));
        selectCurrent(row.optionsButton, themes, manager->theme());
    };
    return std::make_shared<ui::CollectionViewSection>(
        ui::defaultIdentifier(),
        std::vector<ui::CellModelPtr>{ui::CollectionViewCellModel::make<Row>(unitRow, std::move(unitOptionsOf)),
                                      ui::CollectionViewCellModel::make<Row>(themeRow, std::move(themeOptionsOf))},
        tableLayout(false), Header::make(Header::Style::smallHeader, Localized::settingsAppearanceTitle(), false));
}

void SettingsProvider::setTheme(Theme t)
{
    theme_.setTheme(t);
}

// ----- The page -----

SettingsPage::SettingsPage(AppSettings& store, ThemeManager& theme, kit::Updater& updater, QWidget* parent)
    : QWidget(parent), screen_(new ui::CollectionEntitiesScreen(this))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen_);
    // The provider must be owned by a shared_ptr before its sections are built: the theme options
    // take weak_from_this(), which is empty otherwise, and their picks would do nothing.
    screen_->setEntitiesProvider(std::make_shared<SettingsProvider>(store, theme, updater));
    // Built at once, so that the page shows whole the first time it is painted.
    screen_->updateViewsForCurrentState(false);
    // Applies the queued sections now instead of on a later turn of the event loop.
    screen_->dataSource().flushPending();
    // The monitor switch also follows a change made elsewhere (the monitor page's start and stop) while it shows.
    connect(store.notifier(SettingsKeys::enableMonitor().name), &SettingsKeyNotifier::changed, this, [this, &store] {
        // Rows are searched for at each change rather than remembered, because the list reuses
        // them for other settings. If the monitor row is not there, nothing happens here, and its
        // display handler reads the store when it next shows.
        for (auto* row : screen_->findChildren<ui::SettingViewItem*>())
            if (row->switchButton->objectName() == QLatin1String("enableMonitor"))
                row->switchButton->setOn(store.value(SettingsKeys::enableMonitor()), true);
    });
}

} // namespace mavrel::shell
