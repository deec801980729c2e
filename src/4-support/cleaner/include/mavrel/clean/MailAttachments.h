#pragma once
// What the mail client has saved: everything in its downloads folder, and the attachment files in the
// message-store folder of every mail account. The accounts come from a source the caller gives (the accounts
// database is read elsewhere, or a fixture); an account identifier names a store folder, so one that could leave
// the store ("/", "..", empty, a leading ".") is refused.
#include <mavrel/filescan/ScanProcedures.h>

#include <functional>

namespace mavrel::clean {

struct MailAccount {
    QString name;
    QStringList identifiers;
};

struct MailAttachmentsScanItem {
    QString name;
    std::vector<filescan::FileNode::Ptr> files;
};

struct MailAttachmentsOutput {
    std::vector<MailAttachmentsScanItem> attachments;
    std::vector<filescan::FileNode::Ptr> downloads;
    filescan::ScanGaps gaps; // what the scans of the downloads and the stores left out
};

using MailAccountsSource = std::function<std::vector<MailAccount>()>;

// The mail client's folders below a home folder.
QString mailDownloadsFolder(const QString& home);
QString mailStoreRoot(const QString& home);
// The store folder of an account identifier; none when the identifier is refused.
std::optional<QString> mailStoreFolder(const QString& home, const QString& identifier);

class MailAttachmentsProcedure : public ops::OutputGroup<MailAttachmentsOutput, ops::GroupProcedure> {
public:
    static std::shared_ptr<MailAttachmentsProcedure> make(QString home, MailAccountsSource accounts);

private:
    void scanDownloads();
    void scanAccounts();

    QString home_;
    MailAccountsSource source_;
    std::vector<MailAccount> accounts_;
    std::vector<filescan::FileNode::Ptr> downloads_;
    filescan::ScanGaps gaps_; // the steps run one at a time
    std::vector<std::pair<QString, std::vector<filescan::FileNode::Ptr>>> results_; // by account name, first-seen order
};

} // namespace mavrel::clean
