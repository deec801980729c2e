#include "mavrel/uninstall/ApplicationScans.h"

#include <mavrel/clean/Applications.h>
#include <mavrel/clean/CleanPaths.h>
#include <mavrel/filescan/DiskScanner.h>
#include <mavrel/paths/Ownership.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::uninstall {

namespace {

// Regular files only: a link in a loose folder stands for something kept elsewhere.
class LooseApplicationCollector final : public filescan::FileCollector {
public:
    QString identifier() const override { return QStringLiteral("looseApplications"); }
    bool evaluate(const filescan::FileNode& n) override
    {
        return n.type() == filescan::NodeType::file && clean::isLooseApplicationName(n.name());
    }
};

enum class LooseFileKind { none, file, link };

LooseFileKind looseKindOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return LooseFileKind::none;
    if (S_ISLNK(st.st_mode))
        return LooseFileKind::link;
    return S_ISREG(st.st_mode) ? LooseFileKind::file : LooseFileKind::none;
}

// The target of a link as a path of the same machine: absolute targets are below the system root (a fixture's).
QString looseLinkTarget(const QString& link, const UninstallPaths& paths)
{
    const QByteArray encoded = QFile::encodeName(link);
    char buffer[4096];
    const ssize_t n = ::readlink(encoded.constData(), buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return {};
    const QString target = QFile::decodeName(QByteArray(buffer, int(n)));
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(paths.systemRoot + target);
    return QDir::cleanPath(link.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') + target);
}

// The user's own program an entry runs: named with its path inside the home folder, or by name alone when the
// user's programs folder holds it. Only where the removal rule accepts it.
QString looseUserProgram(const QString& command, const UninstallPaths& paths, mavrel::paths::ChangeJudge& judge)
{
    if (command.isEmpty() || paths.home.isEmpty())
        return {};
    QString path;
    if (command.startsWith(QLatin1Char('/')))
        path = QDir::cleanPath(command);
    else if (!command.contains(QLatin1Char('/')) && !paths.userPrograms.isEmpty())
        path = paths.userPrograms + QLatin1Char('/') + command;
    if (path.isEmpty() || !path.startsWith(paths.home + QLatin1Char('/')) || !isUsersOwnApplicationFile(path, paths)
        || othersMayWrite(path, judge))
        return {};
    return looseKindOf(path) == LooseFileKind::none ? QString() : path;
}

// The package owning the program an entry runs: the first file on the way through its links that a package lists.
// None when a link on the way names a shell, an interpreter or a launcher.
QString loosePackageOfProgram(const QString& command, const UninstallPaths& paths, const PackageOwners& owners)
{
    if (command.isEmpty())
        return {};
    QString path;
    if (command.startsWith(QLatin1Char('/'))) {
        path = QDir::cleanPath(paths.systemRoot + command);
    } else if (!command.contains(QLatin1Char('/'))) {
        for (const QString& folder : paths.programFolders)
            if (looseKindOf(folder + QLatin1Char('/') + command) != LooseFileKind::none) {
                path = folder + QLatin1Char('/') + command;
                break;
            }
    }
    // A bounded walk: a loop of links ends it.
    for (int hop = 0; hop < 16 && !path.isEmpty(); ++hop) {
        if (clean::isSharedProgram(path.section(QLatin1Char('/'), -1)))
            return {};
        if (const auto owner = owners.owner(path))
            return *owner;
        if (looseKindOf(path) != LooseFileKind::link)
            return {};
        path = looseLinkTarget(path, paths);
    }
    return {};
}

} // namespace

QString appImageApplicationName(const QString& fileName)
{
    // "Tool-1.2.3-x86_64.AppImage", "Tool_v2_amd64.AppImage", "Tool.x86_64.AppImage" are all "Tool".
    static const QRegularExpression tail(QStringLiteral(R"([-_. ](v?\d|x86[-_]64|amd64|aarch64|arm64|armhf|i[36]86|latest)[^/]*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString name = fileName.left(fileName.size() - 9);
    if (const auto m = tail.match(name); m.hasMatch() && m.capturedStart() > 0)
        name.truncate(m.capturedStart());
    return name;
}

bool isUsersOwnApplicationFile(const QString& path, const UninstallPaths& paths)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (!paths.userPrograms.isEmpty() && path.section(QLatin1Char('/'), 0, -2) == paths.userPrograms)
        return true;
    return clean::isLooseApplicationFile(path, paths.looseApplicationFolders);
}

void addProgramOfEntry(InstalledApplication& app, const QString& command, const UninstallPaths& paths, const PackageOwners& owners,
                       mavrel::paths::ChangeJudge& judge)
{
    if (app.source == ApplicationSource::user) {
        // A user's entry never claims a system file: only a program of the user's own goes with it.
        if (const QString program = looseUserProgram(command, paths, judge); !program.isEmpty() && !owners.ownsAnythingWithin(program)
            && !app.ownFiles.contains(program))
            app.ownFiles << program;
    } else if (app.source == ApplicationSource::package) {
        if (const QString package = loosePackageOfProgram(command, paths, owners); package != app.package)
            app.programPackage = package;
    }
}

std::vector<InstalledApplication> findLooseApplications(const UninstallPaths& paths, const PackageOwners& owners, const std::function<bool()>& stop)
{
    QStringList files;
    const clean::SourceFolders outside(paths.looseApplicationFolders, paths.home);
    for (const QString& folder : paths.looseApplicationFolders) {
        if (!outside.reads(folder))
            continue;
        auto collector = std::make_shared<LooseApplicationCollector>();
        filescan::DiskScanSettings settings;
        settings.depthLimit = clean::looseApplicationDepth;
        settings.stop = stop;
        filescan::DiskScanner scanner;
        scanner.scan(folder, {collector}, settings);
        for (const auto& node : collector->files())
            if (!outside.refusal(node->path()))
                files << node->path();
    }
    // The walk hands files over in no fixed order.
    files.sort();
    std::vector<InstalledApplication> out;
    // The files of a folder lie together, sorted: its way is walked once for all of them.
    mavrel::paths::ChangeJudge judge(paths.userUid);
    for (const QString& file : files) {
        if (stop && stop())
            return {};
        // What another user could have put there or replaced is none of the user's applications.
        if (!isUsersOwnApplicationFile(file, paths) || owners.ownsAnythingWithin(file) || othersMayWrite(file, judge))
            continue;
        InstalledApplication a;
        a.source = ApplicationSource::user;
        a.desktopFile = file;
        a.ownFiles << file;
        const QString name = file.section(QLatin1Char('/'), -1);
        if (!name.endsWith(QLatin1String(".desktop"))) { // an AppImage
            a.name = appImageApplicationName(name);
            a.identifier = a.name;
        } else {
            const auto entry = clean::readApplicationEntry(file);
            if (!entry)
                continue;
            a.identifier = entry->identifier;
            a.name = entry->name;
            a.iconName = entry->iconName;
            a.program = entry->program;
            addProgramOfEntry(a, entry->command, paths, owners, judge);
        }
        if (a.identifier.isEmpty())
            continue;
        out.push_back(std::move(a));
    }
    return mergingDuplicates(std::move(out));
}

std::vector<InstalledApplication> mergingDuplicates(std::vector<InstalledApplication> applications)
{
    std::vector<InstalledApplication> out;
    QHash<QString, size_t> kept;
    for (auto& a : applications) {
        if (const auto it = kept.constFind(a.identifier); it != kept.constEnd()) {
            InstalledApplication& first = out[*it];
            for (const QString& f : a.ownFiles)
                if (!first.ownFiles.contains(f) && f != first.userEntry)
                    first.ownFiles << f;
            continue;
        }
        kept.insert(a.identifier, out.size());
        out.push_back(std::move(a));
    }
    return out;
}

} // namespace mavrel::uninstall
