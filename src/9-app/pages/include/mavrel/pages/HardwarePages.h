#pragma once
// The hardware pages the shell shows for its routes: each is a collection screen whose provider builds its
// sections from the source's state. A page follows the source's announcements only while it is shown; a page
// whose device has gone shows why instead of old figures.
#include "mavrel/pages/MachineState.h"
#include "mavrel/pages/Sections.h"
#include "mavrel/ui/collection/Screens.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <set>

namespace mavrel::pages {

// The provider all hardware pages share: it builds the page's sections from the source's state and follows the
// source's announcements while the page is shown. Each page's provider (EntitiesProviders.h) says which sections,
// which announcements rebuild them, and what is shown in place of a page whose subject is gone.
class SourceProvider : public ui::CollectionEntitiesProvider {
public:
    explicit SourceProvider(HardwareSource& source);
    ~SourceProvider() override;

    void refreshData() override;
    void cancelLoading() override;
    QWidget* emptyView() override;
    std::optional<std::vector<ui::SectionPtr>> collectionViewSections() override;

    bool isListening() const { return bool(connection_); }
    int buildCount() const { return builds_; }
    // The empty page's texts (title, description) when there is nothing to show but the subject is there.
    std::pair<QString, QString> emptyTexts;

protected:
    virtual std::vector<ui::SectionPtr> sections(const MachineState& state) = 0;
    // Whether an announcement rebuilds the page; by default only a change of the devices does.
    virtual bool wants(const std::set<int>& services, bool devicesChanged) const;
    // The text shown in place of the page when its subject is gone; none while it is there.
    virtual std::optional<QString> missingText(const MachineState& state) const;
    // Called before each build that goes ahead, e.g. to keep per-device views.
    virtual void willBuild(const MachineState&) {}

private:
    QPointer<HardwareSource> source_;
    QMetaObject::Connection connection_;
    std::optional<QString> missingText_;
    int builds_ = 0;
};

class HardwarePages {
public:
    HardwarePages(HardwareSource& source, PageNavigator navigator);

    QWidget* dashboard() const;
    QWidget* cooling() const;
    QWidget* battery() const;
    QWidget* storage() const;
    QWidget* graphics() const;
    QWidget* disk(const QString& diskId) const;
    QWidget* diskHealth(const QString& driveId) const;
    QWidget* diskStatistics(const QString& driveId) const;
    QWidget* gpu(uint64_t deviceId) const;
    QWidget* gpuStatistics(uint64_t deviceId) const;
    QWidget* display(uint32_t displayId) const;
    // The same devices as collection screens of cards (drives; graphics processors and displays).
    QWidget* storageList() const;
    QWidget* graphicsList() const;

    HardwareSource& source() const { return *source_; }

private:
    static QWidget* screen(std::shared_ptr<SourceProvider> provider);
    QPointer<HardwareSource> source_;
    PageNavigator navigator_;
};

// The texts of the page whose subject is gone.
QString diskNotFoundText();
QString driveNotFoundText();
QString gpuNotFoundText();
QString displayNotFoundText();

} // namespace mavrel::pages
