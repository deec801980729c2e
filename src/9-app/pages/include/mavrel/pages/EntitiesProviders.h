#pragma once
// The providers of the hardware pages shown as collection screens, one class per page: the sections it builds,
// the announcements that rebuild it, and what it shows once its subject has gone.
#include "mavrel/pages/HardwarePages.h"

#include <map>
#include <memory>

namespace mavrel::pages {

// The dashboard: the machine's header and the wall of cards, rebuilt by the dashboard services' reports.
class DashboardProvider final : public SourceProvider {
public:
    explicit DashboardProvider(HardwareSource& source);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;
    bool wants(const std::set<int>& services, bool devicesChanged) const override;
};

// Temperatures and fans; a fan keeps its turning view across rebuilds.
class CoolingEntitiesProvider final : public SourceProvider {
public:
    explicit CoolingEntitiesProvider(HardwareSource& source);
    // The widget the fan views live in: those made so far and those made later.
    void setFanViewParent(QWidget* page);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;
    bool wants(const std::set<int>& services, bool devicesChanged) const override;
    void willBuild(const MachineState& state) override;

private:
    std::map<QString, QPointer<ui::FanView>> fanViews_;
    QPointer<QWidget> fanViewParent_;
};

// The battery; a machine without one says so.
class PowerEntitiesProvider final : public SourceProvider {
public:
    explicit PowerEntitiesProvider(HardwareSource& source);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;
    bool wants(const std::set<int>& services, bool devicesChanged) const override;
    std::optional<QString> missingText(const MachineState& state) const override;
};

// One disk: its facts and its contents.
class DiskEntitiesProvider final : public SourceProvider {
public:
    DiskEntitiesProvider(HardwareSource& source, QString diskId, PageNavigator navigator);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;
    std::optional<QString> missingText(const MachineState& state) const override;

private:
    QString diskId_;
    PageNavigator navigator_;
};

// One drive's health report.
class DiskHealthProvider final : public SourceProvider {
public:
    DiskHealthProvider(HardwareSource& source, QString driveId);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;
    bool wants(const std::set<int>& services, bool devicesChanged) const override;
    std::optional<QString> missingText(const MachineState& state) const override;

private:
    QString driveId_;
};

// One graphics processor.
class GPUEntitiesProvider final : public SourceProvider {
public:
    GPUEntitiesProvider(HardwareSource& source, uint64_t deviceId, PageNavigator navigator);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;
    bool wants(const std::set<int>& services, bool devicesChanged) const override;
    std::optional<QString> missingText(const MachineState& state) const override;

private:
    uint64_t deviceId_;
    PageNavigator navigator_;
};

// One display.
class DisplayEntitiesProvider final : public SourceProvider {
public:
    DisplayEntitiesProvider(HardwareSource& source, uint32_t displayId);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;
    std::optional<QString> missingText(const MachineState& state) const override;

private:
    uint32_t displayId_;
};

// The drives as cards, internal then external.
class StorageEntitiesProvider final : public SourceProvider {
public:
    StorageEntitiesProvider(HardwareSource& source, PageNavigator navigator);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;

private:
    PageNavigator navigator_;
};

// The graphics processors and the displays as cards.
class GraphicsEntitiesProvider final : public SourceProvider {
public:
    GraphicsEntitiesProvider(HardwareSource& source, PageNavigator navigator);

protected:
    std::vector<ui::SectionPtr> sections(const MachineState& state) override;

private:
    PageNavigator navigator_;
};

} // namespace mavrel::pages
