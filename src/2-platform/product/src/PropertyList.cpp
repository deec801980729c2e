#include "mavrel/PropertyList.h"

#include "PropertyListInternal.h"
#include "tolvane/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel {

QString PlistInteger::text() const
{
    return isLargeUnsigned ? QString::number(bits) : QString::number(static_cast<qint64>(bits));
}

std::optional<QString> PlistValue::string() const
{
    if (auto p = std::get_if<QString>(&v_))
        return *p;
    return std::nullopt;
}

std::optional<PlistInteger> PlistValue::integer() const
{
    if (auto p = std::get_if<PlistInteger>(&v_))
        return *p;
    return std::nullopt;
}

std::optional<bool> PlistValue::boolean() const
{
    if (auto p = std::get_if<bool>(&v_))
        return *p;
    return std::nullopt;
}

std::optional<double> PlistValue::real() const
{
    if (auto p = std::get_if<double>(&v_))
        return *p;
    if (auto p = std::get_if<PlistInteger>(&v_))
        return p->toDouble();
    return std::nullopt;
}

std::optional<tolvane::Date> PlistValue::date() const
{
    if (auto p = std::get_if<tolvane::Date>(&v_))
        return *p;
    return std::nullopt;
}

std::optional<QByteArray> PlistValue::data() const
{
    if (auto p = std::get_if<QByteArray>(&v_))
        return *p;
    return std::nullopt;
}

std::optional<quint64> PlistValue::uid() const
{
    if (auto p = std::get_if<PlistUid>(&v_))
        return p->value;
    return std::nullopt;
}

const PlistValue* PlistValue::find(const QString& key) const
{
    const auto* d = dictionary();
    if (!d)
        return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

namespace PropertyList {

namespace {

bool startsWithXml(const QByteArray& bytes)
{
    int i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    // "<?xml", "<!DOCTYPE" or "<plist" open an XML document; a text-form data value "<0fab>" does not.
    return bytes.mid(i, 2) == "<?" || bytes.mid(i, 2) == "<!" || bytes.mid(i, 6) == "<plist";
}

} // namespace

PlistValue parse(const QByteArray& bytes, Format* formatFound)
{
    if (bytes.startsWith("bplist")) {
        if (formatFound)
            *formatFound = Format::binary;
        return detail::parseBinary(bytes);
    }
    if (startsWithXml(bytes)) {
        if (formatFound)
            *formatFound = Format::xml;
        return detail::parseXml(bytes);
    }
    if (formatFound)
        *formatFound = Format::openStep;
    return detail::parseOpenStep(bytes);
}

std::optional<PlistDictionary> load(const QString& path, bool followSymlinks)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking open so that a FIFO at the path cannot hang the reader; only regular files are read.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followSymlinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    bool tooLarge = st.st_size > maximumFileSize;
    const auto bytes = tooLarge ? std::nullopt : tolvane::atomicfile::readToEnd(fd, maximumFileSize, &tooLarge);
    if (tooLarge) // also when the file grew while it was read
        throw PropertyListError(PropertyListError::Kind::tooLarge,
                                QStringLiteral("The file \"%1\" is too large to be read as a property list.").arg(path));
    if (!bytes)
        return std::nullopt;
    PlistValue root = parse(*bytes);
    if (auto* d = root.dictionary())
        return std::move(*d);
    return std::nullopt;
}

void save(const PlistDictionary& dictionary, const QString& path)
{
    const QByteArray xml = serializeXml(PlistValue(dictionary));
    const auto result = tolvane::atomicfile::replace(QFileInfo(path).absoluteFilePath(), xml);
    if (result.ok())
        return;
    const auto kind = result.error == tolvane::atomicfile::Error::notRegularFile || result.error == tolvane::atomicfile::Error::folderUnusable
        ? PropertyListError::Kind::notRegularFile
        : PropertyListError::Kind::writeFailed;
    throw PropertyListError(kind, result.message);
}

} // namespace PropertyList

void to_json(tolvane::Json& j, const PlistValue& v)
{
    switch (v.type()) {
    case PlistValue::Type::dictionary: {
        j = tolvane::Json::object();
        for (const auto& [k, e] : *v.dictionary())
            j[k.toStdString()] = e;
        break;
    }
    case PlistValue::Type::array: {
        j = tolvane::Json::array();
        for (const auto& e : *v.array())
            j.push_back(e);
        break;
    }
    case PlistValue::Type::string:
        j = v.string()->toStdString();
        break;
    case PlistValue::Type::integer: {
        const auto i = *v.integer();
        if (i.isNegative())
            j = static_cast<qint64>(i.bits);
        else
            j = static_cast<quint64>(i.bits);
        break;
    }
    case PlistValue::Type::real: {
        const double d = *v.real();
        if (!std::isfinite(d))
            throw tolvane::CodingError(tolvane::CodingError::Kind::invalidValue, "A non-finite real has no JSON form");
        j = d;
        break;
    }
    case PlistValue::Type::boolean:
        j = *v.boolean();
        break;
    case PlistValue::Type::date:
        j = *v.date();
        break;
    case PlistValue::Type::data:
        j = *v.data();
        break;
    case PlistValue::Type::uid:
        j = tolvane::Json{{"CF$UID", *v.uid()}};
        break;
    }
}

void from_json(const tolvane::Json& j, PlistValue& v)
{
    switch (j.type()) {
    case tolvane::Json::value_t::object: {
        PlistDictionary d;
        for (auto it = j.begin(); it != j.end(); ++it)
            d.emplace(QString::fromStdString(it.key()), it->get<PlistValue>());
        v = PlistValue(std::move(d));
        break;
    }
    case tolvane::Json::value_t::array: {
        PlistValue::Array a;
        a.reserve(j.size());
        for (const auto& e : j)
            a.push_back(e.get<PlistValue>());
        v = PlistValue(std::move(a));
        break;
    }
    case tolvane::Json::value_t::string:
        v = PlistValue(QString::fromStdString(j.get<std::string>()));
        break;
    case tolvane::Json::value_t::boolean:
        v = PlistValue(j.get<bool>());
        break;
    case tolvane::Json::value_t::number_integer:
        v = PlistValue(PlistInteger::fromSigned(j.get<qint64>()));
        break;
    case tolvane::Json::value_t::number_unsigned:
        v = PlistValue(PlistInteger::fromUnsigned(j.get<quint64>()));
        break;
    case tolvane::Json::value_t::number_float: {
        const double d = j.get<double>();
        if (!std::isfinite(d))
            throw tolvane::CodingError(tolvane::CodingError::Kind::invalidValue, "A non-finite number has no property-list form");
        v = PlistValue(d);
        break;
    }
    default:
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "A JSON null has no property-list form");
    }
}

} // namespace mavrel
