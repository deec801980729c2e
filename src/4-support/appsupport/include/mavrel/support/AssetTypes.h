#pragma once
// The asset catalog: named colours (light and dark values) and named images, shipped as Qt resources.
#include "mavrel/support/Appearance.h"

#include <QIcon>
#include <QString>

#include <mutex>
#include <optional>

namespace mavrel {

// One shared object per catalogued colour; the colour is looked up once, on first read.
class ColorAsset {
public:
    explicit ColorAsset(const char* name) : name_(QString::fromLatin1(name)) {}
    ColorAsset(const ColorAsset&) = delete;
    ColorAsset& operator=(const ColorAsset&) = delete;

    const QString& name() const { return name_; }
    // Ends the program when the catalog lacks the colour: a damaged build, never bad input.
    const DynamicColor& color() const;
    // Lookups made so far (for tests: the catalog is asked once).
    int lookups() const { return lookups_; }

private:
    QString name_;
    mutable std::once_flag once_;
    mutable DynamicColor color_;
    mutable int lookups_ = 0;
};

// A catalogued image, looked up on every read.
struct ImageAsset {
    const char* nameText;
    QString name() const { return QString::fromLatin1(nameText); }
    // Ends the program with "Unable to load image asset named <name>." when the catalog lacks it.
    QIcon image() const;
    bool operator==(const ImageAsset& o) const { return name() == o.name(); }
};

namespace assets {
// The catalog's colour of that name, or nothing.
std::optional<DynamicColor> colorNamed(const QString& name);
// The catalog's image of that name, or nothing.
std::optional<QIcon> imageNamed(const QString& name);
// The resource path of an image, for code that wants the file itself (an SVG).
QString imagePath(const QString& name);
} // namespace assets

} // namespace mavrel
