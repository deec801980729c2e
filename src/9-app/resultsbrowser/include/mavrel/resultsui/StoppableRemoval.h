#pragma once
// The removers a deletion started from the results uses while it runs as an owned background task: once the task
// is cancelled (the program quits), every path not yet removed fails with "Cancelled" instead of being removed, a
// folder being removed stops at its next entry and a daemon call is left at once, so the task ends soon and
// joining it never holds the quit for the rest of the selection or for the daemon.
#include <mavrel/clean/CleanDeletion.h>

#include <atomic>
#include <vector>

namespace mavrel::resultsui {

inline QString cancelledRemovalText() { return QStringLiteral("Cancelled"); }

// An empty `removeOwn` stands for the platform's removal, which then also stops part way through a large folder.
inline clean::OwnFileRemover stoppable(clean::OwnFileRemover removeOwn, const std::atomic<bool>& cancelled)
{
    return [removeOwn = std::move(removeOwn), &cancelled](const QString& path, const platform::RemovalRules& rules) -> platform::RemovalResult {
        if (cancelled.load())
            return {false, cancelledRemovalText()};
        if (removeOwn)
            return removeOwn(path, rules);
        platform::RemovalRules stopping = rules;
        stopping.stop = [&cancelled] { return cancelled.load(); };
        return platform::removeItemWith(path, stopping);
    };
}

class StoppableSystemRemover : public clean::SystemFileRemover {
public:
    // `inner` may be null (no daemon); it is passed on as it is then.
    StoppableSystemRemover(clean::SystemFileRemover* inner, const std::atomic<bool>& cancelled) : inner_(inner), cancelled_(cancelled) {}
    clean::SystemFileRemover* orNull() { return inner_ ? this : nullptr; }
    // The stop reaches the daemon's client, which looks at it between requests and while it waits for an answer.
    clean::SystemRemovalAnswers deleteFiles(const QStringList& paths, const std::atomic<bool>*) override
    {
        if (cancelled_.load())
            return {{}, cancelledRemovalText()};
        return inner_->deleteFiles(paths, &cancelled_);
    }

private:
    clean::SystemFileRemover* inner_;
    const std::atomic<bool>& cancelled_;
};

} // namespace mavrel::resultsui
