/*
 * Checks how monitor widgets are read from stored JSON and written back without losing anything.
 * AnyWidget decodes one element by its outer kind; if the widget inside cannot be read, it shows a
 * default widget and keeps the stored element until an edit replaces it. WidgetList goes one level
 * up and also holds elements whose kind is unusable, putting them back when it encodes. The
 * fixture captures the log, so tests can count warnings, and resets the model registry, which is
 * shared by the tests. The later tests cover copying, comparing, resetting and registered model
 * types.
 */
#include "DataTestSupport.h"

#include "mavrel/monitor/data/Widget.h"

using namespace mavrel;
using tolvane::Json;

namespace {

// The "style" and "colors" members have no accessor in these tests, and the colors mix an integer,
// a fraction and a string. They show that a model's own members come back as stored.
const char* const cpuElement = R"({
  "kind": "cpuUsage",
  "widget": {
    "id": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
    "kind": "cpuUsage",
    "titleSettings": {"showTitle": true, "customTitle": "", "customOverride": false},
    "linkedPanel": "11111111-2222-3333-4444-555555555555",
    "model": {"context": "status", "statistics": {"entries": ["cpuUsage", []]}, "style": "bar", "colors": [1, 2.5, "x"]}
  }
})";

// Surrounds each test with a captured log and a clean model registry. TearDown() undoes the steps
// in reverse, with the base class last.
class WidgetTest : public data_test::EnglishLocale {
protected:
    void SetUp() override
    {
        EnglishLocale::SetUp();
        log = data_test::LogCapture::install();
    }
    void TearDown() override
    {
        log->uninstall();
        // Registered codecs outlive the test that added them. Without the reset, the uptime codec
        // from one test would also decode the uptime elements of tests that expect the built-in
        // model.
        widgetModelRegistry::reset();
        EnglishLocale::TearDown();
    }
    // Counts the captured lines at warning level that contain the text. An empty string is
    // contained in every line, so warnings(QString()) counts all warnings.
    int warnings(const QString& containing) const
    {
        int n = 0;
        for (const auto& r : log->lines())
            n += r.level == tolvane::LogLevel::warning && r.line.contains(containing);
        return n;
    }
    std::shared_ptr<data_test::LogCapture> log;
};

std::shared_ptr<MonitorWidget> cpuWidget()
{
    return MonitorWidget::create(StoredWidgetModel::makeDefault(WidgetKind::cpuUsage));
}

// A model type of its own, as a widget kind registers it.
struct CounterModel final : WidgetModel {
    // Counts the calls of initialize(), which lets a test tell a model that was read from one that
    // was made as a default. It is neither written by encode() nor compared by equals().
    int initialized = 0;
    WidgetContext ctx = WidgetContext::panel;
    WidgetKind kind() const override { return WidgetKind::uptime; }
    QString typeName() const override { return QStringLiteral("UptimeWidget"); }
    WidgetContext context() const override { return ctx; }
    void setContext(WidgetContext c) override { ctx = c; }
    WidgetStatisticsSet statistics() const override { return WidgetStatisticsSet::of({WidgetStatistic::uptime}); }
    // The set is ignored: this model reports the uptime statistic whatever is assigned.
    void setStatistics(WidgetStatisticsSet) override {}
    void initialize() override { ++initialized; }
    Json encode() const override { return Json{{"context", ctx}}; }
    std::unique_ptr<WidgetModel> clone() const override { return std::make_unique<CounterModel>(*this); }
    bool equals(const WidgetModel& o) const override
    {
        // The pointer cast gives null for another model type, so comparing different types answers
        // false instead of throwing.
        auto* c = dynamic_cast<const CounterModel*>(&o);
        return c && c->ctx == ctx;
    }
};

} // namespace

TEST_F(WidgetTest, StoredElementRoundTripsExactly)
{
    const Json element = Json::parse(cpuElement);
    const AnyWidget any = AnyWidget::decode(element);
    // False means that the widget itself was decoded, so the equality below tests real encoding
    // and not a stored copy handed back.
    EXPECT_FALSE(any.keepsStoredElement());
    const auto& w = *any.widget();
    EXPECT_EQ(w.kind(), WidgetKind::cpuUsage);
    EXPECT_EQ(BaseWidget::uuidText(w.id()), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(w.linkedPanel(), QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555")));
    EXPECT_EQ(w.context(), WidgetContext::status);
    EXPECT_EQ(w.statistics(), WidgetStatisticsSet::of({WidgetStatistic::cpuUsage}));
    EXPECT_EQ(any.encode(), element); // the model's own members included
    EXPECT_TRUE(warnings(QString()) == 0);
}

TEST_F(WidgetTest, BaseMembers)
{
    // No link, or a null one: read without a link, written without the member; ids are written in upper case.
    for (const char* link : {"", R"(,"linkedPanel":null)"}) {
        // The link text is spliced in before the closing brace, giving one document without the
        // member and one with null. The id is in lower case on purpose, to be compared with the
        // upper-case output below.
        const auto j = Json::parse(std::string(R"({"id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","kind":"ramUsage","titleSettings":{"showTitle":false,"customTitle":"x","customOverride":true},"model":{})") +
                                   link + "}");
        const auto w = MonitorWidget::decode(j, WidgetKind::ramUsage);
        EXPECT_FALSE(w->linkedPanel());
        const Json out = w->encode();
        EXPECT_FALSE(out.contains("linkedPanel"));
        EXPECT_EQ(out["id"], "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
        // The custom title is kept even though showTitle is false; hiding a title does not discard
        // its text.
        EXPECT_EQ(out["titleSettings"]["customTitle"], "x");
    }
    // Each of these fails as a whole.
    const char* bad[] = {
        R"({"kind":"ramUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":{}})",
        R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":{}})",
        R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"ramUsage","model":{}})",
        R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"memory","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":{}})",
        R"({"id":"not-a-uuid","kind":"ramUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":{}})",
        R"({"id":"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}","kind":"ramUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":{}})",
        R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"ramUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"linkedPanel":5,"model":{}})",
        R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"ramUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false}})",
        R"({"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"ramUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":[]})",
        R"([1,2])",
    };
    // The documents lack, in turn, the id, the kind, the title settings and later the model, or
    // hold a value of the wrong form. QUuid's own parser accepts an id in braces, so refusing that
    // form takes a stricter check. None of them may give a half-filled widget.
    for (const char* b : bad)
        EXPECT_THROW(MonitorWidget::decode(Json::parse(b), WidgetKind::ramUsage), tolvane::CodingError) << b;
}

TEST_F(WidgetTest, UnreadableWidgetKeepsItsStoredElement)
{
    // The widget object is empty, but the kind beside it is readable, and that is enough to choose
    // which default widget to show.
    const Json element = Json::parse(R"({"kind":"uptime","widget":{}})");
    const AnyWidget any = AnyWidget::decode(element);
    const auto& w = *any.widget();
    EXPECT_EQ(w.kind(), WidgetKind::uptime);
    EXPECT_EQ(w.titleSettings(), WidgetTitleSettings());
    EXPECT_FALSE(w.linkedPanel());
    EXPECT_EQ(w.statistics(), defaultStatistics(WidgetKind::uptime));
    EXPECT_EQ(warnings(QStringLiteral("Unable to decode widget uptime: ")), 1);
    // The next save writes the element back as it was, also after the list placed it into its context.
    EXPECT_TRUE(any.keepsStoredElement());
    // Placing a widget into a context does not count as an edit, so the stored element stays in
    // force. setTitleSettings() further down does count.
    any.widget()->apply(WidgetContext::status);
    EXPECT_EQ(any.encode(), element);

    // A readable id does not survive an unreadable widget; the stored form does.
    const Json noModel = Json::parse(R"({"kind":"cpuUsage","widget":{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"cpuUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false}}})");
    // Only the model is missing, yet the whole widget is given up: the id is not rescued and the
    // default widget gets a different one.
    const AnyWidget fallback = AnyWidget::decode(noModel);
    EXPECT_NE(BaseWidget::uuidText(fallback.widget()->id()), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(fallback.encode(), noModel);

    // Once the user changes the widget, the change is what gets written.
    fallback.widget()->setTitleSettings(WidgetTitleSettings(true, QStringLiteral("Edited"), true));
    // From here on encode() builds its output from the live widget, and the stored element no
    // longer takes part.
    EXPECT_FALSE(fallback.keepsStoredElement());
    const Json written = fallback.encode();
    EXPECT_EQ(written["widget"]["titleSettings"]["customTitle"], "Edited");
    EXPECT_NO_THROW(AnyWidget::decode(written));

    // A null widget falls back the same way.
    EXPECT_EQ(AnyWidget::decode(Json::parse(R"({"kind":"fanSensor","widget":null})")).widget()->kind(), WidgetKind::fanSensor);
}

TEST_F(WidgetTest, ElementWithoutAKindFailsAndTheListKeepsIt)
{
    // Without a known kind there is no default to fall back on, so decoding a single element
    // throws. WidgetList below catches this case by keeping the element.
    for (const char* bad : {R"({"widget":{}})", R"({"kind":"diskActivity","widget":{}})", R"({"kind":7})", R"("cpuUsage")"})
        EXPECT_THROW(AnyWidget::decode(Json::parse(bad)), tolvane::CodingError) << bad;

    // Positions matter here: 0 is readable, 1 has an unknown kind, 2 has a known kind with an
    // empty widget, and 3 is not an object at all.
    Json list = Json::array();
    list.push_back(Json::parse(cpuElement));
    list.push_back(Json::parse(R"({"kind":"diskActivity","widget":{"id":"X","future":true}})"));
    list.push_back(Json::parse(R"({"kind":"uptime","widget":{}})"));
    list.push_back(42);
    const WidgetList decoded = WidgetList::decode(list);
    // Elements 0 and 2 become widgets, the latter as a default, while 1 and 3 are kept as
    // unreadable. The check stops the test before the list is indexed.
    ASSERT_EQ(decoded.widgets.size(), 2u);
    EXPECT_EQ(decoded.widgets[0].widget()->kind(), WidgetKind::cpuUsage); // the neighbours are neither reset nor dropped
    EXPECT_EQ(decoded.unreadable.size(), 2u);
    EXPECT_EQ(decoded.encode(), list);
    // Keeping applies to elements only. If the list itself is not an array, there is nothing to
    // keep and the call throws.
    EXPECT_THROW(WidgetList::decode(Json::object()), tolvane::CodingError);

    // Removing widgets never removes a kept element: it keeps its place as far as the list still reaches.
    WidgetList edited = decoded;
    // One widget and two kept elements remain. The uptime widget moves to 0 and the kept element
    // from 1 stays at 1; the one from 3 has no such place in a list of three and ends up at 2.
    edited.widgets.erase(edited.widgets.begin());
    const Json out = edited.encode();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1]["kind"], "diskActivity");
    EXPECT_EQ(out[2], 42);
    edited.widgets.clear();
    // With no widgets left, the kept elements close up and hold their relative order.
    EXPECT_EQ(edited.encode(), Json::array({list[1], list[3]}));
}

TEST_F(WidgetTest, NewerDocumentsAreNotRewrittenAsOlder)
{
    // Members a later version added, at every level, survive reading and writing.
    const Json newer = Json::parse(R"({
      "kind": "ramUsage", "placement": {"row": 2},
      "widget": {"id": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "kind": "ramUsage", "revision": 9,
                 "titleSettings": {"showTitle": true, "customTitle": "", "customOverride": false, "font": "mono"},
                 "model": {"context": "panel", "statistics": {"entries": ["memoryPressure", []]}, "graph": {"kind": "line"}}}
    })");
    const AnyWidget any = AnyWidget::decode(newer);
    // The additions do not make the widget unreadable; otherwise the equality below would hold
    // merely because the element was stored.
    EXPECT_FALSE(any.keepsStoredElement());
    EXPECT_EQ(any.encode(), newer);
    // Also after a real edit.
    any.widget()->setLinkedPanel(QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555")));
    // The edit makes encode() work from the changed widget, so the extra members must have been
    // carried along at each of the four levels: element, widget, title settings and model.
    const Json edited = any.encode();
    EXPECT_EQ(edited["placement"]["row"], 2);
    EXPECT_EQ(edited["widget"]["revision"], 9);
    EXPECT_EQ(edited["widget"]["titleSettings"]["font"], "mono");
    EXPECT_EQ(edited["widget"]["model"]["graph"]["kind"], "line");
}

TEST_F(WidgetTest, HostileDocuments)
{
    // Deep nesting, huge numbers, odd types: each element either reads or is kept, and nothing stops the program.
    std::string deep = "{\"kind\":\"cpuUsage\",\"widget\":";
    // Opens 200 nested objects inside the widget; the second loop closes exactly as many, and the
    // last brace ends the element itself.
    for (int i = 0; i < 200; ++i)
        deep += "{\"a\":";
    deep += "1";
    for (int i = 0; i < 200; ++i)
        deep += "}";
    deep += "}";
    // These hold a fractional index with a numeric context, the largest unsigned 64-bit index,
    // widgets that are no objects, and a title with a null character, a surrogate pair and markup.
    const char* docs[] = {
        R"({"kind":"cpuUsage","widget":{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"cpuUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":{"statistics":{"entries":["cpuCore",[1.5]]},"context":17}}})",
        R"({"kind":"cpuUsage","widget":{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"cpuUsage","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":{"statistics":{"entries":["cpuCore",[18446744073709551615]]}}}})",
        R"({"kind":"cpuUsage","widget":"text"})",
        R"({"kind":"cpuUsage","widget":[{"id":1}]})",
        R"({"kind":"cpuUsage","widget":{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"cpuUsage","titleSettings":{"showTitle":true,"customTitle":"\u0000\ud83d\ude00<b>x</b>","customOverride":true},"model":{}}})",
    };
    std::vector<Json> inputs;
    // The nested document goes in first, which puts docs[0] at inputs[1]. The last part of this
    // test relies on that position.
    inputs.push_back(Json::parse(deep));
    for (const char* d : docs)
        inputs.push_back(Json::parse(d));
    for (const auto& input : inputs) {
        const AnyWidget any = AnyWidget::decode(input);
        ASSERT_TRUE(any.widget());
        // Holds on either path: an unreadable widget returns its stored element, and a readable
        // one writes its model back as it was read.
        EXPECT_EQ(any.encode(), input);
        (void)any.widget()->statistics(); // a damaged statistics set shows the defaults
        (void)any.widget()->context();
    }
    // A model whose statistics cannot be read shows the kind's defaults and keeps its stored set.
    const AnyWidget damaged = AnyWidget::decode(inputs[1]);
    // Statistics that cannot be read do not make the widget unreadable. The damage shows only when
    // statistics() or context() is asked, and each then answers with a default.
    EXPECT_FALSE(damaged.keepsStoredElement());
    EXPECT_EQ(damaged.widget()->statistics(), defaultStatistics(WidgetKind::cpuUsage));
    EXPECT_EQ(damaged.widget()->context(), WidgetContext::panel);
}

TEST_F(WidgetTest, ContextsCopiesAndResets)
{
    auto network = MonitorWidget::create(StoredWidgetModel::makeDefault(WidgetKind::networkInterface));
    // apply() returns false when the widget does not take the context, and the widget then stays
    // in the one it had.
    EXPECT_FALSE(network->apply(WidgetContext::status));
    EXPECT_EQ(network->context(), WidgetContext::panel);
    auto cpu = cpuWidget();
    int announced = 0;
    auto token = cpu->objectWillChange().sink([&](const tolvane::Unit&) { ++announced; });
    EXPECT_TRUE(cpu->apply(WidgetContext::status));
    EXPECT_EQ(cpu->context(), WidgetContext::status);
    EXPECT_EQ(announced, 1);

    const auto same = cpu->copy(false);
    EXPECT_TRUE(*same == *cpu);
    // copy(true) gives the copy a new id. That alone breaks equality, while matches() with false
    // leaves the id out and still agrees.
    const auto renewed = cpu->copy(true);
    EXPECT_FALSE(*renewed == *cpu);
    EXPECT_TRUE(renewed->matches(*cpu, false));

    // The widget is given the id and the title settings of the CPU widget, so only kind and model
    // are left to make the two differ.
    auto ram = MonitorWidget::create(StoredWidgetModel::makeDefault(WidgetKind::ramUsage), cpu->id());
    ram->setTitleSettings(cpu->titleSettings());
    EXPECT_FALSE(ram->matches(*cpu, true));

    // A link on one side only differs; none on both sides agrees.
    auto linked = std::static_pointer_cast<MonitorWidget>(cpu->copy(false));
    linked->setLinkedPanel(QUuid::createUuid());
    EXPECT_FALSE(linked->matches(*cpu, false));

    // Reset keeps the receiver's id; another model type is refused with a warning.
    auto target = cpuWidget();
    const QUuid kept = target->id();
    // The first subscription still adds to this counter too, but its widget is not changed any
    // more, so from here only changes to target are counted.
    announced = 0;
    auto token2 = target->objectWillChange().sink([&](const tolvane::Unit&) { ++announced; });
    // The source has a link and the status context, and a fresh widget has neither, so the match
    // below shows that both were taken over.
    target->reset(*linked);
    EXPECT_EQ(target->id(), kept);
    EXPECT_TRUE(target->matches(*linked, false));
    // A single reset announces three times. Merging or adding announcements changes what observers
    // receive and fails here.
    EXPECT_EQ(announced, 3);
    target->reset(*ram);
    EXPECT_EQ(warnings(QStringLiteral("Error: Unable to reset Mavrel.MonitorWidget<Mavrel.CPUUsageWidget> to Mavrel.MonitorWidget<Mavrel.RAMUsageWidget>")), 1);
    // The refused reset must leave nothing half done: the target still matches the widget it was
    // last reset to.
    EXPECT_TRUE(target->matches(*linked, false));
}

TEST_F(WidgetTest, RegisteredCodecsAndInitialize)
{
    // A codec is a pair of functions, one that reads a model from JSON and one that makes a
    // default. The reader spells out its return type so that the pointer to CounterModel converts
    // to one to WidgetModel.
    widgetModelRegistry::registerCodec(WidgetKind::uptime, {
        [](const Json& j) -> std::unique_ptr<WidgetModel> {
            auto m = std::make_unique<CounterModel>();
            m->ctx = j.at("context").get<WidgetContext>();
            return m;
        },
        [] { return std::make_unique<CounterModel>(); },
    });
    const Json element = Json::parse(R"({"kind":"uptime","widget":{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"uptime","titleSettings":{"showTitle":true,"customTitle":"","customOverride":false},"model":{"context":"status"}}})");
    const AnyWidget any = AnyWidget::decode(element);
    // typeDescription() and model() are reached through MonitorWidget, so the base pointer is cast
    // down first and checked before use.
    const auto* mw = dynamic_cast<const MonitorWidget*>(any.widget().get());
    ASSERT_TRUE(mw);
    EXPECT_EQ(mw->typeDescription(), "Mavrel.MonitorWidget<Mavrel.UptimeWidget>");
    EXPECT_EQ(dynamic_cast<const CounterModel&>(mw->model()).initialized, 1); // read models are initialized once
    // Making a default does not call initialize(). The temporary widget lives until the end of the
    // full expression, so the reference to its model is still valid when the counter is read.
    EXPECT_EQ(dynamic_cast<const CounterModel&>(MonitorWidget::makeDefault(WidgetKind::uptime)->model()).initialized, 0);
    EXPECT_EQ(any.encode(), element);
    // An unregistered kind keeps its minimal model.
    EXPECT_NE(dynamic_cast<const StoredWidgetModel*>(&MonitorWidget::makeDefault(WidgetKind::cpuUsage)->model()), nullptr);
}

TEST_F(WidgetTest, ListsRoundTrip)
{
    Json list = Json::array();
    for (auto kind : widgetKind::allCases()) {
        auto w = MonitorWidget::makeDefault(kind);
        // A fresh link for each widget makes the elements differ, so a link mixed up between
        // neighbours would show in the comparison.
        w->setLinkedPanel(QUuid::createUuid());
        list.push_back(AnyWidget(w).encode());
    }
    const WidgetList decoded = WidgetList::decode(list);
    // One widget for each kind. A new kind joins the loop through allCases() and requires this
    // number to change.
    ASSERT_EQ(decoded.widgets.size(), 13u);
    EXPECT_TRUE(decoded.unreadable.empty());
    EXPECT_EQ(decoded.encode(), list);
    for (size_t i = 0; i < decoded.widgets.size(); ++i) {
        // Kind and id are compared by position, which shows that decoding keeps the order of the
        // list.
        EXPECT_EQ(Json(decoded.widgets[i].widget()->kind()), list[i]["kind"]);
        EXPECT_EQ(BaseWidget::uuidText(decoded.widgets[i].widget()->id()).toStdString(), list[i]["widget"]["id"].get<std::string>());
    }
}
