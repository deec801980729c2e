#pragma once
// The statistics viewer of one device on a page: the device's charts while it is there, its "not found" text
// once it has gone (never its last figures).
#include "mavrel/pages/StatisticsProviders.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace mavrel::screens {
class StatisticsViewerViewController;
}

namespace mavrel::pages {

class DeviceStatisticsPage : public QWidget {
    Q_OBJECT
public:
    using Present = std::function<bool(const MachineState&)>;
    // A null provider (the device was not there when the page was made) shows `notFound` at once.
    DeviceStatisticsPage(HardwareSource& source, std::unique_ptr<SourceStatisticsProvider> provider, Present present, QString notFound,
                         QWidget* parent = nullptr);
    ~DeviceStatisticsPage() override;

    screens::StatisticsViewerViewController* viewer() const { return viewer_; }
    SourceStatisticsProvider* provider() const;
    bool showsNotFound() const { return gone_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void checkPresence();
    QPointer<HardwareSource> source_;
    Present present_;
    QStackedLayout* stack_;
    screens::StatisticsViewerViewController* viewer_;
    QWidget* notFound_;
    QMetaObject::Connection connection_;
    bool gone_ = false;
};

} // namespace mavrel::pages
