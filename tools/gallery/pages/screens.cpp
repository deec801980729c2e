// The screens without a feature of their own: the intro pages, the onboarding steps and the backdrop.
#include "Gallery.h"

#include "mavrel/screens/About.h"
#include "mavrel/screens/IntroProviders.h"
#include "mavrel/screens/Statistics.h"
#include "mavrel/screens/Onboarding.h"
#include "mavrel/screens/Visualization.h"
#include "mavrel/screens/DriverWalkthrough.h"
#include "mavrel/screens/Walkthrough.h"

#include <QCoreApplication>
#include <QListWidget>

#include <cmath>
#include <map>

namespace gallery_screens {

using namespace mavrel::screens;

// Takes ownership of the provider and passes it on to the view. The actions are updated last,
// since they come from the provider that has just been set.
QWidget* galleryIntro(std::unique_ptr<IntroProvider> provider)
{
    auto* v = new IntroViewController;
    v->setIntroProvider(std::move(provider));
    v->updateActions();
    return v;
}

// A provider with a warning row and long texts, to see how the column wraps.
struct GalleryWarningIntro : IntroProvider {
    GalleryWarningIntro()
    {
        title = QStringLiteral("A rather long title that needs more than one line to be shown in full");
        // The text is 20 characters with its closing space, so twelve copies make 240 characters,
        // with spaces where the line can break.
        description = QString(QStringLiteral("A long description. ")).repeated(12);
        features = {{QStringLiteral("Feature"), QStringLiteral("Short."), {}}};
    }
    // The last field of both this action and the accessory one is left empty, as the page is there
    // to be looked at.
    std::vector<Action> actions() override { return {{QStringLiteral("Continue"), mavrel::ui::MavrelButtonView::Style::primary, {}}}; }
    std::optional<Action> accessoryAction() override { return Action{QStringLiteral("Open Settings"), mavrel::ui::MavrelButtonView::Style::standard, {}}; }
};

// Keeps the onboarding values in memory instead of in a settings file. The map is static, so every
// call shares one set of values for the life of the process, and the two functions can use it
// without capturing it. Reading a key that was never written inserts it as false.
mavrel::screens::OnboardingSettings galleryOnboardingSettings()
{
    static std::map<QString, bool> values;
    return {[](const QString& k) { return values[k]; }, [](const QString& k, bool v) { values[k] = v; }};
}

// Shows the step at the given index by marking each earlier one as fulfilled: index 2 marks steps
// 0 and 1, and index 0 marks none. The index must not exceed the number of steps, as the loop
// doesn't check it. The marks are set before the steps are queued, so the controller gets them
// already in place.
QWidget* galleryOnboarding(size_t index)
{
    auto* v = new OnboardingViewController;
    auto steps = launchOnboardingSteps(galleryOnboardingSettings());
    for (size_t i = 0; i < index; ++i)
        steps[i]->wasFulfilled = true;
    v->queueSteps(steps);
    return v;
}

struct GalleryStatistics : StatisticsDataProvider {
    // Filled once in the constructor and unchanged after that; statistics() returns a reference to
    // it, so that reference is good for as long as the provider lives.
    std::vector<StatisticsChartModel> stats;
    GalleryStatistics()
    {
        const char* names[] = {"Device Utilization", "Renderer Utilization", "Tiler Utilization", "In use system memory"};
        for (int i = 0; i < 4; ++i) {
            StatisticsChartModel m;
            m.identifier = QString::number(i);
            m.statisticsModel.info.title = QString::fromLatin1(names[i]);
            // Reads 20 %, 35 %, 50 % and 65 % for the four charts. The figure is set apart from
            // the curve below and doesn't match its last value. The second percent sign has no
            // digit after it, so arg() leaves it as it is.
            m.statisticsModel.info.subtitleOne = QStringLiteral("%1 %").arg(20 + 15 * i);
            // A sine wave around 50 that stays between 20 and 80. Each chart starts 9 samples
            // further along, which is 1.5 radians, so the four curves differ: the first begins at
            // 50, the second at about 79.9.
            for (int k = 0; k < 60; ++k)
                m.statisticsModel.values.push_back(50 + 30 * std::sin((k + 9 * i) / 6.0));
            // Equal to the number of samples pushed above, so the chart is given exactly as many
            // values as its limit; change the two together.
            m.statisticsModel.maxCount = 60;
            stats.push_back(m);
        }
    }
    QString title() const override { return QStringLiteral("Graphics"); }
    const std::vector<StatisticsChartModel>& statistics() const override { return stats; }
};

QWidget* galleryStatistics()
{
    auto* v = new StatisticsViewerViewController;
    v->setProvider(std::make_unique<GalleryStatistics>());
    // The rows are used without a null check, so the provider has to be set first and must supply
    // at least three charts. Rows 0 and 2 are picked to show a selection with a gap in it.
    v->tableView()->item(0)->setSelected(true);
    v->tableView()->item(2)->setSelected(true);
    // Handles the events already waiting before the view is handed back, so that work queued by
    // the provider or the selection isn't left for later. Other pending handlers in the process
    // can run here too.
    QCoreApplication::processEvents();
    return v;
}

const bool registered = [] {
    const QString area = QStringLiteral("screens");
    const QSize page(760, 520);
    mavrel::gallery::add({area, QStringLiteral("screens-intro-clean"), page, [] { return galleryIntro(std::make_unique<CleanIntroProvider>(nullptr)); }});
    // The same provider as the page above with a second argument, a function that answers 12, in
    // place of leaving that argument out.
    mavrel::gallery::add({area, QStringLiteral("screens-intro-clean-saved"), page,
                          [] { return galleryIntro(std::make_unique<CleanIntroProvider>(nullptr, [] { return std::optional<int>(12); })); }});
    mavrel::gallery::add({area, QStringLiteral("screens-intro-optimizer"), page, [] { return galleryIntro(std::make_unique<OptimizerIntroProvider>(nullptr)); }});
    mavrel::gallery::add({area, QStringLiteral("screens-intro-trim"), page, [] { return galleryIntro(std::make_unique<TrimIntroProvider>(nullptr)); }});
    mavrel::gallery::add({area, QStringLiteral("screens-intro-uninstaller"), page, [] { return galleryIntro(std::make_unique<UninstallerIntroProvider>(nullptr)); }});
    mavrel::gallery::add({area, QStringLiteral("screens-intro-uninstaller-saved"), page,
                          [] { return galleryIntro(std::make_unique<UninstallerIntroProvider>(nullptr, [] { return std::optional<int>(42); })); }});
    mavrel::gallery::add({area, QStringLiteral("screens-intro-monitor"), page, [] { return galleryIntro(std::make_unique<MonitorIntroProvider>()); }});
    mavrel::gallery::add({area, QStringLiteral("screens-intro-warning-long"), page, [] { return galleryIntro(std::make_unique<GalleryWarningIntro>()); }});
    // The position of a name is the index passed to galleryOnboarding(), so this list has to keep
    // the order of launchOnboardingSteps(). A step added there in the middle would put the later
    // pages under the wrong names.
    const char* steps[] = {"welcome", "file-access", "newsletter", "finish"};
    for (size_t i = 0; i < 4; ++i)
        mavrel::gallery::add({area, QStringLiteral("screens-onboarding-") + QLatin1String(steps[i]), QSize(600, 460), [i] { return galleryOnboarding(i); }});
    mavrel::gallery::add({area, QStringLiteral("screens-about"), QSize(360, 260), [] {
                              auto* a = new AboutViewController({QStringLiteral("Mavrel"), QStringLiteral("2.1"), QStringLiteral("340"), QStringLiteral("Author Name"),
                                                         QStringLiteral("https://example.org/author")});
                              a->setup({{QStringLiteral("Website"), {}}, {QStringLiteral("Close"), {}}});
                              return static_cast<QWidget*>(a);
                          }});
    mavrel::gallery::add({area, QStringLiteral("screens-statistics"), QSize(760, 520), [] { return galleryStatistics(); }});
    // The disk-access walkthrough at the key times of its loop.
    for (double t : {0.5, 3.5, 4.3, 5.2, 9.5, 12.0, 13.85})
        mavrel::gallery::add({area, QStringLiteral("screens-walkthrough-disk-access-%1").arg(int(t * 100)), DiskAccessWalkthrough::size, [t] {
                                  // The time is captured by value, because the loop is over by the
                                  // time the page is built. The page name carries it in
                                  // hundredths, so 3.5 becomes 350; times less than a hundredth
                                  // apart could end up with the same name.
                                  auto* v = new DiskAccessAnimationView;
                                  v->freezeAt(t);
                                  return static_cast<QWidget*>(v);
                              }});
    // The helper-approval walkthrough at the key times of its loop, and the panel that shows it.
    for (double t : {1.0, 3.6, 5.0, 6.25, 8.0, 9.0, 12.0, 13.0, 15.0})
        mavrel::gallery::add({area, QStringLiteral("screens-walkthrough-driver-%1").arg(int(t * 100)), DriverPermissionWalkthrough::size, [t] {
                                  // Built like the pages above. Hundredths are needed for 6.25,
                                  // which becomes 625; tenths would cut it to 62.
                                  auto* v = new DriverPermissionAnimationView;
                                  v->freezeAt(t);
                                  return static_cast<QWidget*>(v);
                              }});
    mavrel::gallery::add({area, QStringLiteral("screens-driver-approval"), QSize(624, 460), [] {
                              auto* panel = new DriverInstallationApprovalView;
                              // Frozen at one of the times in the list above, so the walkthrough
                              // inside the panel can be compared with its own page, the one ending
                              // in 1300.
                              panel->walkthrough()->freezeAt(13.0);
                              return static_cast<QWidget*>(panel);
                          }});
    mavrel::gallery::add({area, QStringLiteral("screens-visualization-blocks"), QSize(300, 200), [] {
                              auto* v = new VisualizationViewController;
                              v->setVisualization(Visualization::blocks);
                              return static_cast<QWidget*>(v);
                          }});
    return true;
}();

} // namespace gallery_screens
