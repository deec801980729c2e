#pragma once
// The sans fonts the desktops people run draw their labels in, loaded from the files their packages install
// (scripts/install-deps.sh installs them), so that a test of what fits names the font it measures and its verdict
// never depends on the fonts a machine happens to have or on which of them is its default.
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace mavrel::testing {

struct DesktopFont {
    QString family;
    // Regular and bold, beneath a data folder's "fonts/", where the Debian packages put them.
    QStringList files;
    // The name a parameterised test gets: letters only.
    std::string tag() const
    {
        std::string s;
        for (QChar c : family)
            if (c.isLetterOrNumber())
                s += char(c.toLatin1());
        return s;
    }
};

inline void PrintTo(const DesktopFont& f, std::ostream* out) { *out << f.family.toStdString(); }

inline const std::vector<DesktopFont>& desktopFonts()
{
    static const std::vector<DesktopFont> fonts = {
        {QStringLiteral("DejaVu Sans"), {QStringLiteral("truetype/dejavu/DejaVuSans.ttf"), QStringLiteral("truetype/dejavu/DejaVuSans-Bold.ttf")}},
        {QStringLiteral("Noto Sans"), {QStringLiteral("truetype/noto/NotoSans-Regular.ttf"), QStringLiteral("truetype/noto/NotoSans-Bold.ttf")}},
        {QStringLiteral("Liberation Sans"),
         {QStringLiteral("truetype/liberation2/LiberationSans-Regular.ttf"), QStringLiteral("truetype/liberation2/LiberationSans-Bold.ttf")}},
        {QStringLiteral("Cantarell"), {QStringLiteral("opentype/cantarell/Cantarell-Regular.otf"), QStringLiteral("opentype/cantarell/Cantarell-Bold.otf")}},
    };
    return fonts;
}

// The sizes desktops give their interface font (points).
inline const std::vector<double>& desktopPointSizes()
{
    static const std::vector<double> sizes = {9, 10, 11};
    return sizes;
}

// Loads the font's files (once a process) from the data folders (XDG_DATA_DIRS, /usr/share by default); the
// reason when one cannot be loaded, else nothing.
inline QString loadDesktopFont(const DesktopFont& font)
{
    static std::map<QString, QString> loaded;
    if (auto it = loaded.find(font.family); it != loaded.end())
        return it->second;
    QString fault;
    for (const QString& file : font.files) {
        const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("fonts/") + file);
        if (path.isEmpty()) {
            fault = QStringLiteral("%1 is not installed (fonts/%2; scripts/install-deps.sh installs it)").arg(font.family, file);
            break;
        }
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(font.family)) {
            fault = QStringLiteral("%1 does not load as %2").arg(path, font.family);
            break;
        }
    }
    loaded.emplace(font.family, fault);
    return fault;
}

// The desktop's font at a size made the application's font while it lives, as a desktop's platform theme sets
// it; the one before it given back after.
class ApplicationFont {
public:
    ApplicationFont(const DesktopFont& font, double points) : before_(QApplication::font())
    {
        fault_ = loadDesktopFont(font);
        if (!fault_.isEmpty())
            return;
        QFont f(font.family);
        f.setPointSizeF(points);
        QApplication::setFont(f);
        if (const QString used = QFontInfo(QApplication::font()).family(); used != font.family)
            fault_ = QStringLiteral("the application draws in %1, not %2").arg(used, font.family);
    }
    ~ApplicationFont() { QApplication::setFont(before_); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;
    // Why the font is not in force, or nothing.
    const QString& fault() const { return fault_; }

private:
    QFont before_;
    QString fault_;
};

} // namespace mavrel::testing
