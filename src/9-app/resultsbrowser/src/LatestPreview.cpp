#include "mavrel/resultsui/LatestPreview.h"

#include <QPointer>

namespace mavrel::resultsui {

LatestPreview::LatestPreview(Decode decode)
    : decode_(decode ? std::move(decode) : Decode([](const QString& path) { return previewOfFile(path, QSize(400, 200)); }))
    , latest_(std::make_shared<std::atomic<quint64>>(0))
    , worker_("mavrel.preview", tolvane::QualityOfService::userInitiated)
{
}

LatestPreview::~LatestPreview()
{
    // Before the queue joins its worker: everything still queued then finds itself superseded.
    cancel();
}

void LatestPreview::cancel()
{
    latest_->fetch_add(1);
}

void LatestPreview::request(const QString& path, QObject* context, std::function<void(const EntryPreview&)> shown)
{
    const quint64 wanted = latest_->fetch_add(1) + 1;
    worker_.async([latest = latest_, wanted, decode = decode_, path, guard = QPointer<QObject>(context), shown = std::move(shown)] {
        // Key repeat moves the cursor faster than a large picture decodes: only the newest file is read.
        if (latest->load() != wanted)
            return;
        auto preview = std::make_shared<const EntryPreview>(decode(path));
        if (latest->load() != wanted)
            return;
        tolvane::mainAsync([latest, wanted, guard, shown, preview] {
            if (guard && latest->load() == wanted)
                shown(*preview);
        });
    });
}

} // namespace mavrel::resultsui
