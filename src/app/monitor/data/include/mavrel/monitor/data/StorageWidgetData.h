#pragma once
// The storage widget's live tree: one drive entry per drive, whose children are the entries of the volumes shown
// under it (to any depth). Every entry keeps a bounded history of space readings; a drive's also carry health.
#include "mavrel/monitor/data/WidgetData.h"
#include "mavrel/storage/DiskClasses.h"
#include "mavrel/storage/DiskVocabulary.h"

namespace mavrel {

class DiskWidgetData;
using DiskWidgetDataPtr = std::shared_ptr<DiskWidgetData>;

// A volume (partition, container or volume) under a drive.
class DiskWidgetData final : public WidgetData {
public:
    struct Reading {
        std::optional<DiskSpace> value;
        double timestamp = 0;
        double id() const { return timestamp; }
        bool operator==(const Reading&) const = default;
    };

    static DiskWidgetDataPtr create(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                                    std::optional<QImage> icon, QString identifier, std::vector<DiskWidgetDataPtr> children);

    const std::vector<DiskWidgetDataPtr>& children() const { return children_.get(); }
    void setChildren(std::vector<DiskWidgetDataPtr> children) { children_.set(*this, std::move(children)); }
    tolvane::Publisher<std::vector<DiskWidgetDataPtr>> childrenPublisher() const { return children_.publisher(); }
    // The children by id, built once at creation (a later child with the same id wins).
    std::map<QString, DiskWidgetDataPtr> mappedChildren;
    const std::optional<QImage>& icon() const { return icon_.get(); }
    void setIcon(std::optional<QImage> icon) { icon_.set(*this, std::move(icon)); }
    tolvane::Publisher<std::optional<QImage>> iconPublisher() const { return icon_.publisher(); }

    const std::vector<Reading>& readings() const { return history_.elements; }
    std::optional<Reading> lastReading() const { return history_.last(); }
    std::optional<float> fraction() const;
    std::optional<QString> formattedFraction() const;
    // "<available bytes> available"; "- available" without a measured value.
    QString formattedValue() const;

    void update(Reading reading);
    // Volumes are never cleared by the monitor; clearing one empties its own history only.
    void clear() override;

private:
    DiskWidgetData(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                   std::optional<QImage> icon, QString identifier, std::vector<DiskWidgetDataPtr> children);

    AnnouncedField<std::vector<DiskWidgetDataPtr>> children_;
    AnnouncedField<std::optional<QImage>> icon_;
    CappedCollection<Reading> history_;
};

// A drive, with its volumes as children; its short title is "SSD" or "HDD" by drive type.
class StorageWidgetData final : public WidgetData {
public:
    struct Reading {
        std::optional<DiskSpace> value;
        std::optional<int64_t> health; // whole percent
        double timestamp = 0;
        double id() const { return timestamp; }
        bool operator==(const Reading&) const = default;
    };

    static std::shared_ptr<StorageWidgetData> create(WidgetStatistic statistic, std::optional<QString> title,
                                                     std::vector<Reading> readings, std::optional<QImage> icon, QString identifier,
                                                     Drive::DriveType driveType, std::vector<DiskWidgetDataPtr> children);

    const std::vector<DiskWidgetDataPtr>& children() const { return children_.get(); }
    void setChildren(std::vector<DiskWidgetDataPtr> children) { children_.set(*this, std::move(children)); }
    tolvane::Publisher<std::vector<DiskWidgetDataPtr>> childrenPublisher() const { return children_.publisher(); }
    std::map<QString, DiskWidgetDataPtr> mappedChildren;
    const std::optional<QImage>& icon() const { return icon_.get(); }
    void setIcon(std::optional<QImage> icon) { icon_.set(*this, std::move(icon)); }
    tolvane::Publisher<std::optional<QImage>> iconPublisher() const { return icon_.publisher(); }
    Drive::DriveType driveType() const { return driveType_.get(); }
    void setDriveType(Drive::DriveType t) { driveType_.set(*this, t); }
    tolvane::Publisher<Drive::DriveType> driveTypePublisher() const { return driveType_.publisher(); }

    const std::vector<Reading>& readings() const { return history_.elements; }
    std::optional<Reading> lastReading() const { return history_.last(); }
    std::optional<float> fraction() const;
    std::optional<QString> formattedFraction() const;
    std::optional<int64_t> health() const;
    std::optional<QString> formattedHealth() const;
    // The available bytes in the statistic's format, then " available".
    std::optional<QString> formattedValue() const;
    // The used fraction in the statistic's compact format.
    std::optional<QString> compactFormattedValue() const;

    void update(Reading reading);
    // Empties the drive's own history; its volumes keep theirs.
    void clear() override;

private:
    StorageWidgetData(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                      std::optional<QImage> icon, QString identifier, Drive::DriveType driveType,
                      std::vector<DiskWidgetDataPtr> children);

    AnnouncedField<std::vector<DiskWidgetDataPtr>> children_;
    AnnouncedField<std::optional<QImage>> icon_;
    AnnouncedField<Drive::DriveType> driveType_;
    CappedCollection<Reading> history_;
};

} // namespace mavrel
