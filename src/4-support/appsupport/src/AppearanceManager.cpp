/*
 * Keeps the light or dark style and the contrast flag in step with the desktop, and finds out
 * whether OpenGL runs on real hardware. Portal signals and palette changes both lead to update(),
 * which reads the settings afresh, stores the result and emits appearanceChanged. The renderer
 * question goes to a child process: probeRenderer() starts it, printGLRenderer() writes the line
 * that rendererFromProbeOutput() reads, and finishProbe() stores the first answer. The probe
 * command has to be set before probeRenderer() can start anything.
 */
#include "mavrel/support/AppearanceManager.h"

#include "mavrel/support/DesktopPortal.h"
#include "tolvane/Dispatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPalette>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace mavrel {

namespace {
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* rendererPrefix = "renderer: ";
constexpr const char* noContext = "none";
// A probe that has not answered by then is taken for a software renderer (a stuck driver is no better).
constexpr int probeTimeoutMs = 5000;
} // namespace

// An absent name means that no context could be made, while an empty one means a context that gave
// no name, which counts as software. Words match anywhere and in any case, so "Gallium on
// LLVMpipe" is software; a name with no listed word is hardware.
GLRendererKind classifyGLRenderer(const std::optional<QByteArray>& rendererName)
{
    if (!rendererName)
        return GLRendererKind::none;
    const QByteArray name = rendererName->trimmed().toLower();
    // Mesa's rasterisers (llvmpipe, softpipe, the classic swrast), SwiftShader, and any driver that says so.
    static const char* const software[] = {"llvmpipe", "softpipe", "swrast", "swiftshader", "software"};
    if (name.isEmpty())
        return GLRendererKind::software;
    for (const char* word : software)
        if (name.contains(word))
            return GLRendererKind::software;
    return GLRendererKind::hardware;
}

// An empty optional equals neither 1 nor 2, so a setting that could not be read also falls through
// to the palette.
AppearanceManager::Style AppearanceManager::resolveStyle(std::optional<unsigned> colorScheme, bool paletteDark)
{
    // 1 prefers dark, 2 prefers light; 0 (no preference) and unknown values leave it to the palette.
    if (colorScheme == 1u)
        return Style::dark;
    if (colorScheme == 2u)
        return Style::light;
    return paletteDark ? Style::dark : Style::light;
}

AppearanceManager::AppearanceManager(SettingsReader reader, QObject* parent) : QObject(parent), reader_(std::move(reader))
{
    auto bus = QDBusConnection::sessionBus();
    // The bus finds the slot's argument types by name, and a variant's is known by name only once registered: until
    // then the connection fails and the desktop's changes never arrive.
    qRegisterMetaType<QDBusVariant>();
    if (bus.isConnected())
        bus.connect(QLatin1String(desktopportal::service), QLatin1String(desktopportal::path), QLatin1String(desktopportal::settingsInterface),
                    QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
    // The block can run after the manager is gone; the QPointer then reads null and the update is
    // skipped.
    QPointer<AppearanceManager> self(this);
    tolvane::mainAsync([self] {
        if (!self)
            return;
        self->update();
    });
}

void AppearanceManager::setRendererProbeCommand(QString program, QStringList arguments)
{
    probeProgram_ = std::move(program);
    probeArguments_ = std::move(arguments);
}

// Runs at most one probe per manager. An empty program returns before the flag is set, so a later
// call can still start one once the command is known.
void AppearanceManager::probeRenderer()
{
    if (probeStarted_ || probeProgram_.isEmpty())
        return;
    probeStarted_ = true;
    probe_ = new QProcess(this);
    probe_->setProgram(probeProgram_);
    probe_->setArguments(probeArguments_);
    probe_->setProcessChannelMode(QProcess::SeparateChannels);
    // Driver messages on standard error are dropped so that they neither mix with the parsed line
    // nor fill a pipe nobody reads.
    probe_->setStandardErrorFile(QProcess::nullDevice());
    // The handlers hold the process itself: a killed probe still reports its end after the answer let it go.
    QProcess* process = probe_;
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        finishProbe(rendererFromProbeOutput(process->readAllStandardOutput(), status == QProcess::NormalExit && code == 0));
    });
    // A process that fails to start never emits finished, so this is its only way to an answer. A
    // crash does emit finished and is judged there.
    connect(probe_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finishProbe(GLRendererKind::software);
    });
    // With the process as context, the timer dies with it, so a probe that answered in time and
    // was deleted is not touched again.
    QTimer::singleShot(probeTimeoutMs, process, [this, process] {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            finishProbe(GLRendererKind::software);
        }
    });
    probe_->start(QIODevice::ReadOnly);
}

// A negative renderer_ means that no answer has arrived yet. Exit, failed start and timeout all
// end here.
void AppearanceManager::finishProbe(GLRendererKind kind)
{
    if (renderer_.load() >= 0)
        return;   // the first answer stands (a killed probe also reports its end)
    renderer_ = int(kind);
    if (probe_) {
        // This can run inside one of the process's own signals, so deletion has to wait for the
        // event loop.
        probe_->deleteLater();
        probe_ = nullptr;
    }
    Q_EMIT rendererProbed();
}

std::optional<GLRendererKind> AppearanceManager::renderer() const
{
    const int kind = renderer_.load();
    if (kind < 0)
        return std::nullopt;
    return GLRendererKind(kind);
}

// True also while no answer has arrived and when there is no context, since neither equals
// hardware.
bool AppearanceManager::softwareRenderer() const
{
    return renderer() != GLRendererKind::hardware;
}

// The first line with the prefix decides and other output is skipped: "renderer: llvmpipe" loses
// its 10-character prefix and classifies as software. A failed exit or a missing line also gives
// software.
GLRendererKind AppearanceManager::rendererFromProbeOutput(const QByteArray& output, bool exitedNormally)
{
    if (!exitedNormally)
        return GLRendererKind::software;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith(rendererPrefix))
            continue;
        const QByteArray name = line.mid(int(qstrlen(rendererPrefix))).trimmed();
        // "none" has to be caught here, because classifyGLRenderer() would take it for the name of
        // a hardware renderer.
        return name == noContext ? GLRendererKind::none : classifyGLRenderer(name);
    }
    return GLRendererKind::software;
}

// Returns 0 even without a context, because "none" is a valid answer and a nonzero exit would be
// read as software.
int AppearanceManager::printGLRenderer()
{
    std::optional<QByteArray> name;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        if (context.create() && context.makeCurrent(&surface)) {
            const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
            // Copied while the context is current, and simplified so that a line break in the name
            // cannot split the output line. A null name becomes empty, not absent, and so does not
            // print as "none".
            name = renderer ? QByteArray(renderer).simplified() : QByteArray();
            context.doneCurrent();
        }
    }
    std::printf("%s%s\n", rendererPrefix, name ? name->constData() : noContext);
    std::fflush(stdout);
    return 0;
}

std::optional<AppearanceManager::Style> AppearanceManager::style() const
{
    std::lock_guard lock(mutex_);
    return style_;
}

std::optional<unsigned> AppearanceManager::portalSetting(const char* key)
{
    const auto value = desktopportal::readSetting(QLatin1String(appearanceNamespace), QLatin1String(key));
    if (!value)
        return std::nullopt;
    // A value that does not convert gives 0, the same as no preference.
    return value->toUInt();
}

// A supplied reader replaces the portal entirely; when it returns nothing, the portal is not
// asked.
std::optional<unsigned> AppearanceManager::readSetting(const char* key) const
{
    return reader_ ? reader_(key) : portalSetting(key);
}

// Dark means that the window background has lower lightness than its text, for example 30 against
// 240. Equal values, or no GUI application, count as light.
bool AppearanceManager::paletteIsDark()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette p = QGuiApplication::palette();
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

void AppearanceManager::update()
{
    // Read before the lock is taken, since a portal call can block for up to 500 ms per attempt
    // and would hold up callers of style().
    const Style style = resolveStyle(readSetting("color-scheme"), paletteIsDark());
    {
        std::lock_guard lock(mutex_);
        style_ = style;
    }
    // No desktop setting asks Linux applications to reduce transparency.
    axReduceTransparency_ = false;
    axIncreaseContrast_ = readSetting("contrast").value_or(0) == 1;
    if (appliesToViews_)
        setApplicationDisplayOptions(displayOptions());
    // Emitted on each update, even when nothing changed, and after the lock is released so that a
    // slot may call style().
    Q_EMIT appearanceChanged();
}

// Only sets the flag; the views get the options at the next update().
void AppearanceManager::applyToViews() { appliesToViews_ = true; }

// The value sent with the signal is ignored, because update() reads both keys again through the
// same reader.
void AppearanceManager::portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant&)
{
    if (ns == QLatin1String(appearanceNamespace) && (key == "color-scheme" || key == "contrast"))
        update();
}

bool AppearanceManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

} // namespace mavrel
