/*
 * Turns plain value models into dashboard cards. The processor, graphics and memory cards declare
 * no layout or painting of their own: they inherit one hosted view and translate their model with
 * a static deviceModel() before passing it on, for showing and for height estimates alike. The
 * battery and storage cards and the two placeholders have their own resize and paint handlers
 * instead. Models carry equality and a hash beside their data, so they can be compared without a
 * widget. Since setup() is not virtual, the caller must hold the concrete card type that belongs
 * to its model.
 */
#pragma once
// The dashboard's overview cards: the device card and the processor, graphics and memory cards that map their
// models onto it, and the battery and storage cards.
#include "mavrel/ui/views/DeviceOverview.h"
#include "mavrel/ui/views/DeviceViews.h"
#include "mavrel/ui/views/TitleViews.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel::ui {

// A card item that hosts one DeviceOverviewView filling it.
class DeviceOverviewViewItem : public QWidget {
    Q_OBJECT
public:
    using Model = DeviceOverviewView::Model;
    using Data = Model;
    explicit DeviceOverviewViewItem(QWidget* parent = nullptr);
    // Dereferences deviceView without a check, so the constructor must have set it before the
    // first setup; the pointer has no default value.
    void setup(const Model& model) { deviceView->setup(model); }
    // Static, so a row's height can be asked for before any widget exists.
    static std::optional<double> estimatedHeight(double width, const Model& m) { return DeviceOverviewView::estimatedHeight(width, m); }
    DeviceOverviewView* deviceView;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Its Model, setup and estimatedHeight hide the base class's rather than override them. Called
// through a DeviceOverviewViewItem pointer, setup takes the device model and skips the mapping.
class CPUOverviewViewItem : public DeviceOverviewViewItem {
    Q_OBJECT
public:
    struct ChartEntry {
        QString title;
        // Unsigned: a negative number converted to it wraps to a huge one, so it has to be ruled
        // out before the entry is filled.
        unsigned percent = 0;
        ColorRef color;
        bool operator==(const ChartEntry&) const = default;
    };
    struct AppEntry {
        QString title;
        ImageRef icon;
        QString formattedValue;
        bool operator==(const AppEntry&) const = default;
    };
    struct Model {
        QString title;
        ImageRef icon;
        unsigned lastUsagePercent = 0;
        std::vector<ChartEntry> chartEntries;
        std::vector<int64_t> usageHistory;
        std::vector<AppEntry> appEntries;
        // The number and its text are separate optionals and nothing here ties them together;
        // whoever fills the model keeps them in step.
        std::optional<double> temperature;
        std::optional<QString> formattedTemperature;
        bool operator==(const Model&) const = default;
        // Must agree with the equality above: equal models need equal hashes. A new field joins
        // the defaulted comparison by itself; left out of the hash it costs only extra collisions.
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    using DeviceOverviewViewItem::DeviceOverviewViewItem;
    void setup(const Model& model) { deviceView->setup(deviceModel(model)); }
    // Runs the same mapping as setup, so the estimate is made from the content that will be shown.
    // The whole device model is built anew for each call.
    static std::optional<double> estimatedHeight(double width, const Model& m) { return DeviceOverviewView::estimatedHeight(width, deviceModel(m)); }
    static DeviceOverviewView::Model deviceModel(const Model& m);
};

class GPUOverviewViewItem : public DeviceOverviewViewItem {
    Q_OBJECT
public:
    struct Statistic {
        QString title;
        int64_t value = 0;
        // Empty is distinct from 0: a statistic without a fraction and one with fraction 0 compare
        // unequal.
        std::optional<double> fraction;
        QString formattedValue;
        bool operator==(const Statistic&) const = default;
    };
    struct Model {
        QString title;
        ImageRef icon;
        Statistic temperatureStat;
        Statistic memoryStat;
        Statistic usageStat;
        std::vector<int64_t> usageHistory;
        // Still part of the defaulted equality, so two models that differ only here count as
        // different.
        std::vector<Statistic> bottomStats;   // carried, not shown
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr size_t historyShown = 100;
    using DeviceOverviewViewItem::DeviceOverviewViewItem;
    void setup(const Model& model) { deviceView->setup(deviceModel(model)); }
    static std::optional<double> estimatedHeight(double width, const Model& m) { return DeviceOverviewView::estimatedHeight(width, deviceModel(m)); }
    static DeviceOverviewView::Model deviceModel(const Model& m);
};

class RAMOverviewViewItem : public DeviceOverviewViewItem {
    Q_OBJECT
public:
    struct ValueEntry {
        QString title;
        unsigned percent = 0;
        QString formattedValue;
        ColorRef color;
        bool operator==(const ValueEntry&) const = default;
    };
    struct AppEntry {
        QString title;
        ImageRef icon;
        QString formattedValue;
        bool operator==(const AppEntry&) const = default;
    };
    struct Model {
        std::vector<ValueEntry> barEntries;
        // Not optional, unlike the lists around it: a model that leaves it unset carries an entry
        // with an empty title and 0 percent.
        ValueEntry freeEntry;
        std::vector<ValueEntry> usageEntries;
        std::vector<AppEntry> appEntries;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    using DeviceOverviewViewItem::DeviceOverviewViewItem;
    void setup(const Model& model) { deviceView->setup(deviceModel(model)); }
    static std::optional<double> estimatedHeight(double width, const Model& m) { return DeviceOverviewView::estimatedHeight(width, deviceModel(m)); }
    static DeviceOverviewView::Model deviceModel(const Model& m);
};

class BatteryOverviewViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        std::optional<int> chargePercentage;
        // Three states: empty, false and true. Test has_value() apart from the value, as an empty
        // one does not equal false.
        std::optional<bool> isCharging;
        std::optional<uint8_t> healthPercentage;
        std::optional<QString> remaining;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 109;
    // The title's line (22 at the least) and the last line (18), as tall as the application's font needs.
    static int titleLineHeight();
    static int lastLineHeight();
    static double fittedHeight();
    explicit BatteryOverviewViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // Depends on the model alone, so the bar's content can be worked out without a card.
    static BarView::Model barModel(const Model& m);

    LineLimitedLabel* titleLabel;
    QLabel* healthLabel;
    LineLimitedLabel* remainingLabel;
    BarView* barView;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Its height grows with the number of entries: by the formula below, two entries give 36 + 18 +
// 126 = 180, and a third adds 81.
class StorageOverviewViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::vector<StorageOverviewEntryView::Model> entries;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit StorageOverviewViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // 36 + 18 (n − 1) + 63 n.
    static std::optional<double> estimatedHeight(double width, const Model& m);
    // Refers to the card's own vector: valid only while the card lives, and its contents may
    // change under a caller that keeps it.
    const std::vector<StorageOverviewEntryView*>& rows() const { return rows_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<StorageOverviewEntryView*> rows_;
};

} // namespace mavrel::ui

namespace mavrel::ui {

class ShimmerView;

// Stand-ins for the processor and memory cards (large: with bottom entries) and the storage card while their
// data has not arrived: rounded blocks in placeholder colours under a running shimmer.
class PlaceholderDeviceOverviewViewItem : public QWidget {
    Q_OBJECT
public:
    enum class PlaceholderStyle { large, standard };
    // The stored names of the styles, "large" and "standard"; any other name is no style.
    static QString rawValue(PlaceholderStyle style);
    // The reverse of rawValue: the two must be changed together, or a stored name no longer finds
    // its style.
    static std::optional<PlaceholderStyle> styleFromRaw(const QString& raw);
    struct Model {
        PlaceholderStyle style = PlaceholderStyle::large;
        bool operator==(const Model&) const = default;
        // Hashes the style's name, not its number, so reordering the enumerators leaves the hash
        // as it was.
        friend size_t qHash(const Model& m, size_t seed) { return qHash(rawValue(m.style), seed); }
    };
    using Data = Model;
    explicit PlaceholderDeviceOverviewViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // Independent of the width. A style added later would fall into the 200 branch unless it is
    // given its own case.
    static std::optional<double> estimatedHeight(double, const Model& m) { return m.style == PlaceholderStyle::large ? 284.0 : 200.0; }
    ShimmerView* shimmerView() const { return shimmer_; }
    // Derived from the style rather than stored, so the two cannot disagree; true on a new card,
    // which starts out large.
    bool separatorShown() const { return style_ == PlaceholderStyle::large; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ShimmerView* shimmer_;
    PlaceholderStyle style_ = PlaceholderStyle::large;
};

class PlaceholderStorageOverviewViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        bool operator==(const Model&) const = default;
        // Without fields any two models are equal, so the seed alone is a correct hash.
        friend size_t qHash(const Model&, size_t seed) { return seed; }
    };
    using Data = Model;
    static constexpr double height = 100;
    explicit PlaceholderStorageOverviewViewItem(QWidget* parent = nullptr);
    // The model holds nothing to apply; the method gives this card the same setup call as the
    // others.
    void setup(const Model&) {}
    ShimmerView* shimmerView() const { return shimmer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ShimmerView* shimmer_;
};

} // namespace mavrel::ui
