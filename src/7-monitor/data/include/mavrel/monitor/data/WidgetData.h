#pragma once
// The live entries behind the widgets: each belongs to one statistic, keeps a bounded history of readings and
// announces every change before it is stored. Entries are created, filled and read on the main thread.
#include "mavrel/CappedCollection.h"
#include "mavrel/monitor/data/WidgetStatistic.h"
#include "mavrel/support/Observable.h"
#include "tolvane/Json.h"

#include <QImage>
#include <QUuid>

#include <map>
#include <memory>

namespace mavrel {

// How many readings an entry's history keeps.
inline constexpr int64_t widgetReadingHistoryLength = 100;

// A field whose every assignment announces a change of its owner first and then publishes the new value.
template <class T>
class AnnouncedField {
public:
    explicit AnnouncedField(T initial = T{}) : value_(std::move(initial)) {}
    const T& get() const { return value_; }
    void set(const ObservableObject& owner, T value)
    {
        owner.sendWillChange();
        subject_.send(value);
        value_ = std::move(value);
    }
    // The current value on subscription, then every new one.
    tolvane::Publisher<T> publisher() const
    {
        auto subject = subject_;
        const AnnouncedField* self = this;
        return tolvane::Publisher<T>([subject, self](typename tolvane::Publisher<T>::Receiver r) {
            auto c = subject.sink(r);
            r(self->value_);
            return c;
        });
    }

private:
    T value_;
    tolvane::Subject<T> subject_;
};

// A new random identity in the 36-character upper-case form.
QString newEntryIdentifier();

// The base of every entry. Equal entries have the same id and statistic; titles are not compared.
class WidgetData : public ObservableObject {
public:
    virtual ~WidgetData() = default;
    WidgetData(const WidgetData&) = delete;
    WidgetData& operator=(const WidgetData&) = delete;

    WidgetStatistic statistic() const { return statistic_; }
    // Setting id, title or shortTitle announces nothing.
    const QString& id() const { return id_; }
    void setId(QString id) { id_ = std::move(id); }
    const QString& title() const { return title_; }
    void setTitle(QString title) { title_ = std::move(title); }
    const std::optional<QString>& shortTitle() const { return shortTitle_; }
    void setShortTitle(std::optional<QString> shortTitle) { shortTitle_ = std::move(shortTitle); }

    // Empties the history.
    virtual void clear() = 0;

    bool operator==(const WidgetData& o) const { return id_ == o.id_ && statistic_ == o.statistic_; }

protected:
    // Absent arguments take the statistic's title and short title and a new random id.
    WidgetData(WidgetStatistic statistic, std::optional<QString> title, std::optional<QString> shortTitle,
               std::optional<QString> identifier);

private:
    WidgetStatistic statistic_;
    QString id_;
    QString title_;
    std::optional<QString> shortTitle_;
};

using WidgetDataPtr = std::shared_ptr<WidgetData>;

// An entry with a picture and a bounded history of readings of type R (oldest first, at most 100 after an append).
template <class R>
class WidgetHistoryData : public WidgetData {
public:
    using Reading = R;

    const std::optional<QImage>& icon() const { return icon_.get(); }
    void setIcon(std::optional<QImage> icon) { icon_.set(*this, std::move(icon)); }
    tolvane::Publisher<std::optional<QImage>> iconPublisher() const { return icon_.publisher(); }

    const std::vector<R>& readings() const { return history_.elements; }
    std::optional<R> lastReading() const { return history_.last(); }

    // Appends one reading (the oldest beyond 100 are dropped); announces once.
    void update(R reading)
    {
        sendWillChange();
        history_.push(std::move(reading));
    }
    // Empties the history; announces once.
    void clear() override
    {
        sendWillChange();
        history_.elements.clear();
    }

protected:
    // The initial readings are kept whole, even beyond 100, until the next append.
    WidgetHistoryData(WidgetStatistic statistic, std::optional<QString> title, std::optional<QString> shortTitle,
                      std::optional<QString> identifier, std::vector<R> readings, std::optional<QImage> icon)
        : WidgetData(statistic, std::move(title), std::move(shortTitle), std::move(identifier)),
          icon_(std::move(icon)),
          history_(std::move(readings), widgetReadingHistoryLength)
    {
    }
    // The newest reading, or null.
    const R* newest() const { return history_.empty() ? nullptr : &history_.elements.back(); }

private:
    AnnouncedField<std::optional<QImage>> icon_;
    CappedCollection<R> history_;
};

// A reading of a numeric entry.
struct WidgetValueReading {
    std::optional<double> value;
    std::optional<float> fraction;
    double timestamp = 0;
    std::optional<QString> stringValue;

    WidgetValueReading() = default;
    // A fraction without a value also serves as the value (0.25 gives 0.25, not 25).
    WidgetValueReading(std::optional<double> value, std::optional<float> fraction, std::optional<QString> stringValue, double timestamp)
        : value(value ? value : (fraction ? std::optional<double>(static_cast<double>(*fraction)) : std::nullopt)),
          fraction(fraction), timestamp(timestamp), stringValue(std::move(stringValue))
    {
    }
    double id() const { return timestamp; }
    bool operator==(const WidgetValueReading&) const = default;
};

// The general numeric entry.
class WidgetValueData final : public WidgetHistoryData<WidgetValueReading> {
public:
    // The title defaults to the statistic's; the short title is always the statistic's.
    static std::shared_ptr<WidgetValueData> create(WidgetStatistic statistic, std::optional<QString> title = std::nullopt,
                                                   std::vector<Reading> readings = {}, std::optional<QImage> icon = std::nullopt,
                                                   std::optional<QString> identifier = std::nullopt);

    std::optional<double> value() const;
    std::optional<float> fraction() const;
    std::optional<QString> symbol() const { return widgetStatistic::symbol(statistic()); }

    std::optional<QString> formattedValue() const;
    std::optional<QString> formattedValue(WidgetDataFormat format) const;
    std::optional<QString> compactFormattedValue() const;
    std::optional<QString> formattedFraction() const;

    using WidgetHistoryData::update;
    // For ranked rows whose subject changes: empties the history, appends the reading, takes the title and the
    // icon (none removes it) and, when given, the identifier.
    void update(Reading replacing, QString title, WidgetDataFormat format, std::optional<QImage> icon,
                std::optional<QString> identifier);

    bool operator==(const WidgetValueData& o) const;

private:
    WidgetValueData(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                    std::optional<QImage> icon, std::optional<QString> identifier);
};


// The value entries of several statistics at one index, shown together. Its change time moves whenever a member
// (present at creation) or the group announces a change, and whenever its members are replaced.
class WidgetDataGroup : public ObservableObject {
public:
    using Members = std::map<WidgetStatistic, std::shared_ptr<WidgetValueData>>;

    static std::shared_ptr<WidgetDataGroup> create(Members data);

    const Members& data() const { return data_; }
    // Stamps the change time, then stores; announces nothing and follows none of the new members.
    void setData(Members data);
    const tolvane::Date& changeTimestamp() const { return changeTimestamp_; }
    const QUuid& id() const { return id_; }
    std::shared_ptr<WidgetValueData> operator[](WidgetStatistic statistic) const;

private:
    explicit WidgetDataGroup(Members data);

    Members data_;
    tolvane::Date changeTimestamp_;
    QUuid id_;
    tolvane::CancellableBag cancellables_;
};

} // namespace mavrel
