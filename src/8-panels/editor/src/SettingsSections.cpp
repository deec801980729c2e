/*
 * Builds two groups of a widget's settings, its title and its link to a panel, as rows that are
 * thrown away and built again when the widget changes. A row's handler writes to the widget, the
 * widget announces the change, and on the next turn of the event loop the section runs its build
 * callback against the new state. Which rows exist and what they show is read from the widget at
 * build time. The title rows add a shape string so that typing doesn't replace the field being
 * typed in.
 */
#include "mavrel/monitor/editor/EditorViews.h"

#include "mavrel/monitor/panels/MonitorSettings.h"
#include "mavrel/monitor/widgets/WidgetSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace mavrel {

// Keeps the input order, which matters because setLinkConnected takes the first entry as the
// default and the picker addresses panels by index.
std::vector<PanelPtr> linkOptions(const std::vector<PanelPtr>& panels, const QUuid& editedPanel)
{
    std::vector<PanelPtr> out;
    for (const auto& p : panels)
        if (p && p->kind() != PanelItemKind::combined && p->id() != editedPanel)
            out.push_back(p);
    return out;
}

void setLinkConnected(BaseWidget& widget, bool on, const std::vector<PanelPtr>& options)
{
    // Switching on links to the first option: with A and B on offer, A. With nothing on offer, on
    // gives the same empty link as off.
    widget.setLinkedPanel(on && !options.empty() ? std::optional<QUuid>(options.front()->id()) : std::nullopt);
}

namespace {

// A section that rebuilds its rows whenever the widget changes, so that rows appear and disappear.
class RebuildingSection : public QWidget {
public:
    // With a shape, the rows are rebuilt only when the shape changes, so a field keeps its focus while its own
    // edits reach the widget.
    RebuildingSection(WidgetPtr widget, std::function<void(QVBoxLayout*)> build, std::function<QString()> shape = {})
        : widget_(std::move(widget)), build_(std::move(build)), shape_(std::move(shape))
    {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        QPointer<RebuildingSection> self(this);
        subscription_ = widget_->objectWillChange().sink([self](const tolvane::Unit&) {
            // Deferred so that the setter that sent the signal has returned: build_ then reads the
            // new values, and the control whose handler made the change isn't replaced in the
            // middle of it.
            QTimer::singleShot(0, self.data(), [self] {
                if (self)
                    self->rebuild();
            });
        });
        rebuild();
    }

    // The rows already show the widget as it is now (a row wrote it).
    void settle()
    {
        // A keystroke runs in this order: the setter queues a rebuild, settle records the new
        // shape, then the queued rebuild finds it equal to shown_ and leaves the rows alone. A
        // change from elsewhere skips this step and does rebuild.
        if (shape_)
            shown_ = shape_();
    }
    // Called at edit time, when the row has long been placed in its section; null for a widget
    // outside one. The class has no Q_OBJECT macro, hence dynamic_cast.
    static RebuildingSection* of(QWidget* row)
    {
        for (QObject* o = row; o; o = o->parent())
            if (auto* s = dynamic_cast<RebuildingSection*>(o))
                return s;
        return nullptr;
    }

private:
    void rebuild()
    {
        if (shape_) {
            QString now = shape_();
            // The first call must build even if the shape equals the still empty shown_, so
            // current_ is tested too.
            if (current_ && now == shown_)
                return;
            shown_ = std::move(now);
        }
        auto* section = new QWidget;
        auto* v = new QVBoxLayout(section);
        v->setContentsMargins(0, 0, 0, 0);
        build_(v);
        if (current_) {
            layout_->removeWidget(current_);
            current_->deleteLater();
        }
        current_ = section;
        layout_->addWidget(section);
    }

    WidgetPtr widget_;
    std::function<void(QVBoxLayout*)> build_;
    std::function<QString()> shape_;
    QString shown_;
    QVBoxLayout* layout_;
    QWidget* current_ = nullptr;
    tolvane::Cancellable subscription_;
};

} // namespace

QWidget* makeTitleSection(const WidgetPtr& widget)
{
    auto* section = new WidgetSettingsSection(WidgetSettingsSectionKind::title);
    section->add(new RebuildingSection(widget, [widget](QVBoxLayout* v) {
        const WidgetTitleSettings s = widget->titleSettings();
        v->addWidget(widgetToggleSetting(QStringLiteral("Show title"), s.showTitle, [widget](bool on) {
            // Read afresh, not taken from s, which dates from the last build: writing s back could
            // undo a later change to another field.
            auto t = widget->titleSettings();
            t.showTitle = on;
            widget->setTitleSettings(t);
        }));
        if (!s.showTitle)
            return;
        v->addWidget(widgetSettingsDivider());
        v->addWidget(widgetToggleSetting(QStringLiteral("Custom title"), s.customOverride(), [widget](bool on) {
            auto t = widget->titleSettings();
            t.setCustomOverride(on); // off empties the text
            widget->setTitleSettings(t);
        }));
        if (!s.customOverride())
            return;
        v->addWidget(widgetSettingsDivider());
        auto* row = new QWidget;
        row->setFixedHeight(38);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("Title")));
        h->addStretch(1);
        auto* field = new QLineEdit(s.customTitle);
        field->setMaximumWidth(140);
        field->setAlignment(Qt::AlignCenter);
        QFont f = field->font();
        f.setCapitalization(QFont::AllUppercase); // shown upper-case, stored as typed
        field->setFont(f);
        // Every edit is stored at once: a button that takes no focus (Save, Cancel) must not find it pending.
        QObject::connect(field, &QLineEdit::textEdited, field, [widget, field](const QString& text) {
            auto t = widget->titleSettings();
            t.customTitle = text;
            widget->setTitleSettings(t);
            if (auto* s = RebuildingSection::of(field))
                s->settle();
        });
        h->addWidget(field);
        v->addWidget(row);
    }, [widget] {
        const WidgetTitleSettings s = widget->titleSettings();
        // A shown title with the custom text CPU gives 11|CPU. The text is appended after the arg
        // calls, so a typed %1 stays literal.
        return QStringLiteral("%1%2|").arg(int(s.showTitle)).arg(int(s.customOverride())) + s.customTitle;
    }));
    return section;
}

QWidget* makeLinkSection(const WidgetPtr& widget, std::shared_ptr<PanelStore> store, QUuid editedPanel)
{
    auto* section = new WidgetSettingsSection(WidgetSettingsSectionKind::link);
    section->add(new RebuildingSection(widget, [widget, store, editedPanel](QVBoxLayout* v) {
        const auto options = linkOptions(store->panels()->items(), editedPanel);
        v->addWidget(widgetToggleSetting(QStringLiteral("Connect to Panel"), widget->linkedPanel().has_value(),
                                         [widget, options](bool on) { setLinkConnected(*widget, on, options); }));
        // If the store returns no panel for the linked id, the switch still reads on but the
        // picker row is left out.
        const PanelPtr linked = widget->linkedPanel() ? store->panel(*widget->linkedPanel()) : nullptr;
        if (!linked)
            return;
        v->addWidget(widgetSettingsDivider());
        QStringList names;
        int current = -1;
        for (size_t i = 0; i < options.size(); ++i) {
            names << options[i]->name();
            if (options[i]->id() == linked->id())
                current = int(i);
        }
        // The handler holds a copy of the options that filled the names, so an index still means
        // the panel it was shown for.
        auto* picker = widgetPickerSetting(QStringLiteral("Panel"), names, current, [widget, options](int i) {
            if (i >= 0 && size_t(i) < options.size())
                widget->setLinkedPanel(options[size_t(i)]->id());
        });
        for (size_t i = 0; i < options.size(); ++i)
            picker->setItemData(int(i), options[i]->id().toString(), Qt::UserRole);
        picker->setMaximumWidth(140);
        auto* row = new QWidget;
        row->setFixedHeight(38);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("Panel")));
        h->addStretch(1);
        h->addWidget(picker);
        v->addWidget(row);
    }));
    return section;
}

} // namespace mavrel
