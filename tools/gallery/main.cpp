// mavrel-gallery: renders the registered views to PNG in both appearances, plus an index.html contact sheet.
// Exits with status 1 when any view cannot be rendered, a view's own check finds it wrong (a blank page), or Qt
// reports a warning while rendering.
#include "mavrel/platform/PlatformContext.h"
#include "Gallery.h"
#include "pages/Samples.h"

#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/monitor/panels/MonitorSettings.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/support/ViewScheme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <optional>

namespace {

std::atomic<int> g_warnings{0};

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Pictures installed by other programs (application icons) may use what the SVG reader does not know; that
    // says nothing of our drawing. Our own pictures come from the resources and still count.
    if (context.category && QLatin1String(context.category) == QLatin1String("qt.svg") && !message.startsWith(QLatin1String(":/")))
        return;
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        ++g_warnings;
        std::fprintf(stderr, "Qt warning: %s\n", qPrintable(message));
    }
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(36, 36, 38));
    p.setColor(QPalette::WindowText, QColor(235, 235, 240));
    p.setColor(QPalette::Base, QColor(28, 28, 30));
    p.setColor(QPalette::AlternateBase, QColor(44, 44, 46));
    p.setColor(QPalette::Text, QColor(235, 235, 240));
    p.setColor(QPalette::Button, QColor(58, 58, 60));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(44, 44, 46));
    p.setColor(QPalette::ToolTipText, QColor(235, 235, 240));
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    p.setColor(QPalette::Link, QColor(64, 156, 255));
    return p;
}

// The desktop as the gallery plays it: `desktopDark` is what the appearance manager reads in place of the portal.
void setAppearance(mavrel::AppearanceManager& appearance, bool& desktopDark, bool dark)
{
    desktopDark = dark;
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    appearance.update();
}

struct GalleryArguments {
    QString folder;
    QString filter;
    bool temporary = false;
    std::optional<int> exitNow; // help asked for, or an unknown option
};

GalleryArguments parseGalleryArguments(const QStringList& args)
{
    GalleryArguments parsed;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--filter") && i + 1 < args.size())
            parsed.filter = args[++i];
        else if (args[i] == QLatin1String("--temporary"))
            parsed.temporary = true;
        else if (args[i].startsWith(QLatin1String("-"))) {
            // An unknown option is never taken for the output folder.
            std::fprintf(stderr, "usage: mavrel-gallery <folder> [--filter name] [--temporary]\n");
            parsed.exitNow = args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h") ? 0 : 2;
            return parsed;
        } else if (parsed.folder.isEmpty())
            parsed.folder = args[i];
    }
    return parsed;
}

// Renders the view `w` made (in the appearance now set) to `path`, and deletes it; false (said on stderr) when
// it could not be saved or its own check finds it wrong.
bool renderView(const mavrel::gallery::View& view, QWidget* w, bool dark, const QString& path, mavrel::kit::ManualAnimationClock& animations)
{
    // Shown inside a plain host window, so that views with a fixed size render as they would inside the program.
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_DontShowOnScreen);
    w->setParent(host);
    w->move(0, 0);
    w->resize(view.size);
    host->resize(view.size);
    host->show();
    // Views that react on a later turn get a few turns, each followed by their animations.
    for (int turn = 0; turn < 8; ++turn) {
        QApplication::processEvents();
        animations.finishAll();
    }
    QApplication::processEvents();
    const QImage image = w->grab().toImage();
    bool ok = true;
    if (const QString fault = view.check ? view.check(w) : QString(); !fault.isEmpty()) {
        std::fprintf(stderr, "%s (%s): %s\n", qPrintable(view.name), dark ? "dark" : "light", qPrintable(fault));
        ok = false;
    }
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not render %s\n", qPrintable(QFileInfo(path).fileName()));
        ok = false;
    }
    delete host;
    QApplication::processEvents();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(mavrel::applicationStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // The live pages read this machine.
    mavrel::platform::installDefaults(mavrel::platform::SystemRoot());

    const GalleryArguments arguments = parseGalleryArguments(app.arguments().mid(1));
    if (arguments.exitNow)
        return *arguments.exitNow;
    QString folder = arguments.folder;
    const QString filter = arguments.filter;
    QTemporaryDir tmp;
    if (arguments.temporary)
        folder = tmp.path();
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: mavrel-gallery <folder> [--filter name] [--temporary]\n");
        return 2;
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 2;
    }

    bool desktopDark = false;
    mavrel::AppearanceManager appearance([&desktopDark](const char* key) -> std::optional<unsigned> {
        if (QByteArray(key) == "color-scheme")
            return desktopDark ? 1u : 2u;
        return 0u;
    });
    // Animations run to their end before a view is captured, so every image shows the settled state.
    mavrel::kit::ManualAnimationClock animations;
    qInstallMessageHandler(messageHandler);
    int failures = 0;
    QString rows;
    for (const auto& view : mavrel::gallery::views()) {
        if (!filter.isEmpty() && !view.name.contains(filter, Qt::CaseInsensitive))
            continue;
        QString cells;
        for (bool dark : {false, true}) {
            setAppearance(appearance, desktopDark, dark);
            QWidget* w = view.make();
            if (!w) {
                ++failures;
                continue;
            }
            const QString file = view.name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            if (!renderView(view, w, dark, QDir(folder).filePath(file), animations))
                ++failures;
            cells += QStringLiteral("<td><img src=\"%1\" style=\"max-width:640px\"><br>%2</td>").arg(file, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        }
        rows += QStringLiteral("<tr><th>%1<br><small>%2</small></th>%3</tr>\n").arg(view.name.toHtmlEscaped(), view.area.toHtmlEscaped(), cells);
        std::printf("%s\n", qPrintable(view.name));
    }
    QFile index(QDir(folder).filePath(QStringLiteral("index.html")));
    if (index.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&index);
        out << "<!doctype html><meta charset=\"utf-8\"><title>Mavrel gallery</title>"
               "<style>body{font-family:sans-serif}td,th{padding:8px;vertical-align:top;text-align:left}</style><table>\n"
            << rows << "</table>\n";
    } else {
        ++failures;
    }
    qInstallMessageHandler(nullptr);
    if (g_warnings > 0)
        std::fprintf(stderr, "%d Qt warnings\n", g_warnings.load());
    return failures > 0 || g_warnings > 0 ? 1 : 0;
}
