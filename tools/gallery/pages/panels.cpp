// The feature panels: the TRIM panel off, on and busy; the selected-items bar with few, many and no icons; the
// delete bar with long and empty texts; the benchmark gauge pair in its three states.
#include "Gallery.h"

#include "mavrel/support/Assets.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/views/ColoredViews.h"
#include "mavrel/ui/views/PanelViews.h"
#include "mavrel/ui/items/ApplicationRows.h"
#include "mavrel/ui/items/ListItems.h"
#include "mavrel/ui/items/SettingItems.h"
#include "mavrel/ui/presentation/Overlays.h"
#include "mavrel/ui/views/Speedometer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>

namespace gallery_panels {

using namespace mavrel;
using namespace mavrel::ui;

// Draws widgets straight from literal models, with no controllers or services behind them. Each
// page function makes a blank page, places its widgets at fixed positions as children of that
// page, and calls setup() before adjusting single controls, so the page owns all it shows. This
// long text with markup goes into many of the text slots, to show wrapping, eliding and that tags
// are not interpreted. Where gauges or overlay animations would move, they are finished or set to
// a chosen frame. The lambda at the end registers the page functions with the gallery.
const QString panelsLongText = QStringLiteral("<b>A very long status message</b> that must wrap and show its markup as plain text, then end");

// The page has no layout, so children stay exactly where setGeometry() puts them and do not follow
// a later resize. It has no parent either: the caller takes it over. Filling with the Window role
// gives it the background of the current theme.
QWidget* panelsPage(QSize size)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    page->resize(size);
    return page;
}

QWidget* trimPage()
{
    auto* page = panelsPage({1200, 400});
    const TrimView::Model models[] = {{false, QStringLiteral("TRIM is off"), false}, {true, QStringLiteral("TRIM is on"), false},
                                      {true, panelsLongText, true}};
    for (int i = 0; i < 3; ++i) {
        auto* trim = new TrimView(page);
        // Panels are 376 wide with a gap of 16, which makes the step 392: they start at 16, 408
        // and 800, and the last ends at 1176 of 1200.
        trim->setGeometry(16 + i * 392, 16, 376, 360);
        trim->setup(models[i]);
        // True for the third model alone. The switch is locked and the indicator started after
        // setup(), so this page decides how the busy panel looks in the end.
        if (models[i].isLoading) {
            trim->switchButton->setEnabled(false);
            trim->loadingIndicator->start();
        }
    }
    return page;
}

QWidget* barsPanelsPage()
{
    auto* page = panelsPage({900, 560});
    const ImageRef icon = assetImage(Asset::Icons::processor, QSize(20, 20), QColor(90, 120, 200));
    // No icons, a few, and a larger number. The vector repeats one shared image n times, and only
    // the bar with twelve gets the long text; the others read "0 items selected" and "3 items
    // selected".
    const size_t counts[] = {0, 3, 12};
    int y = 16;
    for (size_t n : counts) {
        auto* bar = new LoginItemDeleteView(page);
        bar->setGeometry(16, y, 868, int(LoginItemDeleteView::height));
        bar->setup({n == 12 ? panelsLongText : QStringLiteral("%1 items selected").arg(n), std::vector<ImageRef>(n, icon)});
        y += 72;
    }
    // The running y is now 16 + 3 * 72 = 232. The filled delete bar goes there, the one with an
    // empty model at 304 and the tab view at 376.
    auto* full = new DeleteActionView(page);
    full->setGeometry(16, y, 868, int(DeleteActionView::height));
    full->setup({QStringLiteral("Selected"), QStringLiteral("12 items"), QStringLiteral("Size"), panelsLongText});
    y += 72;
    auto* empty = new DeleteActionView(page);
    empty->setGeometry(16, y, 868, int(DeleteActionView::height));
    empty->setup({});
    y += 72;
    auto* tab = new ContentTabView(page);
    tab->setGeometry(16, y, 868, 60);
    // Coloured views: a grey placeholder bar, one without colour, stencils in a fixed and an appearance colour.
    auto* bar = new ColoredView(page);
    bar->setGeometry(16, y + 8, 100, 18);
    bar->setBackgroundColor(ColorRef::named(ColorRef::Role::secondaryShimmer));
    // Is given no colour, so it shows what the view draws without one, next to the grey bar.
    auto* none = new ColoredView(page);
    none->setGeometry(130, y + 8, 100, 18);
    const QColor fixed[] = {QColor(52, 199, 89), QColor(255, 59, 48)};
    for (int i = 0; i < 3; ++i) {
        auto* stencil = new ColoredImageView(page);
        stencil->setGeometry(250 + i * 32, y + 4, 24, 24);
        stencil->setImage(assetImage(Asset::Icons::checkmarkCircle, QSize(24, 24)));
        // The first two stencils take a fixed colour, and the test also keeps the index inside the
        // array of two. The third gets a closure that looks up the label colour whenever it is
        // called, so it can follow the theme where a stored colour could not.
        if (i < 2)
            stencil->setColor(fixed[i]);
        else
            stencil->colorClosure = [] { return ColorRef::named(ColorRef::Role::label).resolved(); };
        // Comes last, when geometry, image and colour are all in place.
        stencil->relayout();
    }
    return page;
}

QWidget* benchmarkPanelsPage()
{
    auto* page = panelsPage({760, 960});
    const BenchmarkSpeedometer::State states[] = {BenchmarkSpeedometer::State::none, BenchmarkSpeedometer::State::working,
                                                  BenchmarkSpeedometer::State::finished};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new BenchmarkSpeedometer(page);
        panel->setGeometry(16, 16 + i * 310, 700, 290);
        panel->leftSpeedometer->setTitle(QStringLiteral("Read"));
        panel->rightSpeedometer->setTitle(QStringLiteral("Write"));
        // The first pair stays without values, as before any run. The working pair gets 1800 and
        // 900, the finished one 3600 and 1800.
        if (i > 0) {
            panel->leftSpeedometer->setValue(1800.0 * i);
            panel->rightSpeedometer->setValue(900.0 * i);
        }
        // The needles are brought to their end after the values are set, and the fades after the
        // state is set, since each finishing call can only end what has already begun. In another
        // order the picture could show a movement halfway.
        panel->leftSpeedometer->finishAnimations();
        panel->rightSpeedometer->finishAnimations();
        panel->setState(states[i]);
        panel->finishFades();
    }
    return page;
}

// Long texts change only the wording, never the number or order of rows and cards, so the two
// pictures can be compared place by place. Each row is given just the actions and options whose
// controls it is meant to show, and the actions do nothing.
QWidget* settingsPage(bool longTexts)
{
    auto* page = panelsPage({1000, 700});
    using SM = SettingViewItem::Model;
    const QString title = longTexts ? panelsLongText : QStringLiteral("Check for updates");
    std::vector<SM> rows;
    SM a;
    a.title = title;
    a.switchAction = [](bool) {};
    a.style = SM::Style::top;
    rows.push_back(a);
    SM b;
    b.title = QStringLiteral("Temperature unit");
    b.detailTitle = longTexts ? panelsLongText : QStringLiteral("Shown everywhere");
    // Two groups of choices, one with two entries and one with a single entry, so the list shows
    // how groups are kept apart.
    b.options = {{{QStringLiteral("Celsius"), {}, {}}, {QStringLiteral("Fahrenheit"), {}, {}}}, {{QStringLiteral("System"), {}, {}}}};
    b.style = SM::Style::center;
    rows.push_back(b);
    SM c;
    c.title = QStringLiteral("Refresh interval");
    c.sliderAction = [](SM::SliderAction, double) {};
    c.sliderTickSteps = 5;
    c.style = SM::Style::center;
    // The only disabled row, which shows a slider that cannot be moved.
    c.isEnabled = false;
    rows.push_back(c);
    SM d;
    d.title = QStringLiteral("Folder");
    d.detailTitle = QStringLiteral("~/Downloads");
    d.secondaryDetailTitle = QStringLiteral("12 GB");
    d.pushAction = SM::Option{QStringLiteral("Choose…"), {}, {}};
    d.removeAction = [] {};
    d.style = SM::Style::center;
    rows.push_back(d);
    SM e;
    e.title = QStringLiteral("Name");
    e.textAction = [](const QString&) {};
    e.secondaryOptions = {{{QStringLiteral("Light"), {}, {}}, {QStringLiteral("Dark"), {}, {}}}};
    e.style = SM::Style::bottom;
    rows.push_back(e);
    // Keeps the default style and has no controls at all. In the long version its title is empty,
    // the other extreme of the same slot.
    SM f;
    f.title = longTexts ? QString() : QStringLiteral("Title only");
    rows.push_back(f);
    int y = 16;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* row = new SettingViewItem(page);
        row->setGeometry(16, y, 968, int(SettingViewItem::height));
        row->setup(rows[i]);
        // Rows are picked by their place in the vector: 1 is the temperature unit, 4 the name. A
        // row inserted before them moves these numbers. The controls are changed after setup(),
        // once the row has its model.
        if (i == 1)
            row->optionsButton->setCurrentIndex(1);
        if (i == 4)
            row->inputTextField->setText(longTexts ? panelsLongText : QStringLiteral("Mavrel"));
        // Rows touch each other as one group, from the top style to the bottom one. With six rows
        // the extra 16 is added when i is 4, after "Name", so the last row stands apart.
        y += int(SettingViewItem::height) + (i + 2 == rows.size() ? 16 : 0);
    }
    y += 16;
    const ImageRef icon = assetImage(Asset::Icons::processor, QSize(36, 36), QColor(90, 120, 200));
    // The first card has both optional texts, the second neither, and the third only the latter
    // one and no image. With long texts the third also loses its title, which leaves a card with
    // little but its long detail.
    const SettingCardViewItem::Model cards[] = {
        {longTexts ? panelsLongText : QStringLiteral("Helper agent"), QStringLiteral("tip"), QStringLiteral("com.example.helper"), icon, true},
        {QStringLiteral("Updater"), std::nullopt, std::nullopt, icon, false},
        {longTexts ? QString() : QStringLiteral("No image"), std::nullopt, longTexts ? panelsLongText : QStringLiteral("/usr/lib/agent"), nullptr, true},
    };
    // Cards are 310 wide with a gap of 16, so they start at 16, 342 and 668. The first alone is
    // selected and the middle one alone is switched off.
    for (int i = 0; i < 3; ++i) {
        auto* card = new SettingCardViewItem(page);
        card->setGeometry(16 + i * 326, y, 310, int(SettingCardViewItem::height));
        card->setup(cards[i]);
        card->setSelected(i == 0);
        card->switchButton->setOn(i != 1, false);
    }
    return page;
}

QWidget* overlaysPanelsPage(bool longTexts)
{
    auto* page = panelsPage({1100, 320});
    auto* loading = new overlays::LoadingOverlayView(page);
    loading->setGeometry(16, 16, 340, 288);
    // This overlay has an animation and a known progress of 0.4, and a detail line only with long
    // texts. The next one is the reverse: no animation, no progress, but always a detail.
    loading->setup({QStringLiteral("Scanning…"), MavrelAnimation::radar, longTexts ? std::optional<QString>(panelsLongText) : std::nullopt, 0.4});
    auto* indeterminate = new overlays::LoadingOverlayView(page);
    indeterminate->setGeometry(372, 16, 340, 288);
    indeterminate->setup({longTexts ? panelsLongText : QStringLiteral("Scanning…"), std::nullopt, QStringLiteral("Caches"), std::nullopt});
    auto* message = new overlays::MessageOverlayView(page);
    message->setGeometry(728, 16, 340, 288);
    message->setup({QStringLiteral("checkSuccess"), longTexts ? panelsLongText.repeated(3) : QStringLiteral("Items deleted"), {}});
    // Both animations are put on a frame that depends only on their length: with 90 frames the
    // message would show frame 60 and the loading overlay frame 30. It is done after setup(),
    // which names the animation to play. The product is formed before the division because 2 / 3
    // alone would be 0 in whole numbers.
    message->animationView->seek(message->animationView->frameCount() * 2 / 3);
    loading->animationView->seek(loading->animationView->frameCount() / 3);
    return page;
}

QWidget* listRowsPage()
{
    auto* page = panelsPage({900, 470});
    const ImageRef icon = assetImage(Asset::Icons::processor, QSize(32, 32), QColor(90, 120, 200));
    // Covers a normal row, one with long text in each slot, and one with nothing at all. The last
    // row has a detail that is present but empty, unlike the third, where it is absent, so both
    // ways of having no text are seen. All three check states occur.
    const GroupResultViewItem::Model groups[] = {
        {QStringLiteral("User caches"), QStringLiteral("124 items"), QStringLiteral("1.2 GB"), icon, Qt::Checked},
        {panelsLongText, panelsLongText, panelsLongText, icon, Qt::PartiallyChecked},
        {QString(), std::nullopt, std::nullopt, nullptr, Qt::Unchecked},
        {QStringLiteral("Logs"), QStringLiteral(""), QStringLiteral("3 MB"), icon, Qt::Unchecked},
    };
    for (int i = 0; i < 4; ++i) {
        auto* row = new GroupResultViewItem(page);
        row->setGeometry(16, 16 + i * 68, 420, int(GroupResultViewItem::fittedHeight()));
        row->setup(groups[i]);
        row->setSelected(i == 0);
    }
    const ImageRef menuIcon = assetImage(Asset::Icons::processor, QSize(20, 20));
    const MenuViewItem::Model menus[] = {
        {QStringLiteral("Dashboard"), menuIcon, true, false},
        {QStringLiteral("Cleaner"), menuIcon, false, false},
        {panelsLongText, menuIcon, true, true},
        {QStringLiteral("No icon"), nullptr, false, false},
    };
    for (int i = 0; i < 4; ++i) {
        auto* row = new MenuViewItem(page);
        row->setGeometry(460, 16 + i * 50, 240, int(MenuViewItem::height));
        row->setup(menus[i]);
        row->setSelected(i == 0);
    }
    auto* search = new SearchViewItem(page);
    search->setGeometry(460, 232, 300, 32);
    search->setup({true});
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Search"));
    search->setField(field);
    // Application rows: files indented under a group, a group with and without children, setting rows.
    int y = 300;
    // Rows in this column follow at steps of 28: the group at 300, its files at 328, 356 and 384,
    // and the group without children at 412. The y += 28 inside the calls moves on and places in
    // one go, so the order of these blocks matters.
    auto* group = new ApplicationResourceGroupViewItem(page);
    group->setGeometry(16, y, 420, int(ApplicationResourceGroupViewItem::height));
    group->setup({QStringLiteral("Caches"), QStringLiteral("120 MB")});
    group->hasChildren = true;
    group->setSelected(true);
    for (int i = 0; i < 3; ++i) {
        auto* file = new ApplicationFileViewItem(page);
        file->setGeometry(16, y += 28, 420, int(ApplicationFileViewItem::height));
        // The first two files sit one level deep, the third two levels. The third also has neither
        // icon nor size, and the second carries the long name.
        file->setIndentationLevel(i == 2 ? 2 : 1);
        file->setup({i == 1 ? panelsLongText : QStringLiteral("cache.db"), i == 2 ? nullptr : assetImage(Asset::Icons::processor, QSize(16, 16)),
                     i == 2 ? QString() : QStringLiteral("40 MB")});
    }
    auto* leaf = new ApplicationResourceGroupViewItem(page);
    leaf->setGeometry(16, y += 28, 420, int(ApplicationResourceGroupViewItem::height));
    leaf->setup({panelsLongText, QString()});
    leaf->setSelected(false);
    auto* setting = new AppSettingViewItem(page);
    setting->setGeometry(460, 300, 420, int(AppSettingViewItem::height));
    setting->setup({QStringLiteral("Open at login"), assetImage(Asset::Icons::processor, QSize(40, 40), QColor(90, 120, 200))});
    setting->setSelected(true);
    auto* settingLong = new AppSettingViewItem(page);
    settingLong->setGeometry(460, 380, 420, int(AppSettingViewItem::height));
    settingLong->setup({panelsLongText, nullptr});
    // Gets no model and no field. Its height is the one estimated for a model with the search
    // turned off, and the estimate must hold a value here, as it is read without a check.
    auto* hidden = new SearchViewItem(page);
    hidden->setGeometry(460, 280, 300, int(*SearchViewItem::estimatedHeight(300, {false})));
    return page;
}

// The settings and overlay pages are registered twice from one function each, with short and with
// long texts at the same size, so that only the texts differ between the two pictures.
const bool panelsRegistered = [] {
    const QString area = QStringLiteral("panels");
    gallery::add({area, QStringLiteral("panels-trim"), QSize(1200, 400), [] { return trimPage(); }});
    gallery::add({area, QStringLiteral("panels-delete-bars"), QSize(900, 460), [] { return barsPanelsPage(); }});
    gallery::add({area, QStringLiteral("panels-benchmark"), QSize(760, 960), [] { return benchmarkPanelsPage(); }});
    gallery::add({area, QStringLiteral("panels-settings"), QSize(1000, 520), [] { return settingsPage(false); }});
    gallery::add({area, QStringLiteral("panels-settings-long"), QSize(1000, 520), [] { return settingsPage(true); }});
    gallery::add({area, QStringLiteral("panels-overlays"), QSize(1100, 320), [] { return overlaysPanelsPage(false); }});
    gallery::add({area, QStringLiteral("panels-overlays-long"), QSize(1100, 320), [] { return overlaysPanelsPage(true); }});
    gallery::add({area, QStringLiteral("panels-list-rows"), QSize(900, 470), [] { return listRowsPage(); }});
    return true;
}();

} // namespace gallery_panels
