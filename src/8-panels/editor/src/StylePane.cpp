/*
 * Shows the settings page for a panel's style: a switch for system appearance, a picker drawn as
 * miniature panels, a shape menu and an animation switch. They read and write one shared
 * PanelStyle and don't call each other. A change goes into the style, whose notification makes the
 * picker repaint and the other controls take over the new values. Both reactions wait for the next
 * turn of the event loop, so they read the style after the write. The picker computes its geometry
 * in one method, used for its size, painting and hit testing alike.
 */
#include "mavrel/monitor/editor/EditorViews.h"

#include "mavrel/monitor/editor/EditorLooks.h"
#include "LookPainting.h"
#include "mavrel/monitor/panels/PanelViews.h"
#include "mavrel/monitor/widgets/WidgetSettings.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace mavrel {

namespace {

constexpr double pickerPad = 12;
constexpr double previewSpacing = 14;
constexpr double groupSpacing = 8;
// Two previews take 2 * (127 + 2 * 12) + 14 = 316 points, exactly the 340-point column less 12 on
// each side, so these widths can only be changed together.
constexpr double miniatureWidth = 127; // two to a row of the 340-point column, inside its 12-point padding

QFont captionFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(13);
    return f;
}

// One miniature panel holding the sample widget: half a bar in the accent colour under "TITLE" and the drive
// symbol, on the candidate's own materials, padding and radii.
void paintStyleMiniature(QPainter& p, const QRectF& panel, const PanelStyle& candidate, MaterialEnvironment surroundings, QColor accent,
                         const QFont& base)
{
    const PanelAppearance a = candidate.appearance();
    const bool rounded = candidate.shape() == PanelStyle::Shape::rounded;
    const ColorScheme environment = surroundings.colorScheme;
    const PanelMaterial material = resolveMaterial(a, surroundings);
    // Painted back to front: the panel's material, the widget's tile if there is one, then symbol,
    // title and bar. The radii 16 and 6 are repeated in the picker's paintEvent for its cutouts
    // and must agree with them.
    paintMaterial(p, panel, rounded ? 16 : 6, panelMaterial::backgroundEffect(material));
    const QMarginsF pad = candidate.padding();
    const QRectF widget = panel.marginsRemoved(pad);
    if (const auto tile = panelMaterial::foregroundEffect(material))
        paintMaterial(p, widget, rounded ? 10 : 4, *tile);
    const bool dark = a.isDark(environment);
    const QMarginsF inner = candidate.innerWidgetPadding();
    // The sides get at least 6 points: an inner padding of 10 is kept, one of 2 becomes 6. Top and
    // bottom are fixed at 6, whatever the style's inner padding.
    const QRectF content = widget.marginsRemoved(QMarginsF(std::max(6.0, inner.left()), 6, std::max(6.0, inner.right()), 6));
    QColor text = dark ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 190);
    viewkit::paintSymbol(p, QRectF(content.left(), content.top(), 12, 12), 11, QStringLiteral("internaldrive"), text, viewkit::SymbolWeight::regular);
    QFont f = base;
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(text);
    const Qt::Alignment align = candidate.titleAlignment() == PanelStyle::TitleAlignment::center ? Qt::AlignHCenter
                                : candidate.titleAlignment() == PanelStyle::TitleAlignment::trailing ? Qt::AlignRight
                                                                                                     : Qt::AlignLeft;
    // The title is aligned in the space right of the symbol (12 points plus a gap of 3), so a
    // centred title sits 7.5 points right of the content's centre.
    p.drawText(QRectF(content.left() + 15, content.top() - 1, content.width() - 15, 14), align | Qt::AlignVCenter, QStringLiteral("TITLE"));
    const QRectF track(content.left(), content.bottom() - 10, content.width(), 10);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 28));
    p.drawRoundedRect(track, 4, 4);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * 0.5, track.height())), 4, 4);
}

// The themes as groups of a light and a dark miniature; in system mode a click on a group picks its theme, else
// a click on a miniature picks theme and mode.
class WidgetStylePicker : public QWidget {
public:
    WidgetStylePicker(std::shared_ptr<PanelStyle> style, QWidget* parent = nullptr) : QWidget(parent), style_(std::move(style))
    {
        shownFrom_ = shownTo_ = style_->appearance();
        // Starts fully faded in, so the first paint shows the mark without an animation.
        markFade_.retarget(1.0, std::nullopt);
        subscription_ = style_->objectWillChange().sink([this](const tolvane::Unit&) {
            QTimer::singleShot(0, this, [this] {
                // Goes first, since it sets up the fade that the repaint reads. The geometry
                // update is needed because system mode swaps the captions under the miniatures for
                // one label per group, which changes the height.
                followAppearance();
                updateGeometry();
                update();
            });
        });
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const auto groups = layout();
        return QSize(int(2 * (miniatureWidth + 2 * pickerPad) + previewSpacing), int(groups.empty() ? 0 : groups.back().box.bottom() + 1));
    }

protected:
    struct Cell {
        PanelAppearance candidate;
        QRectF box;       // the padded, clickable preview
        QRectF panel;     // the miniature inside it
        QRectF caption;   // empty in system mode
    };
    struct Group {
        PanelAppearance::Theme theme;
        QRectF box;
        QRectF label;     // empty outside system mode
        // In the order light, dark: paintEvent indexes both and mouseReleaseEvent takes the first.
        std::vector<Cell> cells;
    };

    // Nothing is cached: each call works from the live mode and the current font. Cells are 151
    // points wide and start at x = 0 and x = 165; after the inner loop x is 330, and taking off
    // the spacing gives the group's width of 316.
    std::vector<Group> layout() const
    {
        const bool system = style_->appearance().mode == PanelAppearance::Mode::system;
        const double captionH = QFontMetricsF(captionFont(font())).height();
        std::vector<Group> out;
        double y = 0;
        for (auto theme : panelTheme::allCases()) {
            Group g{theme, {}, {}, {}};
            const double h = editor::stylePreviewRowHeight(theme);
            double x = 0, cellBottom = y;
            for (auto mode : {PanelAppearance::Mode::light, PanelAppearance::Mode::dark}) {
                Cell c;
                c.candidate = {theme, mode};
                c.panel = QRectF(x + pickerPad, y + pickerPad, miniatureWidth, h);
                double bottom = c.panel.bottom();
                if (!system) {
                    c.caption = QRectF(x, bottom + 3, miniatureWidth + 2 * pickerPad, captionH);
                    bottom = c.caption.bottom() - 1;
                }
                // With a row height of 80 and a caption height of 16, the first miniature spans 12
                // to 92 and its caption 95 to 111, so the box ends at 110 + 12 = 122 and the next
                // group starts at 130.
                c.box = QRectF(x, y, miniatureWidth + 2 * pickerPad, bottom + pickerPad - y);
                cellBottom = std::max(cellBottom, c.box.bottom());
                g.cells.push_back(c);
                x += miniatureWidth + 2 * pickerPad + previewSpacing;
            }
            double bottom = cellBottom;
            // The same figures in system mode: the cells end at 104, the label spans 103 to 119,
            // the group's box ends at 130 and the next group starts at 138.
            if (system) {
                g.label = QRectF(0, bottom - 1, x - previewSpacing, captionH);
                bottom = g.label.bottom() + 11;
            }
            g.box = QRectF(0, y, x - previewSpacing, bottom - y);
            out.push_back(g);
            y = bottom + groupSpacing;
        }
        return out;
    }

    // A new choice fades the mark from where it was to where it is now; other changes show at once.
    void followAppearance()
    {
        const PanelAppearance now = style_->appearance();
        // A notification that left the appearance alone must not restart the fade.
        if (now == shownTo_)
            return;
        const bool fades = editor::styleMarkFades(shownTo_, now);
        shownFrom_ = fades ? shownTo_ : now;
        shownTo_ = now;
        // The jump to 0 has no transition, so the run up to 1 starts from the beginning even while
        // an earlier fade is in progress.
        markFade_.retarget(0.0, std::nullopt);
        markFade_.retarget(1.0, fades ? std::optional(editor::transitions::standard) : std::nullopt);
    }

    double markOpacity(bool system, const std::function<bool(const PanelAppearance&)>& marked) const
    {
        // The old appearance counts only if it belonged to the same kind of layout. Just after
        // leaving system mode no cell counts as marked before, because the mark was then around a
        // whole group. The live appearance needs no such test, as paintEvent passes its own mode.
        const bool before = (shownFrom_.mode == PanelAppearance::Mode::system) == system && marked(shownFrom_);
        return editor::styleMarkOpacity(before, marked(style_->appearance()), markFade_.current());
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const PanelAppearance active = style_->appearance();
        const bool system = active.mode == PanelAppearance::Mode::system;
        const ColorScheme scheme = colorScheme(palette());
        const QColor accent = palette().color(QPalette::Highlight);
        const auto look = viewkit::overlayBackgroundLook(scheme, true);
        // 2.5 times the overlay's alpha, capped at 1: 0.1 becomes 0.25, while 0.5 would give 1.25
        // and becomes 1.
        QColor control = QColor::fromRgbF(look.gray, look.gray, look.gray, std::min(1.0, look.alpha * 2.5));
        const QColor secondary = colors::semiSecondary().current();
        auto markedBackground = [&](const QRectF& box, const std::vector<QRectF>& cutouts, double opacity) {
            if (opacity <= 0)
                return;
            p.save();
            p.setOpacity(opacity);
            QPainterPath bg;
            bg.addRoundedRect(box, 8, 8);
            const double r = style_->shape() == PanelStyle::Shape::rounded ? 16 : 6;
            // The miniatures' areas are cut out so that their materials aren't painted on top of
            // the mark's fill.
            for (const QRectF& c : cutouts) {
                QPainterPath hole;
                hole.addRoundedRect(c, r, r);
                bg = bg.subtracted(hole);
            }
            p.fillPath(bg, control);
            p.setPen(QPen(accent, 2));
            p.setBrush(Qt::NoBrush);
            // Inset by half the pen's width, so the 2-point outline stays inside the box.
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
            p.restore();
        };
        MaterialEnvironment surroundings = PanelRenderEnv::of(this).material;
        surroundings.colorScheme = scheme;
        for (const Group& g : layout()) {
            // Relies on layout() giving each group two cells. The mark is painted before them
            // because it fills the box they stand in.
            if (system)
                markedBackground(g.box, {g.cells[0].panel, g.cells[1].panel},
                                 markOpacity(true, [&](const PanelAppearance& a) { return editor::styleGroupSelected(a, g.theme); }));
            for (const Cell& c : g.cells) {
                if (!system)
                    markedBackground(c.box, {c.panel},
                                     markOpacity(false, [&](const PanelAppearance& a) { return editor::stylePreviewSelected(a, c.candidate); }));
                // A private copy of the live style in the candidate's look: shape and title alignment follow.
                auto candidate = style_->copy();
                // Done on the live style, this would change the user's choice from within
                // painting.
                candidate->setAppearance(c.candidate);
                paintStyleMiniature(p, c.panel, *candidate, surroundings, accent, font());
                if (!c.caption.isEmpty()) {
                    p.setFont(captionFont(font()));
                    p.setPen(secondary);
                    p.drawText(c.caption, Qt::AlignHCenter | Qt::AlignTop, editor::stylePreviewCaption(c.candidate));
                }
            }
            if (!g.label.isEmpty()) {
                p.setFont(captionFont(font()));
                p.setPen(secondary);
                p.drawText(g.label, Qt::AlignHCenter | Qt::AlignTop, panelTheme::title(g.theme));
            }
        }
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const PanelAppearance active = style_->appearance();
        const bool system = active.mode == PanelAppearance::Mode::system;
        for (const Group& g : layout()) {
            // In system mode the group's whole box is one target, including the gap between the
            // miniatures. The first cell's candidate is there to carry the theme.
            if (system && editor::containsPoint(g.box, e->position())) {
                style_->setAppearance(editor::pickedAppearance(active, g.cells.front().candidate));
                return;
            }
            // Outside system mode the gaps between cells and between groups belong to no box, so a
            // click there changes nothing.
            if (!system)
                for (const Cell& c : g.cells)
                    if (editor::containsPoint(c.box, e->position())) {
                        style_->setAppearance(editor::pickedAppearance(active, c.candidate));
                        return;
                    }
        }
    }

private:
    std::shared_ptr<PanelStyle> style_;
    // The appearances marked before and after the latest change. After a fade they stay different,
    // with markFade_ at 1; after a change without one they are equal.
    PanelAppearance shownFrom_, shownTo_;
    editor::LookAnimator<double> markFade_{[this] { update(); }};
    tolvane::Cancellable subscription_;
};

// A rounded card of the overlay background around one settings row, 12 points of padding all round.
class SettingCard : public QWidget {
public:
    // The layout makes the row a child of the card, which then owns it.
    explicit SettingCard(QWidget* row)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(12, 12, 12, 12);
        v->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto look = viewkit::overlayBackgroundLook(colorScheme(palette()), true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(look.gray, look.gray, look.gray, look.alpha));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QLabel* paneSectionHeader(const QString& text)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    l->setFont(f);
    // The left margin equals the padding of SettingCard, so headings line up with the labels in
    // the cards.
    l->setContentsMargins(12, 0, 0, 4);
    return l;
}

QWidget* titledRow(const QString& title, QWidget* control)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    h->addWidget(label, 1);
    h->addWidget(control);
    row->setMinimumHeight(38);
    return row;
}

} // namespace

MonitorSettingsView::MonitorSettingsView(EditorEnvironment env, QWidget* parent) : QWidget(parent)
{
    auto style = env.editor->model()->panelStyle();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 40, 0, 12);
    auto* column = new QWidget;
    column->setFixedWidth(340);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    v->addWidget(paneSectionHeader(QStringLiteral("Appearance")));
    // The switch has no title of its own, as titledRow supplies the label. The handler reads the
    // style and the palette at the time of the click, not as they were when the page was built.
    auto* systemSwitch = widgetToggleSetting(QString(), style->appearance().mode == PanelAppearance::Mode::system, [this, style](bool on) {
        style->setAppearance(editor::systemAppearanceToggled(style->appearance(), on, colorScheme(palette()) == ColorScheme::dark));
    });
    v->addWidget(new SettingCard(titledRow(QStringLiteral("System Appearance"), systemSwitch)));
    auto* pickerBox = new QWidget;
    auto* pv = new QVBoxLayout(pickerBox);
    pv->setContentsMargins(12, 12, 12, 12);
    pv->addWidget(new WidgetStylePicker(style), 0, Qt::AlignHCenter);
    v->addWidget(pickerBox);
    // The menu's order must match the enum's values, since int(style->shape()) selects the entry
    // here and in the subscription below. The handler maps 1 to rectangular and other indices to
    // rounded.
    auto* shape = widgetPickerSetting(QStringLiteral("Shape"), {QStringLiteral("Rounded"), QStringLiteral("Rectangular")}, int(style->shape()),
                                      [style](int i) { style->setShape(i == 1 ? PanelStyle::Shape::rectangular : PanelStyle::Shape::rounded); });
    shape->setMaximumWidth(140);
    v->addWidget(new SettingCard(titledRow(QStringLiteral("Shape"), shape)));

    v->addWidget(paneSectionHeader(QStringLiteral("Behaviour")));
    auto* animate = widgetToggleSetting(QString(), style->animate(), [style](bool on) { style->setAnimate(on); });
    v->addWidget(new SettingCard(titledRow(QStringLiteral("Animated Panel updates"), animate)));
    pageLayout->addWidget(column, 0, Qt::AlignHCenter | Qt::AlignTop);
    pageLayout->addStretch(1);
    // QScrollArea::setWidget turns the page's autoFillBackground on, so the call that turns it off
    // has to come after this one.
    scroll->setWidget(page);
    // The editor's background shows through.
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    // The controls follow changes made elsewhere (the picker, another window).
    subscriptions_.push_back(style->objectWillChange().sink([this, style, systemSwitch, shape, animate](const tolvane::Unit&) {
        // With the view as its context, a pending call is dropped when the view is destroyed, so
        // the captured pointers to its child controls aren't used after that.
        QTimer::singleShot(0, this, [style, systemSwitch, shape, animate] {
            // Unblocked, setChecked and setCurrentIndex would run the handlers above, which write
            // to the style again: merely showing that system mode was left would count as the user
            // switching it off.
            const QSignalBlocker a(systemSwitch), b(shape), c(animate);
            systemSwitch->setChecked(style->appearance().mode == PanelAppearance::Mode::system);
            shape->setCurrentIndex(int(style->shape()));
            animate->setChecked(style->animate());
        });
    }));
}

} // namespace mavrel
