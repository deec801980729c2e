// Property-list reader and launch-job edit on arbitrary bytes: every input must either parse or fail with
// PropertyListError, and the edit must leave a file that reads back as the edited dictionary.
#include "mavrel/Launchd.h"
#include "mavrel/PropertyList.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Equal values, where a NaN equals a NaN and a date may differ by what the XML form keeps (a microsecond).
bool sameValue(const mavrel::PlistValue& a, const mavrel::PlistValue& b)
{
    using T = mavrel::PlistValue::Type;
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case T::dictionary: {
        const auto &x = *a.dictionary(), &y = *b.dictionary();
        if (x.size() != y.size())
            return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !sameValue(i->second, j->second))
                return false;
        return true;
    }
    case T::array: {
        const auto &x = *a.array(), &y = *b.array();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i]))
                return false;
        return true;
    }
    case T::real: {
        const double x = *a.real(), y = *b.real();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    case T::date: {
        const double x = a.date()->timeIntervalSinceReferenceDate, y = b.date()->timeIntervalSinceReferenceDate;
        return std::fabs(x - y) <= 1e-6 + std::fabs(x) * 1e-15;
    }
    default:
        return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const mavrel::PlistValue value = mavrel::PropertyList::parse(bytes);
        // Whatever was read must serialise (or be refused as not representable), and the XML must read back
        // to the same value, and serialise to the same text again.
        try {
            const QByteArray xml = mavrel::PropertyList::serializeXml(value);
            const mavrel::PlistValue again = mavrel::PropertyList::parse(xml);
            if (!sameValue(again, value))
                std::abort();
            if (mavrel::PropertyList::serializeXml(again) != xml)
                std::abort();
        } catch (const mavrel::PropertyListError& e) {
            if (e.kind() != mavrel::PropertyListError::Kind::notRepresentable)
                std::abort();
        }
    } catch (const mavrel::PropertyListError&) {
    }

    const QString path = dir.filePath(QStringLiteral("job.plist"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(bytes);
    }
    try {
        mavrel::Launchd::setEnabled(false, path);
        auto disabled = mavrel::PropertyList::load(path);
        if (!disabled || !(disabled->at("Disabled") == mavrel::PlistValue(true)))
            std::abort();
        mavrel::Launchd::setEnabled(true, path);
        auto enabled = mavrel::PropertyList::load(path);
        if (!enabled || !(enabled->at("Disabled") == mavrel::PlistValue(false)))
            std::abort();
    } catch (const mavrel::Launchd::Error&) {
    } catch (const mavrel::PropertyListError&) {
    }
    return 0;
}
