#pragma once
// The payload of a widget dragged in the widget editor, under the type "org.tolvane.mavrel-widget": the compact
// JSON of its stored element. Drops are accepted only from a drag this process started.
#include "mavrel/monitor/data/Widget.h"

#include <QMimeData>
#include <QPointer>

#include <atomic>

class QWidget;

namespace mavrel {

class WidgetDragItem {
public:
    static const QString& typeIdentifier(); // "org.tolvane.mavrel-widget"
    static const QStringList& writableTypeIdentifiers();
    static const QStringList& readableTypeIdentifiers();

    explicit WidgetDragItem(AnyWidget widget) : widgetBox_(std::move(widget)) {}
    const AnyWidget& widgetBox() const { return widgetBox_; }

    // How far the asynchronous delivery has come (1 of 1 as soon as the worker starts).
    struct Progress {
        const int64_t totalUnitCount = 1;
        std::atomic<int64_t> completedUnitCount{0};
    };
    // Encodes the payload on a worker thread and hands it to the completion there; the requested type does not
    // change it. Nothing is delivered when the item is gone by then or encoding fails (which writes
    // "Error: " and the description to standard output).
    static std::shared_ptr<Progress> loadData(const std::shared_ptr<const WidgetDragItem>& item, const QString& typeIdentifier,
                                              std::function<void(QByteArray)> completion);
    // The payload, encoded now; none when encoding fails.
    std::optional<QByteArray> payload() const;
    // An item from a payload; throws the decoding error.
    static WidgetDragItem fromPayload(const QByteArray& data, const QString& requestedType = QString());

    // Drag data carrying this item, encoded when a drop target first asks for it.
    QMimeData* makeMimeData() const;
    // Whether drag data comes from a drag of this process (and carries a widget); others are refused.
    static bool acceptsDrop(const QMimeData* data);
    // The item a drop of this process carries.
    static std::optional<WidgetDragItem> item(const QMimeData* data);

private:
    AnyWidget widgetBox_;
};

} // namespace mavrel
