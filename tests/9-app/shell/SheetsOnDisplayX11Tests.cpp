// What a real X display shows of the first launch's sheet over the main window: read back from the root window
// (what the screen shows there, not Qt's own rendering), under the main window's backdrop renderer record as the
// application sets it. On the plain offscreen platform the case skips.
#include "mavrel/screens/Visualization.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/FeaturePages.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/support/AppearanceManager.h"

#include "ShellTestSupport.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace mavrel::shell;

namespace {

// The screen's pixels in a rectangle of the root window (24-bit TrueColor, as the virtual display runs).
QImage displayed(const QRect& r)
{
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native)
        return {};
    xcb_connection_t* c = native->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                                             std::uint16_t(r.height()), ~0u), nullptr),
        &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < r.width() * r.height() * 4)
        return {};
    return QImage(xcb_get_image_data(reply.get()), r.width(), r.height(), r.width() * 4, QImage::Format_RGB32).copy();
}

struct Counts {
    int black = 0, ink = 0, total = 0;
};

// Near-black pixels, and pixels near the text colour.
Counts countPixels(const QImage& image, const QColor& ink)
{
    Counts c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            ++c.total;
            if (p.red() < 24 && p.green() < 24 && p.blue() < 24)
                ++c.black;
            if (std::abs(p.red() - ink.red()) < 40 && std::abs(p.green() - ink.green()) < 40 && std::abs(p.blue() - ink.blue()) < 40)
                ++c.ink;
        }
    return c;
}

} // namespace

TEST(SheetsOnDisplayX11, TheFirstLaunchStepsShowTheirBackdropAndText)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    shelltest::SettingsFile settings;
    Router router([] { return false; });
    PageRegistry pages;
    MainWindow window(router, pages, settings.store);
    // The renderer a virtual display has: the backdrop gets the still frame, drawn on its worker.
    mavrel::AppearanceManager appearance;
    appearance.setRendererProbeCommand(QStringLiteral("/bin/echo"), {QStringLiteral("renderer: llvmpipe (LLVM 15.0.6, 256 bits)")});
    mavrel::screens::setBackdropRenderer(&window, &appearance);
    window.show();
    QTemporaryDir dir;
    auto store = AppSettings::atFile(dir.filePath(QStringLiteral("settings.ini")));
    QPointer<QDialog> sheet = presentStepOnboarding(&window, *store, {});
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data(), 10000));
    // The screen is read as it stands: nothing here paints the sheet again first (a grab would).
    const QColor ink = sheet->palette().color(QPalette::WindowText);
    Counts c;
    const auto shows = [&] {
        const QImage shown = displayed(QRect(sheet->mapToGlobal(QPoint(0, 0)), sheet->size()));
        c = shown.isNull() ? Counts{} : countPixels(shown, ink);
        return c.total > 0 && c.black < c.total / 20 && c.ink > 50;
    };
    EXPECT_TRUE(QTest::qWaitFor(shows, 10000)) << "black " << c.black << " of " << c.total << ", text-coloured " << c.ink;
    sheet->reject();
}
