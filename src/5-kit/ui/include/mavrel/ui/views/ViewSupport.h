#pragma once
// What the drawn views and collection items share: colours that follow the appearance when they are drawn,
// images compared by identity, plain-text labels, hashing of models, and the rounded background view.
#include "mavrel/support/AssetTypes.h"

#include <QColor>
#include <QFont>
#include <QHashFunctions>
#include <QImage>
#include <QLabel>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel::ui {

// The models' own qHash overloads would hide Qt's for numbers and texts.
using ::qHash;

// An image shared by reference: two refs are equal when they hold the same image object, never by pixels.
using ImageRef = std::shared_ptr<const QImage>;
ImageRef makeImage(QImage image);
// The image of an asset at a size (device independent pixels, drawn at 2x), optionally filled with a colour;
// the same arguments give the same object.
ImageRef assetImage(const ImageAsset& asset, QSize size, std::optional<QColor> tint = std::nullopt);

// A colour named by its role and resolved for the appearance in force when it is drawn, or a fixed colour.
struct ColorRef {
    enum class Role {
        fixed,
        accent,
        separator,
        tertiaryFill,
        barBackground,
        secondaryShimmer,
        alternatingBackground,
        systemGreen,
        systemBlue,
        systemGray,
        label,
        secondaryLabel,
        clear,
    };
    Role role = Role::fixed;
    QColor color;   // for fixed

    static ColorRef fixedColor(QColor c) { return {Role::fixed, c}; }
    static ColorRef named(Role r) { return {r, {}}; }
    static ColorRef accent() { return named(Role::accent); }
    QColor resolved() const;
    ColorRef withAlpha(double alpha) const;   // a fixed colour of the resolved one at that alpha
    bool operator==(const ColorRef& o) const { return role == o.role && color == o.color; }
};

// Hash seeds mixed the same way everywhere (only what a model's == compares goes in).
size_t hashColor(const ColorRef& c, size_t seed = 0);
size_t hashImage(const ImageRef& image, size_t seed = 0);
template <class T>
size_t hashOptional(const std::optional<T>& v, size_t seed);

// A label for outside text: plain text always (names of drives, processes, displays may carry markup). A line
// that does not fit ends in an ellipsis; the colour is resolved again when the application's palette changes.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    PlainLabel(QWidget* parent, ColorRef color);
    void setColor(ColorRef color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ColorRef color_;
};
QLabel* makePlainLabel(QWidget* parent, double pointSize, int weight = 400, ColorRef color = ColorRef::named(ColorRef::Role::label));
void setLabelColor(QLabel* label, const QColor& color);
inline QString textOrEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }

// Text a view draws itself, as its last paint laid it out: the rect it was given, the text it stands for and
// what was drawn (the same unless it had to be shortened). Kept on the view so that a reader of the widget tree
// (a test, the gallery) can tell a cut value from a whole one without laying the view out again.
struct DrawnText {
    QRectF rect;
    int flags = 0;
    QString text;
    QString shown;
    QFont font;
};
// One line of a title at the left and a value at the right, in `line`: the value takes the width it needs and the
// title the rest. Where the two do not fit side by side, or a descender ("_", "g") would leave the line, both step
// down half a point at a time from their sizes (to 8 points) before either is cut. Without a value, the title alone.
// The sizes are chosen for `titleFit` and `valueFit` too where they are wider than the labels' own texts: rows
// fitted for the widest texts of their list show them all in one size. False when even the least size is cut.
bool fitTitleAndValue(QLabel* title, double titlePoints, QLabel* value, double valuePoints, const QRect& line, int gap,
                      const QString& titleFit = {}, const QString& valueFit = {});
// A text's advance in a font (QFontMetricsF's), measured once and looked up after: labels set up every second
// show mostly the texts they showed before.
double textAdvance(const QFont& font, const QString& text);
// How many texts have been measured in this process (by `textAdvance`): what was measured once is looked up
// after, so fitting the same texts again measures nothing.
int64_t fitMeasurements();

// Whether the views under `root` (itself included) record what they draw through `drawRecordedText`. Off unless a
// reader (a test, the gallery) asks, so an ordinary paint keeps no record.
void recordDrawnTexts(QWidget* root, bool on);
// Forgets the texts of the view's previous paint; call first in a paint that draws through `drawRecordedText`.
void beginDrawnTexts(QWidget* view);
// Draws `shown` (the whole `text` when not given) with the painter's font and, while asked (see above), records it
// on `view`.
void drawRecordedText(QPainter& painter, QWidget* view, const QRectF& rect, int flags, const QString& text,
                      const std::optional<QString>& shown = std::nullopt);
std::vector<DrawnText> drawnTexts(const QWidget* view);

// Paints a picture that stays the same from frame to frame (a card's outline, a ring's track, an empty grid) from
// a small cache: `draw` runs once per key, size and scale, later paints copy its image.
void paintCached(QPainter& painter, const QPointF& at, QSize size, const QString& key, const std::function<void(QPainter&)>& draw);

// The shape of an image filled with one colour, fitted into the rect (aspect kept); nothing for no image.
void paintTinted(QPainter& painter, const QRectF& rect, const ImageRef& image, const QColor& color);

// Corners a background rounds (bit set).
enum Corner : unsigned { minXMinY = 1, maxXMinY = 2, minXMaxY = 4, maxXMaxY = 8, allCorners = 15 };

// The rounded path of a rect with the radius applied to the chosen corners only (y grows downwards: minY is top).
QPainterPath roundedPath(const QRectF& rect, double radius, unsigned corners);

// A rectangle with an optional fill, border, and a corner radius on a chosen set of corners.
class BackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundView(QWidget* parent = nullptr);

    double cornerRadius = 0;
    std::optional<ColorRef> borderColor;
    double borderWidth = 0;
    unsigned roundedCorners = 0;
    bool continuousCorners = false;
    std::function<QColor()> backgroundColorClosure;

    void setBackgroundColor(std::optional<ColorRef> color);
    const std::optional<ColorRef>& backgroundColor() const { return backgroundColor_; }
    // Tertiary fill, radius 16 on all corners, continuous, a 1-point separator border.
    void setupCardBackground();
    // Opaque only with square corners and an opaque fill colour.
    bool isOpaqueFill() const;
    // The fill the next paint uses: the closure's colour, else the background colour, else none.
    std::optional<QColor> fillColor() const;

    // Paints the same look into any painter (cards that draw their background themselves).
    void paintBackground(QPainter& painter, const QRectF& rect) const;
    // The card look painted without a view, for cards that draw their background under their own content.
    static void paintCardLook(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ColorRef> backgroundColor_;
};

template <class T>
size_t hashOptional(const std::optional<T>& v, size_t seed)
{
    if (!v)
        return seed * 31 + 7;
    return qHash(*v, seed * 31 + 1);
}

} // namespace mavrel::ui
