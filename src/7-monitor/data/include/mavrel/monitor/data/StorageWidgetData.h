#pragma once
// The storage widget's live tree: one drive entry per drive, whose children are the entries of the volumes shown
// under it (to any depth). Every entry keeps a bounded history of space readings; a drive's also carry health.
#include "mavrel/monitor/data/WidgetData.h"
#include "mavrel/storage/DiskClasses.h"
#include "mavrel/storage/DiskVocabulary.h"

namespace mavrel {

class DiskWidgetData;
using DiskWidgetDataPtr = std::shared_ptr<DiskWidgetData>;

// A space reading of a volume.
struct DiskWidgetReading {
    std::optional<DiskSpace> value;
    double timestamp = 0;
    double id() const { return timestamp; }
    bool operator==(const DiskWidgetReading&) const = default;
};

// A space and health reading of a drive.
struct StorageWidgetReading {
    std::optional<DiskSpace> value;
    std::optional<int64_t> health; // whole percent
    double timestamp = 0;
    double id() const { return timestamp; }
    bool operator==(const StorageWidgetReading&) const = default;
};

namespace detail {
std::optional<QString> wholePercentText(std::optional<float> fraction);
std::map<QString, DiskWidgetDataPtr> childrenById(const std::vector<DiskWidgetDataPtr>& children);
} // namespace detail

// An entry of the tree: its children in the creator's order, and the same children by id.
template <class R>
class DiskTreeData : public WidgetHistoryData<R> {
public:
    const std::vector<DiskWidgetDataPtr>& children() const { return children_.get(); }
    void setChildren(std::vector<DiskWidgetDataPtr> children) { children_.set(*this, std::move(children)); }
    tolvane::Publisher<std::vector<DiskWidgetDataPtr>> childrenPublisher() const { return children_.publisher(); }
    // Built once at creation; a later child with the same id wins.
    std::map<QString, DiskWidgetDataPtr> mappedChildren;

    // The used share of the newest space reading.
    std::optional<float> fraction() const
    {
        const R* n = this->newest();
        if (!n || !n->value)
            return std::nullopt;
        return n->value->fraction;
    }
    std::optional<QString> formattedFraction() const { return detail::wholePercentText(fraction()); }

protected:
    DiskTreeData(WidgetStatistic statistic, std::optional<QString> title, std::optional<QString> shortTitle, QString identifier,
                 std::vector<R> readings, std::optional<QImage> icon, std::vector<DiskWidgetDataPtr> children)
        : WidgetHistoryData<R>(statistic, std::move(title), std::move(shortTitle), std::move(identifier), std::move(readings), std::move(icon)),
          mappedChildren(detail::childrenById(children)),
          children_(std::move(children))
    {
    }

private:
    AnnouncedField<std::vector<DiskWidgetDataPtr>> children_;
};

// A volume (partition, container or volume) under a drive. Volumes are never cleared by the monitor; clearing
// one empties its own history only.
class DiskWidgetData final : public DiskTreeData<DiskWidgetReading> {
public:
    static DiskWidgetDataPtr create(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                                    std::optional<QImage> icon, QString identifier, std::vector<DiskWidgetDataPtr> children);

    // "<available bytes> available"; "- available" without a measured value.
    QString formattedValue() const;

private:
    using DiskTreeData::DiskTreeData;
};

// A drive, with its volumes as children; its short title is "SSD" or "HDD" by drive type. Clearing it leaves
// its volumes' histories as they are.
class StorageWidgetData final : public DiskTreeData<StorageWidgetReading> {
public:
    static std::shared_ptr<StorageWidgetData> create(WidgetStatistic statistic, std::optional<QString> title,
                                                     std::vector<Reading> readings, std::optional<QImage> icon, QString identifier,
                                                     Drive::DriveType driveType, std::vector<DiskWidgetDataPtr> children);

    Drive::DriveType driveType() const { return driveType_.get(); }
    void setDriveType(Drive::DriveType t) { driveType_.set(*this, t); }
    tolvane::Publisher<Drive::DriveType> driveTypePublisher() const { return driveType_.publisher(); }

    std::optional<int64_t> health() const;
    std::optional<QString> formattedHealth() const;
    // The available bytes in the statistic's format, then " available".
    std::optional<QString> formattedValue() const;
    // The used fraction in the statistic's compact format.
    std::optional<QString> compactFormattedValue() const;

private:
    StorageWidgetData(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                      std::optional<QImage> icon, QString identifier, Drive::DriveType driveType,
                      std::vector<DiskWidgetDataPtr> children);

    AnnouncedField<Drive::DriveType> driveType_;
};

} // namespace mavrel
