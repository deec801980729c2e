// The panel opened from the strip closes by Ctrl+W typed in it, a click on its item, or an application's
// activation. Every other key typed in it does nothing; the detail window's keys pass; the application's other
// windows keep their keys, presses and focus, and the panel stays open.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/support/ViewScheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// A text field that counts the Escapes it is given.
class EscapeField : public QLineEdit {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        QLineEdit::keyPressEvent(event);
    }
};

// The application's main window: a text field holding the keyboard, a button, and a shortcut on Escape.
struct MainWindow {
    MainWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        field = new EscapeField;
        field->setText(QStringLiteral("typed"));
        button = new QPushButton(QStringLiteral("Button"));
        layout->addWidget(field);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
        QObject::connect(escape, &QShortcut::activated, [this] { ++escapes; });
        // The application's own, wherever the keyboard is.
        auto* anywhere = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
        anywhere->setContext(Qt::ApplicationShortcut);
        QObject::connect(anywhere, &QShortcut::activated, [this] { ++applicationShortcuts; });
        window.setGeometry(80, 300, 400, 200);
        window.show();
    }
    QWidget window;
    EscapeField* field;
    QPushButton* button;
    int clicks = 0;
    int escapes = 0;
    int applicationShortcuts = 0;
};

class PanelDismissal : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        host = std::make_unique<StripStatusBarHost>(nullptr, std::make_shared<PanelStyle>(), nullptr);
        controller = std::make_unique<MonitorController>(*store, *host, nullptr, nullptr);
        // The user works in the main window (the strip may have taken the focus when it showed).
        main.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
        main.field->setFocus();
        std::vector<StatusItemView*> items;
        for (QObject* child : host->window()->children())
            if (auto* view = dynamic_cast<StatusItemView*>(child))
                items.push_back(view);
        ASSERT_EQ(items.size(), 1u) << "the combined panel's item";
        item = items.front();
    }
    void TearDown() override
    {
        controller.reset();
        host.reset();
    }
    // A real click on the item in the strip.
    void clickItem() { QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center()); }
    void openPanel()
    {
        clickItem();
        ASSERT_TRUE(controller->isPanelVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->mainWindow()));
    }
    // The keyboard is where the user left it, with the main window's field: the panel shows without taking it on
    // a desktop (the offscreen platform activates every window it shows, so the key goes there by hand).
    void typeEscape() { QTest::keyClick(main.field, Qt::Key_Escape); }
    // Gives a window the keyboard, as a window manager does where the user clicks.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    MainWindow main;
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    std::unique_ptr<StripStatusBarHost> host;
    std::unique_ptr<MonitorController> controller;
    StatusItemView* item = nullptr;
};

} // namespace

TEST_F(PanelDismissal, KeysTypedInThePanelDoNothingButCtrlWWhichClosesIt)
{
    openPanel();
    activate(controller->mainWindow());
    for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Escape, {}}, {Qt::Key_Left, {}}, {Qt::Key_Down, {}}, {Qt::Key_A, {}}, {Qt::Key_W, {}},
             {Qt::Key_Return, {}}, {Qt::Key_Q, Qt::ControlModifier}, {Qt::Key_W, Qt::AltModifier}}) {
        QTest::keyClick(controller->mainWindow(), key, modifiers);
        EXPECT_TRUE(controller->isPanelVisible()) << QKeySequence(int(key) | int(modifiers)).toString().toStdString();
    }
    EXPECT_EQ(main.escapes + main.field->escapes, 0) << "no key went past the panel";
    EXPECT_EQ(main.applicationShortcuts, 0) << "nor to a shortcut of the application's";
    // Ctrl+W, also with Shift (either case of the letter).
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        QTest::keyClick(controller->mainWindow(), Qt::Key_W, modifiers);
        EXPECT_FALSE(controller->isPanelVisible());
        openPanel();
        activate(controller->mainWindow());
    }
    // Outside the panel the application's shortcut is its own again.
    activate(&main.window);
    QTest::keyClick(main.field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(main.applicationShortcuts, 1);
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(PanelDismissal, KeysOfTheDetailWindowPassThrough)
{
    openPanel();
    PanelWindow* detail = controller->detailWindow();
    std::map<QString, int> taken;
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        QObject::connect(new QShortcut(keys, detail), &QShortcut::activated, [&taken, keys] { ++taken[keys.toString()]; });
    detail->present();
    activate(detail);
    QTest::keyClick(detail, Qt::Key_Escape);
    QTest::keyClick(detail, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(taken, (std::map<QString, int>{{QStringLiteral("Esc"), 1}, {QStringLiteral("Ctrl+W"), 1}}));
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(PanelDismissal, TheApplicationsOtherWindowsKeepTheirKeysPressesAndFocusWithThePanelOpen)
{
    openPanel();
    // Escape typed in the main window is the main window's.
    activate(&main.window);
    typeEscape();
    EXPECT_EQ(main.escapes, 1);
    EXPECT_TRUE(controller->isPanelVisible());
    // A press on the panel, and one in the main window, which the button there has.
    QTest::mouseClick(controller->mainWindow(), Qt::LeftButton, {}, controller->mainWindow()->rect().center());
    QTest::mouseClick(main.button, Qt::LeftButton, {}, main.button->rect().center());
    EXPECT_EQ(main.clicks, 1);
    EXPECT_TRUE(controller->isPanelVisible());
    // The focus going to the panel, to another window of the application, and back to the main window.
    activate(controller->mainWindow());
    QWidget other;
    other.setGeometry(600, 300, 200, 100);
    other.show();
    activate(&other);
    activate(&main.window);
    QApplication::processEvents();
    EXPECT_TRUE(controller->isPanelVisible());
    // Its item closes it, and opens it again.
    clickItem();
    EXPECT_FALSE(controller->isPanelVisible());
    clickItem();
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(PanelDismissal, AnApplicationsActivationClosesThePanelOnTheNextTurn)
{
    // Another application is active; the panel opens without changing that.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    openPanel();
    // The user comes to this application through its main window: that is an application's activation.
    activate(&main.window);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(controller->isPanelVisible()) << "not at once";
    QApplication::processEvents();
    EXPECT_FALSE(controller->isPanelVisible());

    // Opened while another application is active, the panel stays when it takes the keyboard itself, and closes
    // when another application becomes active.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    openPanel();
    activate(controller->mainWindow());
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QApplication::processEvents();
    EXPECT_TRUE(controller->isPanelVisible()) << "the panel taking the keyboard activates nothing";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(controller->isPanelVisible());
    QApplication::processEvents();
    EXPECT_FALSE(controller->isPanelVisible());
}

TEST_F(PanelDismissal, ThePanelIsUnderItsItemWhenItIsShown)
{
    std::vector<QPoint> placesAtShow; // where each showing found the window
    const auto record = [this, &placesAtShow](QEvent* event) {
        if (event->type() == QEvent::Show)
            placesAtShow.push_back(controller->mainWindow()->pos());
    };
    struct Spy : QObject {
        std::function<void(QEvent*)> f;
        bool eventFilter(QObject*, QEvent* e) override
        {
            f(e);
            return false;
        }
    } spy;
    spy.f = record;
    controller->mainWindow()->installEventFilter(&spy);
    const QUuid id = controller->model()->panelStore()->combinedPanel()->id();
    std::vector<QPoint> expected;
    for (int i = 0; i < 3; ++i) {
        openPanel();
        QApplication::processEvents();
        const QRect settled = controller->mainWindow()->geometry();
        std::vector<QRectF> screens;
        for (QScreen* s : QGuiApplication::screens())
            screens.emplace_back(s->availableGeometry());
        expected.push_back(panelOrigin(*host->itemGeometry(id), QSizeF(settled.size()), screens).toPoint());
        clickItem();
        ASSERT_FALSE(controller->isPanelVisible());
    }
    EXPECT_EQ(placesAtShow, expected);
}

TEST_F(PanelDismissal, APanelReportedElsewhereAfterItShowsGoesBackUnderItsItem)
{
    for (int opening = 0; opening < 2; ++opening) {
        openPanel();
        QApplication::processEvents();
        const QPoint place = controller->mainWindow()->pos();
        // As a reparenting window manager's frame corner can be taken for the window's place.
        for (int i = 0; i < 3; ++i) {
            controller->mainWindow()->move(0, 0);
            QApplication::processEvents();
            EXPECT_EQ(controller->mainWindow()->pos(), place) << opening << " " << i;
        }
        clickItem();
    }
}

TEST_F(PanelDismissal, ASecondClickOnTheItemClosesThePanelAlsoWithinTheDoubleClickInterval)
{
    std::vector<bool> shown;
    controller->onPanelShown = [&shown](bool s) { shown.push_back(s); };
    // Through the platform, as the display server delivers them: the second press comes as a double click.
    QWindow* strip = host->window()->windowHandle();
    const QPoint at = item->mapTo(host->window(), item->rect().center());
    QTest::mouseDClick(strip, Qt::LeftButton, {}, at);
    EXPECT_EQ(shown, (std::vector<bool>{true, false})) << "opened and closed";
    EXPECT_FALSE(controller->isPanelVisible());
    openPanel();
    shown.clear();
    QTest::mouseDClick(strip, Qt::LeftButton, {}, at);
    EXPECT_EQ(shown, (std::vector<bool>{false, true})) << "closed and opened again";
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(PanelDismissal, TheItemIsHighlightedWhileItsPanelIsOpen)
{
    const auto closings = std::vector<std::pair<const char*, std::function<void()>>>{
        {"a click on its item", [this] { clickItem(); }},
        {"Ctrl+W", [this] { QTest::keyClick(controller->mainWindow(), Qt::Key_W, Qt::ControlModifier); }},
        {"an application's activation", [] {
             Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
             Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
             QApplication::processEvents();
         }},
    };
    const QRect itemArea = QRect(item->mapTo(host->window(), QPoint(0, 0)), item->size());
    // Pixels of the item that differ clearly between two pictures of the strip, and those elsewhere that differ at all.
    const auto changed = [&itemArea](const QImage& a, const QImage& b) {
        int inside = 0, outside = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                const int d = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())});
                if (itemArea.contains(x, y))
                    inside += d >= 24;
                else
                    outside += d > 0;
            }
        return std::pair(inside, outside);
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        host->window()->setPalette(mavrel::palette(scheme, host->window()->palette()));
        const auto picture = [this] { return host->window()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage closed = picture();
        for (const auto& [name, close] : closings) {
            SCOPED_TRACE(std::string(name) + (scheme == ColorScheme::dark ? ", dark" : ", light"));
            openPanel();
            const auto [inside, outside] = changed(closed, picture());
            EXPECT_GT(inside, itemArea.width() * itemArea.height() / 2) << "most of the item's background changes";
            EXPECT_EQ(outside, 0);
            close();
            ASSERT_FALSE(controller->isPanelVisible());
            EXPECT_EQ(changed(closed, picture()), std::pair(0, 0)) << "the highlight is gone";
        }
    }
}
