#include "mavrel/network/NetworkService.h"

#include "NetworkValues.h"

#include <QRegularExpression>

using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {


NetworkService::NetworkService(const platform::ServiceRecord& service, bool isPrimary, const QUuid& id, const QVariantMap& properties)
    : id_(id), name_(service.name), isPrimary_(isPrimary)
{
    addresses_ = netvalues::textList(properties.value(platform::netkeys::ipv4Addresses)).value_or(QStringList{});
    subnetMasks_ = netvalues::textList(properties.value(platform::netkeys::ipv4SubnetMasks)).value_or(QStringList{});
    router_ = netvalues::text(properties.value(platform::netkeys::ipv4Router));
}

QString NetworkService::uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> NetworkService::parseUuid(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QString NetworkService::idText() const { return uuidText(id_); }

QString NetworkService::description() const
{
    return QStringList{
        QStringLiteral("Name: ") + name_.value_or(QString()),
        QStringLiteral("ID: ") + idText(),
        QStringLiteral("Is primary: ") + netvalues::flagText(isPrimary_),
        QStringLiteral("Address: ") + addresses_.value(0),
        QStringLiteral("Router: ") + router_.value_or(QString()),
        QStringLiteral("Subnet Mask: ") + subnetMasks_.value(0),
    }.join(QLatin1Char('\n'));
}

bool NetworkService::operator==(const NetworkService& o) const
{
    return id_ == o.id_ && name_ == o.name_ && isPrimary_ == o.isPrimary_ && addresses_ == o.addresses_ && subnetMasks_ == o.subnetMasks_
        && router_ == o.router_;
}

bool NetworkService::operator<(const NetworkService& o) const
{
    const QByteArray a = id_.toRfc4122(), b = o.id_.toRfc4122();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
}

void NetworkService::encode(Json& j) const
{
    j = Json::object();
    j["id"] = idText();
    coding::encodeIfPresent(j, "name", name_);
    j["isPrimary"] = isPrimary_;
    j["addresses"] = addresses_;
    j["subnetMasks"] = subnetMasks_;
    coding::encodeIfPresent(j, "router", router_);
    coding::encodeIfPresent(j, "publicIP", publicIP_);
}

std::shared_ptr<NetworkService> NetworkService::decode(const Json& j)
{
    std::shared_ptr<NetworkService> s(new NetworkService());
    const auto idText = coding::decode<QString>(j, "id");
    const auto id = parseUuid(idText);
    if (!id)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
    s->id_ = *id;
    coding::decodeIfPresent(j, "name", s->name_);
    coding::decode(j, "isPrimary", s->isPrimary_);
    coding::decode(j, "addresses", s->addresses_);
    coding::decode(j, "subnetMasks", s->subnetMasks_);
    coding::decodeIfPresent(j, "router", s->router_);
    coding::decodeIfPresent(j, "publicIP", s->publicIP_);
    return s;
}

QVariantMap NetworkService::getIPV4Properties(const QUuid& id)
{
    const auto configuration = platform::NetworkPlatform::current()->readConfiguration();
    return getIPV4Properties(id, *configuration);
}

QVariantMap NetworkService::getIPV4Properties(const QUuid& id, const platform::NetworkConfiguration& configuration)
{
    // Service identifiers are matched in any letter case: connection managers write them in lower case.
    const QString canonical = uuidText(id);
    for (const auto& [key, value] : configuration.serviceIPv4)
        if (key.compare(canonical, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void to_json(Json& j, const NetworkService& service) { service.encode(j); }

} // namespace mavrel
