#pragma once
// One configured network service: identifier, name, primary flag and its IPv4 addresses, masks and router.
// Built once per rebuild of the network manager and never changed afterwards.
#include "mavrel/platform/network/NetworkPlatform.h"
#include "tolvane/Json.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace mavrel {

class NetworkService {
public:
    NetworkService(const platform::ServiceRecord& service, bool isPrimary, const QUuid& id, const QVariantMap& properties);

    const QUuid& id() const { return id_; }
    // The identifier in its canonical text: 36 characters, upper-case hexadecimal digits.
    QString idText() const;
    const std::optional<QString>& name() const { return name_; }
    bool isPrimary() const { return isPrimary_; }
    const QStringList& addresses() const { return addresses_; }
    const QStringList& subnetMasks() const { return subnetMasks_; }
    const std::optional<QString>& router() const { return router_; }
    const std::optional<QString>& publicIP() const { return publicIP_; }

    QString description() const;

    // Equal when every field but publicIP is equal.
    bool operator==(const NetworkService& other) const;
    // By the identifier's 16 bytes, first to last.
    bool operator<(const NetworkService& other) const;

    void encode(tolvane::Json& j) const;
    // Throws tolvane::CodingError.
    static std::shared_ptr<NetworkService> decode(const tolvane::Json& j);

    // The service's IPv4 entity as the configuration store holds it now; empty when there is none.
    static QVariantMap getIPV4Properties(const QUuid& id);
    static QVariantMap getIPV4Properties(const QUuid& id, const platform::NetworkConfiguration& configuration);

    // The canonical text of a UUID; the parse of a text in the 8-4-4-4-12 form (either case), else nothing.
    static QString uuidText(const QUuid& id);
    static std::optional<QUuid> parseUuid(const QString& text);

private:
    NetworkService() = default;

    QUuid id_;
    std::optional<QString> name_;
    bool isPrimary_ = false;
    QStringList addresses_;
    QStringList subnetMasks_;
    std::optional<QString> router_;
    std::optional<QString> publicIP_;
};

using NetworkServicePtr = std::shared_ptr<const NetworkService>;

void to_json(tolvane::Json& j, const NetworkService& service);

} // namespace mavrel
