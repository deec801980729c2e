#include "mavrel/cleanui/CleanResultsScreen.h"

#include "CleanRows.h"

#include <mavrel/strings/Localized.h>
#include <mavrel/ui/collection/Screens.h>
#include <mavrel/ui/collection/SectionLayouts.h>
#include <tolvane/SharedFormatters.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mavrel::cleanui {

namespace {

QString cleanBytes(quint64 bytes)
{
    return tolvane::formatters::fileBytes().string(static_cast<qint64>(std::min<quint64>(bytes, std::numeric_limits<qint64>::max())));
}

QString cleanItemIcon(const clean::CleanScanItem& item)
{
    if (!item.iconName().isEmpty())
        return item.iconName();
    if (!item.file())
        return QStringLiteral("folder");
    if (item.file()->isDirectory())
        return QStringLiteral("folder");
    static const QMimeDatabase mimeDatabase;
    return mimeDatabase.mimeTypeForFile(item.file()->path(), QMimeDatabase::MatchExtension).iconName();
}

} // namespace

// One section per group: the group's row, then its items when it is open.
class CleanResultsProvider : public ui::CollectionEntitiesProvider {
public:
    CleanResultsProvider(CleanerSession& session, QSet<QString>& expanded, std::function<void()> changed)
        : session_(session), expanded_(expanded), changed_(std::move(changed))
    {
        identifier = QStringLiteral("clean");
        selectionStyle = SelectionStyle::none;
    }

    QWidget* emptyView() override
    {
        auto* l = new QLabel(session_.isScanning() ? QString() : Localized::cleanNewScan());
        l->setAlignment(Qt::AlignCenter);
        l->setEnabled(false);
        return l;
    }

    std::optional<std::vector<ui::SectionPtr>> collectionViewSections() override
    {
        const auto& results = session_.results();
        if (!results || session_.isScanning())
            return std::vector<ui::SectionPtr>{};
        std::vector<ui::SectionPtr> sections;
        const auto layout = std::make_shared<ui::FullWidthLayout>(std::nullopt, false, ui::DirectionalInsets{0, 12, 0, 12}, 0, 0.0);
        for (size_t g = 0; g < results->groups().size(); ++g)
            sections.push_back(std::make_shared<ui::CollectionViewSection>(clean::rawValue(results->groups()[g].group), rows(g), layout));
        return sections;
    }

private:
    // A row's identifier carries what it shows, so that a changed row is set up again (the kit keeps rows whose
    // identifier stays). The callbacks find their group and item by identity, never by a position that a
    // deletion may have shifted.
    std::vector<ui::CellModelPtr> rows(size_t g)
    {
        const auto& group = session_.results()->groups()[g];
        const clean::CleanScanGroup groupId = group.group;
        const QString raw = clean::rawValue(groupId);
        const bool open = expanded_.contains(raw);
        std::vector<ui::CellModelPtr> out;
        CleanGroupRowView::Data data{clean::localizedName(groupId), QString::number(group.entries.size()), cleanBytes(group.size()),
                                     clean::groupIconName(groupId), group.checkState(), open, !group.entries.empty()};
        ui::CellOptions<CleanGroupRowView> options;
        options.identifier = QStringLiteral("%1#%2#%3#%4").arg(raw).arg(data.checkState).arg(open).arg(group.size());
        options.itemIsSelectable = false;
        options.configurator = [this, groupId, raw](ui::CollectionView&, CleanGroupRowView& row, const ui::CollectionViewCellModel&) {
            row.toggled = [this, groupId](bool on) {
                if (auto* r = session_.mutableResults()) {
                    for (size_t i = 0; i < r->groups().size(); ++i) {
                        if (r->groups()[i].group == groupId)
                            r->setGroupChecked(i, on);
                    }
                }
                session_.notifyChecksChanged();
            };
            row.expandToggled = [this, raw] {
                if (!expanded_.remove(raw))
                    expanded_.insert(raw);
                changed_();
            };
        };
        out.push_back(ui::CollectionViewCellModel::make<CleanGroupRowView>(data, options));
        if (!open)
            return out;
        for (const auto& entry : group.entries) {
            const auto& item = *entry.item;
            const QString path = item.file() ? item.file()->path() : QString();
            CleanItemRowView::Data row{item.name().value_or(Localized::generalUnknown()), cleanBytes(item.size()),
                                       path.isEmpty() ? item.deletionPaths().join(QLatin1Char('\n')) : path, cleanItemIcon(item), entry.checked};
            ui::CellOptions<CleanItemRowView> itemOptions;
            itemOptions.identifier = QStringLiteral("%1/%2#%3#%4").arg(raw, path.isEmpty() ? row.title : path).arg(entry.checked).arg(item.size());
            itemOptions.itemIsSelectable = false;
            std::weak_ptr<clean::CleanScanItem> weakItem = entry.item;
            itemOptions.configurator = [this, groupId, weakItem](ui::CollectionView&, CleanItemRowView& view, const ui::CollectionViewCellModel&) {
                view.toggled = [this, groupId, weakItem](bool on) {
                    auto* r = session_.mutableResults();
                    auto target = weakItem.lock();
                    if (!r || !target)
                        return;
                    for (size_t i = 0; i < r->groups().size(); ++i) {
                        if (r->groups()[i].group != groupId)
                            continue;
                        for (size_t e = 0; e < r->groups()[i].entries.size(); ++e) {
                            if (r->groups()[i].entries[e].item == target)
                                r->setChecked(i, e, on);
                        }
                    }
                    session_.notifyChecksChanged();
                };
            };
            out.push_back(ui::CollectionViewCellModel::make<CleanItemRowView>(row, itemOptions));
        }
        return out;
    }

    CleanerSession& session_;
    QSet<QString>& expanded_;
    std::function<void()> changed_;
};

CleanResultsScreen::CleanResultsScreen(CleanerSession& session, QWidget* parent) : QWidget(parent), session_(session)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    QFont f = status_->font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    f.setBold(true);
    status_->setFont(f);
    detail_ = new QLabel(this);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setEnabled(false);
    // A deep folder path must not widen the page.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(6);
    auto* head = new QVBoxLayout;
    head->setContentsMargins(20, 8, 20, 0);
    head->addWidget(status_);
    head->addWidget(detail_);
    head->addWidget(bar_);
    l->addLayout(head);
    list_ = new ui::CollectionEntitiesScreen(this);
    l->addWidget(list_, 1);
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(20, 6, 20, 12);
    scan_ = new QPushButton(this);
    delete_ = new QPushButton(this);
    delete_->setDefault(true);
    foot->addWidget(scan_);
    foot->addStretch(1);
    foot->addWidget(delete_);
    l->addLayout(foot);

    provider_ = std::make_shared<CleanResultsProvider>(session_, expanded_, [this] { refresh(); });
    list_->setEntitiesProvider(provider_);
    connect(scan_, &QPushButton::clicked, this, [this] {
        if (session_.isScanning()) {
            session_.stopScan();
        } else {
            session_.clearResults();
            session_.startScan();
        }
    });
    connect(delete_, &QPushButton::clicked, this, &CleanResultsScreen::askAndDelete);
    connect(&session_, &CleanerSession::scanningChanged, this, &CleanResultsScreen::refresh);
    connect(&session_, &CleanerSession::resultsChanged, this, &CleanResultsScreen::refresh);
    connect(&session_, &CleanerSession::progressChanged, this, &CleanResultsScreen::refreshProgress);
    connect(&session_, &CleanerSession::deletionFinished, this, &CleanResultsScreen::showReport);
    if (!session_.results() && !session_.isScanning())
        session_.startScan();
    refresh();
}

CleanResultsScreen::~CleanResultsScreen() = default;

void CleanResultsScreen::setExpanded(const QString& groupRaw, bool expanded)
{
    if (expanded)
        expanded_.insert(groupRaw);
    else
        expanded_.remove(groupRaw);
    refresh();
}

void CleanResultsScreen::refresh()
{
    const bool scanning = session_.isScanning();
    scan_->setText(scanning ? Localized::generalCancel() : Localized::cleanNewScan());
    scan_->setEnabled(!session_.isDeleting());
    bar_->setVisible(scanning);
    const auto& results = session_.results();
    const int checked = results ? results->checkedCount() : 0;
    delete_->setText(Localized::generalDeleteItems(checked));
    // Nothing checked, nothing to confirm.
    delete_->setEnabled(!scanning && !session_.isDeleting() && results && results->canConfirm());
    if (scanning) {
        refreshProgress();
    } else if (results) {
        status_->setText(cleanBytes(results->totalSize()));
        detail_->setText(Localized::generalSizeSelected(cleanBytes(results->checkedSize())));
    } else {
        status_->setText(Localized::cleanTitle());
        detail_->clear();
    }
    provider_->reload(false);
}

void CleanResultsScreen::refreshProgress()
{
    if (!session_.isScanning())
        return;
    const auto& p = session_.progress();
    status_->setText(session_.message().isEmpty() ? Localized::cleanScanning() : session_.message());
    // Items and bytes found so far, and the folder being read.
    const QString text = QStringLiteral("%1 · %2 · %3").arg(QLocale().toString(p.items), cleanBytes(static_cast<quint64>(std::max<qint64>(0, p.bytes))), p.folder);
    detail_->setText(detail_->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(200, width() - 40)));
    bar_->setValue(static_cast<int>(std::clamp(session_.fraction(), 0.0, 1.0) * 1000));
}

void CleanResultsScreen::askAndDelete()
{
    const auto& results = session_.results();
    if (!results || !results->canConfirm())
        return;
    const int n = results->checkedCount();
    const QString size = cleanBytes(results->checkedSize());
    bool yes = false;
    if (confirm) {
        yes = confirm(n, size);
    } else {
        QMessageBox box(QMessageBox::Information, Localized::generalConfirmDeleteItemsTitle(n), Localized::generalActionIrreversible(), QMessageBox::NoButton, this);
        auto* del = box.addButton(Localized::generalDeleteItems(n), QMessageBox::DestructiveRole);
        box.addButton(Localized::generalCancel(), QMessageBox::RejectRole);
        box.exec();
        yes = box.clickedButton() == del;
    }
    if (!yes)
        return;
    session_.deleteChecked();
    refresh();
}

void CleanResultsScreen::showReport(const clean::DeletionReport& report)
{
    if (report.failed.empty())
        return;
    QStringList lines;
    for (const auto& [path, why] : report.failed) {
        if (lines.size() == 20) {
            lines << QStringLiteral("…");
            break;
        }
        lines << path + QStringLiteral(": ") + why;
    }
    QMessageBox box(QMessageBox::Warning, Localized::cleanDeleteFailTitle(), Localized::cleanDeleteFailMessage(static_cast<qint64>(report.failed.size())),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(lines.join(QLatin1Char('\n')));
    if (!confirm) // tests answer questions themselves and see no alerts
        box.exec();
}

} // namespace mavrel::cleanui
