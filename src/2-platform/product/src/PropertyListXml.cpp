// XML property lists: a reader over QXmlStreamReader (no external entities) and a writer of our own, so that
// integers above INT64_MAX and negative integers both keep their exact value.
#include "PropertyListInternal.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace mavrel::PropertyList::detail {

namespace {

// The XML form's dates, read and written through the three below alone: UTC in ISO 8601 with a four-digit year,
// as the form's readers take it, so from 0001-01-01T00:00:00Z to the end of 9999-12-31T23:59:59Z. A date outside
// is not written, and a text whose value would fall outside is not read: what is read can be written back.
constexpr qint64 firstXmlDateSecond = -62135596800; // 0001-01-01T00:00:00Z, in seconds since 1970
constexpr qint64 lastXmlDateSecond = 253402300799;  // 9999-12-31T23:59:59Z
constexpr auto xmlDateRange = "years 1 to 9999";

// Reader and writer both build dates through this one sum, so the equality test in xmlDateText()
// compares results of the same arithmetic.
tolvane::Date xmlDateValue(qint64 second, double fraction)
{
    return tolvane::Date::fromUnix(static_cast<double>(second) + fraction);
}

// The shortest fraction (to the microsecond) that reads back as the same value, so that a date read is written
// as it was; where none does, the nearest microsecond. None outside the years the form carries.
std::optional<QByteArray> xmlDateText(tolvane::Date date)
{
    const double unix = date.timeIntervalSince1970();
    // Turns away NaN, infinities and far-off values before the casts to qint64 below, which would
    // be undefined for them. The two seconds of slack leave the exact decision to the test after
    // rounding.
    if (!std::isfinite(unix) || unix < static_cast<double>(firstXmlDateSecond) - 2
        || unix > static_cast<double>(lastXmlDateSecond) + 2)
        return std::nullopt;
    // floor() rounds down before 1970 as well, so the fraction is never negative: -0.5 becomes
    // second -1 and fraction 0.5.
    const double whole = std::floor(unix);
    const double fraction = unix - whole;
    qint64 second = 0;
    qint64 units = 0;
    int places = 0;
    // Tries 0 to 6 decimal places and stops at the first that gives the date back. For .25 the
    // units are 0, then 3 (.3), then 25 (.25), which matches at places = 2. Without a match the
    // loop ends with places = 7 and the units still in microseconds.
    for (double scale = 1; places <= 6; ++places, scale *= 10) {
        second = static_cast<qint64>(whole);
        units = std::llround(fraction * scale);
        // A fraction rounded up to a full second is carried over: .7 at zero places gives 1 unit
        // of 1, which is the next second with no fraction. Both values are computed afresh in each
        // round, so a carry does not pile up.
        if (units == static_cast<qint64>(scale)) {
            ++second;
            units = 0;
        }
        if (xmlDateValue(second, static_cast<double>(units) / scale) == date)
            break;
    }
    // The exact limit, applied to the second that would be printed. A time of 253402300800.5
    // passes the loose test above and is refused here.
    if (second < firstXmlDateSecond || second > lastXmlDateSecond)
        return std::nullopt;
    QByteArray text = QDateTime::fromSecsSinceEpoch(second, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1();
    if (units > 0) {
        // Leading zeros must be restored, since .05 is held as units = 5 with places = 2 and has
        // to print as 05. min() covers places = 7, left by a loop that found no match. Trailing
        // zeros can then go without changing the value.
        QByteArray digits = QByteArray::number(units).rightJustified(std::min(places, 6), '0');
        while (digits.endsWith('0'))
            digits.chop(1);
        text += '.' + digits;
    }
    return text + 'Z';
}

// The value of a date's text, or none where it is no date the form carries.
std::optional<tolvane::Date> xmlDateFromText(const QString& text)
{
    // Whole seconds, then any fraction of a second ("…:05.25Z"), read to the last digit.
    static const QRegularExpression fraction(QStringLiteral("^(.*T\\d\\d:\\d\\d:\\d\\d)(\\.\\d{1,9})Z$"));
    QString whole = text;
    double part = 0;
    // The fraction is taken off before Qt parses the rest, because QDateTime keeps no more than
    // milliseconds. Text that does not match goes to Qt unchanged.
    if (const auto m = fraction.match(text); m.hasMatch()) {
        whole = m.captured(1) + u'Z';
        part = (QStringLiteral("0") + m.captured(2)).toDouble();
    }
    const QDateTime dt = QDateTime::fromString(whole, Qt::ISODate);
    // The closing Z is required, so local times and numeric offsets are refused even where Qt can
    // parse them.
    if (!dt.isValid() || !text.endsWith(u'Z'))
        return std::nullopt;
    const qint64 ms = dt.toMSecsSinceEpoch();
    // Integer division rounds towards zero, so a negative remainder moves the second down by one.
    // For ms = -1500 that is -1 - 1 = -2, and the part left over is -1500 + 2000 = 500 ms.
    const qint64 second = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    const tolvane::Date value = xmlDateValue(second, static_cast<double>(ms - second * 1000) / 1000.0 + part);
    // The writer itself decides whether the date is in range, so the limits for reading and
    // writing cannot drift apart.
    if (!xmlDateText(value))
        return std::nullopt;
    return value;
}

// Pulls tokens from one forward-only stream. value() is entered on a start element and returns on
// the matching end element; nextStartElement() relies on this, because the next end element it
// meets must then belong to the enclosing container.
class XmlReader {
public:
    explicit XmlReader(const QByteArray& bytes) : r_(bytes) {}

    PlistValue document()
    {
        if (!nextStartElement())
            fail(QStringLiteral("No property-list value found."));
        PlistValue root;
        if (r_.name() == u"plist") {
            if (!nextStartElement())
                return PlistValue(PlistDictionary{}); // an empty <plist/> reads as an empty dictionary
            // The plist element counts as a level of its own, so its value starts at depth 1,
            // while a bare root value starts at 0.
            root = value(1);
            // Only the closing </plist> may follow.
            while (!r_.atEnd()) {
                r_.readNext();
                if (r_.isStartElement())
                    fail(QStringLiteral("More than one value inside <plist>."));
            }
        } else {
            root = value(0);
            // The rest is read to the end because the stream reports an error only when it gets
            // there; otherwise broken markup after the value would go unnoticed.
            while (!r_.atEnd())
                r_.readNext();
        }
        if (r_.hasError())
            fail(r_.errorString());
        return root;
    }

private:
    [[noreturn]] void fail(const QString& why)
    {
        malformed(QStringLiteral("The data is not a valid XML property list (line %1): %2").arg(r_.lineNumber()).arg(why));
    }

    // Advances to the next start element; false at the end of the enclosing element or the document.
    bool nextStartElement()
    {
        while (!r_.atEnd()) {
            r_.readNext();
            if (r_.isStartElement())
                return true;
            if (r_.isEndElement())
                return false;
            // The document type comes before the root element, so the first call sees it. A plain
            // DOCTYPE such as the one serializeXml() writes declares no entities and passes.
            if (r_.isDTD() && !r_.entityDeclarations().isEmpty())
                fail(QStringLiteral("Entity declarations are not allowed."));
            if (r_.isEntityReference())
                fail(QStringLiteral("Unknown entity \"&%1;\".").arg(r_.name()));
            if (r_.isCharacters() && !r_.isWhitespace())
                fail(QStringLiteral("Unexpected text \"%1\".").arg(r_.text().left(40)));
        }
        // atEnd() is also true after a parse error, which must not pass for the regular end of an
        // element.
        if (r_.hasError())
            fail(r_.errorString());
        return false;
    }

    // The text of the current element up to its end; nested elements and entities we do not know fail.
    QString elementText()
    {
        QString text;
        while (!r_.atEnd()) {
            switch (r_.readNext()) {
            case QXmlStreamReader::Characters:
                // Text can arrive in several pieces, for instance on both sides of a comment or a
                // CDATA section, so it is collected until the end element.
                text += r_.text();
                break;
            case QXmlStreamReader::EndElement:
                return text;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("Unknown entity \"&%1;\".").arg(r_.name()));
            case QXmlStreamReader::StartElement:
                fail(QStringLiteral("Unexpected element <%1> inside a text value.").arg(r_.name()));
            default:
                break;
            }
        }
        fail(r_.hasError() ? r_.errorString() : QStringLiteral("Unexpected end of document."));
    }

    // Each branch must consume its element up to the end tag, even where no content is expected:
    // true and false still go through elementText().
    PlistValue value(int depth)
    {
        if (depth > maximumDepth)
            fail(QStringLiteral("nested too deeply"));
        // A copy, because the reader's name changes as soon as the next token is read, and the
        // later comparisons and messages still need this one.
        const QString name = r_.name().toString();
        if (name == u"dict") {
            PlistDictionary d;
            while (nextStartElement()) {
                if (r_.name() != u"key")
                    fail(QStringLiteral("Expected <key>, found <%1>.").arg(r_.name()));
                QString key = elementText();
                // False here means that the dictionary closed straight after a key.
                if (!nextStartElement())
                    fail(QStringLiteral("The key \"%1\" has no value.").arg(key.left(80)));
                // A repeated key keeps its last value.
                d.insert_or_assign(std::move(key), value(depth + 1));
            }
            // The XML form of a keyed archive's reference.
            if (d.size() == 1 && d.begin()->first == u"CF$UID" && d.begin()->second.integer()) {
                if (auto uid = d.begin()->second.integer()->toUInt64())
                    return PlistValue(PlistUid{*uid});
            }
            return PlistValue(std::move(d));
        }
        if (name == u"array") {
            PlistValue::Array a;
            while (nextStartElement())
                a.push_back(value(depth + 1));
            return PlistValue(std::move(a));
        }
        if (name == u"string")
            return PlistValue(elementText());
        if (name == u"true" || name == u"false") {
            const bool b = name == u"true";
            if (!elementText().trimmed().isEmpty())
                fail(QStringLiteral("<%1> must be empty.").arg(name));
            return PlistValue(b);
        }
        if (name == u"integer")
            return integer(elementText().trimmed());
        if (name == u"real")
            return real(elementText().trimmed());
        if (name == u"date")
            return date(elementText().trimmed());
        if (name == u"data")
            return data(elementText());
        fail(QStringLiteral("Unknown element <%1>.").arg(name));
    }

    // Sign and base prefix are taken off by hand and the rest is read as an unsigned magnitude,
    // which covers the full 64 bits. Both signs work with hexadecimal: -0x10 is -16.
    PlistValue integer(const QString& text)
    {
        const QByteArray t = text.toLatin1();
        const bool negative = t.startsWith('-');
        QByteArray digits = (t.startsWith('-') || t.startsWith('+')) ? t.mid(1) : t;
        int base = 10;
        if (digits.startsWith("0x") || digits.startsWith("0X")) {
            base = 16;
            digits = digits.mid(2);
        }
        quint64 magnitude = 0;
        const auto [end, ec] = std::from_chars(digits.constData(), digits.constData() + digits.size(), magnitude, base);
        // The parse must use up all digits, so 12a fails, as do a bare 0x, a second sign and a
        // magnitude above 64 bits.
        if (digits.isEmpty() || ec != std::errc() || end != digits.constData() + digits.size())
            fail(QStringLiteral("\"%1\" is not an integer.").arg(text.left(40)));
        if (negative) {
            // The negative range reaches one further than the positive one. For
            // -9223372036854775808 the magnitude equals the limit, and 0 - magnitude wraps in
            // unsigned arithmetic to the bit pattern of the smallest qint64.
            const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max()) + 1;
            if (magnitude > limit)
                fail(QStringLiteral("\"%1\" is out of range.").arg(text.left(40)));
            return PlistValue(PlistInteger::fromSigned(static_cast<qint64>(0 - magnitude)));
        }
        return PlistValue(PlistInteger::fromUnsigned(magnitude));
    }

    PlistValue real(const QString& text)
    {
        const QString lower = text.toLower();
        if (lower == u"nan")
            return PlistValue(std::numeric_limits<double>::quiet_NaN());
        if (lower == u"inf" || lower == u"+inf" || lower == u"infinity" || lower == u"+infinity")
            return PlistValue(std::numeric_limits<double>::infinity());
        if (lower == u"-inf" || lower == u"-infinity")
            return PlistValue(-std::numeric_limits<double>::infinity());
        const QByteArray t = text.toLatin1();
        const char* begin = t.constData();
        // std::from_chars does not accept a leading plus sign, so it is stepped over.
        if (t.startsWith('+'))
            ++begin;
        double d = 0;
        const auto [end, ec] = std::from_chars(begin, t.constData() + t.size(), d);
        // A number beyond the range of double, such as 1e999, is an error here and does not become
        // infinity.
        if (t.isEmpty() || ec != std::errc() || end != t.constData() + t.size())
            fail(QStringLiteral("\"%1\" is not a real number.").arg(text.left(40)));
        return PlistValue(d);
    }

    PlistValue date(const QString& text)
    {
        const auto value = xmlDateFromText(text);
        if (!value)
            fail(QStringLiteral("\"%1\" is not a date of the %2.").arg(text.left(40), QLatin1String(xmlDateRange)));
        return PlistValue(*value);
    }

    PlistValue data(const QString& text)
    {
        QByteArray compact;
        compact.reserve(text.size());
        for (QChar c : text) {
            // White space is dropped because Base64 data is commonly wrapped and indented.
            // Characters outside ASCII become '!', which is not in the Base64 alphabet, so the
            // strict decoding below fails on them.
            if (!c.isSpace())
                compact.append(static_cast<char>(c.unicode() < 128 ? c.unicode() : '!'));
        }
        auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(QStringLiteral("<data> does not hold Base64 text."));
        return PlistValue(*decoded);
    }

    QXmlStreamReader r_;
};

// The characters XML 1.0 permits. The gap from 0xD800 to 0xDFFF is what makes a lone surrogate
// fail in appendEscaped().
bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Checks the whole text before appending any of it. Quotes stay as they are, since the result is
// used only as element content, never in an attribute.
void appendEscaped(QByteArray& out, const QString& text)
{
    // Walked by UTF-16 unit: a lone surrogate has no UTF-8 form and must be refused, not turned into U+FFFD.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        char32_t c = unit;
        // A valid pair is joined into one code point and i moves past its second half. An unpaired
        // half stays in c as it is and is refused below.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            c = QChar::surrogateToUcs4(unit, text[++i].unicode());
        if (!isXmlCharacter(c))
            throw PropertyListError(PropertyListError::Kind::notRepresentable,
                                    QStringLiteral("The text contains the character U+%1, which XML cannot carry.")
                                        .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')));
    }
    const QByteArray utf8 = text.toUtf8();
    // Going byte by byte is sound because every byte of a multi-byte UTF-8 sequence is 0x80 or
    // above and cannot equal one of the ASCII characters handled here.
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break; // a raw CR would be normalised away by a reader
        default: out += c;
        }
    }
}

// The three special names are among those XmlReader::real() accepts. For the rest, std::to_chars
// without a precision gives the shortest text that reads back as the same double, which fits the
// buffer easily; 1.0 becomes 1, and the real element keeps its type.
QByteArray realText(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return QByteArray(buffer, static_cast<qsizetype>(end - buffer));
}

// Writes one value with its indentation and a closing line break, so containers can simply put
// their children one after another. Dictionary entries come out in the order the dictionary
// iterates.
void write(QByteArray& out, const PlistValue& v, int indent)
{
    const QByteArray tabs(indent, '\t');
    out += tabs;
    switch (v.type()) {
    case PlistValue::Type::dictionary: {
        const auto& d = *v.dictionary();
        if (d.empty()) {
            out += "<dict/>\n";
            break;
        }
        out += "<dict>\n";
        for (const auto& [key, e] : d) {
            out += tabs;
            out += "\t<key>";
            appendEscaped(out, key);
            out += "</key>\n";
            write(out, e, indent + 1);
        }
        out += tabs;
        out += "</dict>\n";
        break;
    }
    case PlistValue::Type::array: {
        const auto& a = *v.array();
        if (a.empty()) {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const auto& e : a)
            write(out, e, indent + 1);
        out += tabs;
        out += "</array>\n";
        break;
    }
    case PlistValue::Type::string:
        out += "<string>";
        appendEscaped(out, *v.string());
        out += "</string>\n";
        break;
    case PlistValue::Type::integer:
        out += "<integer>";
        out += v.integer()->text().toLatin1();
        out += "</integer>\n";
        break;
    case PlistValue::Type::real:
        out += "<real>";
        out += realText(*v.real());
        out += "</real>\n";
        break;
    case PlistValue::Type::boolean:
        out += *v.boolean() ? "<true/>\n" : "<false/>\n";
        break;
    case PlistValue::Type::date: {
        const auto text = xmlDateText(*v.date());
        // Thrown as notRepresentable, not malformed: the value itself may be fine, but this form
        // has no text for it.
        if (!text)
            throw PropertyListError(PropertyListError::Kind::notRepresentable,
                                    QStringLiteral("The date lies outside the %1 that the XML form carries.").arg(QLatin1String(xmlDateRange)));
        out += "<date>" + *text + "</date>\n";
        break;
    }
    case PlistValue::Type::data:
        out += "<data>";
        out += v.data()->toBase64();
        out += "</data>\n";
        break;
    case PlistValue::Type::uid:
        write(out, PlistValue(PlistDictionary{{QStringLiteral("CF$UID"), PlistValue(*v.uid())}}), indent);
        break;
    }
}

} // namespace

PlistValue parseXml(const QByteArray& bytes)
{
    XmlReader reader(bytes);
    return reader.document();
}

} // namespace mavrel::PropertyList::detail

namespace mavrel::PropertyList {

// Throws PropertyListError when a string, key or date has no XML form. The text is built in a
// local buffer, so the caller gets a complete document or none.
QByteArray serializeXml(const PlistValue& value)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n";
    detail::write(out, value, 0);
    out += "</plist>\n";
    return out;
}

} // namespace mavrel::PropertyList
