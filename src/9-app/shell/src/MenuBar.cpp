#include "mavrel/shell/MenuBar.h"

#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/MonitorCoordinator.h"
#include "mavrel/monitor/services/MonitorServiceManager.h"
#include "mavrel/support/AssetTypes.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace mavrel::shell {

StatusBackend chooseStatusBackend(bool watcherPresent) { return watcherPresent ? StatusBackend::tray : StatusBackend::strip; }

bool statusNotifierWatcherRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

std::set<WidgetStatistic> trackedStatistics(const MonitorSettings& model, bool enabled)
{
    if (!enabled || !model.panelStore())
        return {};
    return model.panelStore()->trackedStatistics();
}

std::set<WidgetStatistic> shownStatistics(const MonitorSettings& model, bool enabled, bool panelOpen)
{
    if (!enabled || !model.panelStore())
        return {};
    return panelOpen ? model.panelStore()->trackedStatistics() : model.panelStore()->statusStatistics();
}

bool monitorMayStart(daemonclient::DaemonStatus status)
{
    using S = daemonclient::DaemonStatus;
    return status == S::connected || status == S::notFound;
}

// ----- The shell's own status item -----

namespace {

// The application's picture drawn as a template: its shape in the text colour of the current palette, so that
// it reads on a dark strip as on a light one.
class StripTemplateIconEngine : public QIconEngine {
public:
    explicit StripTemplateIconEngine(QIcon source) : source_(std::move(source)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = source_.pixmap(rect.size(), dpr, QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const QPalette palette = QGuiApplication::palette();
        tint.fillRect(image.rect(), palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText));
        tint.end();
        painter->drawImage(rect, image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new StripTemplateIconEngine(source_); }

private:
    QIcon source_;
};

} // namespace

ShellStatusItem::ShellStatusItem(StatusBackend backend) : backend_(backend), menu_(new QMenu)
{
    notice_ = menu_->addAction(QString());
    notice_->setEnabled(false);
    notice_->setVisible(false);
    menu_->addAction(QStringLiteral("Open Mavrel"), this, [this] { Q_EMIT openRequested(); });
    menu_->addSeparator();
    // Quitting from here is always allowed, whatever the window or the monitor setting.
    menu_->addAction(QStringLiteral("Quit Mavrel"), [] { QCoreApplication::quit(); });

    const QIcon icon = assets::imageNamed(QStringLiteral("monitor")).value_or(QIcon());
    if (backend == StatusBackend::tray) {
        tray_ = new QSystemTrayIcon(icon, this);
        tray_->setToolTip(QStringLiteral("Mavrel"));
        tray_->setContextMenu(menu_);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger)
                Q_EMIT openRequested();
        });
        tray_->show();
        return;
    }
    // A small strip at the top of the screen until the monitor's strip takes the button.
    // Like the monitor's strip that takes the button later, it never takes the keyboard.
    auto* strip = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    strip->setObjectName(QStringLiteral("statusStrip"));
    strip->setWindowTitle(QStringLiteral("Mavrel Monitor"));
    strip->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    button_ = new QToolButton(strip);
    button_->setIcon(QIcon(new StripTemplateIconEngine(icon)));
    button_->setText(QStringLiteral("Mavrel"));
    button_->setToolTip(QStringLiteral("Mavrel"));
    button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setMenu(menu_);
    button_->setAutoRaise(true);
    // A menu opened by the pointer: the button itself never holds the keyboard, nor shows a focus frame.
    button_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(button_);
    strip->setFixedSize(std::max(strip->sizeHint().width(), 32), 24);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        strip->move(area.right() - strip->width() - 8, area.top());
    }
    ownStrip_ = strip;
    strip->show();
}

ShellStatusItem::~ShellStatusItem()
{
    delete ownStrip_.data();
    delete menu_;
}

QWidget* ShellStatusItem::strip() const { return monitorStrip_ ? monitorStrip_.data() : ownStrip_.data(); }

QString ShellStatusItem::notice() const { return notice_->text(); }

void ShellStatusItem::setNotice(const QString& text)
{
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
    const QString tip = text.isEmpty() ? QStringLiteral("Mavrel") : QStringLiteral("Mavrel — ") + text;
    if (tray_)
        tray_->setToolTip(tip);
    if (button_)
        button_->setToolTip(tip);
}

void ShellStatusItem::adoptInto(QWidget* monitorStrip)
{
    if (!button_ || !monitorStrip)
        return;
    monitorStrip_ = monitorStrip;
    button_->setParent(monitorStrip);
    delete ownStrip_.data();
}

// ----- The menu-bar monitor -----

MenuBarMonitor::MenuBarMonitor(StatusBackend backend, ShellStatusItem& shellItem, ServiceManager& loop, HardwareModels& hardware,
                               MonitorCoordinator& coordinator, MonitorSettingsStore& store, std::shared_ptr<WidgetViewFactory> views)
{
    // The live readings of the measuring loop; made here, on the GUI thread, after the services it reads exist.
    live_ = std::make_unique<MonitorServiceManager>(&loop, MonitorDeviceSources::machine(hardware));
    auto& live = *live_;
    std::shared_ptr<WidgetDataProvider> data(&live, [](WidgetDataProvider*) {});
    auto style = coordinator.model()->panelStyle();
    if (backend == StatusBackend::tray) {
        auto tray = std::make_unique<TrayStatusBarHost>(data, style);
        tray->setContextMenu(shellItem.menu());
        // No timer of its own: the controller draws the icons once after each beat that changed their readings (an
        // icon whose image stayed the same is not sent again), in the wakeup that delivered the beat.
        host_ = std::move(tray);
    } else {
        auto strip = std::make_unique<StripStatusBarHost>(data, style, views);
        shellItem.adoptInto(strip->window());
        strip->setLeading(shellItem.button());
        host_ = std::move(strip);
    }
    controller_ = std::make_unique<MonitorController>(store, *host_, data, views);
    controller_->onModel = [this](const MonitorSettings& model, bool enabled) {
        enabled_ = enabled;
        live_->updateTracking(trackedStatistics(model, enabled));
        live_->updateShown(shownStatistics(model, enabled, controller_->isPanelVisible()));
    };
    // A closed panel's process lists need no sampling; opening it starts them again.
    controller_->onPanelShown = [this](bool shown) {
        if (controller_->model())
            live_->updateShown(shownStatistics(*controller_->model(), enabled_, shown));
    };
    // The first model was delivered while the controller was being made, before the hook existed.
    if (controller_->model())
        controller_->onModel(*controller_->model(), store.boolValue(monitorKeys::enableMonitor, true));
}

MenuBarMonitor::~MenuBarMonitor()
{
    controller_.reset();
    host_.reset();
}

QWidget* MenuBarMonitor::strip() const
{
    if (auto* s = dynamic_cast<StripStatusBarHost*>(host_.get()))
        return s->window();
    return nullptr;
}

} // namespace mavrel::shell
