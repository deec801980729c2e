#include "mavrel/routes/Routes.h"

namespace mavrel::routes {

using tolvane::Json;

void to_json(Json& j, const SmartReadRequest& v)
{
    j = Json{{"disk", v.disk}, {"command", v.command}};
}

void from_json(const Json& j, SmartReadRequest& v)
{
    v.disk = j.at("disk").get<QString>();
    v.command = j.at("command").get<QString>();
}

void to_json(Json& j, const SmartReadReply& v)
{
    j = Json{{"errorCode", v.errorCode}, {"data", v.data}, {"exceeded", v.exceeded}};
}

void from_json(const Json& j, SmartReadReply& v)
{
    v.errorCode = j.at("errorCode").get<int>();
    v.data = j.at("data").get<QByteArray>();
    v.exceeded = j.at("exceeded").get<bool>();
}

} // namespace mavrel::routes
