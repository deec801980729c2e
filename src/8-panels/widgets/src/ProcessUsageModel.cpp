/*
 * Holds which process measure a widget shows and how many processes, and turns both into the
 * statistics it asks for: one statistic mapped to a set of indexes. The setters keep that map in
 * step with kind, count and context. Decoding instead fills the fields directly and takes the
 * stored map as it is, until initialize() or a setter derives it again. Encoding leaves out kind
 * and count at their defaults and carries along members it does not know.
 */
#include "KindModelCoding.h"

#include <algorithm>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;
using namespace kindcoding;

ProcessUsageWidget::ProcessUsageWidget(Kind kind) : kind_(kind)
{
    statistics_ = WidgetStatisticsSet({{statistic(kind_), indexes()}});
}

WidgetStatistic ProcessUsageWidget::statistic(Kind kind)
{
    switch (kind) {
    case Kind::cpu: return WidgetStatistic::processCPUUsage;
    case Kind::ram: return WidgetStatistic::processRAMUsage;
    case Kind::realRam: return WidgetStatistic::processRAMRealUsage;
    case Kind::energy: return WidgetStatistic::processEnergyUsage;
    }
    return WidgetStatistic::processCPUUsage;
}

// These texts are the stored form and must stay distinct, since kindFromRawValue() finds a kind by
// comparing against them.
QString ProcessUsageWidget::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::cpu: return QStringLiteral("cpu");
    case Kind::ram: return QStringLiteral("ram");
    case Kind::realRam: return QStringLiteral("realRam");
    case Kind::energy: return QStringLiteral("energy");
    }
    return {};
}

std::optional<ProcessUsageWidget::Kind> ProcessUsageWidget::kindFromRawValue(const QString& raw)
{
    // A new kind must be added to this list as well, or its stored text is not recognised. The
    // comparison is case-sensitive, so "CPU" gives none.
    for (Kind k : {Kind::cpu, Kind::ram, Kind::realRam, Kind::energy})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

QString ProcessUsageWidget::pickerTitle(Kind kind)
{
    switch (kind) {
    case Kind::cpu: return QStringLiteral("CPU Usage");
    case Kind::ram: return QStringLiteral("RAM Usage");
    case Kind::realRam: return QStringLiteral("Real RAM Usage");
    case Kind::energy: return QStringLiteral("Energy Usage");
    }
    return {};
}

std::optional<QString> ProcessUsageWidget::title() const
{
    switch (kind_) {
    case Kind::cpu: return QStringLiteral("CPU Usage");
    case Kind::ram: return QStringLiteral("Memory Usage");
    case Kind::realRam: return QStringLiteral("Real Memory Usage");
    case Kind::energy: return QStringLiteral("Energy Usage");
    }
    return std::nullopt;
}

std::optional<QString> ProcessUsageWidget::symbol() const
{
    switch (kind_) {
    case Kind::cpu: return QStringLiteral("squareshape.dashed.squareshape");
    case Kind::ram:
    case Kind::realRam: return QStringLiteral("memorychip");
    case Kind::energy: return QStringLiteral("bolt");
    }
    return std::nullopt;
}

// Takes 64 bits so that a large stored number is limited before it is narrowed to int. Zero and
// negative counts become 1.
int ProcessUsageWidget::clampedCount(int64_t count) { return static_cast<int>(std::clamp<int64_t>(count, 1, panelMaxCount)); }

// In a panel a count of 3 gives {0, 1, 2}. In a status item count_ is ignored but kept for a
// return to the panel.
std::set<int> ProcessUsageWidget::indexes() const
{
    return range(context_ == WidgetContext::panel ? count_ : statusDefaultCount);
}

std::unique_ptr<WidgetModel> ProcessUsageWidget::decode(const Json& j)
{
    auto m = std::make_unique<ProcessUsageWidget>();
    requireObject(j);
    m->statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
    if (const Json* k = optionalMember(j, "kind")) {
        const auto kind = kindFromRawValue(QString::fromStdString(textMember(*k, "kind")));
        if (!kind)
            throw CodingError(CodingError::Kind::dataCorrupted, "Cannot initialize Kind from invalid String value " + k->get<std::string>());
        m->kind_ = *kind;
    }
    if (const Json* c = optionalMember(j, "count")) {
        // Fractional numbers such as 2.5 are refused. Unsigned values are capped before the cast
        // to a signed type, because one above the signed range could turn negative and end up as 1
        // instead of the maximum.
        if (!c->is_number_integer())
            throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Int for key \"count\"");
        // A count out of range is brought into it rather than failing the widget.
        m->count_ = c->is_number_unsigned() ? clampedCount(static_cast<int64_t>(std::min<uint64_t>(c->get<uint64_t>(), panelMaxCount)))
                                            : clampedCount(c->get<int64_t>());
    }
    m->context_ = requiredMember(j, "context").get<WidgetContext>();
    // The names of this kind's own optional members, which are not to be kept as unknown. One left
    // out could come back with its old value when encode() omits it as a default.
    m->keepUnknown(j, {"kind", "count"});
    return m;
}

Json ProcessUsageWidget::encode() const
{
    // Starts from the unknown members so that they survive a round trip; the known ones are
    // written over them.
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["statistics"] = statistics_;
    if (kind_ != Kind::cpu)
        j["kind"] = rawValue(kind_).toStdString();
    if (count_ != panelDefaultCount)
        j["count"] = count_;
    j["context"] = context_;
    return j;
}

void ProcessUsageWidget::initialize() { statistics_ = WidgetStatisticsSet({{statistic(kind_), indexes()}}); }

void ProcessUsageWidget::setProcessKind(Kind kind)
{
    // The statistic itself changes with the kind, so the whole set is replaced; otherwise the old
    // kind's entry would remain.
    statistics_ = WidgetStatisticsSet({{statistic(kind), indexes()}});
    kind_ = kind;
}

void ProcessUsageWidget::setCount(int count)
{
    count_ = clampedCount(count);
    // The kind is unchanged, so its entry alone gets new indexes. In a status item these stay the
    // same whatever the count.
    statistics_.entries[statistic(kind_)] = indexes();
}

void ProcessUsageWidget::setContext(WidgetContext context)
{
    if (context == context_)
        return;
    // Must be set before indexes() runs, which reads it.
    context_ = context;
    statistics_.entries[statistic(kind_)] = indexes();
}

bool ProcessUsageWidget::sameFields(const KindWidgetModel& other) const
{
    // The cast is unchecked: the caller must pass a model of this same class.
    const auto& o = static_cast<const ProcessUsageWidget&>(other);
    return kind_ == o.kind_ && count_ == o.count_;
}

// ---- Storage usage ----

} // namespace mavrel
