#pragma once
// The menu-bar runtime: follows the stored "monitorSettings" and "enableMonitor", keeps one status item per shown
// panel (keyed by panel id), and opens a panel under its item on a click, with the linked detail panel beside it.
#include "mavrel/monitor/panels/MonitorRuntime.h"
#include "mavrel/monitor/panels/PanelBackdrop.h"
#include "mavrel/monitor/panels/PanelViews.h"
#include "mavrel/monitor/panels/MonitorSettingsStore.h"
#include "mavrel/monitor/panels/StatusImages.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace mavrel {

class StatusItemView;
class ActiveWindowWatch;

// A frameless tool window that floats above normal windows, shown without the window manager giving it the
// keyboard (the controller asks for it where the window should have it). It takes no size of its own: whoever
// places it gives it its content's size with its place.
class PanelWindow : public QWidget {
public:
    explicit PanelWindow(bool isDetail);
    ~PanelWindow() override;
    bool isDetail() const { return isDetail_; }
    // The size its content has now.
    QSize contentSize() const { return sizeHint(); }
    // Puts the window at `frame` in one change of place and size, and keeps it at that size.
    void setFrame(const QRect& frame);
    // Shows the window without activating it, where it was put; on X11 also kept out of the taskbar and pager.
    void present();
    // Told when the size of its content changed.
    std::function<void()> contentResized;
    // Told when a window manager minimised the window. Qt never takes it as minimised: nothing but its next showing
    // maps it again.
    std::function<void()> minimized;
    // The radius of its content's corners: where no compositor blends them, the window is cut to them; where the
    // compositor blurs behind windows, the blur is asked over the rounded shape.
    void setCornerRadius(double radius);
    // How it is drawn on the desktop as last asked: the content's material opaque unless the desktop blurs behind it.
    PanelWindowLook look() const;

protected:
    bool event(QEvent* e) override;

protected:
    // Not closable: the window manager's close is refused; the controller hides it.
    void closeEvent(QCloseEvent* event) override;
    // A window manager's minimise is told to `minimized`, never taken in by Qt.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class DesktopWatch;
    // What the desktop offers, asked again (before each showing and when its announcement changes).
    void followDesktop();
    // The window's translucency, blur, cut and its content's material set to what the desktop offers.
    void applyLook();
    void cutCorners(bool cut);
    void askBlurBehind(bool on);
    bool isDetail_;
    double cornerRadius_ = 0;
    DesktopBackdrop desktop_{true, false};
    std::unique_ptr<DesktopWatch> watch_;      // on an X11 display, once shown
    std::optional<QRegion> blurRegion_;        // the region the blur was last asked over
    std::uint32_t wmState_ = 0; // the display's WM_STATE atom, once asked
};

// Status items as a strip window along the top of the primary screen (where no tray exists).
class StripStatusBarHost : public QObject, public StatusBarHost {
public:
    StripStatusBarHost(std::shared_ptr<WidgetDataProvider> data, std::shared_ptr<PanelStyle> style, std::shared_ptr<WidgetViewFactory> views);
    ~StripStatusBarHost() override;
    void addItem(const PanelPtr& panel) override;
    void removeItem(const QUuid& id) override;
    void updateItem(const PanelPtr& panel) override;
    std::vector<QUuid> items() const override;
    std::optional<QRectF> itemGeometry(const QUuid& id) const override;
    QWidget* window() const { return strip_; }
    bool holdsWindow(const QWindow* window) const override;
    void setItemHighlighted(const QUuid& id, bool highlighted) override;
    // A widget of the application's own (its menu) shown before the items; the strip then stays shown without items.
    void setLeading(QWidget* widget);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void scheduleRelayout();
    void notePlaces();
    bool relayoutPending_ = false;
    std::optional<QRect> keptBand_; // the strip's geometry its band was last kept for
    std::vector<QRect> placed_;     // each item's place on the screen after the last layout
    std::optional<QUuid> highlighted_;
    QPointer<QWidget> strip_;
    QPointer<QWidget> leading_;
    std::vector<std::pair<QUuid, QPointer<StatusItemView>>> items_;
    std::shared_ptr<WidgetDataProvider> data_;
    std::shared_ptr<PanelStyle> style_;
    std::shared_ptr<WidgetViewFactory> views_;
};

// Status items as tray icons (StatusNotifierItem) showing the rendered status view (where a tray watcher runs).
class TrayStatusBarHost : public QObject, public StatusBarHost {
public:
    TrayStatusBarHost(std::shared_ptr<WidgetDataProvider> data = nullptr, std::shared_ptr<PanelStyle> style = nullptr);
    ~TrayStatusBarHost() override;
    void addItem(const PanelPtr& panel) override;
    void removeItem(const QUuid& id) override;
    void updateItem(const PanelPtr& panel) override;
    std::vector<QUuid> items() const override;
    std::optional<QRectF> itemGeometry(const QUuid& id) const override;
    bool drawsImages() const override { return true; }
    void setItemImage(const QUuid& id, const QImage& image) override;
    // Brings the icons up to date now (through the controller that feeds it); an icon is handed to the tray only
    // when its image changed, since every new icon travels to the tray watcher.
    void refresh();
    // Every item's context menu (the application's own, with Quit).
    void setContextMenu(QMenu* menu);
    // How many icons were handed to the tray so far.
    int iconUpdates() const { return iconUpdates_; }

private:
    struct Item;
    std::vector<std::unique_ptr<Item>> items_;
    QPointer<QMenu> menu_;
    int iconUpdates_ = 0;
};

// Remembers what was asked of it (tests).
class FakeStatusBarHost : public StatusBarHost {
public:
    void addItem(const PanelPtr& panel) override;
    void removeItem(const QUuid& id) override;
    void updateItem(const PanelPtr& panel) override;
    std::vector<QUuid> items() const override;
    std::optional<QRectF> itemGeometry(const QUuid& id) const override;
    bool drawsImages() const override { return wantsImages; }
    void setItemImage(const QUuid& id, const QImage& image) override;
    bool holdsWindow(const QWindow* window) const override;
    void setItemHighlighted(const QUuid& id, bool highlighted) override;

    std::vector<std::pair<QUuid, PanelPtr>> shown; // in creation order
    std::vector<QString> operations;               // "add <name>", "remove <id>", "update <name>"
    bool wantsImages = false;                      // act as a tray
    std::vector<std::pair<QUuid, QImage>> images;  // every image handed over, in order
    std::set<QUuid> highlighted;                   // the items marked now
    std::vector<const QWindow*> windows;           // windows that stand for its own, as a strip's
};

class MonitorController {
public:
    // Follows the store; the host shows the items; `views` makes the widgets' views (placeholders when null).
    // Delays run on the scheduler.
    MonitorController(MonitorSettingsStore& store, StatusBarHost& host, std::shared_ptr<WidgetDataProvider> data,
                      std::shared_ptr<WidgetViewFactory> views, tolvane::Scheduler& scheduler = tolvane::mainScheduler());
    ~MonitorController();

    void updateModel(const std::shared_ptr<MonitorSettings>& model, bool enabled);
    const std::shared_ptr<MonitorSettings>& model() const { return model_; }

    // Opens the panel under its item, which stays highlighted while it is open.
    void showPanel(const QUuid& panelId);
    // Also on Ctrl+W typed in the panel. A panel that had the keyboard gives it back to the window the user was in.
    void hidePanel();
    // Closes the open panel and its detail (another application became active).
    void closeAllPanels();
    bool isPanelVisible() const;
    void updatePanelPosition();
    // A click on an item: opens its panel, or closes the open one when the click is on the same screen.
    void handleClick(const QUuid& id, bool command, std::optional<QString> screen);

    PanelWindow* mainWindow() const { return main_; }
    PanelWindow* detailWindow() const { return detail_; }
    DetailHover& hover() { return *hover_; }
    const std::shared_ptr<PanelViewModel>& panelModel() const { return panelModel_; }
    const std::shared_ptr<PanelViewModel>& detailPanelModel() const { return detailModel_; }
    // Told every delivered model and "enableMonitor", so the measuring side tracks what the shown widgets need.
    std::function<void(const MonitorSettings&, bool enabled)> onModel;
    // Told when the panel window shows and hides, however it came about.
    std::function<void(bool shown)> onPanelShown;
    // Only for hosts that draw images.
    const StatusImageUpdater* statusImages() const { return images_.get(); }
    // Brings every item's image up to date (normally run after the readings of a beat).
    void refreshStatusImages();

private:
    // Parts of the construction: the detail hover, the two panel windows' views, the status images.
    void setUpHover(tolvane::Scheduler& scheduler);
    void setUpPanelViews();
    void setUpStatusImages();
    void watchStatusEntries();
    void queueStatusImages();
    // Closes the panel when another application, or this one after another, becomes active.
    void watchActivation();
    ActiveWindowOwner ownerOf(const QWindow* window) const;
    // The window of this application that has the keyboard, if any.
    QWindow* keyboardWindow() const;

    StatusBarHost& host_;
    std::shared_ptr<WidgetDataProvider> data_;
    std::shared_ptr<WidgetViewFactory> views_;
    std::shared_ptr<MonitorSettings> model_;
    std::shared_ptr<PanelViewModel> panelModel_;
    std::shared_ptr<PanelViewModel> detailModel_;
    QPointer<PanelWindow> main_;
    QPointer<PanelWindow> detail_;
    std::unique_ptr<DetailHover> hover_;
    std::optional<QUuid> activeItem_;
    std::optional<std::optional<QString>> lastScreen_;
    tolvane::CancellableBag cancellables_;
    std::unique_ptr<QObject> keyFilter_; // on the application
    std::unique_ptr<QObject> pressFilter_; // on the application
    std::unique_ptr<QObject> shownFilter_;
    std::unique_ptr<ActiveWindowWatch> activeWindow_; // on an X11 display
    ActiveWindowOwner activeOwner_ = ActiveWindowOwner::none; // elsewhere, from the application's state
    std::unique_ptr<StatusImageUpdater> images_;
    tolvane::CancellableBag entryWatch_;
    tolvane::Cancellable tableWatch_;
    bool imagesQueued_ = false;
    bool placeQueued_ = false;
    QRect mainFrame_;   // where the main panel window was last put
    int movedBack_ = 0; // times it was put back there since it was shown
    QPointer<PanelView> mainView_;
    QPointer<PanelView> detailView_;
    bool entriesStale_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mavrel
