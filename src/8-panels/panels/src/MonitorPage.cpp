#include "mavrel/monitor/panels/MonitorPage.h"

#include "mavrel/strings/Localized.h"

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace mavrel {

std::vector<PanelAction> panelActions(const PanelEditorState& state)
{
    std::vector<PanelAction> out;
    const auto& panel = state.selection();
    if (!panel)
        return out;
    if (!state.editorMode()) {
        if (panel->kind() == PanelItemKind::custom) {
            out.push_back(PanelAction::deletePanel);
            out.push_back(PanelAction::rename);
        }
        if (state.hasChangedFromDefault())
            out.push_back(PanelAction::resetToDefault);
        out.push_back(state.isCombined() ? PanelAction::editCombinedPanel : PanelAction::editPanel);
        return out;
    }
    out.push_back(PanelAction::cancel);
    if (state.hasChanged())
        out.push_back(PanelAction::saveChanges);
    return out;
}

QString panelActionTitle(PanelAction action)
{
    switch (action) {
    case PanelAction::deletePanel: return QStringLiteral("Delete");
    case PanelAction::rename: return QStringLiteral("Rename");
    case PanelAction::resetToDefault: return QStringLiteral("Reset to default");
    case PanelAction::editPanel: return QStringLiteral("Edit Panel");
    case PanelAction::editCombinedPanel: return QStringLiteral("Edit Combined Panel");
    case PanelAction::cancel: return QStringLiteral("Cancel");
    case PanelAction::saveChanges: return QStringLiteral("Save changes");
    }
    return {};
}

QString deletePanelMessage(const PanelItem& panel)
{
    return QStringLiteral("Do you want to delete ") + panel.name() + QStringLiteral("? This action cannot be reversed.");
}

QString resetPanelTitle(const PanelItem& panel) { return QStringLiteral("Reset ") + panel.name(); }

// ---- run state ----

QString MonitorState::rawValue(State s)
{
    static const char* names[] = {"waitingForDaemon", "installedRunning", "installedNotRunning", "notInstalledRunning",
                                  "notInstalledNotRunning", "userIsEnabling", "userIsDisabling"};
    return QString::fromLatin1(names[static_cast<int>(s)]);
}

std::optional<MonitorState::State> MonitorState::fromRawValue(const QString& raw)
{
    for (int i = 0; i < 7; ++i)
        if (rawValue(State(i)) == raw)
            return State(i);
    return std::nullopt;
}

QString MonitorState::title(State s)
{
    switch (s) {
    case State::installedRunning: return QStringLiteral("Running");
    case State::installedNotRunning:
    case State::notInstalledNotRunning: return QStringLiteral("Not running");
    default: return Localized::generalLoading();
    }
}

void MonitorState::setCurrent(State s)
{
    sendWillChange();
    current_ = s;
}

void MonitorState::toggle() { setCurrent(isRunning() ? State::userIsDisabling : State::userIsEnabling); }

// ---- page ----

namespace {
// Runs a message box whose texts are shown as plain text (panel names come from the stored settings).
int ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& message, const QStringList& buttons)
{
    QMessageBox box(parent);
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    if (!message.isEmpty())
        box.setInformativeText(message);
    std::vector<QAbstractButton*> added;
    for (const auto& b : buttons)
        added.push_back(box.addButton(b, added.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.exec();
    for (size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            return int(i);
    return -1;
}
} // namespace

MonitorView::MonitorView(MonitorCoordinator& coordinator, MonitorSettingsStore& store, std::function<QWidget*(QWidget*)> makeEditor, QWidget* parent)
    : QWidget(parent), coordinator_(coordinator), store_(store), toolbar_(new QToolBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar_);
    // The editor's area.
    QWidget* editor = makeEditor ? makeEditor(this) : nullptr;
    if (!editor) {
        auto* empty = new QLabel(this);
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        editor = empty;
    }
    layout->addWidget(editor, 1);
    setWindowTitle(QStringLiteral("Monitor"));
    QPointer<MonitorView> self(this);
    auto later = [self](const auto&) {
        QMetaObject::invokeMethod(
            self.data(), [self] {
                if (self)
                    self->rebuildToolbar();
            },
            Qt::QueuedConnection);
    };
    cancellables_.push_back(coordinator_.editorState().objectWillChange().sink(later));
    cancellables_.push_back(monitorKeys::enablePublisher(store_).sink(later));
    rebuildToolbar();
}

MonitorView::~MonitorView() { cancellables_.clear(); }

QString MonitorView::subtitle() const { return store_.boolValue(monitorKeys::enableMonitor, true) ? QStringLiteral("Running") : QStringLiteral("Stopped"); }

void MonitorView::rebuildToolbar()
{
    toolbar_->clear();
    const bool running = store_.boolValue(monitorKeys::enableMonitor, true);
    QAction* startStop = toolbar_->addAction(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    startStop->setToolTip(running ? QStringLiteral("Stop Monitor") : QStringLiteral("Start Monitor"));
    QObject::connect(startStop, &QAction::triggered, this, [this] {
        store_.setBool(monitorKeys::enableMonitor, !store_.boolValue(monitorKeys::enableMonitor, true));
    });
    toolbar_->addSeparator();
    for (PanelAction a : panelActions(coordinator_.editorState())) {
        QAction* action = toolbar_->addAction(panelActionTitle(a));
        QObject::connect(action, &QAction::triggered, this, [this, a] { run(a); });
    }
    // The page's own title; the main window shows it while this page is the one on screen.
    setWindowTitle(QStringLiteral("Monitor — ") + subtitle());
}

void MonitorView::run(PanelAction action)
{
    auto& state = coordinator_.editorState();
    const PanelPtr panel = state.selection();
    if (!panel)
        return;
    switch (action) {
    case PanelAction::deletePanel:
        if (ask(this, QMessageBox::Information, QStringLiteral("Delete Panel"), deletePanelMessage(*panel),
                {Localized::generalDelete(), Localized::generalCancel()}) == 0)
            state.deletePanel(panel);
        break;
    case PanelAction::rename: {
        QInputDialog dialog(this);
        dialog.setLabelText(QStringLiteral("Rename your Panel"));
        dialog.setOkButtonText(Localized::generalOk());
        dialog.setCancelButtonText(Localized::generalCancel());
        if (dialog.exec() != QDialog::Accepted)
            break;
        if (!coordinator_.rename(dialog.textValue()))
            ask(this, QMessageBox::Warning, QStringLiteral("Unable to rename panel"), QStringLiteral("Panel names must be unique and contain 1-20 characters."), {});
        break;
    }
    case PanelAction::resetToDefault:
        if (ask(this, QMessageBox::Information, resetPanelTitle(*panel), QStringLiteral("Resetting this panel will reset all its widgets to default settings."),
                {Localized::generalOk(), Localized::generalCancel()}) == 0)
            coordinator_.resetToDefault();
        break;
    case PanelAction::editPanel:
    case PanelAction::editCombinedPanel: state.setEditorMode(true); break;
    case PanelAction::cancel: state.cancelChanges(); break;
    case PanelAction::saveChanges: coordinator_.saveChanges(); break;
    }
}

} // namespace mavrel
