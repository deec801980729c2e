/*
 * Reads small text values, as found in sysfs and procfs, from beneath a SystemRoot and turns them
 * into numbers, sizes, CPU lists and key/value maps. File contents pass through readBytes, which
 * caps their length; readText trims them, and readInt and readUInt hand that text to the matching
 * parser. The parsers need no root and can be used on text from elsewhere. Failures come back as
 * nullopt or an empty container, so a caller cannot tell a missing file from an unreadable or
 * malformed one.
 */
#include "mavrel/platform/SysFs.h"

#include "tolvane/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::platform::sysfs {

namespace {

// Opens a value file. A /sys path resolves beneath the root's /sys: sysfs links (class → devices) stay inside it,
// and one that leads out (a planted fixture, a bind mount's link) is refused.
int openValueFile(const SystemRoot& root, const QString& path)
{
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    static const QString sys = QStringLiteral("/sys/");
    if (!path.startsWith(sys))
        return ::open(QFile::encodeName(root.path(path)).constData(), flags | O_CLOEXEC);
    const QByteArray relative = QFile::encodeName(path.mid(sys.size()));
    if (root.isRealMachine()) {
        // Opened once and kept for the life of the process, since the real /sys does not change
        // between calls. A failed open is remembered too, and later reads then return -1.
        static const int realSys = ::open("/sys", O_PATH | O_DIRECTORY | O_CLOEXEC);
        return realSys < 0 ? -1 : tolvane::atomicfile::openBeneath(realSys, relative, flags);
    }
    // Another root can differ from call to call, so its folder is opened afresh and closed again
    // below.
    const int sysFolder = ::open(QFile::encodeName(root.path(QStringLiteral("/sys"))).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (sysFolder < 0)
        return -1;
    const int fd = tolvane::atomicfile::openBeneath(sysFolder, relative, flags);
    ::close(sysFolder);
    return fd;
}

} // namespace

std::optional<QByteArray> readBytes(const SystemRoot& root, const QString& path, qint64 maxBytes)
{
    // Non-blocking, and regular files only: a FIFO or a device where a value is expected must not hang the reader.
    const int fd = openValueFile(root, path);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on every return path from here on.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it describes the very file
    // that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || maxBytes < 0)
        return std::nullopt;
    // sysfs files report a size of 4096 whatever they hold, so read up to the cap and check for more.
    return tolvane::atomicfile::readToEnd(fd, maxBytes);
}

// Strips white space and NUL characters from both ends, so a value that ends in a newline or a
// terminator compares equal to its plain text. A file holding nothing else gives an empty string,
// not nullopt.
std::optional<QString> readText(const SystemRoot& root, const QString& path)
{
    auto bytes = readBytes(root, path);
    if (!bytes)
        return std::nullopt;
    QString text = QString::fromUtf8(*bytes);
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == QChar(0)))
        text.chop(1);
    qsizetype start = 0;
    while (start < text.size() && (text.at(start).isSpace() || text.at(start) == QChar(0)))
        ++start;
    return text.mid(start);
}

// Decimal unless prefixed: "0x1f" gives 31, "-5" gives -5, and a bare "1f" is refused. Trailing
// text or a value out of range also gives nullopt.
std::optional<qint64> parseInt(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<quint64> parseUInt(const QString& text)
{
    const QString t = text.trimmed();
    // Signs are refused up front, so "+5" fails here although parseInt accepts it.
    if (t.isEmpty() || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return std::nullopt;
    bool ok = false;
    quint64 v = 0;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))
        v = t.mid(2).toULongLong(&ok, 16);
    else
        v = t.toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qint64> readInt(const SystemRoot& root, const QString& path)
{
    auto text = readText(root, path);
    return text ? parseInt(*text) : std::nullopt;
}

std::optional<quint64> readUInt(const SystemRoot& root, const QString& path)
{
    auto text = readText(root, path);
    return text ? parseUInt(*text) : std::nullopt;
}

// Suffixes count in powers of 1024 and in either case: "32K" gives 32 * 1024 = 32768, and "512"
// stays 512.
std::optional<quint64> parseSize(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    quint64 factor = 1;
    const QChar last = t.back().toUpper();
    if (last == QLatin1Char('K') || last == QLatin1Char('M') || last == QLatin1Char('G')) {
        factor = last == QLatin1Char('K') ? 1024ULL : last == QLatin1Char('M') ? 1024ULL * 1024 : 1024ULL * 1024 * 1024;
        t.chop(1);
    }
    auto v = parseUInt(t);
    if (!v)
        return std::nullopt;
    // Dividing the limit first finds an overflow before the multiplication could wrap round.
    if (*v > std::numeric_limits<quint64>::max() / factor)
        return std::nullopt;
    return *v * factor;
}

// Turns a backslash and three octal digits back into the character they stand for, as in /proc
// mount tables, where a space is written "\040": 0 * 64 + 4 * 8 + 0 = 32. Anything that is not a
// full escape is copied unchanged.
QString unescapeMountField(const QString& field)
{
    const auto octal = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('7'); };
    QString out;
    out.reserve(field.size());
    // The first digit may be at most 3, which keeps the code within 255 ("\377").
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Digits are checked one by one: a number parser would also take a sign or blanks.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size() && field[i + 1] >= QLatin1Char('0')
            && field[i + 1] <= QLatin1Char('3') && octal(field[i + 2]) && octal(field[i + 3])) {
            const int code = (field[i + 1].unicode() - '0') * 64 + (field[i + 2].unicode() - '0') * 8 + (field[i + 3].unicode() - '0');
            out += QChar(code);
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// "3,0-2,2" gives 0, 1, 2, 3. One malformed part discards the whole list, so an empty result means
// either no CPUs or bad text.
QList<int> parseCpuList(const QString& text)
{
    QList<int> out;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return out;
    for (const QString& part : t.split(QLatin1Char(','))) {
        if (out.size() > maximumCpuListEntries)
            return {};
        const QStringList range = part.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        if (range.size() == 1) {
            const int v = range[0].trimmed().toInt(&ok1);
            if (!ok1 || v < 0)
                return {};
            out.append(v);
        } else if (range.size() == 2) {
            const int a = range[0].trimmed().toInt(&ok1);
            const int b = range[1].trimmed().toInt(&ok2);
            // A bound on the range size keeps a hostile file from asking for billions of entries.
            if (!ok1 || !ok2 || a < 0 || b < a || b - a >= maximumCpuListEntries || out.size() + (b - a) >= maximumCpuListEntries)
                return {};
            for (int i = a; i <= b; ++i)
                out.append(i);
        } else {
            return {};
        }
    }
    // Overlapping ranges may repeat a number, and unique only drops neighbours, so the sort must
    // come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Splits at the first separator, so a value may itself contain one. Lines without a separator, or
// starting with it, are skipped, and the first of several equal keys wins.
std::map<QString, QString> readKeyValues(const SystemRoot& root, const QString& path, QChar separator)
{
    std::map<QString, QString> out;
    auto bytes = readBytes(root, path, 8 * defaultMaxBytes);
    if (!bytes)
        return out;
    const QString text = QString::fromUtf8(*bytes);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(separator);
        if (at <= 0)
            continue;
        const QString key = line.left(at).trimmed();
        QString value = line.mid(at + 1).trimmed();
        // Quotes are removed only for '=' files and only as a matching pair; the length test keeps
        // a lone quote from counting as both ends.
        if (separator == QLatin1Char('=') && value.size() >= 2
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
            value = value.mid(1, value.size() - 2);
        }
        if (!key.isEmpty() && !out.count(key))
            out.emplace(key, value);
    }
    return out;
}

QStringList listDir(const SystemRoot& root, const QString& path)
{
    QDir dir(root.path(path));
    if (!dir.exists())
        return {};
    // QDir::System also lists special files and broken links, which QDir otherwise leaves out.
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

bool exists(const SystemRoot& root, const QString& path) { return QFileInfo::exists(root.path(path)); }

bool isDir(const SystemRoot& root, const QString& path) { return QFileInfo(root.path(path)).isDir(); }

} // namespace mavrel::platform::sysfs
