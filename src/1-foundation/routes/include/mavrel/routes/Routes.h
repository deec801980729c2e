#pragma once
// The routes both programs share: each has one name, a message type and a reply kind and type. The application
// sends only routes of this table and the daemon serves exactly these, so both sides agree on the types.
#include "tolvane/CodableDictionary.h"
#include "tolvane/Json.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mavrel::routes {

enum class RouteKind { oneReply, noReply, sequence };

// Placeholders for a route without a message or without a reply value.
struct NoMessage {
    bool operator==(const NoMessage&) const = default;
};
struct NoReply {
    bool operator==(const NoReply&) const = default;
};
inline void to_json(tolvane::Json& j, const NoMessage&) { j = nullptr; }
inline void from_json(const tolvane::Json&, NoMessage&) {}
inline void to_json(tolvane::Json& j, const NoReply&) { j = nullptr; }
inline void from_json(const tolvane::Json&, NoReply&) {}

// A raw S.M.A.R.T. read: a kernel whole-disk name and one of the read commands
// "probe", "nvmeReadHealthLog", "nvmeIdentifyController", "ataIdentify", "ataReadSmartData",
// "ataReadSmartThresholds", "ataReturnStatus".
struct SmartReadRequest {
    QString disk;
    QString command;
    bool operator==(const SmartReadRequest&) const = default;
};
// errorCode: 0 or a positive errno value; data: the block read; exceeded: the status command's answer.
struct SmartReadReply {
    int errorCode = 0;
    QByteArray data;
    bool exceeded = false;
    bool operator==(const SmartReadReply&) const = default;
};
void to_json(tolvane::Json& j, const SmartReadRequest& v);
void from_json(const tolvane::Json& j, SmartReadRequest& v);
void to_json(tolvane::Json& j, const SmartReadReply& v);
void from_json(const tolvane::Json& j, SmartReadReply& v);

// A route definition: the name is its one path component, matched case-sensitively.
template <class Message, class Reply, RouteKind Kind>
struct Route {
    using MessageType = Message;
    using ReplyType = Reply; // for a sequence: the type of one element
    static constexpr RouteKind kind = Kind;
    std::string_view name;
    static constexpr bool hasMessage = !std::is_same_v<Message, NoMessage>;
};

namespace Routes {
using tolvane::CodableDictionary;
inline constexpr Route<QString, QString, RouteKind::oneReply> ping{"ping"};
inline constexpr Route<NoMessage, QString, RouteKind::sequence> testStream{"testStream"};
inline constexpr Route<QString, CodableDictionary, RouteKind::oneReply> ioPropertiesForPath{"ioPropertiesForPath"};
inline constexpr Route<QString, CodableDictionary, RouteKind::oneReply> ioPropertiesMatchingClass{"ioPropertiesMatchingClass"};
inline constexpr Route<QString, std::vector<CodableDictionary>, RouteKind::oneReply> ioPropertiesAllMatchingClass{"ioPropertiesAllMatchingClass"};
inline constexpr Route<std::vector<QString>, std::vector<bool>, RouteKind::oneReply> deleteFiles{"deleteFiles"};
inline constexpr Route<bool, bool, RouteKind::oneReply> toggleTrim{"toggleTrim"};
inline constexpr Route<NoMessage, bool, RouteKind::oneReply> getTrimStatus{"getTrimStatus"};
// The message is the file URL ("file:///…") of a job property list.
inline constexpr Route<QString, NoReply, RouteKind::noReply> enableLaunchItem{"enableLaunchItem"};
inline constexpr Route<QString, NoReply, RouteKind::noReply> disableLaunchItem{"disableLaunchItem"};
inline constexpr Route<NoMessage, NoReply, RouteKind::noReply> uninstallLegacyFiles{"uninstallLegacyFiles"};
// Raw S.M.A.R.T. reads for the drive-health readers, which need root on Linux.
inline constexpr Route<SmartReadRequest, SmartReadReply, RouteKind::oneReply> smartRead{"smartRead"};

// Every name, in the order of the table.
inline constexpr std::array<std::string_view, 12> names{
    "ping", "testStream", "ioPropertiesForPath", "ioPropertiesMatchingClass", "ioPropertiesAllMatchingClass", "deleteFiles",
    "toggleTrim", "getTrimStatus", "enableLaunchItem", "disableLaunchItem", "uninstallLegacyFiles", "smartRead"};
} // namespace Routes

// The daemon identifier: the unit name stem and the default socket name.
inline constexpr auto daemonIdentifier = "com.tolvane.MavrelDaemon";
// Where the installed socket unit listens.
inline constexpr auto defaultSocketPath = "/run/mavrel/daemon.sock";

} // namespace mavrel::routes
