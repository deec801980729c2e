// Serial numbers of the machine and its logic board: where and when it was made.
#include "mavrel/system/SystemInfo.h"

#include "SystemInternal.h"
#include "Texts.h"

#include <algorithm>

namespace mavrel {

using tolvane::Json;
namespace props = systemdetail::props;
namespace cal = systemdetail::cal;
namespace texts = systemdetail::texts;

namespace {

// A decimal integer with an optional sign and nothing else.
std::optional<int> parseDecimal(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > 1'000'000'000)
            return std::nullopt;
    }
    return int(negative ? -v : v);
}

std::optional<QString> sliceBetween(const QString& text, const QString& from, const QString& to)
{
    const qsizetype a = text.indexOf(from);
    if (a < 0)
        return std::nullopt;
    const qsizetype start = a + from.size();
    const qsizetype b = text.indexOf(to, start);
    if (b < 0)
        return std::nullopt;
    return text.mid(start, b - start);
}

} // namespace

std::optional<QString> SystemInfo::timeDescriptionFromModelName(const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    auto inside = sliceBetween(*name, QStringLiteral("("), QStringLiteral(")"));
    if (!inside)
        return std::nullopt;
    auto trimPunct = [](QString s) {
        qsizetype b = 0, e = s.size();
        while (b < e && s[b].isPunct())
            ++b;
        while (e > b && s[e - 1].isPunct())
            --e;
        return s.mid(b, e - b);
    };
    for (const QString& raw : inside->split(u',')) {
        const QString piece = trimPunct(raw.trimmed());
        for (const QString& word : piece.split(u' ')) {
            const int value = parseDecimal(word).value_or(0);
            if (value > 2000 && value < 2200)
                return cal::capitalized(piece);
        }
    }
    return std::nullopt;
}

std::optional<QString> SystemInfo::getManufactureTimeDescription() const
{
    return timeDescriptionFromModelName(modelName);
}

// MARK: serial number, manufacture date, origin

std::vector<SystemInfo::OriginRow> SystemInfo::makeOriginMap()
{
    auto row = [](QStringList codes, const char* key, const char* english) {
        return OriginRow{std::move(codes), texts::origin(key, english)};
    };
    return {
        row({"FC"}, "system_info_origin_fountain_colorado", "Fountain Colorado, USA"),
        row({"F", "D2", "F3"}, "system_info_origin_fremont_california", "Fremont, California, USA"),
        row({"F5"}, "system_info_origin_austin_texas", "Austin, Texas, USA"),
        row({"XA", "XB", "QP", "G8"}, "system_info_origin_usa", "USA"),
        row({"RN"}, "system_info_origin_mexico", "Mexico"),
        row({"CK", "DG"}, "system_info_origin_cork", "Cork, Ireland"),
        row({"VM"}, "system_info_origin_foxconn_pardubice", "Foxconn \u2014 Pardubice, Czech Republic"),
        row({"SG", "E"}, "system_info_origin_singapore", "Singapore"),
        row({"MB"}, "system_info_origin_malaysia", "Malaysia"),
        row({"PT", "CY"}, "system_info_origin_korea", "Korea"),
        row({"EE", "QT", "UV"}, "system_info_origin_taiwan", "Taiwan"),
        row({"FK", "F1", "F2", "FV"}, "system_info_origin_foxconn_zhengzhou", "Foxconn \u2014 Zhengzhou, China"),
        row({"W8"}, "system_info_origin_shanghai", "Shanghai, China"),
        row({"DL", "DM"}, "system_info_origin_foxconn_china", "Foxconn \u2014 China"),
        row({"DN"}, "system_info_origin_foxconn_chengdu", "Foxconn \u2014 Chengdu, China"),
        row({"YM", "7J"}, "system_info_origin_honhai_foxconn", "Hon Hai/Foxconn \u2014 China"),
        row({"C1", "C2", "C8", "17", "1C", "1G", "2C", "2Z", "32", "3K", "4J", "4H", "4R", "4X", "5K",
             "5U", "6C", "6F", "6U", "WQ", "F7", "7K", "7L", "7T", "8B", "8H", "8K", "8L", "9C", "9E", "9G", "DX", "DY"},
            "system_info_origin_china", "China"),
        row({"C0"}, "system_info_origin_techcom_quanta", "Tech Com \u2013 Quanta Computer Subsidiary, China"),
        row({"C3", "C4", "C6", "7J"}, "system_info_origin_foxconn_shenzhen", "Foxconn \u2013 Shenzhen, China"),
        row({"C7"}, "system_info_origin_pentragon_shanghai", "Pentragon \u2013 Shanghai, China"),
        row({"RM"}, "system_info_origin_refurbished", "Refurbished by Apple"),
    };
}

QString SystemInfo::originFor(const QString& serial, const std::vector<OriginRow>& map)
{
    const QString code = serial.left(2);
    for (const auto& row : map)
        if (row.codes.contains(code))
            return row.text;
    return texts::generalUnknown();
}

std::optional<std::pair<QString, QString>> SystemInfo::decodeUnitSerial(const std::optional<QString>& serial,
                                                                        const std::vector<OriginRow>& map, int releaseYear)
{
    if (!serial || serial->size() <= 5 || serial->size() == 10)
        return std::nullopt;
    const QString origin = originFor(*serial, map);
    static const QString years = QStringLiteral("CDFGHJKLMNPQRSTVWXYZ");
    static const QString weeks = QStringLiteral("123456789CDFGHJKLMNPQRTVWXY");
    const qsizetype y = years.indexOf(serial->at(3));
    const qsizetype w = weeks.indexOf(serial->at(4));
    if (y < 0 || w < 0)
        return std::pair{texts::generalUnknown(), origin};
    const int week = int(y % 2 == 0 ? w : w + 26);
    int year = 2010 + int(y / 2);
    while (year < releaseYear)
        year += 10;
    auto dt = cal::dateFromWeek(year, week, 12);
    if (!dt)
        return std::pair{texts::generalUnknown(), origin};
    const QDateTime shifted = dt->addDays(7);
    if (!shifted.isValid())
        return std::pair{texts::generalUnknown(), origin};
    return std::pair{cal::formatDayMonthYear(shifted), origin};
}

std::pair<QString, QString> SystemInfo::decodeLogicBoardSerial(const std::optional<QByteArray>& mlbSerial,
                                                               const std::vector<OriginRow>& map)
{
    const std::pair<QString, QString> unknown{texts::generalUnknown(), texts::generalUnknown()};
    if (!mlbSerial)
        return unknown;
    auto ascii = systemdetail::strictAscii(*mlbSerial);
    if (!ascii)
        return unknown;
    const QString serial = cal::trimControl(*ascii);
    if (serial.size() != 17)
        return unknown;
    const QString origin = originFor(serial, map);
    const auto yearDigit = parseDecimal(serial.mid(3, 1));
    const auto week = parseDecimal(serial.mid(4, 2));
    const auto dayDigit = parseDecimal(serial.mid(5, 1));
    if (!yearDigit || !week || !dayDigit)
        return unknown;
    const int year = 2020 + *yearDigit;
    const int dayOffset = std::clamp(*dayDigit, 1, 7);
    auto dt = cal::dateFromWeek(year, *week, 12);
    if (!dt)
        return unknown;
    QDateTime shifted = dt->addDays(dayOffset);
    if (!shifted.isValid())
        shifted = *dt;
    return {cal::formatDayMonthYear(shifted), origin};
}

std::optional<Json> SystemInfo::platformExpertProperties() const
{
    if (!platform_.registry)
        return std::nullopt;
    auto services = platform_.registry->servicesMatching(QStringLiteral("IOPlatformExpertDevice"));
    if (services.empty())
        return std::nullopt;
    return platform_.registry->properties(services.front());
}

bool SystemInfo::serialFollowsMakerFormat() const
{
    // The date and factory codes only mean something in the one maker's serial format; another maker's serial
    // decoded by those rules would give an invented date and place.
    auto p = platformExpertProperties();
    if (!p)
        return true;
    auto bytes = props::bytes(*p, "manufacturer");
    std::optional<QString> maker = bytes ? systemdetail::strictUtf8(*bytes) : props::text(*p, "manufacturer");
    if (!maker)
        return true;
    return cal::trimControl(*maker).startsWith(QLatin1String("Apple"));
}

std::optional<QString> SystemInfo::getSerialNumber() const
{
    auto p = platformExpertProperties();
    if (!p)
        return std::nullopt;
    return props::text(*p, "IOPlatformSerialNumber");
}

std::pair<QString, QString> SystemInfo::getLogicBoardManufactureInfo() const
{
    if (!serialFollowsMakerFormat())
        return {texts::generalUnknown(), texts::generalUnknown()};
    auto p = platformExpertProperties();
    return decodeLogicBoardSerial(p ? props::bytes(*p, "mlb-serial-number") : std::nullopt, originMap);
}

std::pair<QString, QString> SystemInfo::getManufactureInfo() const
{
    if (!serialFollowsMakerFormat())
        return {texts::generalUnknown(), texts::generalUnknown()};
    if (auto r = decodeUnitSerial(serialNumber, originMap, releaseYear))
        return *r;
    return getLogicBoardManufactureInfo();
}

} // namespace mavrel
