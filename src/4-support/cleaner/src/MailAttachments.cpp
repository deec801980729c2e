#include "mavrel/clean/MailAttachments.h"

#include <mavrel/operations/AsyncProcedure.h>
#include <tolvane/Log.h>

#include <QDir>

namespace mavrel::clean {

using filescan::FileNode;

QString mailDownloadsFolder(const QString& home)
{
    return home + QStringLiteral("/Library/Containers/com.apple.mail/Data/Library/Mail Downloads");
}

QString mailStoreRoot(const QString& home)
{
    return home + QStringLiteral("/Library/Mail/V8");
}

std::optional<QString> mailStoreFolder(const QString& home, const QString& identifier)
{
    if (identifier.isEmpty() || identifier.size() > 255 || identifier.startsWith(QLatin1Char('.')) || identifier.contains(QLatin1Char('/'))
        || identifier.contains(QChar(0)) || identifier.contains(QLatin1String("..")))
        return std::nullopt;
    const QString root = mailStoreRoot(home);
    const QString folder = QDir::cleanPath(root + QLatin1Char('/') + identifier);
    // One level below the store, whatever the identifier held.
    if (!folder.startsWith(root + QLatin1Char('/')) || folder.mid(root.size() + 1).contains(QLatin1Char('/')))
        return std::nullopt;
    return folder;
}

std::shared_ptr<MailAttachmentsProcedure> MailAttachmentsProcedure::make(QString home, MailAccountsSource accounts)
{
    auto p = std::make_shared<MailAttachmentsProcedure>();
    p->name = QStringLiteral("MailAttachmentsProcedure");
    p->home_ = std::move(home);
    p->source_ = std::move(accounts);
    p->setMaxConcurrentChildren(1);
    std::weak_ptr<MailAttachmentsProcedure> weak = p;
    p->addChild(std::make_shared<ops::AsyncProcedure>(false, [weak](ops::AsyncProcedure& self) {
        if (auto proc = weak.lock()) {
            proc->accounts_ = proc->source_ ? proc->source_() : std::vector<MailAccount>{};
            proc->scanDownloads();
        }
        self.finish();
    }));
    return p;
}

void MailAttachmentsProcedure::scanDownloads()
{
    auto scan = filescan::SimpleFileScanProcedure::make(mailDownloadsFolder(home_), {filescan::FileCollectorOption::filesIgnoringDsStore}, 10);
    std::weak_ptr<MailAttachmentsProcedure> weak = std::static_pointer_cast<MailAttachmentsProcedure>(shared_from_this());
    std::weak_ptr<filescan::SimpleFileScanProcedure> scanned = scan;
    auto result = ops::resultProcessingProcedure(scan, [weak, scanned](const filescan::FilesByCollector& found) {
        if (auto self = weak.lock()) {
            self->downloads_ = found.value(QStringLiteral("filesIgnoringDsStore"));
            if (auto s = scanned.lock())
                self->gaps_ += s->gaps();
            self->scanAccounts();
        }
    });
    addChildren({scan, result});
}

void MailAttachmentsProcedure::scanAccounts()
{
    std::weak_ptr<MailAttachmentsProcedure> weak = std::static_pointer_cast<MailAttachmentsProcedure>(shared_from_this());
    std::vector<ops::Procedure::Ptr> scans;
    for (const MailAccount& account : accounts_) {
        for (const QString& identifier : account.identifiers) {
            const auto folder = mailStoreFolder(home_, identifier);
            if (!folder) {
                logWarn(QStringLiteral("Refused the mail store identifier of account ") + account.name);
                continue;
            }
            logInfo(QStringLiteral("Scanning for mail attachments for account ") + account.name + QStringLiteral(", identifier ") + identifier + QStringLiteral("..."));
            auto collector = std::make_shared<filescan::MailAttachmentCollector>();
            filescan::DiskScanSettings settings;
            settings.depthLimit = 15;
            auto scan = std::make_shared<filescan::FileScanProcedure>(*folder, std::vector<std::shared_ptr<filescan::FileCollector>>{collector}, settings);
            const QString name = account.name;
            auto result = ops::resultProcessingProcedure(scan, [weak, collector, name](const filescan::DiskScanResult& scanned) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->gaps_ += scanned.gaps;
                auto it = std::find_if(self->results_.begin(), self->results_.end(), [&](const auto& r) { return r.first == name; });
                if (it == self->results_.end())
                    it = self->results_.insert(self->results_.end(), {name, {}});
                const auto files = collector->files();
                it->second.insert(it->second.end(), files.begin(), files.end());
            });
            auto group = std::make_shared<ops::GroupProcedure>(std::vector<ops::Procedure::Ptr>{scan, result});
            group->setMaxConcurrentChildren(1);
            scans.push_back(group);
        }
    }
    auto done = ops::BlockProcedure::make([weak](ops::BlockProcedure& self) {
        if (auto proc = weak.lock()) {
            MailAttachmentsOutput out;
            for (const auto& [name, files] : proc->results_)
                out.attachments.push_back({name, files});
            out.downloads = proc->downloads_;
            out.gaps = proc->gaps_;
            proc->setOutput(std::move(out));
        }
        self.finish();
    });
    for (const auto& s : scans)
        done->addDependency(s);
    scans.push_back(done);
    addChildren(scans);
}

} // namespace mavrel::clean
