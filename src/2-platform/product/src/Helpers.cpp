#include "mavrel/Helpers.h"

#include <QList>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace mavrel {

QString hexDescription(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

std::optional<QString> utf8String(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

// Code-unit start of every character (grapheme cluster), plus the end.
QList<qsizetype> characterBoundaries(const QString& text)
{
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    bounds.append(0);
    while (finder.toNextBoundary() >= 0 && finder.position() <= text.size() && finder.position() > bounds.last())
        bounds.append(finder.position());
    if (bounds.last() != text.size())
        bounds.append(text.size());
    return bounds;
}

} // namespace

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<QByteArray> dataFromHex(const QString& hex)
{
    const QList<qsizetype> bounds = characterBoundaries(hex);
    const qsizetype count = bounds.size() - 1;
    if (hex.isEmpty() || count % 2 != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(count / 2);
    for (qsizetype i = 0; i < count; i += 2) {
        const QString first = hex.mid(bounds[i], bounds[i + 1] - bounds[i]);
        const QString second = hex.mid(bounds[i + 1], bounds[i + 2] - bounds[i + 1]);
        if (first.size() != 1 || second.size() != 1)
            return std::nullopt;
        const int low = hexDigitValue(second[0]);
        if (low < 0)
            return std::nullopt;
        int high;
        if (first[0] == u'+')
            high = 0; // the number reader accepts a leading plus sign: "+f" is 0x0F
        else if ((high = hexDigitValue(first[0])) < 0)
            return std::nullopt;
        out.append(static_cast<char>(high * 16 + low));
    }
    return out;
}

QString digits(const QString& text)
{
    QString out;
    for (char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Number_DecimalDigit)
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

QString removingCharacters(const QString& text, const QString& scalars)
{
    const QList<uint> set = scalars.toUcs4();
    return removingCharacters(text, [&set](char32_t c) { return set.contains(static_cast<uint>(c)); });
}

std::optional<QString> slice(const QString& text, const QString& from, const QString& to)
{
    const qsizetype start = text.indexOf(from, 0, Qt::CaseSensitive);
    if (start < 0)
        return std::nullopt;
    const qsizetype afterFrom = start + from.size();
    const qsizetype end = text.indexOf(to, afterFrom, Qt::CaseSensitive);
    if (end < 0)
        return std::nullopt;
    return text.mid(afterFrom, end - afterFrom);
}

int characterCount(const QString& text)
{
    return static_cast<int>(characterBoundaries(text).size() - 1);
}

QString subString(const QString& text, int from, int to)
{
    const QList<qsizetype> bounds = characterBoundaries(text);
    const int count = static_cast<int>(bounds.size() - 1);
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    return text.mid(bounds[from], bounds[to] - bounds[from]);
}

int characterOffset(const QString& text, qsizetype codeUnitIndex)
{
    const QList<qsizetype> bounds = characterBoundaries(text);
    const auto it = std::upper_bound(bounds.begin(), bounds.end(), codeUnitIndex);
    return static_cast<int>(it - bounds.begin()) - 1;
}

std::optional<int> indexDistance(const QString& text, const QString& of)
{
    if (of.isEmpty())
        return std::nullopt;
    // The first occurrence that starts and ends on character boundaries.
    const QList<qsizetype> bounds = characterBoundaries(text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(of, from, Qt::CaseSensitive);
        if (at < 0)
            return std::nullopt;
        if (std::binary_search(bounds.begin(), bounds.end(), at)
            && std::binary_search(bounds.begin(), bounds.end(), at + of.size()))
            return characterOffset(text, at);
        from = at + 1;
    }
}

qint64 gcd(qint64 a, qint64 b)
{
    qint64 x = std::max(a, b), y = std::min(a, b);
    while (y != 0) {
        const qint64 r = x % y;
        x = y;
        y = r;
    }
    return x;
}

qint64 lcm(qint64 a, qint64 b)
{
    const qint64 g = gcd(a, b);
    if (g == 0)
        return 0;
    return b / g * a;
}

} // namespace mavrel
