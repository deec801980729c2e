// Property-list reader and launch-job edit on arbitrary bytes: every input must either parse or fail with
// PropertyListError, and the edit must leave a file that reads back as the edited dictionary.
#include "mavrel/Launchd.h"
#include "mavrel/PropertyList.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const mavrel::PlistValue value = mavrel::PropertyList::parse(bytes);
        // Whatever was read must serialise (or be refused as not representable), and the XML must read back
        // to a value that serialises to the same text.
        try {
            const QByteArray xml = mavrel::PropertyList::serializeXml(value);
            const mavrel::PlistValue again = mavrel::PropertyList::parse(xml);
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
