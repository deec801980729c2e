#pragma once
// The previews that follow the cursor: files are read and decoded on one worker, the latest request wins. A
// request queued behind a newer one is skipped, a result that a newer request overtook is dropped, and what is
// handed back arrives on the GUI thread. Made, used and destroyed on the GUI thread.
#include "mavrel/resultsui/EntryActions.h"

#include <tolvane/Dispatch.h>

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace mavrel::resultsui {

class LatestPreview {
public:
    // Reads and decodes one file; called on the worker.
    using Decode = std::function<EntryPreview(const QString& path)>;
    // previewOfFile at the panel's size unless given.
    explicit LatestPreview(Decode decode = {});
    // What is queued is skipped; a decode under way is waited for and its result dropped.
    ~LatestPreview();
    LatestPreview(const LatestPreview&) = delete;
    LatestPreview& operator=(const LatestPreview&) = delete;

    // Supersedes every earlier request; `shown` gets this file's preview on the GUI thread unless another
    // request or a cancel() came first, or `context` is gone.
    void request(const QString& path, QObject* context, std::function<void(const EntryPreview&)> shown);
    // Supersedes every request made so far (the panel closed or shows another group).
    void cancel();

private:
    Decode decode_;
    std::shared_ptr<std::atomic<quint64>> latest_;
    tolvane::SerialQueue worker_;
};

} // namespace mavrel::resultsui
