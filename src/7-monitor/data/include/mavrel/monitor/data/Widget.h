#pragma once
// The persisted widgets inside "monitorSettings": the base every widget shares (id, kind, title settings, link),
// the widget that owns one model value, and the element that stores a widget beside its kind.
//
// Widget kinds bring their own models; a registry from kind to model codec lets them plug in without this
// library knowing them. A kind without a registered codec gets a minimal model that keeps its stored JSON
// exactly. Nothing a user stored is dropped on reading: members this version does not know are written back,
// and an element that cannot be read is written back as it was stored until the user changes its widget.
#include "mavrel/monitor/data/WidgetStatistic.h"
#include "mavrel/support/Observable.h"
#include "tolvane/Json.h"

#include <QUuid>

#include <functional>
#include <memory>

namespace mavrel {

// The model value of one widget kind (each kind has its own type).
class WidgetModel {
public:
    virtual ~WidgetModel() = default;

    virtual WidgetKind kind() const = 0;
    // The model type's name ("CPUUsageWidget"); two models of the same name are of the same type.
    virtual QString typeName() const = 0;
    virtual std::vector<WidgetContext> supportedContext() const { return {WidgetContext::panel, WidgetContext::status}; }
    virtual WidgetContext context() const = 0;
    virtual void setContext(WidgetContext context) = 0;
    virtual WidgetStatisticsSet statistics() const = 0;
    virtual void setStatistics(WidgetStatisticsSet statistics) = 0;
    virtual std::optional<QString> title() const { return std::nullopt; }
    virtual std::optional<QString> symbol() const { return std::nullopt; }
    // Runs once on every model read from a stored document.
    virtual void initialize() {}

    // The "model" object.
    virtual tolvane::Json encode() const = 0;
    virtual std::unique_ptr<WidgetModel> clone() const = 0;
    // Same type and equal value.
    virtual bool equals(const WidgetModel& other) const = 0;
};

// How the models of one kind are read and made.
struct WidgetModelCodec {
    // Reads a "model" object; throws tolvane::CodingError when it cannot.
    std::function<std::unique_ptr<WidgetModel>(const tolvane::Json&)> decode;
    // The model the widget library creates for the kind.
    std::function<std::unique_ptr<WidgetModel>()> makeDefault;
};

// Kind → codec. Registered by the widget kinds at start-up; a kind left out keeps the minimal model.
namespace widgetModelRegistry {
void registerCodec(WidgetKind kind, WidgetModelCodec codec);
WidgetModelCodec codec(WidgetKind kind);
// Forgets every registration (tests).
void reset();
} // namespace widgetModelRegistry

// The model of a kind whose own model type is not registered: it keeps the stored object whole (members it does
// not know included), reading and writing only "context" and "statistics" in it.
class StoredWidgetModel final : public WidgetModel {
public:
    StoredWidgetModel(WidgetKind kind, tolvane::Json stored);
    // The default model of a kind: its default statistics, in a panel.
    static std::unique_ptr<StoredWidgetModel> makeDefault(WidgetKind kind);
    static std::unique_ptr<StoredWidgetModel> decode(WidgetKind kind, const tolvane::Json& model);

    WidgetKind kind() const override { return kind_; }
    QString typeName() const override;
    std::vector<WidgetContext> supportedContext() const override;
    WidgetContext context() const override;
    void setContext(WidgetContext context) override;
    WidgetStatisticsSet statistics() const override;
    void setStatistics(WidgetStatisticsSet statistics) override;
    tolvane::Json encode() const override { return stored_; }
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<StoredWidgetModel>(kind_, stored_); }
    bool equals(const WidgetModel& other) const override;

private:
    WidgetKind kind_;
    tolvane::Json stored_;
};

// The statistics a kind's default model shows.
WidgetStatisticsSet defaultStatistics(WidgetKind kind);
// The name of the model type of a kind ("CPUUsageWidget").
QString modelTypeName(WidgetKind kind);

// The shared base of every widget. Setting a field announces the change first, then stores it, then publishes
// the new value.
class BaseWidget : public ObservableObject {
public:
    virtual ~BaseWidget() = default;
    BaseWidget(const BaseWidget&) = delete;
    BaseWidget& operator=(const BaseWidget&) = delete;

    const WidgetTitleSettings& titleSettings() const { return titleSettings_; }
    void setTitleSettings(WidgetTitleSettings settings);
    tolvane::Publisher<WidgetTitleSettings> titleSettingsPublisher() const { return titleSettingsSubject_.publisher(); }
    const QUuid& id() const { return id_; }
    void setId(QUuid id);
    tolvane::Publisher<QUuid> idPublisher() const { return idSubject_.publisher(); }
    // The panel that opens beside this one when the pointer rests on the widget; it need not exist.
    const std::optional<QUuid>& linkedPanel() const { return linkedPanel_; }
    void setLinkedPanel(std::optional<QUuid> panel);
    tolvane::Publisher<std::optional<QUuid>> linkedPanelPublisher() const { return linkedPanelSubject_.publisher(); }
    WidgetKind kind() const { return kind_; }

    virtual std::optional<QString> title() const { return std::nullopt; }
    virtual std::optional<QString> symbol() const { return std::nullopt; }
    virtual WidgetStatisticsSet statistics() const = 0;
    virtual std::vector<WidgetContext> supportedContext() const = 0;
    virtual WidgetContext context() const = 0;

    // The widget object: "id", "kind", "titleSettings", "linkedPanel" when set, and what a subclass adds.
    virtual tolvane::Json encode() const;
    // Puts the widget into a context it supports; answers whether it did.
    virtual bool apply(WidgetContext context) = 0;
    // Same title settings, kind and link, and the same id when asked.
    virtual bool matches(const BaseWidget& other, bool includingId) const;
    virtual std::shared_ptr<BaseWidget> copy(bool newId) const = 0;
    // Takes over the other widget's content, keeping this object, its id and kind.
    virtual void reset(const BaseWidget& other) = 0;
    bool operator==(const BaseWidget& other) const { return matches(other, true); }

    // Counts the changes of the widget's content (placing it into a context does not count).
    uint64_t contentRevision() const { return contentRevision_; }
    // Members of the stored widget object that this version does not know; written back unchanged.
    tolvane::Json unknownMembers = tolvane::Json::object();

    // The widget object written as upper-case text; a malformed id throws.
    static QString uuidText(const QUuid& id);
    static QUuid parseUuid(const tolvane::Json& value, const char* member);

protected:
    BaseWidget(QUuid id, WidgetKind kind, WidgetTitleSettings titleSettings, std::optional<QUuid> linkedPanel);
    void noteContentChange() { ++contentRevision_; }

    // The base members of a stored widget object, in reading order; throws CodingError.
    struct StoredBase {
        QUuid id;
        WidgetKind kind;
        WidgetTitleSettings titleSettings;
        std::optional<QUuid> linkedPanel;
    };
    static StoredBase decodeBase(const tolvane::Json& object);

private:
    WidgetTitleSettings titleSettings_;
    QUuid id_;
    std::optional<QUuid> linkedPanel_;
    WidgetKind kind_;
    uint64_t contentRevision_ = 0;
    tolvane::Subject<WidgetTitleSettings> titleSettingsSubject_;
    tolvane::Subject<QUuid> idSubject_;
    tolvane::Subject<std::optional<QUuid>> linkedPanelSubject_;
};

using WidgetPtr = std::shared_ptr<BaseWidget>;

// A widget that owns one model value and answers from it.
class MonitorWidget final : public BaseWidget {
public:
    // The kind is the model's; the model's initialize() is not called.
    static std::shared_ptr<MonitorWidget> create(std::unique_ptr<WidgetModel> model, QUuid id = QUuid::createUuid(),
                                                 WidgetTitleSettings titleSettings = {}, std::optional<QUuid> linkedPanel = std::nullopt);
    // The default widget of a kind (new id, default title settings, no link, the kind's default model).
    static std::shared_ptr<MonitorWidget> makeDefault(WidgetKind kind);
    // Reads a widget object whose model is of the given kind's type; throws CodingError.
    static std::shared_ptr<MonitorWidget> decode(const tolvane::Json& object, WidgetKind modelKind);

    const WidgetModel& model() const { return *model_; }
    void setModel(std::unique_ptr<WidgetModel> model);
    // Changes a copy of the model and stores it as one change.
    void modifyModel(const std::function<void(WidgetModel&)>& change);
    tolvane::Publisher<tolvane::Unit> modelPublisher() const { return modelSubject_.publisher(); }

    std::optional<QString> title() const override { return model_->title(); }
    std::optional<QString> symbol() const override { return model_->symbol(); }
    WidgetStatisticsSet statistics() const override { return model_->statistics(); }
    std::vector<WidgetContext> supportedContext() const override { return model_->supportedContext(); }
    WidgetContext context() const override { return model_->context(); }

    tolvane::Json encode() const override;
    bool apply(WidgetContext context) override;
    bool matches(const BaseWidget& other, bool includingId) const override;
    std::shared_ptr<BaseWidget> copy(bool newId) const override;
    void reset(const BaseWidget& other) override;
    // "MonitorWidget<CPUUsageWidget>"
    QString typeDescription() const;

private:
    MonitorWidget(std::unique_ptr<WidgetModel> model, QUuid id, WidgetKind kind, WidgetTitleSettings titleSettings,
                  std::optional<QUuid> linkedPanel);
    void storeModel(std::unique_ptr<WidgetModel> model, bool contentChange);

    std::unique_ptr<WidgetModel> model_;
    tolvane::Subject<tolvane::Unit> modelSubject_;
};

// The stored element of a widget list: {"kind": …, "widget": …}.
class AnyWidget {
public:
    explicit AnyWidget(WidgetPtr widget) : widget_(std::move(widget)) {}

    const WidgetPtr& widget() const { return widget_; }

    // Reads an element. A missing or unknown "kind" throws CodingError; any other failure gives the default
    // widget of the kind (logged) while the stored element is kept to be written back.
    static AnyWidget decode(const tolvane::Json& element);
    // The element; the stored one, unchanged, while the widget of an unreadable element has not been changed.
    tolvane::Json encode() const;
    // Whether the element is written back as it was stored.
    bool keepsStoredElement() const;

private:
    WidgetPtr widget_;
    std::shared_ptr<const tolvane::Json> storedElement_;
    uint64_t storedAtRevision_ = 0;
    tolvane::Json unknownMembers_ = tolvane::Json::object();
};

// A whole widget list ("panelWidgets", "statusWidgets"). Elements without a readable kind (a kind of a later
// version, a damaged element) are kept aside and written back at their places instead of failing the list.
struct WidgetList {
    std::vector<AnyWidget> widgets;
    std::vector<std::pair<size_t, tolvane::Json>> unreadable; // position in the stored list, element

    // Throws CodingError only when the list itself is not an array.
    static WidgetList decode(const tolvane::Json& list);
    tolvane::Json encode() const;
};

} // namespace mavrel
