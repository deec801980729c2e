/*
 * Checks that a dragged widget survives being written to bytes, handed over on a worker thread and
 * carried in mime data. Every path starts from a WidgetDragItem around a widget box, and its
 * payload is compared with the JSON encoding of that box. The last test is separate and covers how
 * a preview flag passes down a tree of Qt widgets.
 */
#include "DataTestSupport.h"

#include "mavrel/monitor/data/WidgetDragItem.h"
#include "mavrel/support/ViewScheme.h"

#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <future>

using namespace mavrel;
using tolvane::Json;

namespace {
class DragTest : public data_test::EnglishLocale {};

// Each call links a new random panel id, so the tests compare results with the one item they made,
// not with a second call.
WidgetDragItem cpuItem()
{
    auto w = MonitorWidget::makeDefault(WidgetKind::cpuUsage);
    w->setLinkedPanel(QUuid::createUuid());
    return WidgetDragItem(AnyWidget(w));
}
} // namespace

TEST_F(DragTest, PayloadIsTheCompactElement)
{
    EXPECT_EQ(WidgetDragItem::typeIdentifier(), "org.tolvane.mavrel-widget");
    EXPECT_EQ(WidgetDragItem::writableTypeIdentifiers(), QStringList{"org.tolvane.mavrel-widget"});
    EXPECT_EQ(WidgetDragItem::readableTypeIdentifiers(), QStringList{"org.tolvane.mavrel-widget"});
    const auto item = cpuItem();
    const auto payload = item.payload();
    ASSERT_TRUE(payload);
    EXPECT_FALSE(payload->contains('\n'));
    EXPECT_EQ(Json::parse(payload->toStdString()), item.widgetBox().encode());

    // The type passed here is not the item's own and decoding still succeeds. The two failures
    // below show that broken text and an empty widget object both throw.
    const auto back = WidgetDragItem::fromPayload(*payload, QStringLiteral("public.data"));
    EXPECT_TRUE(back.widgetBox().widget()->matches(*item.widgetBox().widget(), true));
    EXPECT_EQ(back.widgetBox().encode(), item.widgetBox().encode());
    EXPECT_ANY_THROW(WidgetDragItem::fromPayload(QByteArray("not json")));
    EXPECT_ANY_THROW(WidgetDragItem::fromPayload(QByteArray(R"({"widget":{}})")));
}

TEST_F(DragTest, AsynchronousDelivery)
{
    auto item = std::make_shared<const WidgetDragItem>(cpuItem());
    std::promise<QByteArray> delivered;
    auto progress = WidgetDragItem::loadData(item, QStringLiteral("any.type"), [&](QByteArray data) { delivered.set_value(data); });
    EXPECT_EQ(progress->totalUnitCount, 1);
    // Taking the future after the load has started is fine: the promise's shared state keeps the
    // bytes even if the callback has already run.
    auto future = delivered.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), *item->payload()); // the requested type does not change the payload
    EXPECT_EQ(progress->completedUnitCount.load(), 1);

    // An item released before the worker runs delivers nothing, yet reports completion.
    std::shared_ptr<WidgetDragItem::Progress> late;
    {
        auto gone = std::make_shared<const WidgetDragItem>(cpuItem());
        late = WidgetDragItem::loadData(gone, WidgetDragItem::typeIdentifier(), [](QByteArray) {});
    }
    // The worker may run before or after the item is released. The check holds both ways, since
    // the callback ignores its bytes and completion is reported in either case.
    QThreadPool::globalInstance()->waitForDone(10000);
    EXPECT_EQ(late->completedUnitCount.load(), 1);
}

TEST_F(DragTest, DropsOnlyFromThisProcess)
{
    const auto item = cpuItem();
    std::unique_ptr<QMimeData> ours(item.makeMimeData());
    EXPECT_TRUE(ours->hasFormat(WidgetDragItem::typeIdentifier()));
    EXPECT_EQ(ours->formats(), QStringList{WidgetDragItem::typeIdentifier()});
    EXPECT_TRUE(WidgetDragItem::acceptsDrop(ours.get()));
    EXPECT_EQ(Json::parse(ours->data(WidgetDragItem::typeIdentifier()).toStdString()), item.widgetBox().encode());
    const auto carried = WidgetDragItem::item(ours.get());
    ASSERT_TRUE(carried);
    // Both sides must be the same widget object, not an equal copy decoded from the bytes.
    EXPECT_EQ(carried->widgetBox().widget(), item.widgetBox().widget());

    // The same type and bytes from anywhere else are refused.
    QMimeData foreign;
    // These are the very bytes that were accepted above, so type and content alone do not make a
    // drop acceptable. Null mime data is refused as well.
    foreign.setData(WidgetDragItem::typeIdentifier(), *item.payload());
    EXPECT_FALSE(WidgetDragItem::acceptsDrop(&foreign));
    EXPECT_FALSE(WidgetDragItem::item(&foreign));
    EXPECT_FALSE(WidgetDragItem::acceptsDrop(nullptr));
}

TEST_F(DragTest, PreviewModeIsInherited)
{
    QWidget root;
    auto* child = new QWidget(&root);
    auto* grandChild = new QWidget(child);
    EXPECT_FALSE(previewMode(grandChild));
    setPreviewMode(&root, true);
    EXPECT_TRUE(previewMode(grandChild));
    // The nearest widget with its own setting decides: false on the child hides the root's true
    // from the grandchild, while the root keeps its value.
    setPreviewMode(child, false);
    EXPECT_FALSE(previewMode(grandChild));
    EXPECT_TRUE(previewMode(&root));
}
