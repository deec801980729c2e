/*
 * Carries a widget through a drag and drop within one process. makeMimeData wraps a copy of the
 * item in a private QMimeData subclass, and a drop target gets it back through item, which reads
 * the stored object without decoding bytes. The JSON bytes come from payload, run when the type's
 * data is requested or on a pool thread through loadData; fromPayload goes the other way.
 */
#include "mavrel/monitor/data/WidgetDragItem.h"

#include <QThreadPool>
#include <QUuid>
#include <QWidget>

#include <cstdio>

namespace mavrel {

namespace {

// A token of this process: drag data made elsewhere cannot carry it.
const QByteArray& processToken()
{
    static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}


class WidgetMimeData final : public QMimeData {
public:
    explicit WidgetMimeData(WidgetDragItem item) : item_(std::move(item)) {}
    const WidgetDragItem& item() const { return item_; }
    const QByteArray& token() const { return token_; }

    QStringList formats() const override { return WidgetDragItem::writableTypeIdentifiers(); }
    bool hasFormat(const QString& mimeType) const override { return mimeType == WidgetDragItem::typeIdentifier(); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (mimeType != WidgetDragItem::typeIdentifier())
            return {};
        // Encoded on the first request and kept for later ones; a failed encoding is kept too, as
        // an empty array.
        if (!encoded_)
            encoded_ = item_.payload().value_or(QByteArray());
        return *encoded_;
    }

private:
    WidgetDragItem item_;
    QByteArray token_ = processToken();
    mutable std::optional<QByteArray> encoded_;
};

} // namespace

const QString& WidgetDragItem::typeIdentifier()
{
    static const QString type = QStringLiteral("org.tolvane.mavrel-widget");
    return type;
}

const QStringList& WidgetDragItem::writableTypeIdentifiers()
{
    static const QStringList list{typeIdentifier()};
    return list;
}

const QStringList& WidgetDragItem::readableTypeIdentifiers()
{
    static const QStringList list{typeIdentifier()};
    return list;
}

std::optional<QByteArray> WidgetDragItem::payload() const
{
    try {
        const std::string text = widgetBox_.encode().dump();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const std::exception& error) {
        std::printf("Error: %s\n", error.what());
        std::fflush(stdout);
        return std::nullopt;
    }
}

// Returns at once; encoding and completion run on a pool thread, so completion must not touch
// widgets. Only a weak reference is queued: if the item has gone, or payload returns nothing,
// completion is not called.
std::shared_ptr<WidgetDragItem::Progress> WidgetDragItem::loadData(const std::shared_ptr<const WidgetDragItem>& item,
                                                                   const QString& /*typeIdentifier*/,
                                                                   std::function<void(QByteArray)> completion)
{
    auto progress = std::make_shared<Progress>();
    std::weak_ptr<const WidgetDragItem> weak = item;
    QThreadPool::globalInstance()->start([weak, progress, completion = std::move(completion)] {
        progress->completedUnitCount = 1;
        const auto strong = weak.lock();
        if (!strong)
            return;
        if (auto data = strong->payload())
            completion(*data);
    });
    return progress;
}

// Nothing is caught here, unlike in payload: an exception from parsing or decoding reaches the
// caller.
WidgetDragItem WidgetDragItem::fromPayload(const QByteArray& data, const QString& /*typeIdentifier*/)
{
    const auto json = tolvane::Json::parse(data.constData(), data.constData() + data.size());
    return WidgetDragItem(AnyWidget::decode(json));
}

// The caller owns the returned object, which holds its own copy of the item and so may outlive
// this one.
QMimeData* WidgetDragItem::makeMimeData() const { return new WidgetMimeData(*this); }

bool WidgetDragItem::acceptsDrop(const QMimeData* data)
{
    // The cast gives null for a null pointer and for foreign mime data, so both are refused; item
    // relies on this for its static_cast.
    const auto* ours = dynamic_cast<const WidgetMimeData*>(data);
    return ours && ours->token() == processToken();
}

std::optional<WidgetDragItem> WidgetDragItem::item(const QMimeData* data)
{
    if (!acceptsDrop(data))
        return std::nullopt;
    return static_cast<const WidgetMimeData*>(data)->item();
}


} // namespace mavrel
