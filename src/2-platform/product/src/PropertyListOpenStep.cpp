// The old text form of property lists, and strings tables ("key" = "value"; pairs without braces).
#include "PropertyListInternal.h"
#include "mavrel/Helpers.h"

#include <QStringDecoder>

namespace mavrel::PropertyList::detail {

namespace {

// A recursive-descent reader over the whole text, with pos_ as its only moving state.
// dictionaryBody() in its braced form, arrayBody() and data() start just past the opening bracket,
// which value() has consumed, and take the closing one themselves; quoted() starts on the quote
// itself. Errors leave by exception, so a half-built value is never returned.
class TextReader {
public:
    explicit TextReader(QString text) : s_(std::move(text)) {}

    PlistValue document()
    {
        skipSpace();
        if (atEnd())
            return PlistValue(PlistDictionary{}); // an empty strings table
        PlistValue root = value(0);
        skipSpace();
        if (atEnd())
            return root;
        // A string followed by "=" or ";" opens a strings table: key/value pairs without braces.
        if (root.isString() && (peek() == u'=' || peek() == u';')) {
            // The first string was read only to see what follows it, so reading starts over and
            // takes it again as a key. Thus "a" = "b"; "c"; gives a = b and c = c.
            pos_ = 0;
            return dictionaryBody(0, /*braced*/ false);
        }
        fail(QStringLiteral("Unexpected character '%1' after the value.").arg(peek()));
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        // The line is counted from the text before pos_ only when something fails, so no line
        // counter has to be kept in step while reading.
        const int line = static_cast<int>(s_.left(pos_).count(u'\n')) + 1;
        malformed(QStringLiteral("The data is not a valid text property list (line %1): %2").arg(line).arg(why));
    }

    bool atEnd() const { return pos_ >= s_.size(); }
    // Callers must have ruled out atEnd() first; there is no end marker to return.
    QChar peek() const { return s_[pos_]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++pos_;
            } else if (c == u'/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == u'/') {
                // Stops on the line break itself, which the next round skips as ordinary space.
                while (!atEnd() && peek() != u'\n')
                    ++pos_;
            } else if (c == u'/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == u'*') {
                const qsizetype end = s_.indexOf(QStringLiteral("*/"), pos_ + 2);
                if (end < 0)
                    fail(QStringLiteral("Unterminated comment."));
                pos_ = end + 2;
            } else {
                break;
            }
        }
    }

    // ASCII only; other letters need quotes. The slash is included, so a comment is recognised
    // only where a token could start: a//b is one word.
    static bool isUnquotedCharacter(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$'
            || u == '+' || u == '/' || u == ':' || u == '.' || u == '-';
    }

    // Chooses the form by the first character. The depth rises by one for each dictionary or array
    // entered, and the limit keeps the recursion from exhausting the stack.
    PlistValue value(int depth)
    {
        if (depth > maximumDepth)
            fail(QStringLiteral("Nested too deeply."));
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("Unexpected end of text, a value was expected."));
        const QChar c = peek();
        if (c == u'{') {
            ++pos_;
            return dictionaryBody(depth, /*braced*/ true);
        }
        if (c == u'(') {
            ++pos_;
            return arrayBody(depth);
        }
        if (c == u'<') {
            ++pos_;
            return data();
        }
        if (c == u'"' || c == u'\'')
            return PlistValue(quoted());
        if (isUnquotedCharacter(c))
            return PlistValue(unquoted());
        fail(QStringLiteral("Unexpected character '%1'.").arg(c));
    }

    QString key()
    {
        skipSpace();
        if (atEnd())
            fail(QStringLiteral("Unexpected end of text, a key was expected."));
        if (peek() == u'"' || peek() == u'\'')
            return quoted();
        if (isUnquotedCharacter(peek()))
            return unquoted();
        fail(QStringLiteral("Unexpected character '%1', a key was expected.").arg(peek()));
    }

    // Without braces the end of the text closes the dictionary, and a } is refused by key(). When
    // a key occurs twice, the later value replaces the earlier one.
    PlistValue dictionaryBody(int depth, bool braced)
    {
        PlistDictionary d;
        for (;;) {
            skipSpace();
            if (atEnd()) {
                if (braced)
                    fail(QStringLiteral("Unterminated dictionary."));
                break;
            }
            if (braced && peek() == u'}') {
                ++pos_;
                break;
            }
            QString k = key();
            skipSpace();
            if (!atEnd() && peek() == u';') { // "key"; stands for "key" = "key";
                ++pos_;
                d.insert_or_assign(k, PlistValue(k));
                continue;
            }
            if (atEnd() || peek() != u'=')
                fail(QStringLiteral("Expected '=' after the key \"%1\".").arg(k.left(80)));
            ++pos_;
            PlistValue v = value(depth + 1);
            skipSpace();
            // The semicolon is required after the last pair too, with or without braces.
            if (atEnd() || peek() != u';')
                fail(QStringLiteral("Expected ';' after the value of \"%1\".").arg(k.left(80)));
            ++pos_;
            d.insert_or_assign(std::move(k), std::move(v));
        }
        return PlistValue(std::move(d));
    }

    PlistValue arrayBody(int depth)
    {
        PlistValue::Array a;
        for (;;) {
            skipSpace();
            if (atEnd())
                fail(QStringLiteral("Unterminated array."));
            if (peek() == u')') {
                ++pos_;
                break;
            }
            a.push_back(value(depth + 1));
            skipSpace();
            if (atEnd())
                fail(QStringLiteral("Unterminated array."));
            // After a comma the loop tests for the closing parenthesis again, so (a, b,) is
            // accepted with two elements, while (,) fails because value() finds no value at the
            // comma.
            if (peek() == u',') {
                ++pos_;
            } else if (peek() != u')') {
                fail(QStringLiteral("Expected ',' or ')' in an array."));
            }
        }
        return PlistValue(std::move(a));
    }

    PlistValue data()
    {
        QByteArray bytes;
        // The first digit of a byte that still waits for its second, or -1. White space leaves it
        // alone, so <1 2> is the single byte 1 * 16 + 2 = 18.
        int high = -1;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("Unterminated data."));
            const QChar c = s_[pos_++];
            if (c == u'>')
                break;
            if (c.isSpace())
                continue;
            const int digit = hexDigitValue(c);
            if (digit < 0)
                fail(QStringLiteral("Unexpected character '%1' in data.").arg(c));
            if (high < 0) {
                high = digit;
            } else {
                bytes.append(static_cast<char>(high * 16 + digit));
                high = -1;
            }
        }
        if (high >= 0)
            fail(QStringLiteral("Data with an odd number of hexadecimal digits."));
        return PlistValue(bytes);
    }

    // Called only once a fitting character has been seen, so the result is never empty. Numbers
    // are not told apart: 42 comes back as the string 42.
    QString unquoted()
    {
        const qsizetype start = pos_;
        while (!atEnd() && isUnquotedCharacter(peek()))
            ++pos_;
        return s_.mid(start, pos_ - start);
    }

    QString quoted()
    {
        const QChar quote = s_[pos_++];
        QString out;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("Unterminated quoted string."));
            const QChar c = s_[pos_++];
            if (c == quote)
                break;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd())
                fail(QStringLiteral("Unterminated quoted string."));
            const QChar e = s_[pos_++];
            switch (e.unicode()) {
            case 'a': out.append(QChar(7)); break;
            case 'b': out.append(QChar(8)); break;
            case 'f': out.append(QChar(12)); break;
            case 'n': out.append(QChar(10)); break;
            case 'r': out.append(QChar(13)); break;
            case 't': out.append(QChar(9)); break;
            case 'v': out.append(QChar(11)); break;
            case 'U':
            case 'u': {
                char16_t code = 0;
                int n = 0;
                // Takes one to four digits, so \U41 followed by a non-digit is the letter A. The
                // result is one UTF-16 unit; a character beyond U+FFFF needs two escapes, one for
                // each surrogate.
                while (n < 4 && !atEnd() && hexDigitValue(peek()) >= 0) {
                    code = static_cast<char16_t>(code * 16 + hexDigitValue(peek()));
                    ++pos_;
                    ++n;
                }
                if (n == 0)
                    fail(QStringLiteral("\\U without hexadecimal digits."));
                out.append(QChar(code));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int code = e.unicode() - '0';
                    int n = 1;
                    // At most three octal digits, the first already in code: \101 gives (1 * 8 +
                    // 0) * 8 + 1 = 65, the letter A.
                    while (n < 3 && !atEnd() && peek() >= u'0' && peek() <= u'7') {
                        code = code * 8 + (peek().unicode() - '0');
                        ++pos_;
                        ++n;
                    }
                    // Three octal digits can reach 511, so only the low eight bits are kept: \777
                    // becomes 255.
                    out.append(QChar(static_cast<char16_t>(code & 0xFF)));
                } else {
                    out.append(e); // \" \' \\ and any other character stand for themselves
                }
            }
        }
        return out;
    }

    QString s_;
    qsizetype pos_ = 0;
};

// A byte order mark selects UTF-16 and its byte order; everything else is read as UTF-8, with or
// without its own mark. The mark is cut off here so that it does not reach the reader as a
// character.
QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        // The conversion runs when the result is assigned to a QString, so hasError() has a
        // meaning only after this line. Stateless makes a sequence cut off at the end an error
        // instead of waiting for more input.
        QString text = decoder.decode(bytes.mid(2));
        if (decoder.hasError())
            malformed(QStringLiteral("The text is not valid UTF-16."));
        return text;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    if (decoder.hasError())
        malformed(QStringLiteral("The text is not valid UTF-8."));
    return text;
}

} // namespace

PlistValue parseOpenStep(const QByteArray& bytes)
{
    TextReader reader(decodeText(bytes));
    return reader.document();
}

} // namespace mavrel::PropertyList::detail
