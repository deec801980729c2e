/*
 * Describes a program by an optional identifier and a JSON dictionary whose text entries are
 * looked up on demand. Bundle::main() builds a new snapshot on every call from the version
 * constants, the Qt application name and an identifier shared across the process under a mutex.
 * The identifier has to be set before that call, since a bundle already built keeps its own copy.
 * Info values compare and hash by canonical Unicode form, so the two operations agree.
 */
#include "tolvane/Bundle.h"

#include <QCoreApplication>
#include <QHash>

#include <mutex>

namespace tolvane {

namespace {
std::mutex& mainIdMutex()
{
    static std::mutex m;
    return m;
}
// Hands out a reference to shared state, so callers hold mainIdMutex() for as long as they use it.
std::optional<QString>& mainId()
{
    static std::optional<QString> id;
    return id;
}
// Decomposes the text so that "é" stored as one code point equals "e" followed by a combining
// accent.
QString canonical(const QString& s) { return s.normalized(QString::NormalizationForm_D); }
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // An absent text differs from an empty one; past this test both are present or both absent.
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonical(*a) == canonical(*b);
}
QString orDash(const std::optional<QString>& s) { return s ? *s : QStringLiteral("-"); }
} // namespace

QString Bundle::Info::fullVersion() const
{
    return orDash(version) + QStringLiteral(" (") + orDash(build) + QStringLiteral(")");
}

QString Bundle::Info::debugDescription() const
{
    return QStringLiteral("Bundle ID ") + orDash(id) + QStringLiteral(", Version ") + orDash(version)
        + QStringLiteral(", Build ") + orDash(build);
}

bool Bundle::Info::operator==(const Info& o) const
{
    return sameText(id, o.id) && sameText(version, o.version) && sameText(build, o.build);
}

size_t Bundle::Info::hash() const
{
    size_t seed = 0;
    for (const auto* f : {&id, &version, &build}) {
        // Mixing in presence keeps an absent field apart from an empty one, as operator== does.
        seed = qHashMulti(seed, f->has_value() ? 1 : 0);
        if (*f)
            seed = qHashMulti(seed, canonical(**f));
    }
    return seed;
}

Bundle::Bundle(std::optional<QString> identifier, Json infoDictionary)
    : identifier_(std::move(identifier))
    , info_(std::move(infoDictionary))
{
}

Bundle Bundle::main()
{
    std::optional<QString> id;
    {
        std::lock_guard lock(mainIdMutex());
        id = mainId();
    }
    Json dict = Json::object();
    dict["CFBundleShortVersionString"] = MAVREL_VERSION;
    dict["CFBundleVersion"] = MAVREL_BUILD;
    if (id)
        dict["CFBundleIdentifier"] = id->toStdString();
    // Until an application object with a name exists the entry is left out, and name() returns
    // nullopt.
    if (QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
        dict["CFBundleName"] = QCoreApplication::applicationName().toStdString();
    return Bundle(std::move(id), std::move(dict));
}

void Bundle::setMainIdentifier(const QString& identifier)
{
    std::lock_guard lock(mainIdMutex());
    mainId() = identifier;
}

std::optional<QString> Bundle::textEntry(const char* key) const
{
    if (!info_.is_object())
        return std::nullopt;
    // A missing key and a non-text value, such as the number 7, both read as nullopt.
    auto it = info_.find(key);
    if (it == info_.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

Bundle::Info Bundle::info() const
{
    return Info{identifier_, textEntry("CFBundleShortVersionString"), textEntry("CFBundleVersion")};
}

std::optional<QString> Bundle::name() const
{
    return textEntry("CFBundleName");
}

void to_json(Json& j, const Bundle::Info& info)
{
    j = Json::object();
    coding::encodeIfPresent(j, "id", info.id);
    coding::encodeIfPresent(j, "version", info.version);
    coding::encodeIfPresent(j, "build", info.build);
}

void from_json(const Json& j, Bundle::Info& info)
{
    coding::decodeIfPresent(j, "id", info.id);
    coding::decodeIfPresent(j, "version", info.version);
    coding::decodeIfPresent(j, "build", info.build);
}

} // namespace tolvane
