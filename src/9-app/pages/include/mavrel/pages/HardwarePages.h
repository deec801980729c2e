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

// A provider over a HardwareSource: `build` makes the sections, `wants` says which announcements rebuild them,
// `missing` gives the text shown in place of a page whose subject is gone.
class SourceProvider : public ui::CollectionEntitiesProvider {
public:
    using Build = std::function<std::vector<ui::SectionPtr>(const MachineState&)>;
    using Wants = std::function<bool(const std::set<int>& services, bool devicesChanged)>;
    using Missing = std::function<std::optional<QString>(const MachineState&)>;

    SourceProvider(HardwareSource& source, Build build, Wants wants, Missing missing = {});
    ~SourceProvider() override;

    void refreshData() override;
    void cancelLoading() override;
    QWidget* emptyView() override;
    std::optional<std::vector<ui::SectionPtr>> collectionViewSections() override;

    bool isListening() const { return bool(connection_); }
    int buildCount() const { return builds_; }
    // The empty page's texts (title, description) when there is nothing to show but the subject is there.
    std::pair<QString, QString> emptyTexts;
    std::function<void(const MachineState&)> willBuild;   // e.g. to keep per-device views

private:
    QPointer<HardwareSource> source_;
    Build build_;
    Wants wants_;
    Missing missing_;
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
    QWidget* screen(std::shared_ptr<SourceProvider> provider) const;
    QPointer<HardwareSource> source_;
    PageNavigator navigator_;
};

// The texts of the page whose subject is gone.
QString diskNotFoundText();
QString driveNotFoundText();
QString gpuNotFoundText();
QString displayNotFoundText();

} // namespace mavrel::pages
