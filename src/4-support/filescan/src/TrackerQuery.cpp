#include "mavrel/filescan/MetadataQuery.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <mavrel/paths/MountFacts.h>
#include <mavrel/paths/Resolve.h>
#include <mavrel/platform/UniqueFd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::filescan {

namespace {

// A SPARQL string literal: the text's own quotes and backslashes escaped, nothing else interpreted.
QString trackerLiteral(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString trackerCondition(const MetadataPredicate& p)
{
    if (p.kind == MetadataPredicate::Kind::sizeAbove)
        return QStringLiteral("?size > %1").arg(p.bytes);
    QStringList ends;
    for (const QString& s : p.suffixes)
        ends << QStringLiteral("STRENDS(LCASE(?name), %1)").arg(trackerLiteral(s.toLower()));
    return ends.isEmpty() ? QStringLiteral("false") : QLatin1Char('(') + ends.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

} // namespace

QString trackerSparql(const QString& home, const std::vector<MetadataPredicate>& predicates)
{
    QStringList any;
    for (const auto& p : predicates)
        any << trackerCondition(p);
    const QString scope = QUrl::fromLocalFile(home + QLatin1Char('/')).toString(QUrl::FullyEncoded);
    return QStringLiteral("SELECT ?url ?size WHERE { ?f a nfo:FileDataObject ; nie:url ?url ; nfo:fileName ?name ; nfo:fileSize ?size . "
                          "FILTER (STRSTARTS(?url, %1) && (%2)) } ORDER BY DESC(?size)")
        .arg(trackerLiteral(scope), any.isEmpty() ? QStringLiteral("false") : any.join(QStringLiteral(" || ")));
}

std::vector<std::pair<QString, qint64>> trackerParseRows(const QString& output)
{
    std::vector<std::pair<QString, qint64>> rows;
    for (const QString& raw : output.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // "file:///path, 1234": the size is after the last separator (a path may itself hold ", ").
        const qsizetype cut = line.lastIndexOf(QStringLiteral(", "));
        if (cut <= 0 || !line.startsWith(QLatin1String("file://")))
            continue;
        bool ok = false;
        const qint64 size = line.mid(cut + 2).toLongLong(&ok);
        const QUrl url(line.left(cut), QUrl::StrictMode);
        if (!ok || size < 0 || !url.isValid() || !url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (path.startsWith(QLatin1Char('/')) && QDir::cleanPath(path) == path)
            rows.emplace_back(path, size);
    }
    return rows;
}

bool trackerCoversHome(const QStringList& roots, const QString& home)
{
    return std::any_of(roots.begin(), roots.end(), [&](const QString& r) {
        return r == QLatin1String("$HOME") || r == QLatin1String("~") || QDir::cleanPath(r) == QDir::cleanPath(home);
    });
}

std::optional<QString> ProcessTrackerRunner::runTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (stopped_ || path.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(path, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(2000))
        return std::nullopt;
    QByteArray out;
    for (int waited = 0; process.state() != QProcess::NotRunning; waited += 100) {
        if (stopped_ || waited >= timeoutMs || out.size() > 64 * 1024 * 1024) {
            process.kill();
            process.waitForFinished(1000);
            return std::nullopt;
        }
        process.waitForFinished(100);
        out += process.readAllStandardOutput();
    }
    out += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(out);
}

std::optional<QStringList> ProcessTrackerRunner::recursiveRoots()
{
    const auto text = runTool(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.freedesktop.Tracker3.Miner.Files"),
                                                            QStringLiteral("index-recursive-directories")}, 3000);
    if (!text)
        return std::nullopt;
    // A GVariant string list: ['$HOME', '&DOWNLOAD', '/data'].
    QStringList roots;
    static const QRegularExpression quoted(QStringLiteral(R"('((?:[^'\\]|\\.)*)')"));
    for (auto it = quoted.globalMatch(*text); it.hasNext();)
        roots << it.next().captured(1);
    return roots;
}

std::optional<QString> ProcessTrackerRunner::query(const QString& sparql)
{
    return runTool(QStringLiteral("tracker3"), {QStringLiteral("sparql"), QStringLiteral("--dbus-service"),
                                                QStringLiteral("org.freedesktop.Tracker3.Miner.Files"), QStringLiteral("--query"), sparql},
                   60000);
}

std::vector<std::vector<FileNode::Ptr>> TrackerMetadataQuery::run(const QString& home, const std::vector<MetadataPredicate>& predicates,
                                                                  const DiskScanner::ProgressHandler& progress)
{
    usedIndex_ = false;
    const auto roots = runner_->recursiveRoots();
    std::optional<QString> answer;
    if (roots && trackerCoversHome(*roots, home))
        answer = runner_->query(trackerSparql(home, predicates));
    if (!answer)
        return walk_.run(home, predicates, progress);
    usedIndex_ = true;
    // Only what a walk of the home folder would find: the home folder reached as the walk reaches its root (through
    // the user's own links only), files on its own mount (the index also names files below bind mounts and other
    // file systems mounted inside it).
    const platform::UniqueFd homeFd(
        paths::resolveOpen(AT_FDCWD, QFile::encodeName(home).toStdString(), O_PATH | O_DIRECTORY, paths::usersOwnLinks, ::geteuid()));
    const std::optional<paths::MountFacts> homeMount = homeFd.get() >= 0 ? paths::mountFactsOf(homeFd.get()) : std::nullopt;
    if (!homeMount)
        return std::vector<std::vector<FileNode::Ptr>>(predicates.size());
    std::vector<FileNode::Ptr> candidates;
    for (const auto& [path, indexedSize] : trackerParseRows(*answer)) {
        if (!path.startsWith(home + QLatin1Char('/')))
            continue;
        // Below the home folder reached through no link (the index may name a file below a linked folder), and
        // still a regular file.
        const int fd = paths::resolveOpen(homeFd.get(), QFile::encodeName(path.mid(home.size() + 1)).toStdString(), O_PATH,
                                          paths::noLinks | paths::beneath);
        if (fd < 0)
            continue;
        struct stat st{};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        const auto mount = paths::mountFactsOf(fd);
        ::close(fd);
        if (!regular)
            continue; // the index is behind the disk
        if (!mount || paths::entersAnotherMount(*homeMount, *mount))
            continue;
        candidates.push_back(FileNode::make(path, nullptr, static_cast<qint64>(st.st_size), NodeType::file));
    }
    return metadataSortedMatches(candidates, home, predicates);
}

void TrackerMetadataQuery::stop()
{
    runner_->stop();
    walk_.stop();
}

} // namespace mavrel::filescan
