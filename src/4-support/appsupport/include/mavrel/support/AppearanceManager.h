#pragma once
// The record of how the desktop draws: light or dark, reduced transparency, increased contrast and whether
// rendering may be software-only. Kept current from the desktop portal's settings (color-scheme and contrast) and
// the application palette; posts appearanceChanged after every refresh. The program makes one at start-up, on the
// GUI thread, and hands it to what follows the desktop (the theme); views draw with the application palette.
#include "mavrel/support/ViewScheme.h"

#include <QByteArray>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QProcess;

namespace mavrel {

// What draws GL in this session: a graphics processor, a software rasteriser, or nothing (no context at all).
enum class GLRendererKind { hardware, software, none };

// The kind of a renderer by the name the driver reports (GL_RENDERER); nothing when no context could be made.
GLRendererKind classifyGLRenderer(const std::optional<QByteArray>& rendererName);

class AppearanceManager : public QObject {
    Q_OBJECT
public:
    enum class Style { light, dark };
    static constexpr const char* appearanceChangedNotification = "mavrelAppearanceChangedNotification";

    // Where refreshes read the desktop's settings: the portal when `reader` is empty (tests and the gallery hand in
    // their own answers).
    using SettingsReader = std::function<std::optional<unsigned>(const char* key)>;
    explicit AppearanceManager(SettingsReader reader = {}, QObject* parent = nullptr);

    bool axReduceTransparency() const { return axReduceTransparency_.load(); }
    bool axIncreaseContrast() const { return axIncreaseContrast_.load(); }
    DisplayOptions displayOptions() const { return {axIncreaseContrast(), axReduceTransparency()}; }
    // From now on every refresh hands the display options to the application's views: the program's own manager
    // does; a test's or the gallery's leaves the application's as they are unless told to.
    void applyToViews();

    // The program run to learn the renderer: it makes a context, prints what printGLRenderer() prints and ends.
    // Loading the GL driver (a software rasteriser is tens of megabytes and a thread per core) into a child that
    // ends keeps it out of this process. Without a command the renderer stays unknown.
    void setRendererProbeCommand(QString program, QStringList arguments);
    // The argument a program answers by running printGLRenderer() alone.
    static constexpr const char* rendererProbeArgument = "--probe-gl-renderer";
    // Starts the probe once per session (GUI thread); rendererProbed() follows its answer.
    void probeRenderer();
    // The probe's answer; nothing before it came (or without a command).
    std::optional<GLRendererKind> renderer() const;
    // True unless the probe found a graphics processor: an unknown renderer is treated as a software one.
    bool softwareRenderer() const;
    // The probe's answer from the child's output; software when it gave none that reads.
    static GLRendererKind rendererFromProbeOutput(const QByteArray& output, bool exitedNormally);
    // The child's side: makes a context on the application's platform and prints its renderer (or that none could
    // be made). Needs a QGuiApplication; returns the exit status.
    static int printGLRenderer();
    std::optional<Style> style() const;

    // Reads the current settings and announces them.
    void update();

    // Whether the application palette is a dark one (window colour darker than its text).
    static bool paletteIsDark();
    // The portal's answers, when a portal runs: color-scheme (0 none, 1 dark, 2 light) and contrast (0, 1 high).
    static std::optional<unsigned> portalSetting(const char* key);
    // The style a refresh settles on: the portal's preference when it states one, else the palette's.
    static Style resolveStyle(std::optional<unsigned> colorScheme, bool paletteDark);
    // A desktop setting as this manager reads it: from its reader when it was given one, else from the portal.
    std::optional<unsigned> readSetting(const char* key) const;

Q_SIGNALS:
    void appearanceChanged();
    void rendererProbed();

private Q_SLOTS:
    void portalSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void finishProbe(GLRendererKind kind);

    SettingsReader reader_;
    bool appliesToViews_ = false;

    std::atomic<bool> axReduceTransparency_{false};
    std::atomic<bool> axIncreaseContrast_{false};
    QString probeProgram_;
    QStringList probeArguments_;
    QProcess* probe_ = nullptr;
    bool probeStarted_ = false;
    std::atomic<int> renderer_{-1};   // a GLRendererKind once known
    mutable std::mutex mutex_;
    std::optional<Style> style_;
};

} // namespace mavrel
