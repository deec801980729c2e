/*
 * Turns job files of three folders into a list of items and switches units through a backend.
 * LaunchAgentsManager::loadItems walks the folders, hands each file to the reader, filters the
 * results and then matches programs to installed applications. The systemd reader takes a job's
 * type from the folder that holds the file and works out its state from links on disk, without
 * asking systemd. Switching goes through setEnabled, which talks to the backend and leaves the
 * loaded list alone, so a new state shows after the next loadItems.
 */
#include "mavrel/optimizer/LaunchItems.h"

#include "KeyFile.h"
#include "mavrel/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace mavrel {

namespace {

// Compared as substrings of the label, because a unit's label is its file name: an entry followed
// by ".service" has to match too.
const QStringList kLegacyJobLabels{QStringLiteral("org.tolvane.MavrelDaemon"), QStringLiteral("org.tolvane.MavrelMonitor")};

QString launchCleanFolder(const QString& path) { return QDir::cleanPath(path); }

// The program of an ExecStart line: its first word, without systemd's prefix characters.
QString launchExecProgram(const QString& exec)
{
    QString s = exec.trimmed();
    // Prefix characters can be stacked: "-@/usr/bin/foo bar" loses both and ends as
    // "/usr/bin/foo".
    while (!s.isEmpty() && QStringLiteral("-@:+!").contains(s.front()))
        s.remove(0, 1);
    // A quoted program may hold spaces: "/opt/My App/run" in quotes, followed by arguments, gives
    // /opt/My App/run. Without a closing quote the rest of the line is taken.
    if (s.startsWith(QLatin1Char('"'))) {
        const qsizetype end = s.indexOf(QLatin1Char('"'), 1);
        return end > 0 ? s.mid(1, end - 1) : s.mid(1);
    }
    return s.section(QLatin1Char(' '), 0, 0);
}

// Looks for the link by name, for example <folder>/multi-user.target.wants/foo.service. Where the
// link points is not checked, so a dangling one counts as well. With no targets nothing is looked
// up and the answer is no.
bool launchUnitIsLinked(const QString& folder, const QString& unit, const QStringList& targets)
{
    if (folder.isEmpty())
        return false;
    for (const QString& target : targets)
        for (const char* kind : {".wants/", ".requires/"})
            if (QFileInfo(folder + QLatin1Char('/') + target + QLatin1String(kind) + unit).isSymLink())
                return true;
    return false;
}

// A unit masked in a folder: its name there links to /dev/null.
bool launchUnitIsMasked(const QString& folder, const QString& unit)
{
    // An empty folder would turn the path below into "/<unit>", a file in the root folder.
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder + QLatin1Char('/') + unit);
    return info.isSymLink() && info.symLinkTarget() == QLatin1String("/dev/null");
}

} // namespace

LaunchItem::Program LaunchItem::Program::fromPath(const QString& path, const std::optional<QString>& applicationName)
{
    Program p;
    p.path = path;
    p.jobName = QFileInfo(path).fileName().replace(QStringLiteral(".plist"), QString());
    // The icon comes from the name alone, so the program need not exist: "/usr/bin/foo" has no
    // suffix and gets the tool icon, other names are matched by extension.
    if (QFileInfo(path).suffix().isEmpty())
        p.iconName = QStringLiteral("command-tool-icon");
    else
        p.iconName = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).iconName();
    p.displayName = applicationName.value_or(p.jobName);
    return p;
}

void LaunchItem::Program::setParentApplication(ParentApplication parent)
{
    // Name and icon are read before the move at the end, which empties `parent`. An entry without
    // an icon leaves the one chosen by fromPath.
    displayName = parent.name.isEmpty() ? jobName : parent.name;
    if (!parent.iconName.isEmpty())
        iconName = parent.iconName;
    parentApplication = std::move(parent);
}

std::optional<LaunchItem::ParentApplication> launchParentApplication(const QString& programPath,
                                                                    const std::vector<LaunchItem::ParentApplication>& applications)
{
    if (programPath.isEmpty())
        return std::nullopt;
    const bool jobHasPath = programPath.contains(QLatin1Char('/'));
    // Cleaning is textual: "/usr//bin/foo" equals "/usr/bin/foo", but links are not followed, so
    // two paths to one file through a link stay different.
    const QString jobPath = QDir::cleanPath(programPath);
    const QString jobFile = QFileInfo(jobPath).fileName();
    // The order of the list decides between several matches. A job "/usr/bin/foo" matches an entry
    // that runs "foo" or "/usr/bin/foo", but not one that runs "/opt/foo".
    for (const auto& app : applications) {
        if (app.program.isEmpty())
            continue;
        // Both with a path: the same file. One of them a bare name: it is looked up on the search path, so only
        // the file names can be compared.
        const bool same = jobHasPath && app.program.contains(QLatin1Char('/')) ? QDir::cleanPath(app.program) == jobPath
                                                                              : QFileInfo(app.program).fileName() == jobFile;
        if (same)
            return app;
    }
    return std::nullopt;
}

LaunchFolders LaunchFolders::systemdDefaults(const QString& home, const QString& root)
{
    // "/" becomes empty so that the results start with "/etc" and not "//etc". The root moves the
    // two system-wide folders; `home` is used as given.
    const QString r = root == QLatin1String("/") ? QString() : launchCleanFolder(root);
    return {launchCleanFolder(home + QStringLiteral("/.config/systemd/user")), r + QStringLiteral("/etc/systemd/user"),
            r + QStringLiteral("/etc/systemd/system")};
}

std::optional<LaunchItem::JobType> LaunchFolders::typeOf(const QString& folder) const
{
    // Compares cleaned text, so a trailing slash does not matter. A subfolder such as
    // "foo.target.wants" is none of the three and gives nothing.
    const QString f = launchCleanFolder(folder);
    if (f == launchCleanFolder(agents))
        return LaunchItem::JobType::agent;
    if (f == launchCleanFolder(userAgents))
        return LaunchItem::JobType::userAgent;
    if (f == launchCleanFolder(daemons))
        return LaunchItem::JobType::daemon;
    return std::nullopt;
}

std::optional<LaunchItem> readLaunchJobPropertyList(const QString& path, const LaunchFolders& folders)
{
    std::optional<PlistDictionary> plist;
    // A file that cannot be parsed is no job; the exception must not end the walk over the rest of
    // the folder.
    try {
        plist = PropertyList::load(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!plist)
        return std::nullopt;
    const PlistValue root(*plist);
    LaunchItem item;
    const PlistValue* label = root.find(QStringLiteral("Label"));
    if (!label || !label->string())
        return std::nullopt;
    item.label = *label->string();
    QString program;
    // "Program" wins over "ProgramArguments" when both are there.
    if (const PlistValue* p = root.find(QStringLiteral("Program")); p && p->string()) {
        program = *p->string();
    } else if (const PlistValue* args = root.find(QStringLiteral("ProgramArguments")); args && args->array()) {
        QStringList texts;
        for (const PlistValue& v : *args->array()) {
            if (!v.string())
                return std::nullopt;
            texts << *v.string();
        }
        if (texts.isEmpty())
            return std::nullopt;
        program = texts.first();
        // The first argument naming an application bundle is preferred to the command that opens
        // it: {"/usr/bin/open", "/Applications/Foo.app"} gives the second text.
        for (const QString& t : texts)
            if (t.contains(QLatin1String(".app"))) {
                program = t;
                break;
            }
    } else {
        return std::nullopt;
    }
    // A boolean "RunAtLoad" settles it, even when false, and jobs() then drops the item.
    // "KeepAlive" is looked at when that key is missing or not a boolean, and there the presence
    // of "SuccessfulExit" is enough, whatever its value.
    if (const PlistValue* run = root.find(QStringLiteral("RunAtLoad")); run && run->boolean()) {
        item.runAtLoad = *run->boolean();
    } else {
        const PlistValue* keep = root.find(QStringLiteral("KeepAlive"));
        if (!keep || !keep->dictionary() || !keep->find(QStringLiteral("SuccessfulExit")))
            return std::nullopt;
        item.runAtLoad = true;
    }
    const QFileInfo info(path);
    const auto type = folders.typeOf(info.path());
    if (!type)
        return std::nullopt;
    item.type = *type;
    item.path = path;
    item.fileName = info.fileName();
    item.program = LaunchItem::Program::fromPath(program);
    const PlistValue* disabled = root.find(QStringLiteral("Disabled"));
    item.disabled = disabled && disabled->boolean() ? *disabled->boolean() : false;
    return item;
}

bool launchUnitEnabled(const LaunchFolders& folders, LaunchItem::JobType type, const QString& unit, const QStringList& targets)
{
    // System units are judged by the system folder alone; the user's folders have no say in them.
    if (type == LaunchItem::JobType::daemon)
        return !launchUnitIsMasked(folders.daemons, unit) && launchUnitIsLinked(folders.daemons, unit, targets);
    // The user's service manager reads the user's folder before the system-wide one: a mask there wins, and
    // a link in either folder starts the unit (switching writes the user's folder).
    if (launchUnitIsMasked(folders.userAgents, unit))
        return false;
    return launchUnitIsLinked(folders.userAgents, unit, targets) || launchUnitIsLinked(folders.agents, unit, targets);
}

std::optional<LaunchItem> readSystemdUnit(const QString& path, const LaunchFolders& folders)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link to /dev/null (a mask) or to a missing file is not read as
    // a unit.
    if (!isValidLaunchUnitName(info.fileName()) || !info.isFile())
        return std::nullopt;
    // A link under another unit's name is an alias that enabling that unit made, not a unit of its own (its
    // own switch would say "disabled" while the unit runs).
    if (info.isSymLink() && QFileInfo(info.symLinkTarget()).fileName() != info.fileName())
        return std::nullopt;
    // The folder is that of the path given, not of a link's target, so a linked unit gets the type
    // of the folder it was found in.
    const auto type = folders.typeOf(info.path());
    if (!type)
        return std::nullopt;
    const auto values = optimizerdetail::parseKeyFile(path);
    if (values.empty())
        return std::nullopt;
    LaunchItem item;
    item.label = info.fileName();
    item.fileName = info.fileName();
    item.path = path;
    item.type = *type;
    // Both keys may be repeated and hold several names: "WantedBy=a.target b.target" adds two
    // targets. A unit without any is not run at load, and jobs() leaves it out.
    QStringList targets;
    for (const char* key : {"Install/WantedBy", "Install/RequiredBy"})
        if (auto it = values.find(QLatin1String(key)); it != values.end())
            for (const QString& v : it->second)
                targets << v.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    item.runAtLoad = !targets.isEmpty();
    item.disabled = !launchUnitEnabled(folders, *type, item.fileName, targets);
    // The unit's own name stands in when there is no command, as in a timer.
    QString program = item.fileName;
    if (auto it = values.find(QStringLiteral("Service/ExecStart")); it != values.end())
        for (const QString& exec : it->second)
            if (!exec.isEmpty())
                program = launchExecProgram(exec);
    std::optional<QString> description;
    // The description serves as the display name until loadItems finds a parent application.
    if (auto it = values.find(QStringLiteral("Unit/Description")); it != values.end() && !it->second.isEmpty())
        description = it->second.last();
    item.program = LaunchItem::Program::fromPath(program, description);
    return item;
}

bool isSystemdUnitName(const QString& name)
{
    // The pattern has to cover the whole name: unanchored, "a/b.service" would pass through its
    // part "b.service". Since '/' is not accepted, a valid name appended to a folder stays in that
    // folder.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9:_.@-]+\\.(service|timer|socket|path)")));
    return name.size() <= 255 && re.match(name).hasMatch();
}

bool isValidLaunchUnitName(const QString& name)
{
    return isSystemdUnitName(name) && (name.endsWith(QLatin1String(".service")) || name.endsWith(QLatin1String(".timer")));
}

// `reader` must be callable, as jobs() calls it unchecked; `applications` may be empty, and then
// no parents are looked up.
LaunchAgentsManager::LaunchAgentsManager(LaunchFolders folders, Reader reader, Applications applications)
    : folders_(std::move(folders)), reader_(std::move(reader)), applications_(std::move(applications))
{
}

std::vector<LaunchItem> LaunchAgentsManager::jobs(const QString& folder) const
{
    std::vector<LaunchItem> out;
    // Subfolders such as "foo.target.wants" are not listed, and a missing folder gives no entries.
    // QDir::System lets broken links and special files through, which the reader has to turn down.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries) {
        // The reader gets an absolute path and compares its folder with folders_ as text, so the
        // three folders must be absolute: with a relative one typeOf finds no match and its jobs
        // disappear.
        if (auto item = reader_(e.absoluteFilePath(), folders_); item && item->runAtLoad)
            out.push_back(std::move(*item));
    }
    return out;
}

void LaunchAgentsManager::loadItems()
{
    // Collected apart and moved into items_ at the end, so an exception on the way leaves the
    // previous list in place.
    std::vector<LaunchItem> all;
    for (const QString& folder : {folders_.userAgents, folders_.agents, folders_.daemons})
        for (LaunchItem& item : jobs(folder)) {
            const bool legacy = std::any_of(kLegacyJobLabels.begin(), kLegacyJobLabels.end(),
                                            [&](const QString& l) { return item.label.contains(l); });
            if (!legacy)
                all.push_back(std::move(item));
        }
    // The list of applications is fetched once per load, and not at all when there is no job to
    // match.
    if (applications_ && !all.empty()) {
        const auto apps = applications_();
        for (LaunchItem& item : all)
            if (auto parent = launchParentApplication(item.program.path, apps))
                item.program.setParentApplication(std::move(*parent));
    }
    items_ = std::move(all);
}

std::vector<LaunchItem> LaunchAgentsManager::ofType(LaunchItem::JobType t) const
{
    // Returns copies in load order; they stay valid after the next loadItems, unlike references
    // into items().
    std::vector<LaunchItem> out;
    for (const LaunchItem& i : items_)
        if (i.type == t)
            out.push_back(i);
    return out;
}

SystemdUnitBackend::Result LaunchAgentsManager::setEnabled(SystemdUnitBackend& backend, const LaunchItem& item, bool enabled)
{
    if (!isValidLaunchUnitName(item.fileName))
        return {false, QStringLiteral("Unable to update launch item: ") + item.fileName};
    // System-wide user units go over the session bus too, so that switching them concerns the
    // current user.
    const auto bus = item.type == LaunchItem::JobType::daemon ? SystemdUnitBackend::Bus::system : SystemdUnitBackend::Bus::session;
    SystemdUnitBackend::Result r = backend.setUnitFilesEnabled(bus, {item.fileName}, enabled);
    if (!r.ok && r.message.isEmpty())
        r.message = QStringLiteral("Unable to update launch item: ") + item.fileName;
    if (!r.ok)
        return r;
    // Systemd answers a switch it could not make (a unit enabled for every user stays on when one user disables
    // it) with success: ask for the state it now resolves, and say so when it did not change.
    const QString state = backend.unitFileState(bus, item.fileName);
    // States in neither group, such as "static" or the empty text of a systemd that cannot be
    // asked, are no proof of failure, so the backend's success stands. Switching off and reading
    // "enabled" fails, as does switching on and reading "masked-runtime".
    const bool nowOn = state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime");
    const bool nowOff = state == QLatin1String("disabled") || state.startsWith(QLatin1String("masked"));
    if (!enabled && nowOn)
        return {false, item.type == LaunchItem::JobType::agent
                           ? QStringLiteral("%1 is switched on for every user of this computer; only an administrator can switch it off.").arg(item.fileName)
                           : QStringLiteral("%1 is still switched on.").arg(item.fileName)};
    if (enabled && nowOff)
        return {false, QStringLiteral("%1 is still switched off (%2).").arg(item.fileName, state)};
    return r;
}

} // namespace mavrel
