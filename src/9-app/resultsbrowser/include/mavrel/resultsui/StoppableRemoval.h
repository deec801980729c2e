#pragma once
// The removers a deletion started from the results uses while it runs as an owned background task: once the task
// is cancelled (the program quits), every path not yet removed fails with "Cancelled" instead of being removed,
// so the task ends soon and joining it does not hold the quit for the rest of the selection.
#include <mavrel/clean/CleanDeletion.h>

#include <atomic>
#include <vector>

namespace mavrel::resultsui {

inline QString cancelledRemovalText() { return QStringLiteral("Cancelled"); }

inline clean::OwnFileRemover stoppable(clean::OwnFileRemover removeOwn, const std::atomic<bool>& cancelled)
{
    return [removeOwn = std::move(removeOwn), &cancelled](const QString& path, const platform::RemovalRules& rules) -> platform::RemovalResult {
        if (cancelled.load())
            return {false, cancelledRemovalText()};
        return removeOwn(path, rules);
    };
}

class StoppableSystemRemover : public clean::SystemFileRemover {
public:
    // `inner` may be null (no daemon); it is passed on as it is then.
    StoppableSystemRemover(clean::SystemFileRemover* inner, const std::atomic<bool>& cancelled) : inner_(inner), cancelled_(cancelled) {}
    clean::SystemFileRemover* orNull() { return inner_ ? this : nullptr; }
    std::vector<bool> deleteFiles(const QStringList& paths) override
    {
        if (cancelled_.load())
            return std::vector<bool>(size_t(paths.size()), false);
        return inner_->deleteFiles(paths);
    }

private:
    clean::SystemFileRemover* inner_;
    const std::atomic<bool>& cancelled_;
};

} // namespace mavrel::resultsui
