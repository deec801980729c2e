// The settings row (which controls show, pop-up tags, enabled rules, what equality leaves out, the handlers) and
// the optimizer's card (check box placement, selection, callbacks).
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/SettingItems.h"
#include "mavrel/ui/views/TitleViews.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>

using namespace mavrel::ui;
using SM = SettingViewItem::Model;

// The row first gets a model that shows several controls and then one with nothing but a title.
// This covers reuse: setup has to take away what the previous model showed, not just skip the
// fields the new model leaves unset.
TEST(SettingRow, TitleOnlyHidesEveryControl)
{
    SettingViewItem row;
    SM full;
    full.title = "All";
    full.detailTitle = "d";
    full.options = {{{"a", {}, {}}}};
    full.switchAction = [](bool) {};
    full.textAction = [](const QString&) {};
    row.setup(full);
    row.setup(SM{.title = "Title"});
    // The list type is spelled out because the members point to different widget classes, and a
    // bare braced list in a range-for could not deduce one common type.
    for (QWidget* w : std::initializer_list<QWidget*>{row.detailLabel, row.secondaryDetailLabel, row.optionsButton, row.secondaryOptionsButton,
                                                      row.switchButton, row.slider, row.pushButton, row.removeButton, row.inputTextField})
        EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
    // Hiding is not enough. The item "a" of the first model must be gone too, or it would come
    // back when the pop-up is next shown.
    EXPECT_EQ(row.optionsButton->count(), 0);
    EXPECT_EQ(row.titleLabel->text(), "Title");
}

// An option carries a tag in its item data, which is its running number over the groups.
// Separators take up a place in the pop-up but no tag, so place and tag drift apart: "b" stands at
// place 3 with tag 1.
TEST(SettingRow, PopUpGroupsTagsAndSeparators)
{
    SettingViewItem row;
    int chosen = -1;
    SM m{.title = "t"};
    // The empty group in the middle adds no item, yet the separators on both sides of it remain,
    // so two of them stand next to each other.
    m.options = {{{"a", [&] { chosen = 0; }, {}}}, {}, {{"b", [&] { chosen = 1; }, {}}}};
    row.setup(m);
    ASSERT_EQ(row.optionsButton->count(), 4);   // a, separator, separator, b
    EXPECT_EQ(row.optionsButton->itemData(0).toInt(), 0);
    EXPECT_EQ(row.optionsButton->itemData(3).toInt(), 1);
    // No option counts as chosen after setup, so the pop-up does not suggest a current value.
    EXPECT_EQ(row.optionsButton->currentIndex(), -1);
    // The handler takes the tag, not the place in the pop-up. Place 1 is a separator, while tag 1
    // reaches the handler of "b".
    row.optionButtonPress(1);
    EXPECT_EQ(chosen, 1);
    row.optionButtonPress(7);   // outside the list: ignored
    EXPECT_EQ(chosen, 1);
    // With no option to offer, the pop-up hides, although the same row showed it a moment ago.
    m.options = {{}};
    row.setup(m);
    EXPECT_TRUE(row.optionsButton->isHidden());
    m.options = {{{"a", {}, {}}}, {}};
    row.setup(m);
    EXPECT_EQ(row.optionsButton->count(), 2);   // a trailing empty group leaves its separator
}

// One row goes through two models. The first is disabled, in the middle of a group and has ticks;
// the second drops the ticks and stands alone. Between them the slider and the text field are
// driven both from code and by input, as input alone may reach the handlers.
TEST(SettingRow, EnabledTicksStylesAndHandlers)
{
    SettingViewItem row;
    std::vector<std::pair<SM::SliderAction, double>> slides;
    QStringList texts;
    SM m{.title = "t"};
    m.sliderAction = [&](SM::SliderAction a, double v) { slides.push_back({a, v}); };
    // The slider's maximum is one less than the number of tick steps: 5 steps give a maximum of 4.
    m.sliderTickSteps = 5;
    m.pushAction = SM::Option{"Go", {}, {}};
    m.textAction = [&](const QString& s) { texts << s; };
    m.secondaryOptions = {{{"x", {}, {}}}};
    m.style = SM::Style::center;
    // The flag reaches the slider, the first pop-up and the push button. The switch, the second
    // pop-up and the text field stay usable in a disabled row.
    m.isEnabled = false;
    row.setup(m);
    EXPECT_FALSE(row.slider->isEnabled());
    EXPECT_FALSE(row.optionsButton->isEnabled());
    EXPECT_FALSE(row.pushButton->isEnabled());
    EXPECT_TRUE(row.switchButton->isEnabled());
    EXPECT_TRUE(row.secondaryOptionsButton->isEnabled());
    EXPECT_TRUE(row.inputTextField->isEnabled());
    EXPECT_EQ(row.slider->maximum(), 4);
    EXPECT_EQ(row.slider->tickPosition(), QSlider::TicksBelow);
    // A row in the middle of a group has square corners and shows its separator. The single style
    // below is the opposite: rounded corners and no separator.
    EXPECT_EQ(row.backgroundView->roundedCorners, 0u);
    EXPECT_FALSE(row.separatorView->isHidden());
    EXPECT_EQ(row.pushButton->textField()->text(), "Go");
    row.pushButtonPress();   // no callback: nothing
    // The model disabled the slider, and Qt gives no key presses to a disabled widget, so it is
    // switched on by hand for the key press further down.
    row.slider->setEnabled(true);
    // This also sets the starting point of the drag: the value 3 is what startedChange reports
    // below.
    row.slider->setValue(3);   // a value the provider shows: no report
    row.inputTextField->setText("shown");
    EXPECT_TRUE(slides.empty());
    EXPECT_TRUE(texts.isEmpty());
    // One drag (press, two moves, release), then one key press.
    row.slider->setSliderDown(true);
    row.slider->setSliderPosition(1);
    row.slider->setSliderPosition(2);
    row.slider->setSliderDown(false);
    // The arrow key moves the slider by one step, from 2 to 3, with no press or release around it.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(row.slider, &right);
    using A = SM::SliderAction;
    // The press reports the value before the drag (3), the moves report 1 and 2, and the release
    // repeats the last value (2). The key press adds a lone change to 3, without a start or a
    // stop.
    EXPECT_EQ(slides, (std::vector<std::pair<A, double>>{{A::startedChange, 3}, {A::changed, 1}, {A::changed, 2}, {A::stoppedChange, 2}, {A::changed, 3}}));
    // Typing two characters reports twice, first one, then both.
    row.inputTextField->clear();
    for (auto [key, text] : {std::pair{Qt::Key_A, QStringLiteral("a")}, {Qt::Key_B, QStringLiteral("b")}}) {
        // The event carries the text as well as the key, because a line edit inserts the event's
        // text.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(row.inputTextField, &press);
    }
    // A report holds the whole text so far, not the character typed. Clearing the field from code
    // has added no entry.
    EXPECT_EQ(texts, (QStringList{"a", "ab"}));
    // The same row is set up again, so the ticks, the square corners and the separator of the
    // first model must all be undone.
    m.sliderTickSteps.reset();
    m.style = SM::Style::single;
    row.setup(m);
    EXPECT_EQ(row.slider->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(row.backgroundView->roundedCorners, unsigned(allCorners));
    EXPECT_TRUE(row.separatorView->isHidden());
    EXPECT_EQ(SettingViewItem::roundedCorners(SM::Style::top), unsigned(minXMinY | maxXMinY));
    EXPECT_EQ(SettingViewItem::roundedCorners(SM::Style::bottom), unsigned(minXMaxY | maxXMaxY));
}

// The two models have different handlers: one has a switch action, the other a slider and a text
// action, and one of the options has no handler. They still compare equal, so equality cannot tell
// that a handler was exchanged. For removeAction its presence counts, though not which closure it
// is.
TEST(SettingRow, EqualityLeavesClosuresOutButCountsRemovePresence)
{
    SM a{.title = "t"}, b{.title = "t"};
    a.switchAction = [](bool) {};
    b.sliderAction = [](SM::SliderAction, double) {};
    b.textAction = [](const QString&) {};
    a.options = {{{"o", [] {}, {}}}};
    b.options = {{{"o", {}, {}}}};
    EXPECT_EQ(a, b);
    // Equal models must give equal hashes for the same seed, so the hash has to leave out the same
    // fields as the comparison.
    EXPECT_EQ(qHash(a, 5), qHash(b, 5));
    b.removeAction = [] {};
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a, 5), qHash(b, 5));
    SM c = a;
    // The copy differs from its source in this field alone, so the tick steps must be part of the
    // comparison.
    c.sliderTickSteps = 2;
    EXPECT_NE(a, c);
}

// The second value of the model becomes the tooltip of the title and the third the tooltip of the
// subtitle. The last value decides whether the check box shows, and with it how far in the image
// starts.
TEST(SettingCard, CheckboxPlacementSelectionAndCallbacks)
{
    SettingCardViewItem card;
    EXPECT_TRUE(card.checkButton->isHidden());   // no model: no check box
    card.setup({"Login item", "tip", std::nullopt, nullptr, false});
    EXPECT_TRUE(card.checkButton->isHidden());
    EXPECT_EQ(card.imageLeading(), SettingCardViewItem::imageLeadingWithoutCheckbox);
    // A model without the third value hides the subtitle and leaves it no tooltip.
    EXPECT_TRUE(card.subtitleLabel->isHidden());
    EXPECT_TRUE(card.subtitleLabel->toolTip().isEmpty());
    card.setup({"Login item", std::nullopt, "com.example.agent", nullptr, true});
    EXPECT_FALSE(card.checkButton->isHidden());
    EXPECT_GT(card.imageLeading(), SettingCardViewItem::imageLeadingWithoutCheckbox);
    EXPECT_TRUE(card.titleLabel->toolTip().isEmpty());
    EXPECT_TRUE(card.subtitleLabel->toolTip().contains("com.example.agent"));
    // Outside names in tooltips show literally, never as markup.
    card.setup({"Login item", QString("<b>tip</b>"), QString("a & <i>b</i>"), nullptr, true});
    EXPECT_TRUE(card.titleLabel->toolTip().contains("&lt;b&gt;tip&lt;/b&gt;"));
    EXPECT_TRUE(card.subtitleLabel->toolTip().contains("a &amp; &lt;i&gt;b&lt;/i&gt;"));
    card.setSelected(true);
    EXPECT_TRUE(card.checkButton->isChecked());
    card.setSelected(false);
    EXPECT_FALSE(card.checkButton->isChecked());
    card.switchButtonPress();   // no callback: nothing
    std::vector<bool> switches;
    // The callback is set after setup, so the card has to look it up when the switch acts.
    card.callbacks.switchSelectionChanged = [&](bool on) { switches.push_back(on); };
    // Setting the state from code reports nothing; the signal sent by hand does. The list below
    // therefore holds one entry, the switch's state at that moment.
    card.switchButton->isOn = true;
    Q_EMIT card.switchButton->action();
    EXPECT_EQ(switches, std::vector<bool>{true});
    // A long title: two lines, the second ending in an ellipsis; the label keeps the whole title.
    const QString longTitle = QString("A login item with a very long name that cannot fit ").repeated(3);
    card.setup({longTitle, std::nullopt, QString("com.example.agent"), nullptr, true});
    // The label's text stays whole, so the shortened form is worked out here with the label's own
    // font, width and line limit.
    const QString shown = limitedLines(longTitle, card.titleLabel->font(), card.titleLabel->width(), SettingCardViewItem::titleLines);
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(card.titleLabel->text(), longTitle);
    EXPECT_GE(card.titleLabel->height(), 2 * card.titleLabel->fontMetrics().lineSpacing());

    const auto img = makeImage(QImage(2, 2, QImage::Format_ARGB32));
    // The second model lacks the image and the third the check box; both differences must count.
    const SettingCardViewItem::Model m1{"t", {}, {}, img, true}, m2{"t", {}, {}, nullptr, true}, m3{"t", {}, {}, img, false};
    EXPECT_NE(m1, m2);
    EXPECT_NE(m1, m3);
    EXPECT_EQ(qHash(m1, 0), qHash(SettingCardViewItem::Model{"t", {}, {}, img, true}, 0));
}

// A settings page scrolled past a row: the wheel over either pop-up scrolls the page and picks nothing.
TEST(SettingRow, AWheelOverAPopUpScrollsThePageAndPicksNothing)
{
    // Counts calls to the option handlers of both pop-ups, and has to stay 0 to the end.
    int picked = 0;
    SM m{.title = "Unit"};
    m.options = {{{"a", [&] { ++picked; }, {}}, {"b", [&] { ++picked; }, {}}, {"c", [&] { ++picked; }, {}}}};
    m.secondaryOptions = {{{"x", [&] { ++picked; }, {}}, {"y", [&] { ++picked; }, {}}, {"z", [&] { ++picked; }, {}}}};
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    // The space above and below the row is taller than the page, which is 200 high, so the page
    // can scroll either way while the row is in view.
    v->addSpacing(400);
    auto* row = new SettingViewItem;
    row->setMinimumHeight(int(SettingViewItem::height));
    v->addWidget(row);
    v->addSpacing(400);
    page.setWidget(column);
    page.resize(620, 200);
    row->setup(m);
    page.show();
    for (QComboBox* box : {row->optionsButton, row->secondaryOptionsButton}) {
        SCOPED_TRACE(box == row->optionsButton ? "options" : "secondary options");
        ASSERT_FALSE(box->isHidden());
        // The middle of three items is chosen, so a step in either direction would be possible and
        // would show in the index.
        box->setCurrentIndex(1);
        page.ensureWidgetVisible(box);
        QCoreApplication::processEvents();
        // One wheel notch down, then one up. The second starts from where the first left the page.
        for (int angle : {-120, 120}) {
            const int scrolled = page.verticalScrollBar()->value();
            // The page must not stand at its top, or the upward notch would have no room to move
            // it.
            ASSERT_GT(scrolled, 0);
            const QPointF at = QRectF(box->rect()).center();
            QWheelEvent e(at, box->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &e);
            QCoreApplication::processEvents();
            EXPECT_EQ(picked, 0);
            EXPECT_EQ(box->currentIndex(), 1);
            // Only a movement is asked for, as the distance of one notch depends on the system's
            // settings.
            EXPECT_NE(page.verticalScrollBar()->value(), scrolled);
        }
    }
}
