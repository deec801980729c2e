/*
 * Holds a widget's list of application shortcuts and the program-wide list of applications beyond
 * the defaults. Setting a widget's list registers its unfamiliar URLs in the shared list, which is
 * guarded by a mutex. A decoded widget has not registered anything yet: initialize() first swaps
 * outdated entries for current ones and then registers the result, so outdated URLs do not reach
 * the shared list by that path.
 */
#include "KindModelCoding.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>

namespace mavrel {

using tolvane::CodingError;
using tolvane::Json;
using namespace kindcoding;

// ---- Shortcuts ----

namespace {
std::mutex customMutex;
// Callers must hold customMutex while they use the returned reference.
std::vector<QUrl>& customList()
{
    static std::vector<QUrl> list;
    return list;
}

QUrl desktopEntry(const char* id) { return QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + QString::fromLatin1(id)); }
} // namespace

// Built once, on the first call. If no application object exists by then, the fixed path stays for
// the rest of the run. The settings entry must remain last, because replacement() takes the last
// element.
const std::vector<QUrl>& ShortcutWidget::defaultURLs()
{
    static const std::vector<QUrl> urls = [] {
        // This program's own executable stands for its bundle: opening it again reaches the running instance.
        const QString self = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("/usr/bin/Mavrel");
        return std::vector<QUrl>{
            QUrl::fromLocalFile(self),
            desktopEntry("org.gnome.SystemMonitor.desktop"),
            desktopEntry("org.gnome.Logs.desktop"),
            desktopEntry("org.gnome.Terminal.desktop"),
            desktopEntry("hardinfo.desktop"),
            desktopEntry("org.gnome.Settings.desktop"),
        };
    }();
    return urls;
}

std::vector<QUrl> ShortcutWidget::customURLs()
{
    // The list is copied under the lock, so callers can walk the result while others register.
    std::lock_guard lock(customMutex);
    return customList();
}

void ShortcutWidget::registerCustomURLs(const std::vector<URLOption>& options)
{
    const auto& defaults = defaultURLs();
    std::lock_guard lock(customMutex);
    auto& custom = customList();
    for (const auto& o : options) {
        if (std::find(defaults.begin(), defaults.end(), o.url) != defaults.end())
            continue;
        // Also catches repeats within `options`, since each addition is visible to the next round:
        // A, a default, A adds A once.
        if (std::find(custom.begin(), custom.end(), o.url) != custom.end())
            continue;
        custom.push_back(o.url);
    }
}

std::optional<QUrl> ShortcutWidget::replacement(const QUrl& url)
{
    // The settings application of older systems, stored under its former name.
    const QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
    // Compares whole path components, so a file named my-gnome-control-center.desktop is not
    // replaced.
    if (parts.contains(QStringLiteral("System Preferences.app")) || parts.contains(QStringLiteral("gnome-control-center.desktop")))
        return defaultURLs().back();
    return std::nullopt;
}

ShortcutWidget::ShortcutWidget(const std::vector<QUrl>& urls)
{
    statistics_ = WidgetStatisticsSet{};
    std::vector<URLOption> options;
    // Each entry gets its own fresh id, so the same URL listed twice remains two distinct entries.
    for (const QUrl& u : urls)
        options.push_back(URLOption{QUuid::createUuid(), u});
    setUrls(std::move(options));
}

void ShortcutWidget::setUrls(std::vector<URLOption> urls)
{
    // Must precede the move, which hands the list's contents over to urls_.
    registerCustomURLs(urls);
    urls_ = std::move(urls);
}

void ShortcutWidget::initialize()
{
    // Works on a copy and changes the URL alone; ids and order are kept.
    std::vector<URLOption> mapped = urls_;
    for (auto& o : mapped)
        if (auto r = replacement(o.url))
            o.url = *r;
    setUrls(std::move(mapped));
}

std::unique_ptr<WidgetModel> ShortcutWidget::decode(const Json& j)
{
    auto m = std::unique_ptr<ShortcutWidget>(new ShortcutWidget(std::vector<QUrl>{}));
    requireObject(j);
    m->context_ = requiredMember(j, "context").get<WidgetContext>();
    m->statistics_ = requiredMember(j, "statistics").get<WidgetStatisticsSet>();
    const Json& list = requiredMember(j, "urls");
    if (!list.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Array for key \"urls\"");
    std::vector<URLOption> options;
    // One bad entry fails the whole widget; none is skipped.
    for (const Json& e : list) {
        requireObject(e);
        URLOption o;
        o.id = BaseWidget::parseUuid(requiredMember(e, "id"), "id");
        const QUrl url(QString::fromStdString(textMember(requiredMember(e, "url"), "url")), QUrl::TolerantMode);
        if (!url.isValid() || url.isEmpty())
            throw CodingError(CodingError::Kind::dataCorrupted, "Invalid URL string.");
        o.url = url;
        options.push_back(o);
    }
    // Registration waits for initialize().
    m->urls_ = std::move(options);
    // Unlike the optional flags of other kinds this member is required, so encode() writes it
    // every time.
    const Json& c = requiredMember(j, "center");
    if (!c.is_boolean())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected to decode Bool for key \"center\"");
    m->center = c.get<bool>();
    m->keepUnknown(j, {"urls", "center"});
    return m;
}

Json ShortcutWidget::encode() const
{
    Json j = unknownMembers.is_object() ? unknownMembers : Json::object();
    j["context"] = context_;
    j["statistics"] = statistics_;
    Json list = Json::array();
    for (const auto& o : urls_)
        list.push_back(Json{{"id", BaseWidget::uuidText(o.id).toStdString()}, {"url", o.url.toString(QUrl::FullyEncoded).toStdString()}});
    j["urls"] = std::move(list);
    j["center"] = center;
    return j;
}

bool ShortcutWidget::sameFields(const KindWidgetModel& other) const
{
    const auto& o = static_cast<const ShortcutWidget&>(other);
    // The lists are compared in order, so moving a shortcut counts as a change.
    return urls_ == o.urls_ && center == o.center;
}

// ---- Registration ----

} // namespace mavrel
