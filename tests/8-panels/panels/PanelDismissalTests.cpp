// The panel opened from the strip goes as a menu-bar panel does once it is left: Escape typed anywhere in the
// application, a press in another of its windows, another of its windows taking the focus. Its own window and
// the status items keep their clicks: a press on the panel leaves it open, one on its item closes it.
#include "mavrel/monitor/panels/MonitorController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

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
        window.setGeometry(80, 300, 400, 200);
        window.show();
    }
    QWidget window;
    EscapeField* field;
    QPushButton* button;
    int clicks = 0;
    int escapes = 0;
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

    MainWindow main;
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    std::unique_ptr<StripStatusBarHost> host;
    std::unique_ptr<MonitorController> controller;
    StatusItemView* item = nullptr;
};

} // namespace

TEST_F(PanelDismissal, EscapeAnywhereClosesTheOpenPanelAndGoesNoFurther)
{
    openPanel();
    typeEscape();
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(main.field->escapes, 0) << "the Escape was the panel's";
    EXPECT_EQ(main.field->text(), QStringLiteral("typed"));
    // With the panel closed the next Escape is the window's again: its shortcut takes it.
    main.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    typeEscape();
    EXPECT_EQ(main.escapes, 1);
    EXPECT_FALSE(controller->isPanelVisible());

    // Typed into the panel itself (where a window manager gave it the keyboard) it closes it too.
    openPanel();
    QTest::keyClick(controller->mainWindow(), Qt::Key_Escape);
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(main.escapes, 1);
    EXPECT_EQ(main.field->escapes, 0);
}

TEST_F(PanelDismissal, APressElsewhereClosesThePanelAndStillReachesItsWidget)
{
    openPanel();
    // On the panel itself: it stays.
    QTest::mouseClick(controller->mainWindow(), Qt::LeftButton, {}, controller->mainWindow()->rect().center());
    EXPECT_TRUE(controller->isPanelVisible());
    // In the main window: it goes, and the button there has its click.
    QTest::mouseClick(main.button, Qt::LeftButton, {}, main.button->rect().center());
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(main.clicks, 1);
    // The item's own click still toggles it: the press that closes is not taken for a press elsewhere.
    openPanel();
    clickItem();
    EXPECT_FALSE(controller->isPanelVisible());
    clickItem();
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(PanelDismissal, AnotherWindowOfTheApplicationTakingTheFocusClosesThePanel)
{
    openPanel();
    // Wherever the platform put the focus on opening, the panel's own windows never close it.
    controller->mainWindow()->activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(controller->isPanelVisible());
    QWidget other;
    other.setGeometry(600, 300, 200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(controller->isPanelVisible());
    // Closed, a change of focus does nothing; the item opens it again.
    main.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    EXPECT_FALSE(controller->isPanelVisible());
    openPanel();
}
