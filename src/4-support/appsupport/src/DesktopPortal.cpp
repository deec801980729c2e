#include "mavrel/support/DesktopPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace mavrel::desktopportal {

namespace {
QVariant unwrapPortalAnswer(QVariant v)
{
    // Read answers with the value wrapped in one or two variants.
    while (v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}
} // namespace

std::optional<QVariant> readSetting(const QString& ns, const QString& key)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    // Newer portals answer ReadOne with the plain value; older ones only know Read, which wraps it twice.
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path), QLatin1String(settingsInterface),
                                                          QLatin1String(method));
        call << ns << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return unwrapPortalAnswer(reply.arguments().first());
        // Only an unknown method is worth the second try; no portal or no such key ends here.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace mavrel::desktopportal
