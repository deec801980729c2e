#pragma once
// The editor's views: the builder canvas (status strip over the panel column) with its pointer handling and drop
// target, the widget library, the panel list, the style pane, the sidebar and inspector, and the root view that
// the Monitor page shows.
#include "mavrel/monitor/editor/EditorLooks.h"
#include "mavrel/monitor/editor/WidgetEditorState.h"
#include "mavrel/monitor/panels/MonitorSettings.h"

#include <QPointer>
#include <QWidget>

class QPainter;
class QVariantAnimation;

#include <map>
#include <memory>
#include <optional>

class QMimeData;
class QStackedWidget;
class QVBoxLayout;

namespace mavrel {

namespace viewkit {
class InfoPopoverButton;
}
class WidgetView;

// The image under the pointer during a widget drag: the preview, the point of it the pointer holds, and (set by
// the runner when it can) how to show a new preview while the drag goes on. `moved` is the drag's own: the runner
// calls it after each move of the drag's pointer, once the drop targets have had that move.
struct WidgetDragImage {
    QPixmap pixmap;
    QPoint hotSpot;
    std::function<void(const QPixmap&)> replace;
    std::function<void()> moved;
};
// Starts a widget drag from a source view and answers whether it was cancelled (Escape) rather than dropped.
// The application runs a QDrag; tests script the drag with synthesised events instead.
using WidgetDragRunner = std::function<bool(QWidget* source, QMimeData* data, WidgetDragImage& image)>;
WidgetDragRunner qtWidgetDragRunner();

// The shared context of the editor's views.
struct EditorEnvironment {
    WidgetEditorState* editor = nullptr;
    std::shared_ptr<const WidgetDataProvider> data;
    WidgetDragRunner runDrag = qtWidgetDragRunner();
};

// A drag of a widget from a view: a new one from the library, a placed one from the canvas. A drag with no data
// resets the builder and starts nothing.
void runWidgetDrag(const EditorEnvironment& env, QWidget* source, const WidgetPtr& widget, QPointF pressPoint);
// The preview image under the pointer: the widget as the canvas draws it in its context.
QPixmap widgetDragPreview(const EditorEnvironment& env, const WidgetPtr& widget, bool dark);

class BuilderCanvas : public QWidget {
public:
    struct WidgetLookState;
    BuilderCanvas(EditorEnvironment env, QWidget* parent = nullptr);
    ~BuilderCanvas() override;
    QSize sizeHint() const override;
    // Rebuilds the widget views for the current working copy and reports their frames.
    void rebuild();
    void relayout();
    // The status strip slides in from the top while it fades in (a panel taking the settings page's place).
    void playStripEntry();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool editing() const;
    void queueRebuild();
    bool dark() const;
    void paintWidgets(QPainter& p, WidgetContext context, const std::vector<WidgetView*>& views);
    QPixmap contentOf(WidgetView* view);
    editor::StripEntryFrame stripFrame() const;
    void placeStripControls();
    void followEditorMode();
    double editingShare() const;
    void clipTo(QPainter& p, const QRectF& outline, double radius) const;

    EditorEnvironment env_;
    std::vector<WidgetView*> panelViews_;
    std::vector<WidgetView*> statusViews_;
    WidgetBuilder* observed_ = nullptr;
    QRectF panelBox_;
    std::optional<QPoint> pressPoint_;
    bool panning_ = false;
    bool rebuildQueued_ = false;
    // The scheme the widgets' views were made in (they take their colours when made).
    bool viewsDark_ = false;
    std::map<QUuid, std::unique_ptr<WidgetLookState>> looks_;
    std::map<QUuid, QPixmap> contents_;
    viewkit::InfoPopoverButton* infoButton_ = nullptr;
    QPointer<QVariantAnimation> stripEntry_;
    std::optional<bool> clipEditing_;
    double clipFrom_ = 0;
    QPointer<QVariantAnimation> clipGrowth_;
    tolvane::CancellableBag subscriptions_;
};

class WidgetLibraryView : public QWidget {
public:
    WidgetLibraryView(EditorEnvironment env, bool portable, QWidget* parent = nullptr);
    WidgetLibraryCoordinator& coordinator() { return coordinator_; }
    // Reports the tiles' frames to the coordinator (after layout).
    void reportFrames();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorEnvironment env_;
    WidgetLibraryCoordinator coordinator_;
    std::vector<std::pair<WidgetLibraryItem, QWidget*>> tiles_;
    std::optional<QPoint> pressPoint_;
    tolvane::CancellableBag subscriptions_;
};

// The panels a list shows, by section: the combined panel, the built-in ones and the user's own, in the store's
// order; a second combined panel shows nowhere.
struct PanelListSections {
    PanelPtr combined;
    std::vector<PanelPtr> builtIn;
    std::vector<PanelPtr> custom;
};
PanelListSections panelListSections(const std::vector<PanelPtr>& panels);

// "Settings" and the combined panel, then the sections "Panels" and "Custom" (with the button that creates a
// panel); every panel row has its switch for the status bar.
class WidgetPanelList : public QWidget {
public:
    WidgetPanelList(EditorEnvironment env, QWidget* parent = nullptr);
    void rebuild();
    // Asks for a name and creates the panel; says why when the name is refused.
    void createPanel();

private:
    void followSelection();
    // Parts of a build: a row's status-bar switch, the "Custom" header with its button, the sliding custom rows.
    QWidget* makeEnabledSwitch(const QUuid& id);
    QWidget* makeCustomHeader();
    void addCustomRows(const std::vector<PanelPtr>& custom, const std::function<QWidget*(const PanelPtr&)>& panelRow);

    EditorEnvironment env_;
    QVBoxLayout* fixedRows_;
    QVBoxLayout* rows_;
    std::vector<std::pair<QUuid, QWidget*>> rowWidgets_; // the null id is the settings row
    std::optional<std::vector<std::pair<QUuid, QString>>> shownCustom_; // the custom rows of the last build
    tolvane::CancellableBag subscriptions_;
};

// The settings page of the look all panels share: "System Appearance", the theme picker with its miniature
// panels, "Shape" and "Animated Panel updates", each written straight into the shared panel style.
class MonitorSettingsView : public QWidget {
public:
    MonitorSettingsView(EditorEnvironment env, QWidget* parent = nullptr);

private:
    tolvane::CancellableBag subscriptions_;
};

// The selected widget's settings (header and the kind's own view) above the widget library, shown only while a
// widget is selected; the library alone otherwise.
class WidgetEditorSidebar : public QWidget {
public:
    WidgetEditorSidebar(EditorEnvironment env, QWidget* parent = nullptr);
    void showSelection();

private:
    EditorEnvironment env_;
    QWidget* settingsHost_;
    QWidget* settingsScroll_;
    QWidget* settingsDivider_;
    QWidget* settings_ = nullptr;
    WidgetBuilder* observed_ = nullptr;
    tolvane::CancellableBag subscriptions_;
};

// The settings view of a widget: its kind's title over the kind's own pane (empty for kinds without settings),
// then the link section (with a panel store) and the title section.
QWidget* makeWidgetSettingsView(const WidgetPtr& widget, QWidget* parent = nullptr, std::shared_ptr<PanelStore> store = nullptr,
                                QUuid editedPanel = {});
// The panels a widget can link to: every panel but the combined one and the one being edited, in list order.
std::vector<PanelPtr> linkOptions(const std::vector<PanelPtr>& panels, const QUuid& editedPanel);
// "Connect to Panel": on links the first option (none without options), off clears the link.
void setLinkConnected(BaseWidget& widget, bool on, const std::vector<PanelPtr>& options);
QWidget* makeTitleSection(const WidgetPtr& widget);
QWidget* makeLinkSection(const WidgetPtr& widget, std::shared_ptr<PanelStore> store, QUuid editedPanel);

// The 270-point column beside the canvas: the panel list, or the sidebar in edit mode (made anew for every visit).
class MenuEditorInspector : public QWidget {
public:
    MenuEditorInspector(EditorEnvironment env, QWidget* parent = nullptr);
    WidgetEditorSidebar* sidebar() const { return sidebar_; }

private:
    void follow();
    EditorEnvironment env_;
    QStackedWidget* stack_;
    WidgetEditorSidebar* sidebar_ = nullptr;
    bool followed_ = false;
    tolvane::CancellableBag subscriptions_;
};

// The editor: the style page or the canvas of the selected panel, with the inspector beside it.
class WidgetEditor : public QWidget {
public:
    WidgetEditor(EditorEnvironment env, QWidget* parent = nullptr);
    BuilderCanvas* canvas() const { return canvas_; }
    // While the settings page takes a panel's place: the panel's last look, its strip sliding up and out and its
    // canvas fading out over the page (none otherwise).
    QWidget* leavingCanvas() const { return leaving_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void follow();
    void captureLeavingCanvas();
    EditorEnvironment env_;
    // Behind the settings page a half-opaque control background, fading in and out.
    double backgroundOpacity_ = 0;
    std::optional<bool> showedSettings_;
    QStackedWidget* main_;
    QWidget* canvasPage_;
    BuilderCanvas* canvas_;
    QPointer<QWidget> leaving_;
    tolvane::CancellableBag subscriptions_;
};

// The editor for the Monitor page, owning its editor state; live data from the coordinator's provider.
QWidget* makeWidgetEditor(MonitorCoordinator& coordinator, QWidget* parent = nullptr);

} // namespace mavrel
