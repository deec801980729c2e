// The panels over what lies behind them on a compositing desktop: the blur asked of a compositor that announces it,
// over each window's rounded shape and for as long as it announces it; and, read back from the screen under a real
// compositor that blurs nothing, nothing of the windows behind showing through the panel or its detail.
#include "PanelKeyboardX11Fixture.h"

#include "mavrel/monitor/panels/PanelBackdrop.h"
#include "PanelInnerShape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* blurAtomName = "_KDE_NET_WM_BLUR_BEHIND_REGION";

bool compositorRuns(xcb_connection_t* c)
{
    XReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, internAtom(c, "_NET_WM_CM_S0")), nullptr),
                                                  &std::free);
    return owner && owner->owner != XCB_NONE;
}

// A compositor as far as the panels can tell: it holds the screen's compositing selection and, when told, announces
// blur behind windows on the root. The display itself blends nothing.
class AnnouncingCompositor {
public:
    AnnouncingCompositor() : c(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        selection = internAtom(c, "_NET_WM_CM_S0");
        announcement = internAtom(c, blurAtomName);
        owner = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
        sync();
    }
    ~AnnouncingCompositor()
    {
        // Gone before the next test asks: the display has done it when the round trip comes back.
        xcb_delete_property(c, root, announcement);
        xcb_set_selection_owner(c, XCB_NONE, selection, XCB_CURRENT_TIME);
        xcb_destroy_window(c, owner);
        sync();
        xcb_disconnect(c);
    }
    void announce(bool on)
    {
        if (on) {
            const std::uint32_t value = 1;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, announcement, XCB_ATOM_CARDINAL, 32, 1, &value);
        } else {
            xcb_delete_property(c, root, announcement);
        }
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c;
    xcb_window_t root = 0, owner = 0;
    xcb_atom_t selection = XCB_ATOM_NONE, announcement = XCB_ATOM_NONE;
};

// The region a window's blur property names: x, y, width and height of each rectangle. Nothing when it is not set.
std::optional<QRegion> askedBlur(xcb_connection_t* c, xcb_window_t w)
{
    XReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, internAtom(c, blurAtomName), XCB_ATOM_CARDINAL, 0, 4096), nullptr), &std::free);
    if (!r || r->type != XCB_ATOM_CARDINAL || r->format != 32)
        return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / 4;
    QRegion region;
    for (int k = 0; k + 3 < n; k += 4)
        region += QRect(int(v[k]), int(v[k + 1]), int(v[k + 2]), int(v[k + 3]));
    return region;
}

PanelView* viewIn(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>())
        if (auto* v = dynamic_cast<PanelView*>(w))
            return v;
    return nullptr;
}

// The material a panel shows where the desktop blurs behind it, or the opaque one where it does not.
MaterialEffect expectedMaterial(QWidget* window, const PanelStyle& style, bool blurred)
{
    MaterialEnvironment env = PanelRenderEnv::of(window).material;
    env.reduceTransparency = !blurred;
    return panelMaterial::backgroundEffect(resolveMaterial(style.appearance(), env));
}


} // namespace

class PanelBlurBehindX11 : public ActiveWindowX11UnderAWindowManager {
protected:
    void SetUp() override
    {
        ActiveWindowX11UnderAWindowManager::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(compositorRuns(input->c)) << "a compositor runs on this display";
    }
    const PanelStyle& style() const { return *controller->model()->panelStyle(); }
    PanelWindow* windows(int k) const { return k ? controller->detailWindow() : controller->mainWindow(); }
};

TEST_F(PanelBlurBehindX11, TheBlurIsAskedOverEachPanelWindowsRoundedShapeForAsLongAsTheCompositorAnnouncesIt)
{
    // Running before the panel first shows: its windows are made translucent.
    AnnouncingCompositor compositor;
    compositor.announce(true);
    clickItem();
    ASSERT_TRUE(opensMapped());
    hoverLinkedWidget();
    const double radius = panelShape::panelCornerRadius(style().shape());
    for (int k = 0; k < 2; ++k) {
        PanelWindow* w = windows(k);
        SCOPED_TRACE(w->isDetail() ? "detail" : "panel");
        ASSERT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
        ASSERT_TRUE(QTest::qWaitFor([&] { return askedBlur(input->c, idOf(w)).has_value(); }, 5000)) << "no blur asked";
        const QRegion asked = *askedBlur(input->c, idOf(w));
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(input->c, xcb_get_geometry(input->c, idOf(w)), nullptr), &std::free);
        ASSERT_TRUE(g);
        const int width = g->width, height = g->height;
        // Over the window and nothing outside it, the corners left out, everything else in.
        EXPECT_EQ(asked.boundingRect(), QRect(0, 0, width, height));
        for (const QPoint corner : {QPoint(0, 0), QPoint(width - 1, 0), QPoint(0, height - 1), QPoint(width - 1, height - 1)})
            EXPECT_FALSE(asked.contains(corner)) << corner.x() << "," << corner.y();
        for (const QPoint edge : {QPoint(int(radius), 0), QPoint(0, int(radius)), QPoint(width / 2, 0), QPoint(width - 1, height / 2),
                                  QPoint(width / 2, height - 1), QPoint(width / 2, height / 2)})
            EXPECT_TRUE(asked.contains(edge)) << edge.x() << "," << edge.y();
        long area = 0;
        for (const QRect& r : asked)
            area += long(r.width()) * r.height();
        const double cut = (4 - M_PI) * radius * radius;
        EXPECT_NEAR(double(area), double(width) * height - cut, 4 * radius) << "the rounded shape's area";
        // The translucent material stays, with its backdrop.
        PanelView* view = viewIn(w);
        ASSERT_TRUE(view);
        EXPECT_TRUE(w->look().blurBehind);
        EXPECT_EQ(view->materialHost()->materialView()->effect(), expectedMaterial(w, style(), true));
        EXPECT_TRUE(view->materialHost()->materialView()->backdrop().enabled);
    }
    // The compositor's blur switched off while the panel is open: the request goes, the material turns opaque.
    compositor.announce(false);
    for (int k = 0; k < 2; ++k) {
        PanelWindow* w = windows(k);
        SCOPED_TRACE(w->isDetail() ? "detail" : "panel");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !askedBlur(input->c, idOf(w)); }, 5000)) << "the blur is still asked";
        EXPECT_EQ(viewIn(w)->materialHost()->materialView()->effect(), expectedMaterial(w, style(), false));
        EXPECT_FALSE(viewIn(w)->materialHost()->materialView()->backdrop().enabled);
    }
    // And on again.
    compositor.announce(true);
    for (int k = 0; k < 2; ++k) {
        PanelWindow* w = windows(k);
        SCOPED_TRACE(w->isDetail() ? "detail" : "panel");
        EXPECT_TRUE(QTest::qWaitFor([&] { return askedBlur(input->c, idOf(w)).has_value(); }, 5000)) << "no blur asked again";
        EXPECT_EQ(viewIn(w)->materialHost()->materialView()->effect(), expectedMaterial(w, style(), true));
    }
    controller->hidePanel();
    ASSERT_NO_FATAL_FAILURE(settle());
}

TEST_F(PanelBlurBehindX11, WithoutACompositorAnAnnouncementLeftOnTheRootAsksNothing)
{
    // Left behind by a compositor that went: nothing blends the window, so it is opaque, and so is its material.
    const xcb_atom_t announcement = internAtom(input->c, blurAtomName);
    const std::uint32_t value = 1;
    xcb_change_property(input->c, XCB_PROP_MODE_REPLACE, input->root, announcement, XCB_ATOM_CARDINAL, 32, 1, &value);
    input->sync();
    clickItem();
    ASSERT_TRUE(opensMapped());
    hoverLinkedWidget();
    ASSERT_NO_FATAL_FAILURE(settle());
    for (int k = 0; k < 2; ++k) {
        PanelWindow* w = windows(k);
        SCOPED_TRACE(w->isDetail() ? "detail" : "panel");
        EXPECT_FALSE(w->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_FALSE(askedBlur(input->c, idOf(w)));
        EXPECT_EQ(viewIn(w)->materialHost()->materialView()->effect(), expectedMaterial(w, style(), false));
    }
    xcb_delete_property(input->c, input->root, announcement);
    input->sync();
    controller->hidePanel();
    ASSERT_NO_FATAL_FAILURE(settle());
}

// ---- under a real compositor ----

namespace {

// Lines of black text on white, as a document or a terminal behind the panel.
class TextWindow : public QWidget {
public:
    TextWindow() : QWidget(nullptr, Qt::FramelessWindowHint) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        QFont f = font();
        f.setPixelSize(13);
        p.setFont(f);
        p.setPen(Qt::black);
        const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog, 0123456789 times; ");
        for (int y = 14, row = 0; y < height(); y += 16, ++row)
            p.drawText(-7 * (row % 5), y, line + line + line);
    }
};

// A small window whose colour is toggled after each step: once the screen shows its new colour, the compositor has
// drawn a frame with everything the display was asked to show before it.
class FrameMarker : public QWidget {
public:
    FrameMarker() : QWidget(nullptr, Qt::FramelessWindowHint) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QColor next()
    {
        colour_ = colour_ == QColor(255, 0, 0) ? QColor(0, 0, 255) : QColor(255, 0, 0);
        update();
        return colour_;
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_{255, 0, 0};
};

struct ShowThrough {
    double mean = 0;
    int p99 = 0;
};

// Per pixel, the largest difference of its three channels (0-255) between the two pictures, over `region`.
ShowThrough showThrough(const QImage& a, const QImage& b, const QRegion& region)
{
    std::vector<int> d;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                d.push_back(std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}));
            }
    if (d.empty())
        return {};
    ShowThrough s;
    long sum = 0;
    for (int v : d)
        sum += v;
    s.mean = double(sum) / double(d.size());
    std::sort(d.begin(), d.end());
    s.p99 = d[size_t(std::floor(0.99 * double(d.size() - 1)))];
    return s;
}

} // namespace

class PanelShowThroughX11 : public ActiveWindowX11UnderAWindowManager {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run with a compositor)";
        xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        // Started beside this program: it owns the screen's compositing selection once it composites.
        ASSERT_TRUE(QTest::qWaitFor([&] { return compositorRuns(c); }, 60000)) << "no compositor came up on this display";
        ActiveWindowX11UnderAWindowManager::SetUp();
    }
    // The screen as the compositor last drew it.
    QImage screen(const QRect& r)
    {
        XReply<xcb_get_image_reply_t> image(xcb_get_image_reply(input->c,
                                                                xcb_get_image(input->c, XCB_IMAGE_FORMAT_Z_PIXMAP, input->root, std::int16_t(r.x()),
                                                                              std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u),
                                                                nullptr),
                                            &std::free);
        if (!image || xcb_get_image_data_length(image.get()) < r.width() * r.height() * 4)
            return {};
        return QImage(xcb_get_image_data(image.get()), r.width(), r.height(), r.width() * 4, QImage::Format_RGB32).copy();
    }
    // Returns once the compositor has drawn what this application and the display were asked to show so far.
    void drawn()
    {
        for (int frame = 0; frame < 2; ++frame) {
            const QColor colour = marker.next();
            ASSERT_NO_FATAL_FAILURE(settle());
            const QRect at(marker.geometry().center(), QSize(1, 1));
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen(at).pixelColor(0, 0) == colour; }, 20000)) << "the compositor drew no frame";
        }
    }

    FrameMarker marker;
};

TEST_F(PanelShowThroughX11, NothingOfTheWindowsBehindShowsThroughThePanelOrItsDetail)
{
    const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
    marker.setGeometry(screenArea.left(), screenArea.bottom() - 7, 8, 8);
    marker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&marker));
    // Behind both panels, below the strip: a plain white window, and a window of text over it.
    const QRect behind(screenArea.right() - 999, host->window()->geometry().bottom() + 3, 1000, screenArea.bottom() - host->window()->geometry().bottom() - 20);
    QWidget white(nullptr, Qt::FramelessWindowHint);
    white.setAutoFillBackground(true);
    QPalette palette = white.palette();
    palette.setColor(QPalette::Window, Qt::white);
    white.setPalette(palette);
    TextWindow text;
    for (QWidget* w : {static_cast<QWidget*>(&white), static_cast<QWidget*>(&text)}) {
        w->setGeometry(behind);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    clickItem();
    ASSERT_TRUE(opensMapped());
    hoverLinkedWidget();
    PanelWindow* windows[] = {controller->mainWindow(), controller->detailWindow()};
    for (PanelWindow* w : windows) {
        ASSERT_TRUE(behind.contains(w->geometry())) << "the windows lie behind the whole " << (w->isDetail() ? "detail" : "panel");
        EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground)) << "made translucent under a compositor";
    }
    // The hovered widget's tile has faded in: the panels show the same in both pictures but for what lies behind.
    const WidgetPtr linked = controller->model()->panelStore()->combinedPanel()->widgetStore()->panelWidgets()->items().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainView()->highlightLevel(linked->id()) == 1.0; }, 5000));
    ASSERT_NO_FATAL_FAILURE(drawn());
    QImage overText[2], overWhite[2];
    for (int k = 0; k < 2; ++k)
        overText[k] = screen(windows[k]->geometry());
    // The text really lies behind: a good share of what the text window shows under the panel is ink.
    const QImage underPanel = text.grab(QRect(text.mapFromGlobal(windows[0]->geometry().topLeft()), windows[0]->size())).toImage();
    int ink = 0;
    for (int y = 0; y < underPanel.height(); ++y)
        for (int x = 0; x < underPanel.width(); ++x)
            ink += qGray(underPanel.pixel(x, y)) < 128;
    ASSERT_GT(ink, underPanel.width() * underPanel.height() / 20);
    text.hide();
    ASSERT_NO_FATAL_FAILURE(drawn());
    for (int k = 0; k < 2; ++k)
        overWhite[k] = screen(windows[k]->geometry());
    // Beside the panel the screen shows the white window now.
    const QRect beside(behind.left() + 4, behind.bottom() - 40, 40, 30);
    ASSERT_FALSE(windows[0]->geometry().intersects(beside) || windows[1]->geometry().intersects(beside));
    const QImage besideNow = screen(beside);
    EXPECT_EQ(besideNow.pixelColor(20, 15), QColor(Qt::white));

    const double radius = panelShape::panelCornerRadius(controller->model()->panelStyle()->shape());
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(windows[k]->isDetail() ? "detail" : "panel");
        ASSERT_FALSE(overText[k].isNull());
        ASSERT_FALSE(overWhite[k].isNull());
        const ShowThrough s = showThrough(overText[k], overWhite[k], panelInnerShape(windows[k]->size(), radius));
        if (qEnvironmentVariableIsSet("MAVREL_SHOW_THROUGH_PICTURES")) {
            overText[k].save(qEnvironmentVariable("MAVREL_SHOW_THROUGH_PICTURES") + QStringLiteral("/%1-over-text.png").arg(k));
            overWhite[k].save(qEnvironmentVariable("MAVREL_SHOW_THROUGH_PICTURES") + QStringLiteral("/%1-over-white.png").arg(k));
        }
        std::printf("show-through of the %s: mean %.2f, 99th percentile %d\n", windows[k]->isDetail() ? "detail" : "panel", s.mean, s.p99);
        EXPECT_LE(s.mean, 4.0);
        EXPECT_LE(s.p99, 16);
        // Its rounded corners stay transparent: the white window shows there, not black.
        EXPECT_GE(qGray(overWhite[k].pixel(0, 0)), 240) << "the corner is " << overWhite[k].pixelColor(0, 0).name().toStdString();
    }
    controller->hidePanel();
    ASSERT_NO_FATAL_FAILURE(settle());
}
