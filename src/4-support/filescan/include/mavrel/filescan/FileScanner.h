#pragma once
// A search of one folder's whole subtree, bundles included, for the nodes a list of predicates accepts; the
// matches so far are reported about ten times a second and once more at the end, always on the main thread.
#include "mavrel/filescan/ScanProcedures.h"

namespace mavrel {
class RepeatingTimer;
}

namespace mavrel::filescan {

class FileScanner : public std::enable_shared_from_this<FileScanner> {
public:
    struct Callbacks {
        std::function<void(const std::vector<FileNode::Ptr>&, qint64 evaluated)> scanUpdate;
        std::function<void(const std::vector<FileNode::Ptr>&, qint64 scanned)> didFinishScanningFiles;
    };

    static std::shared_ptr<FileScanner> make(QString folder, std::vector<SearchFileCollector::Predicate> evaluators);
    ~FileScanner();

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    bool isRunning() const { return running_; }
    // A second start while running is refused (logged); a stopped search may be started again.
    void start();
    void stop();

private:
    FileScanner() = default;

    Callbacks callbacks_;
    std::atomic<bool> running_{false};
    std::atomic<quint64> search_{0};
    QString folder_;
    std::vector<SearchFileCollector::Predicate> evaluators_;
    std::shared_ptr<RepeatingTimer> updateTimer_;
    std::shared_ptr<ops::ProcedureQueue> queue_;
};

} // namespace mavrel::filescan
