#include "mavrel/shell/MainWindow.h"

#include "mavrel/shell/AppMenu.h"

#include "mavrel/kit/Analytics.h"
#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/SettingItems.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ViewHelpers.h"

namespace mavrel::shell {

using detail::plainLabel;
using detail::sectionHeader;

// ----- Settings -----

SettingsPage::SettingsPage(AppSettings& store, ThemeManager& theme, kit::Updater& updater, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(120, 10, 120, 20);
    outer->setSpacing(6);

    using Row = ui::SettingViewItem;
    // A group of the kit's setting rows: rounded as one block, separators between its rows.
    auto addGroup = [&](const QString& header, const std::vector<Row::Model>& rows, const QString& footer) -> std::vector<Row*> {
        outer->addWidget(sectionHeader(header, this));
        std::vector<Row*> made;
        // The rows of a group touch: their backgrounds join into one block.
        auto* block = new QVBoxLayout;
        block->setSpacing(0);
        outer->addLayout(block);
        for (size_t i = 0; i < rows.size(); ++i) {
            Row::Model m = rows[i];
            m.style = rows.size() == 1 ? Row::Model::Style::single
                      : i == 0         ? Row::Model::Style::top
                      : i + 1 == rows.size() ? Row::Model::Style::bottom
                                             : Row::Model::Style::center;
            auto* row = new Row(this);
            row->setFixedHeight(int(Row::height));
            row->setup(m);
            block->addWidget(row);
            made.push_back(row);
        }
        if (!footer.isEmpty()) {
            auto* f = plainLabel(footer, this);
            f->setWordWrap(true);
            f->setForegroundRole(QPalette::PlaceholderText);
            f->setContentsMargins(10, 0, 10, 0);
            outer->addWidget(f);
        }
        outer->addSpacing(14);
        return made;
    };

    std::vector<Row::Model> general;
    // Where the package manager updates the program, a switch for automatic checks would change nothing.
    const bool ownUpdates = updater.checksForUpdatesItself();
    if (ownUpdates) {
        Row::Model updates;
        updates.title = Localized::settingsCheckForUpdatesAutomatically();
        updates.switchAction = [&updater](bool on) { updater.setAutomaticallyChecksForUpdates(on); };
        general.push_back(std::move(updates));
    }
    Row::Model monitorRow;
    monitorRow.title = QStringLiteral("Enable Mavrel Monitor");
    monitorRow.switchAction = [&store](bool on) { store.setValue(SettingsKeys::enableMonitor(), on); };
    general.push_back(std::move(monitorRow));
    const auto generalRows = addGroup(Localized::generalTitle(), general,
             QStringLiteral("Mavrel Monitor is the minimized version of Mavrel that runs in your status bar, providing easy access to "
                            "realtime stats. You can edit your Monitor panels and status items from the Monitor tab."));
    if (ownUpdates) {
        ui::KeshSwitch* updates = generalRows.front()->switchButton;
        updates->setObjectName(QStringLiteral("checkForUpdates"));
        updates->setOn(updater.automaticallyChecksForUpdates(), false);
    }
    ui::KeshSwitch* monitor = generalRows.back()->switchButton;
    monitor->setObjectName(QStringLiteral("enableMonitor"));
    monitor->setOn(store.value(SettingsKeys::enableMonitor()), false);
    connect(store.notifier(SettingsKeys::enableMonitor().name), &SettingsKeyNotifier::changed, monitor, [monitor, &store] {
        monitor->setOn(store.value(SettingsKeys::enableMonitor()), true);
    });

    Row::Model unitRow;
    unitRow.title = Localized::settingsTemperatureTitle();
    const QStringList unitNames{Localized::settingsTemperatureSystem(), Localized::settingsTemperatureCelsius(),
                                Localized::settingsTemperatureFahrenheit(), Localized::settingsTemperatureKelvin()};
    const auto& units = temperatureUnitFormat::allCases();
    std::vector<Row::Model::Option> unitOptions;
    for (size_t i = 0; i < units.size(); ++i)
        unitOptions.push_back({unitNames.value(int(i)), [&store, unit = units[i]] { store.setValue(SettingsKeys::temperatureUnitFormat(), unit); }, {}});
    unitRow.options = {std::move(unitOptions)};
    Row::Model themeRow;
    themeRow.title = Localized::settingsThemeTitle();
    std::vector<Row::Model::Option> themeOptions;
    for (Theme t : theme::allCases())
        themeOptions.push_back({theme::localizedName(t), [&theme, t] { theme.setTheme(t); }, {}});
    themeRow.options = {std::move(themeOptions)};
    const auto appearanceRows = addGroup(Localized::settingsAppearanceTitle(), {unitRow, themeRow}, {});
    // The pop-ups show the stored choices (an option's tag is its index).
    QComboBox* unit = appearanceRows[0]->optionsButton;
    unit->setObjectName(QStringLiteral("temperatureUnit"));
    const auto current = store.value(SettingsKeys::temperatureUnitFormat());
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i] == current)
            unit->setCurrentIndex(int(i));
    QComboBox* themeBox = appearanceRows[1]->optionsButton;
    themeBox->setObjectName(QStringLiteral("theme"));
    themeBox->setCurrentIndex(int(theme.theme()));
    outer->addStretch(1);
}

// ----- Feedback -----

FeedbackView::FeedbackView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 40, 20, 0);
    l->setSpacing(18);
    auto* title = plainLabel(QStringLiteral("Mavrel Feedback"), this);
    QFont tf = title->font();
    tf.setPixelSize(44);
    tf.setBold(true);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    title->setFont(tf);
    auto* subtitle = plainLabel(QStringLiteral("Thanks for using Mavrel!"), this);
    QFont sf = subtitle->font();
    sf.setPixelSize(22);
    sf.setBold(true);
    subtitle->setFont(sf);
    auto* body = plainLabel(QStringLiteral("We are looking for feedback on what features you love the most.\n\n"
                                           "Tell us which features of Mavrel are most important to you, and what you'd like to see "
                                           "improved for the next major version of Mavrel."),
                            this);
    QFont bf = body->font();
    bf.setPixelSize(15);
    body->setFont(bf);
    body->setWordWrap(true);
    body->setFixedWidth(500);
    body->setAlignment(Qt::AlignHCenter);
    // A centred row does not ask a wrapped label for its height at that width.
    body->setMinimumHeight(body->heightForWidth(500));
    // The request board is a web service; without a configured one there is no list to show.
    auto* board = plainLabel(QStringLiteral("No feature-request board is configured."), this);
    board->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel* w : {title, subtitle, body, board})
        l->addWidget(w, 0, Qt::AlignHCenter);
    l->addStretch(1);
}

void FeedbackView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    kit::Analytics::pageViewed(QStringLiteral("feedback"));
}

} // namespace mavrel::shell
