// Control geometry by the designed numbers, switch and button interaction, the cross-fading text field, the chart's
// value window, and the presentation animators with their latest-dismissal guard.
#include "mavrel/kit/Animation.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/presentation/Presentation.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>

#include <cstdio>
#include <unistd.h>

using namespace mavrel::ui;
using mavrel::kit::ManualAnimationClock;

TEST(SwitchGeometry, KnobFrames)
{
    struct Case {
        bool on, ignoreRatio, active;
        QRectF expected;
    };
    const double rest = 44 / 1.38, pressed = 44 / 1.6180339875;
    const Case cases[] = {
        {false, true, false, QRectF(1, 1, 26, 26)},
        {true, true, false, QRectF(19, 1, 26, 26)},
        {false, false, false, QRectF(1, 1, rest, 26)},
        {true, false, false, QRectF(46 - rest - 1, 1, rest, 26)},
        {true, false, true, QRectF(46 - pressed - 1, 1, pressed, 26)},
    };
    for (const Case& c : cases) {
        const QRectF r = switchKnobFrame(QSizeF(46, 28), c.on, c.ignoreRatio, c.active);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_DOUBLE_EQ(r.y(), 1);
        EXPECT_DOUBLE_EQ(r.height(), 26);
    }
    EXPECT_EQ(KeshSwitch::sizeOf(KeshSwitch::Size::medium), QSize(56, 34));
    EXPECT_EQ(KeshSwitch::sizeOf(KeshSwitch::Size::large), QSize(69, 41));
}

TEST(Switch, ClicksDragsAndBlockedPresses)
{
    ManualAnimationClock clock;
    KeshSwitch s;
    struct Count {
        int n = 0;
        int count() const { return n; }
    } actions;
    QObject::connect(&s, &KeshSwitch::action, [&actions] { ++actions.n; });
    s.press();
    s.release();
    EXPECT_TRUE(s.isOn);
    EXPECT_EQ(actions.count(), 1);
    EXPECT_DOUBLE_EQ(s.lastDuration(), 0.4);

    // Three drag events are ignored: still a click.
    s.press();
    for (int i = 0; i < 3; ++i)
        s.dragTo(40);
    s.release();
    EXPECT_FALSE(s.isOn);
    EXPECT_EQ(actions.count(), 2);

    // A drag whose last sampled position is on the current side changes nothing.
    s.press();
    for (int i = 0; i < 4; ++i)
        s.dragTo(10);
    EXPECT_TRUE(s.hasDragged());
    EXPECT_EQ(s.lastCurve().p1(), QPointF(0.25, 1.5));
    s.release();
    EXPECT_FALSE(s.isOn);
    EXPECT_EQ(actions.count(), 2);

    // To the other side: the value changes once. The exact middle counts as off.
    s.press();
    for (int i = 0; i < 4; ++i)
        s.dragTo(23);
    s.release();
    EXPECT_FALSE(s.isOn);
    s.press();
    for (int i = 0; i < 4; ++i)
        s.dragTo(40);
    s.release();
    EXPECT_TRUE(s.isOn);
    EXPECT_EQ(actions.count(), 3);

    s.setEnabled(false);
    s.press();
    s.release();
    s.setEnabled(true);
    s.lockInteraction = true;
    s.press();
    s.release();
    EXPECT_TRUE(s.isOn);
    EXPECT_EQ(actions.count(), 3);

    s.lockInteraction = false;
    s.setOn(false, false);
    EXPECT_DOUBLE_EQ(s.lastDuration(), 0);
    EXPECT_EQ(s.knobRect(), QRectF(1, 1, 26, 26));
    EXPECT_EQ(actions.count(), 3);
    EXPECT_EQ(onOffNextState(Qt::PartiallyChecked), Qt::Unchecked);
    EXPECT_EQ(onOffNextState(Qt::Unchecked), Qt::Checked);
    EXPECT_EQ(onOffNextState(Qt::Checked), Qt::Unchecked);
}

TEST(FlatButtonGeometry, PlacementTable)
{
    const QSizeF bounds(100, 40), title(30, 14);
    const QRectF icon(0, 0, 16, 16);
    struct Case {
        ImagePosition position;
        QPointF title, icon;
    };
    // spacingX = round((100 - 46) / 3) = 18, spacingY = round((40 - 30) / 3) = 3
    const Case cases[] = {
        {ImagePosition::imageLeft, {100 - 30 - 6, 13}, {18, 12}},
        {ImagePosition::imageRight, {4, 13}, {100 - 16 - 18, 12}},
        {ImagePosition::imageBelow, {35, 2}, {42, 40 - 3 - 16}},
        {ImagePosition::imageAbove, {35, 40 - 14 - 2}, {42, 3}},
        {ImagePosition::noImage, {35, 13}, {0, 0}},
    };
    for (const Case& c : cases) {
        const FlatButtonPlacement p = flatButtonPlacement(bounds, title, icon, c.position);
        EXPECT_EQ(p.title.topLeft(), c.title) << int(c.position);
        EXPECT_EQ(p.icon.topLeft(), c.icon) << int(c.position);
        EXPECT_GE(p.extra, 0);
    }
    EXPECT_DOUBLE_EQ(roundHalfAway(2.5), 3);
    EXPECT_DOUBLE_EQ(roundHalfAway(-2.5), -3);
}

TEST(FlatButton, TooLongTitleWidensTheButtonAndSaysSo)
{
    FlatButton b;
    b.resize(40, 24);
    b.setText(QStringLiteral("A title far too long for forty points"));
    std::fflush(stdout);
    char path[] = "/tmp/mavrel-flat-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    b.setTitleFont(QFont(QStringLiteral("Sans"), 12));
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    QFile out(QString::fromLatin1(path));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(out.readAll());
    close(fd);
    unlink(path);
    EXPECT_TRUE(written.startsWith(QStringLiteral("Update frame with -"))) << written.toStdString();
    EXPECT_GT(b.width(), 40);
    EXPECT_EQ(b.height(), 24);
}

TEST(FlatButton, StateColoursAndMomentaryPress)
{
    FlatButton b;
    b.isAnimated = false;
    FlatButton::Colors c;
    c.button = Qt::white;
    c.activeButton = Qt::blue;
    b.setColors(c);
    EXPECT_EQ(b.currentButtonColor(), QColor(Qt::white));
    b.setOn(true);
    EXPECT_EQ(b.currentButtonColor(), QColor(Qt::blue));
    EXPECT_EQ(b.glowColor(), QColor(Qt::black));   // not animated: the glow colour follows the state anyway
    b.setOn(false);
    EXPECT_EQ(b.glowColor(), QColor(Qt::transparent));
}

TEST(DisclosureGeometry, CellMetrics)
{
    EXPECT_EQ(disclosureCellSize(30, 26, 10, 10), QSizeF(30 + 10 + 40, 22));
    EXPECT_EQ(disclosureCellSize(26, 30, 8, 10), QSizeF(30 + 10 + 40, 22));
    EXPECT_EQ(disclosureImageRect(QSizeF(80, 22), QSizeF(10, 10)), QRectF(62, 6, 10, 10));
    EXPECT_EQ(disclosureImageRect(QSizeF(80, 22), QSizeF()), QRectF());
    EXPECT_EQ(disclosureTitleRect(QSizeF(80, 22), QSizeF(30, 14)), QRectF(10, 4, 30, 22));
}

TEST(DisclosureButton, SizeStaysWhenStateTogglesAndTitleFadesIn)
{
    DisclosureButton b;
    b.setTitle(QStringLiteral("Show"));
    b.setAlternateTitle(QStringLiteral("Hide all"));
    const QSize size = b.size();
    b.setChecked(true);
    EXPECT_EQ(b.size(), size);
    EXPECT_EQ(b.shownTitle(), QStringLiteral("Hide all"));
    EXPECT_DOUBLE_EQ(b.titleOpacity(), 0);
    b.setHoverHighlighted(true, false);
    EXPECT_DOUBLE_EQ(b.titleOpacity(), 1);
    EXPECT_TRUE(b.isHoverHighlighted());
}

TEST(ButtonView, StylesSizesAndPressTracking)
{
    MavrelButtonView b;
    b.resize(120, 30);
    EXPECT_EQ(b.fixedHeight(), 30);
    EXPECT_DOUBLE_EQ(b.borderWidth, 1);
    EXPECT_DOUBLE_EQ(b.cornerRadius, 8);
    b.setSize(MavrelButtonView::Size::large);
    b.setStyle(MavrelButtonView::Style::destructive);
    EXPECT_EQ(b.fixedHeight(), 32);
    EXPECT_DOUBLE_EQ(b.borderWidth, 0);
    int runs = 0;
    b.action = [&] { ++runs; };
    auto send = [&](QEvent::Type type, QPoint p) {
        QMouseEvent e(type, p, b.mapToGlobal(p), Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&b, &e);
    };
    send(QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(b.isHighlighted());
    send(QEvent::MouseMove, {300, 10});
    EXPECT_FALSE(b.isHighlighted());
    send(QEvent::MouseButtonRelease, {300, 10});
    EXPECT_EQ(runs, 0);
    send(QEvent::MouseButtonPress, {10, 10});
    send(QEvent::MouseMove, {300, 10});
    send(QEvent::MouseMove, {20, 10});
    EXPECT_TRUE(b.isHighlighted());
    send(QEvent::MouseButtonRelease, {20, 10});
    EXPECT_EQ(runs, 1);
    b.setEnabled(false);
    EXPECT_NEAR(b.fillColor().alphaF(), b.backgroundColor->alphaF() * 0.35, 1e-3);
    send(QEvent::MouseButtonPress, {10, 10});
    send(QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(runs, 1);
    b.setTitle(std::nullopt);
    EXPECT_EQ(b.textField()->text(), QString());
}

TEST(AnimatingTextField, OnlyTheLatestChangeFadesBackIn)
{
    ManualAnimationClock clock;
    AnimatingTextField f;
    f.setText(QStringLiteral("a"));
    f.setStringValue(QStringLiteral("a"), true, 0.4);
    EXPECT_FALSE(f.animationGeneration());
    f.setStringValue(QStringLiteral("b"), true, 0.4);
    clock.advance(0.1);
    f.setStringValue(QStringLiteral("c"), true, 0.4);
    clock.advance(0.2);
    clock.advance(0.2);
    EXPECT_EQ(f.text(), QStringLiteral("c"));
    EXPECT_DOUBLE_EQ(mavrel::kit::opacityOf(&f), 1.0);

    f.setStringValue(QStringLiteral("d"), true, 0.4);
    f.cancelAnimations();
    clock.advance(0.2);
    clock.advance(0.2);
    EXPECT_EQ(f.text(), QStringLiteral("d"));   // applied, but it stays faded out
    EXPECT_DOUBLE_EQ(mavrel::kit::opacityOf(&f), 0.0);
}

TEST(LineChart, ValueWindow)
{
    auto ys = [](const std::vector<QPointF>& pts) {
        std::vector<double> out;
        for (const QPointF& p : pts)
            out.push_back(p.y());
        return out;
    };
    EXPECT_EQ(ys(chartPoints({1, 2, 3, 4, 5}, 3, false)), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(ys(chartPoints({7, 8}, 4, true)), (std::vector<double>{0, 0, 7, 8}));
    EXPECT_EQ(ys(chartPoints({7, 8}, 4, false)), (std::vector<double>{7, 8}));
    EXPECT_EQ(ys(chartPoints({7, 8}, std::nullopt, true)), (std::vector<double>{7, 8}));
    EXPECT_TRUE(chartPoints({}, std::nullopt, false).empty());
    EXPECT_EQ(chartPoints({7, 8}, 4, true)[3], QPointF(3, 8));

    MavrelLineChartView v;
    EXPECT_TRUE(v.stackView()->isHidden());
    v.setModel({{}, {QStringLiteral("CPU")}, false, std::nullopt});
    EXPECT_FALSE(v.stackView()->isHidden());
    EXPECT_TRUE(v.chartView()->points().empty());
    EXPECT_EQ(v.chartInfoView()->subtitleLabelOne->text(), QString());
}

TEST(LineChart, AxesLabelRoundStepsAndPointIndexes)
{
    struct ValueCase {
        double lo, hi;
        std::vector<double> ticks;
    };
    const std::vector<ValueCase> values{
        {0, 100, {0, 20, 40, 60, 80, 100}},
        {0, 57, {0, 10, 20, 30, 40, 50, 60}},             // the top tick reaches past the highest value
        {0, 1300, {0, 250, 500, 750, 1000, 1250, 1500}},  // a step of 2.5 × 100
        {-3, 7, {-4, -2, 0, 2, 4, 6, 8}},
        {0, 0, {0, 0.2, 0.4, 0.6, 0.8, 1}},               // a flat series gets the unit above it
        {5, 5, {5, 5.2, 5.4, 5.6, 5.8, 6}},
        {std::nan(""), 3, {}},
    };
    for (const auto& c : values) {
        const std::vector<double> got = LineChart::valueAxisTicks(c.lo, c.hi);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << " … " << c.hi;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.ticks[i], 1e-9) << c.lo << " … " << c.hi << " tick " << i;
    }
    struct IndexCase {
        std::size_t count;
        std::vector<std::size_t> ticks;
    };
    const std::vector<IndexCase> indexes{
        {0, {}}, {1, {0}}, {3, {0, 1, 2}}, {6, {0, 1, 2, 3, 4, 5}}, {7, {0, 2, 4, 6}}, {100, {0, 20, 40, 60, 80}}, {13, {0, 5, 10}},
    };
    for (const auto& c : indexes)
        EXPECT_EQ(LineChart::indexAxisTicks(c.count), c.ticks) << c.count;
}

TEST(LineChart, ValueLabelsReadAsDecimalNumbers)
{
    // A disk's operations per second reach the thousands; a flat series steps in fifths.
    const QLocale locale;
    LineChart chart;
    const std::vector<std::pair<double, QString>> cases{{3000, "3000"}, {1250, "1250"}, {2500000, "2500000"}, {0.25, "0.25"}, {0.2, "0.2"}, {-4, "-4"}, {0, "0"}};
    for (const auto& [value, digits] : cases) {
        const QString text = chart.labelText(value);
        EXPECT_EQ(QString(text).remove(locale.groupSeparator()).replace(locale.decimalPoint(), QStringLiteral(".")).replace(locale.negativeSign(), QStringLiteral("-")),
                  digits)
            << value << " shown as " << text.toStdString();
    }
    // A formatter handed in is used as given.
    chart.setLabelFormatter([](double v) { return QStringLiteral("%1 ms").arg(v); });
    EXPECT_EQ(chart.labelText(5), QStringLiteral("5 ms"));
}

TEST(Extensions, YesNoAndControlState)
{
    EXPECT_EQ(localizedYesNo(true), QStringLiteral("Yes"));
    EXPECT_EQ(localizedYesNo(false), QStringLiteral("No"));
    EXPECT_EQ(controlState(true), Qt::Checked);
}

TEST(PresentationGeometry, Placements)
{
    EXPECT_EQ(centredPlacement(QSize(400, 300), QSize(100, 50)), QRect(150, 125, 100, 50));
    EXPECT_EQ(sheetPlacement(QSize(400, 300), QSize(200, 100), 100), QRect(100, 300, 200, 100));
    EXPECT_EQ(sheetPlacement(QSize(400, 300), QSize(200, 100), 0), QRect(100, 200, 200, 100));
    EXPECT_EQ(slideUpPlacement(QSize(400, 300), -300), QRect(0, -300, 400, 300));
}

TEST(Animators, OnlyTheLatestDismissalRemovesTheView)
{
    ManualAnimationClock clock;
    QWidget host;
    host.resize(400, 300);
    host.show();
    QWidget presented;
    presented.resize(100, 50);
    OverlayAnimator animator;
    animator.animatePresentation(&presented, &host);
    EXPECT_EQ(presented.parentWidget(), &host);
    clock.advance(0.15);
    EXPECT_EQ(presented.geometry(), QRect(150, 125, 100, 50));
    host.resize(600, 300);
    EXPECT_EQ(presented.geometry(), QRect(250, 125, 100, 50));   // stays centred at its size

    animator.animateDismissal(&presented, &host);
    clock.advance(0.1);
    animator.animateDismissal(&presented, &host);
    clock.advance(0.1);
    EXPECT_EQ(presented.parentWidget(), &host);   // the first completion was superseded
    clock.advance(0.2);
    EXPECT_EQ(presented.parentWidget(), nullptr);
}

TEST(Animators, ReleasedAnimatorLeavesTheView)
{
    ManualAnimationClock clock;
    QWidget host;
    host.resize(400, 300);
    QWidget presented;
    auto* animator = new FadeAnimator;
    animator->animatePresentation(&presented, &host);
    EXPECT_EQ(presented.geometry(), host.rect());
    animator->animateDismissal(&presented, &host);
    delete animator;
    clock.finishAll();
    EXPECT_EQ(presented.parentWidget(), &host);
    presented.setParent(nullptr);
}

TEST(Animators, SheetStartsBelowTheBottomEdgeEachTime)
{
    ManualAnimationClock clock;
    QWidget host;
    host.resize(400, 300);
    host.show();
    QWidget sheet;
    sheet.resize(200, 100);
    SheetAnimator animator;
    for (int round = 0; round < 2; ++round) {
        animator.animatePresentation(&sheet, &host);
        EXPECT_EQ(sheet.geometry(), QRect(100, 300, 200, 100)) << round;
        clock.advance(0.15);
        EXPECT_EQ(sheet.geometry(), QRect(100, 200, 200, 100));
        animator.animateDismissal(&sheet, &host);
        clock.advance(0.2);
        EXPECT_EQ(sheet.parentWidget(), nullptr);
        EXPECT_EQ(animator.bottomPlacement(), nullptr);
    }
}

TEST(Animators, SlideUpPlacesAViewItDidNotPresent)
{
    ManualAnimationClock clock;
    QWidget host;
    host.resize(400, 300);
    host.show();
    auto* view = new QWidget(&host);
    view->setGeometry(10, 10, 50, 50);
    SlideUpAnimator animator;
    animator.animateDismissal(view, &host);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 400, 300));
    clock.advance(0.2);
    EXPECT_EQ(view->geometry().top(), -150);
    clock.advance(0.2);
    EXPECT_EQ(view->parentWidget(), nullptr);
    delete view;

    QWidget presented;
    animator.animatePresentation(&presented, &host);
    EXPECT_EQ(presented.geometry(), QRect(0, -300, 400, 300));
    clock.advance(0.4);
    EXPECT_EQ(presented.geometry(), QRect(0, 0, 400, 300));

    int calls = 0;
    SimplePresentationAnimator simple([&] { ++calls; });
    simple.animatePresentation(&presented, &host);
    simple.animateDismissal(&presented, &host);
    EXPECT_EQ(calls, 2);
    SimplePresentationAnimator none(nullptr);
    none.animatePresentation(&presented, &host);
}

namespace {

class CardContent : public QLabel {
    Q_OBJECT
public:
    struct Data {
        QString text;
        bool operator==(const Data&) const = default;
    };
    void setup(const Data& d) { setText(d.text); }
};

class OtherContent : public QWidget {
    Q_OBJECT
public:
    struct Data {
        bool operator==(const Data&) const = default;
    };
    void setup(const Data&) {}
    QSize sizeHint() const override { return {120, 60}; }
};

} // namespace

TEST(Containers, OverlayReplacesOnlyForAnotherViewType)
{
    OverlayContainer overlay;
    auto first = DataSetupableViewModel::make<CardContent>(QStringLiteral("one"), CardContent::Data{QStringLiteral("Working")});
    EXPECT_TRUE(overlay.needsNewContentView(first));
    overlay.setup(first);
    auto* shown = overlay.contentView->findChild<CardContent*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("Working"));
    overlay.setup(DataSetupableViewModel::make<CardContent>(QStringLiteral("two"), CardContent::Data{QStringLiteral("Done")}));
    EXPECT_EQ(overlay.contentView->findChild<CardContent*>(), shown);
    EXPECT_EQ(shown->text(), QStringLiteral("Done"));
    EXPECT_EQ(overlay.presentingOverlayIdentifier, QStringLiteral("two"));
    // Another view type replaces the content.
    overlay.setup(DataSetupableViewModel::make<OtherContent>(QStringLiteral("three")));
    EXPECT_EQ(overlay.contentView->findChild<CardContent*>(), nullptr);
    EXPECT_NE(overlay.contentView->findChild<OtherContent*>(), nullptr);
}

TEST(Containers, OverlayBlursItsShadowAgainOnlyWhenItsSizeChanges)
{
    OverlayContainer overlay;
    overlay.setup(DataSetupableViewModel::make<CardContent>(QStringLiteral("one"), CardContent::Data{QStringLiteral("Working")}));
    overlay.resize(300, 200);
    QImage first = overlay.grab().toImage();
    ASSERT_EQ(overlay.shadow().blurs(), 1);
    // The content changes (a progress report) and the card is painted again: the shadow is reused.
    for (int i = 0; i < 3; ++i) {
        overlay.setup(DataSetupableViewModel::make<CardContent>(QStringLiteral("one"), CardContent::Data{QString::number(i)}));
        overlay.grab();
    }
    EXPECT_EQ(overlay.shadow().blurs(), 1);
    // Its corner below the card is darkened by the shadow, the same in every paint.
    const QPoint below(150, 200 - OverlayContainer::shadowMargin + 3);
    EXPECT_GT(qAlpha(first.pixel(below)), 0);
    EXPECT_EQ(overlay.grab().toImage().pixel(below), first.pixel(below));
    overlay.resize(320, 200);
    overlay.grab();
    EXPECT_EQ(overlay.shadow().blurs(), 2);
}

TEST(Containers, SheetHoldsOnlyTheLatestViewAndPresentsOnce)
{
    ManualAnimationClock clock;
    QWidget host;
    host.resize(400, 300);
    host.show();
    SheetContainer sheet;
    auto* a = new QLabel(QStringLiteral("A"));
    auto* b = new QLabel(QStringLiteral("B"));
    sheet.setup({a});
    sheet.setup({b});
    EXPECT_EQ(sheet.hostedView(), b);
    EXPECT_EQ(a->parentWidget(), nullptr);
    delete a;
    sheet.present(&host);
    EXPECT_TRUE(sheet.isPresented());
    const QRect at = sheet.geometry();
    sheet.present(&host);
    EXPECT_EQ(sheet.geometry(), at);
    sheet.dismiss();
    EXPECT_FALSE(sheet.isPresented());
    clock.finishAll();
    EXPECT_EQ(sheet.parentWidget(), nullptr);
    EXPECT_TRUE(SheetContainer::Model{b} == SheetContainer::Model{b});
    EXPECT_FALSE(SheetContainer::Model{b} == SheetContainer::Model{nullptr});
}

#include "ControlsTests.moc"
