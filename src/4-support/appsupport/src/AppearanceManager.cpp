#include "mavrel/support/AppearanceManager.h"

#include "mavrel/support/DesktopPortal.h"
#include "tolvane/Dispatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPalette>
#include <QPointer>

namespace mavrel {

namespace {
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
} // namespace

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
    if (bus.isConnected())
        bus.connect(QLatin1String(desktopportal::service), QLatin1String(desktopportal::path), QLatin1String(desktopportal::settingsInterface),
                    QStringLiteral("SettingChanged"), this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
    QPointer<AppearanceManager> self(this);
    tolvane::mainAsync([self] {
        if (!self)
            return;
        self->update();
    });
}

bool AppearanceManager::softwareRenderer() const
{
    // The renderer can only be probed on the GUI thread; asked elsewhere first, the GUI thread probes it later.
    if (!rendererChecked_.load()) {
        if (tolvane::isMainThread()) {
            if (!rendererChecked_.exchange(true))
                softwareRenderer_ = detectSoftwareRenderer();
        } else {
            const AppearanceManager* self = this;
            tolvane::mainAsync([self] { self->softwareRenderer(); });
        }
    }
    return softwareRenderer_.load();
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
    return value->toUInt();
}

std::optional<unsigned> AppearanceManager::readSetting(const char* key) const
{
    return reader_ ? reader_(key) : portalSetting(key);
}

bool AppearanceManager::paletteIsDark()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette p = QGuiApplication::palette();
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

void AppearanceManager::update()
{
    const Style style = resolveStyle(readSetting("color-scheme"), paletteIsDark());
    {
        std::lock_guard lock(mutex_);
        style_ = style;
    }
    // No desktop setting asks Linux applications to reduce transparency.
    axReduceTransparency_ = false;
    axIncreaseContrast_ = readSetting("contrast").value_or(0) == 1;
    Q_EMIT appearanceChanged();
}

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

bool AppearanceManager::detectSoftwareRenderer()
{
    if (qEnvironmentVariableIsSet("LIBGL_ALWAYS_SOFTWARE"))
        return true;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal")
        return true;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return true;
    const auto* renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name = renderer ? QByteArray(renderer).toLower() : QByteArray();
    context.doneCurrent();
    return name.isEmpty() || name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swiftshader")
        || name.contains("software");
}

} // namespace mavrel
