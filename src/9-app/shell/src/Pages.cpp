#include "mavrel/shell/MainWindow.h"

#include "mavrel/shell/AppMenu.h"

#include "mavrel/kit/Analytics.h"
#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"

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

    auto addGroup = [&](const QString& header, QWidget* row, const QString& footer) {
        outer->addWidget(sectionHeader(header, this));
        outer->addWidget(row);
        if (!footer.isEmpty()) {
            auto* f = plainLabel(footer, this);
            f->setWordWrap(true);
            f->setForegroundRole(QPalette::PlaceholderText);
            f->setContentsMargins(10, 0, 10, 0);
            outer->addWidget(f);
        }
        outer->addSpacing(14);
    };

    // Where the package manager updates the program, a switch for automatic checks would change nothing.
    if (updater.checksForUpdatesItself()) {
        auto* updates = new QCheckBox(Localized::settingsCheckForUpdatesAutomatically(), this);
        updates->setObjectName(QStringLiteral("checkForUpdates"));
        updates->setChecked(updater.automaticallyChecksForUpdates());
        connect(updates, &QCheckBox::toggled, this, [&updater](bool on) { updater.setAutomaticallyChecksForUpdates(on); });
        addGroup(Localized::generalTitle(), updates, {});
    }

    auto* monitor = new QCheckBox(QStringLiteral("Enable Mavrel Monitor"), this);
    monitor->setObjectName(QStringLiteral("enableMonitor"));
    monitor->setChecked(store.value(SettingsKeys::enableMonitor()));
    connect(monitor, &QCheckBox::toggled, this, [&store](bool on) { store.setValue(SettingsKeys::enableMonitor(), on); });
    connect(store.notifier(SettingsKeys::enableMonitor().name), &SettingsKeyNotifier::changed, monitor, [monitor, &store] {
        QSignalBlocker block(monitor);
        monitor->setChecked(store.value(SettingsKeys::enableMonitor()));
    });
    addGroup(Localized::generalTitle(), monitor,
             QStringLiteral("Mavrel Monitor is the minimized version of Mavrel that runs in your status bar, providing easy access to "
                            "realtime stats. You can edit your Monitor panels and status items from the Monitor tab."));

    auto* appearance = new QWidget(this);
    auto* form = new QFormLayout(appearance);
    form->setContentsMargins(10, 0, 10, 0);
    // A choice of a few short words needs no more width than they take, whatever the window's width.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto* unit = new QComboBox(appearance);
    unit->setObjectName(QStringLiteral("temperatureUnit"));
    const QStringList unitNames{Localized::settingsTemperatureSystem(), Localized::settingsTemperatureCelsius(),
                                Localized::settingsTemperatureFahrenheit(), Localized::settingsTemperatureKelvin()};
    const auto& units = temperatureUnitFormat::allCases();
    for (size_t i = 0; i < units.size(); ++i)
        unit->addItem(unitNames.value(int(i)), int(i));
    const auto current = store.value(SettingsKeys::temperatureUnitFormat());
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i] == current)
            unit->setCurrentIndex(int(i));
    connect(unit, &QComboBox::activated, this, [&store](int index) {
        const auto& all = temperatureUnitFormat::allCases();
        if (index >= 0 && size_t(index) < all.size())
            store.setValue(SettingsKeys::temperatureUnitFormat(), all[size_t(index)]);
    });
    auto* themeBox = new QComboBox(appearance);
    themeBox->setObjectName(QStringLiteral("theme"));
    for (Theme t : theme::allCases())
        themeBox->addItem(theme::localizedName(t));
    themeBox->setCurrentIndex(int(theme.theme()));
    connect(themeBox, &QComboBox::activated, this, [&theme](int index) {
        const auto& all = theme::allCases();
        if (index >= 0 && size_t(index) < all.size())
            theme.setTheme(all[size_t(index)]);
    });
    form->addRow(plainLabel(Localized::settingsTemperatureTitle(), appearance), unit);
    form->addRow(plainLabel(Localized::settingsThemeTitle(), appearance), themeBox);
    addGroup(Localized::settingsAppearanceTitle(), appearance, {});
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
