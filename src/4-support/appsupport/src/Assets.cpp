/*
 * Looks up named colours and images in the compiled-in resources. colors.json is parsed once into
 * a shared light and dark table, from which colorNamed() builds colours that choose their variant
 * by appearance. The lookup functions return nothing for an unknown name, whereas ColorAsset and
 * ImageAsset end the program.
 */
#include "mavrel/support/Assets.h"

#include "tolvane/Json.h"

#include <QFile>

#include <map>

// Stays outside the namespaces because Q_INIT_RESOURCE does not work inside one.
static void initAssetResources()
{
    Q_INIT_RESOURCE(assets);
}

namespace mavrel {

namespace {
struct Palette {
    std::map<QString, std::pair<QColor, QColor>> colors; // light, dark
};

// Built on first use and kept until exit. If the file cannot be opened or is not a JSON object,
// the table stays empty and each colour lookup fails.
const Palette& palette()
{
    static const Palette p = [] {
        initAssetResources();
        Palette out;
        QFile f(":/assets/colors.json");
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const auto j = tolvane::Json::parse(f.readAll().toStdString(), nullptr, false);
        if (!j.is_object())
            return out;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it->is_object())
                continue;
            auto parse = [](const tolvane::Json& v) {
                // #RRGGBB or #RRGGBBAA
                QString text = QString::fromStdString(v.get<std::string>());
                // "#11223380" has 9 characters and becomes "#80112233", with the alpha moved to
                // the front.
                if (text.size() == 9)
                    text = "#" + text.mid(7, 2) + text.mid(1, 6); // QColor reads #AARRGGBB
                return QColor(text);
            };
            out.colors[QString::fromStdString(it.key())] = {parse((*it)["light"]), parse((*it)["dark"])};
        }
        return out;
    }();
    return p;
}
} // namespace

namespace assets {
std::optional<DynamicColor> colorNamed(const QString& name)
{
    const auto& p = palette();
    auto it = p.colors.find(name);
    if (it == p.colors.end())
        return std::nullopt;
    // Copied into the closure, so the colour does not refer back to the table. Appearances not
    // listed below get the light variant.
    const auto pair = it->second;
    return DynamicColor([pair](AppearanceName a) {
        const bool dark = a == AppearanceName::darkAqua || a == AppearanceName::vibrantDark
            || a == AppearanceName::accessibilityHighContrastDarkAqua || a == AppearanceName::accessibilityHighContrastVibrantDark;
        return dark ? pair.second : pair.first;
    });
}

QString imagePath(const QString& name)
{
    initAssetResources();
    return ":/assets/images/" + name + ".svg";
}

std::optional<QIcon> imageNamed(const QString& name)
{
    // imagePath() does not check that the file exists, so it is tested here before an icon is
    // made.
    const QString path = imagePath(name);
    if (!QFile::exists(path))
        return std::nullopt;
    return QIcon(path);
}
} // namespace assets

const DynamicColor& ColorAsset::color() const
{
    // The first call resolves the name, even with several threads calling; later calls return the
    // stored colour.
    std::call_once(once_, [this] {
        ++lookups_;
        auto c = assets::colorNamed(name_);
        if (!c)
            qFatal("Unable to load color asset named %s.", qPrintable(name_));
        color_ = *c;
    });
    return color_;
}

QIcon ImageAsset::image() const
{
    // Looked up again on each call, unlike the colour above.
    auto icon = assets::imageNamed(name());
    if (!icon)
        qFatal("Unable to load image asset named %s.", qPrintable(name()));
    return *icon;
}

} // namespace mavrel
