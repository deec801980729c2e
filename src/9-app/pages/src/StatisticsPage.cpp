/*
 * Shows the charts of one device while it is present and a not-found view once it is not. A
 * stacked layout holds both views and gone_ chooses between them: it is set when no provider was
 * passed in or when present_ denies the device, and nothing here clears it, so a page that has
 * lost its device stays on the not-found view. The source is listened to between showEvent and
 * hideEvent.
 */
#include "mavrel/pages/StatisticsPage.h"

#include "mavrel/ui/views/InfoTable.h"

#include <QListWidget>
#include <QStackedLayout>

namespace mavrel::pages {

DeviceStatisticsPage::DeviceStatisticsPage(HardwareSource& source, std::unique_ptr<SourceStatisticsProvider> provider, Present present,
                                           QString notFound, QWidget* parent)
    : QWidget(parent), source_(&source), present_(std::move(present)), stack_(new QStackedLayout(this)),
      viewer_(new screens::StatisticsViewerViewController(this))
{
    auto* empty = new ui::EmptyStateView(this);
    empty->setup(ui::EmptyStateView::Model(std::move(notFound), QStringLiteral(" ")));
    notFound_ = empty;
    stack_->addWidget(viewer_);
    stack_->addWidget(notFound_);
    // Noted before the move below, which leaves provider empty by the time gone_ is set.
    const bool hasProvider = bool(provider);
    if (provider) {
        viewer_->setProvider(std::move(provider));
        // The first statistic is charted at once; the user adds others from the list.
        if (viewer_->tableView()->count() > 0)
            viewer_->tableView()->item(0)->setSelected(true);
    }
    gone_ = !hasProvider;
    stack_->setCurrentWidget(gone_ ? notFound_ : static_cast<QWidget*>(viewer_));
}

DeviceStatisticsPage::~DeviceStatisticsPage() { QObject::disconnect(connection_); }

SourceStatisticsProvider* DeviceStatisticsPage::provider() const
{
    return static_cast<SourceStatisticsProvider*>(viewer_->provider());
}

void DeviceStatisticsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Checked before connecting, because a device that went while the page was hidden was not
    // reported to it.
    checkPresence();
    QObject::disconnect(connection_);
    if (source_)
        connection_ = connect(source_, &HardwareSource::changed, this, [this](const std::set<int>&, bool devices) {
            if (devices)
                checkPresence();
        });
}

void DeviceStatisticsPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    QObject::disconnect(connection_);
    connection_ = {};
}

void DeviceStatisticsPage::checkPresence()
{
    // Without a source or a presence test the device counts as still there.
    if (gone_ || !source_ || !present_ || present_(source_->state()))
        return;
    // The device has gone: its charts go with it, and the viewer stops listening.
    gone_ = true;
    if (auto* p = provider())
        p->stopUpdating();
    stack_->setCurrentWidget(notFound_);
    viewer_->hide();
}

} // namespace mavrel::pages
