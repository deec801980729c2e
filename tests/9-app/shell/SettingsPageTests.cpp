// The settings page as the kit's collection screen: its sections in order, its rows and headers found by their
// classes, and a setting changed by a click at the switch's place in the window.
#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/SettingsProvider.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/collection/SupplementaryViews.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/SettingItems.h"
#include "mavrel/ui/items/SimpleItems.h"

#include "ShellTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace mavrel::shell;
using shelltest::SettingsFile;

namespace {

std::optional<unsigned> noDesktopPortal(const char*) { return std::nullopt; }

// An updater that checks for updates itself, so that its switch is offered.
class SettingsOwnUpdates : public mavrel::kit::UpdateController {
public:
    void startUpdater() override {}
    bool isStarted() const override { return true; }
    void checkForUpdates() override {}
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
    bool automatic = true;
};

// A left click as the window receives it, at the middle of `target`.
void clickInSettingsWindow(QWidget* target)
{
    QWidget* window = target->window();
    const QPointF at = target->mapTo(window, QPointF(target->width() / 2.0, target->height() / 2.0));
    const QPointF global = window->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &press);
    QApplication::sendEvent(window->windowHandle(), &release);
}

QStringList shownTexts(const QList<QLabel*>& labels)
{
    QStringList out;
    for (QLabel* l : labels)
        if (l->isVisibleTo(l->window()) && !l->text().isEmpty())
            out << l->text();
    return out;
}

} // namespace

TEST(SettingsProviderTest, FourSectionsInOrderWithTheirLayoutsAndHeaders)
{
    SettingsFile settings;
    mavrel::AppearanceManager appearance(noDesktopPortal);
    ThemeManager themes(settings.store, appearance);
    mavrel::kit::Updater updater(std::make_unique<SettingsOwnUpdates>());
    auto provider = std::make_shared<SettingsProvider>(settings.store, themes, updater);
    EXPECT_EQ(provider->title, "Settings");
    EXPECT_EQ(provider->identifier, "settings");
    const auto sections = provider->collectionViewSections();
    ASSERT_TRUE(sections.has_value());
    ASSERT_EQ(sections->size(), 4u);
    using mavrel::ui::FullWidthLayout;
    using mavrel::ui::SettingsTableLayout;
    // The spacer: one spacer row of 10 without separator, full width.
    const auto& spacer = *(*sections)[0];
    ASSERT_EQ(spacer.items.size(), 1u);
    EXPECT_EQ(*spacer.items[0]->cellType, typeid(mavrel::ui::SpacerViewItem));
    EXPECT_EQ(spacer.items[0]->estimatedHeight(600), 10);
    EXPECT_NE(dynamic_cast<const FullWidthLayout*>(spacer.sectionLayout.get()), nullptr);
    EXPECT_EQ(spacer.header, nullptr);
    // Updates, monitor and appearance: rows of the settings table; only the monitor's has a footer.
    const int rows[] = {1, 1, 2};
    const bool footers[] = {false, true, false};
    for (int i = 1; i < 4; ++i) {
        const auto& s = *(*sections)[size_t(i)];
        EXPECT_EQ(int(s.items.size()), rows[i - 1]) << i;
        for (const auto& item : s.items)
            EXPECT_EQ(*item->cellType, typeid(mavrel::ui::SettingViewItem)) << i;
        auto* table = dynamic_cast<const SettingsTableLayout*>(s.sectionLayout.get());
        ASSERT_NE(table, nullptr) << i;
        EXPECT_EQ(table->hasFooter, footers[i - 1]) << i;
        EXPECT_EQ(table->maxWidth, 960);
        EXPECT_NE(s.header, nullptr) << i;
        EXPECT_EQ(s.footer != nullptr, footers[i - 1]) << i;
    }
    // Every build is new: fresh section identifiers.
    EXPECT_NE(provider->collectionViewSections()->front()->identifier, sections->front()->identifier);
    // Where the package manager updates the program there is no updates section.
    mavrel::kit::Updater packaged;
    EXPECT_EQ(SettingsProvider(settings.store, themes, packaged).collectionViewSections()->size(), 3u);
}

TEST(SettingsPageTest, IsMadeOfTheKitsSectionsAndAClickChangesTheSetting)
{
    SettingsFile settings;
    auto& store = settings.store;
    mavrel::AppearanceManager appearance(noDesktopPortal);
    ThemeManager themes(store, appearance);
    mavrel::kit::Updater updater(std::make_unique<SettingsOwnUpdates>());
    SettingsPage page(store, themes, updater);
    page.resize(980, 612);
    page.show();
    QApplication::processEvents();
    QApplication::processEvents();

    // The kit's collection screen with its rows, spacer, headers and footer.
    ASSERT_NE(page.screen(), nullptr);
    EXPECT_EQ(page.findChildren<mavrel::ui::CollectionView*>().size(), 1u);
    auto* view = page.screen()->collectionView();
    EXPECT_NE(view->itemAt({0, 0}), nullptr);
    EXPECT_NE(qobject_cast<mavrel::ui::SpacerViewItem*>(view->itemAt({0, 0})), nullptr);
    for (mavrel::ui::IndexPath p : {mavrel::ui::IndexPath{1, 0}, {2, 0}, {3, 0}, {3, 1}})
        EXPECT_NE(qobject_cast<mavrel::ui::SettingViewItem*>(view->itemAt(p)), nullptr) << p.section << "," << p.item;
    EXPECT_EQ(shownTexts(page.findChildren<QLabel*>()).filter("General").size(), 2);
    EXPECT_EQ(page.findChildren<mavrel::ui::SmallHeaderView*>().size(), 3u);
    EXPECT_EQ(page.findChildren<mavrel::ui::SmallFooterView*>().size(), 1u);
    EXPECT_TRUE(shownTexts(page.findChildren<QLabel*>()).contains("Appearance"));

    // A click where the monitor switch shows turns the setting off, another turns it on again.
    auto* monitor = page.findChild<mavrel::ui::KeshSwitch*>("enableMonitor");
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isOn);   // the setting's default
    clickInSettingsWindow(monitor);
    EXPECT_FALSE(monitor->isOn);
    EXPECT_FALSE(store.value(SettingsKeys::enableMonitor()));
    clickInSettingsWindow(monitor);
    EXPECT_TRUE(store.value(SettingsKeys::enableMonitor()));

    // The update switch shows the updater's flag and sets it.
    auto* updates = page.findChild<mavrel::ui::KeshSwitch*>("checkForUpdates");
    ASSERT_NE(updates, nullptr);
    EXPECT_TRUE(updates->isOn);
    clickInSettingsWindow(updates);
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());

    // A row placed again reads its value again: the pop-ups show what was stored meanwhile.
    store.setValue(SettingsKeys::temperatureUnitFormat(), mavrel::TemperatureUnitFormat::fahrenheit);
    page.screen()->updateViewsForCurrentState(false);
    QApplication::processEvents();
    QApplication::processEvents();
    auto* unit = page.findChild<QComboBox*>("temperatureUnit");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->currentText(), "Fahrenheit");
}
