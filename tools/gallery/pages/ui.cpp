// The drawn controls, the presentation animators with their containers, and a sample collection screen in every
// section layout.
#include "Gallery.h"

#include "mavrel/kit/Views.h"
#include "mavrel/ui/collection/Controllers.h"
#include "mavrel/ui/collection/Screens.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/collection/SupplementaryViews.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/presentation/Overlays.h"
#include "mavrel/ui/presentation/Presentation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace gallery_ui {

using namespace mavrel;
using namespace mavrel::ui;

// A sample card: a title, a value and the card look.
class SampleCard : public QWidget {
    Q_OBJECT
public:
    // The defaulted comparison takes in each field, so one added later counts without further
    // work. cards() fills this aggregate by position, which ties the order title, value, height to
    // that call.
    struct Data {
        QString title;
        QString value;
        double height = 120;
        bool operator==(const Data&) const = default;
    };
    SampleCard()
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(14, 6, 14, 6);
        l->setSpacing(2);
        title_ = new QLabel(this);
        // Plain text keeps a title that contains markup characters from being read as rich text.
        title_->setTextFormat(Qt::PlainText);
        // Works on a copy of the label's own font, so only the weight changes and the family and
        // size stay.
        QFont f = title_->font();
        f.setBold(true);
        title_->setFont(f);
        value_ = new QLabel(this);
        value_->setTextFormat(Qt::PlainText);
        QPalette p = value_->palette();
        // A QLabel draws its text in the WindowText role, so putting the placeholder colour there
        // dims the value against the bold title.
        p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
        value_->setPalette(p);
        l->addWidget(title_);
        l->addWidget(value_);
        // Takes up the height left over, so both lines stay at the top of a tall card, such as the
        // 260 high one on the dashboard.
        l->addStretch();
    }
    // Replaces both texts, so a card set up again with other data keeps nothing of the earlier
    // one. The height is not applied here; it leaves the data only through estimatedHeight().
    void setup(const Data& d)
    {
        title_->setText(d.title);
        value_->setText(d.value);
    }
    // Answers from the data alone, without a widget. The first argument is unnamed because the
    // height does not depend on it, and the optional is always filled.
    static std::optional<double> estimatedHeight(double, const Data& d) { return d.height; }

protected:
    // Paints the card behind the two labels, which as child widgets draw on top. The look is
    // worked out from the current palette at each paint, so a palette change shows at the next
    // one.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintCard(p, rect(), cardLook(palette()));
    }

private:
    // Both labels are children of the card, which deletes them; these pointers only serve setup().
    QLabel* title_;
    QLabel* value_;
};

// Builds count cell models with made-up readings. The heights are handed out in turn and start
// over when there are fewer of them than cards: {44} gives 44 to all four settings, {40, 70, 100}
// gives three rows one each. Without heights each card gets 80, so the default of 120 in
// SampleCard::Data is not used here.
std::vector<CellModelPtr> cards(int count, const QString& prefix, std::vector<double> heights = {})
{
    // The index below is taken modulo 8, so the number of entries here and that 8 have to change
    // together. The degree sign is not ASCII, which is why the text is read as UTF-8.
    static const char* values[] = {"42 %", "3.1 GHz", "61 °C", "12.4 GB free", "1,420 rpm", "Healthy", "8 cores", "2 displays"};
    std::vector<CellModelPtr> out;
    for (int i = 0; i < count; ++i) {
        // The empty check comes first because the modulo would otherwise divide by zero.
        const double h = heights.empty() ? 80 : heights[static_cast<std::size_t>(i) % heights.size()];
        // Titles count from one and identifiers from zero: the prefix "Drive" with four cards
        // gives "Drive 1" to "Drive 4" with the identifiers "Drive0" to "Drive3". Sections that
        // share a screen need different prefixes, or their identifiers would repeat.
        out.push_back(CollectionViewCellModel::make<SampleCard>({prefix + QLatin1Char(' ') + QString::number(i + 1), QString::fromUtf8(values[i % 8]), h},
                                                                {.identifier = prefix + QString::number(i)}));
    }
    return out;
}

// Covers the standard style only; the settings table and the sidebar menu build their own kinds of
// header.
HeaderFooterPtr header(const QString& title)
{
    return CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, title);
}

// Serves a fixed list of sections. An empty list is still a filled optional, so it reads as a list
// with nothing in it and not as a missing one.
class SampleProvider : public CollectionEntitiesProvider {
public:
    explicit SampleProvider(std::vector<SectionPtr> s) : sections_(std::move(s)) {}
    // Returns a copy of the vector, but the pointers in it are shared, so repeated calls hand out
    // the same section objects.
    std::optional<std::vector<SectionPtr>> collectionViewSections() override { return sections_; }
    // Makes a new label without a parent at each call and keeps no pointer to it, so the caller
    // has to take it over.
    QWidget* emptyView() override
    {
        auto* l = new QLabel(QStringLiteral("Nothing to show"));
        l->setAlignment(Qt::AlignCenter);
        return l;
    }

private:
    std::vector<SectionPtr> sections_;
};

// The screen comes back without a parent and belongs to the caller. The provider is held by shared
// pointer, so it outlives this function for as long as the screen keeps it.
QWidget* screenWith(std::vector<SectionPtr> sections)
{
    auto* screen = new CollectionEntitiesScreen;
    screen->setEntitiesProvider(std::make_shared<SampleProvider>(std::move(sections)));
    return screen;
}

// Header and footer are null unless given, as for the panel preview and the last sidebar section,
// which have neither. The arguments are taken by value and moved on, so temporaries cost no copy
// of the item list.
SectionPtr sectionOf(const QString& id, std::vector<CellModelPtr> items, std::shared_ptr<const CollectionViewSectionLayout> layout, HeaderFooterPtr h = {},
                     HeaderFooterPtr f = {})
{
    return std::make_shared<CollectionViewSection>(id, std::move(items), std::move(layout), std::move(h), std::move(f));
}

// Registers the collection screens. Nothing is built here: each entry stores a function that makes
// its widget when called.
void addLayouts()
{
    const QString area = QStringLiteral("ui");
    // The inner function copies the section builder, because it is kept after this parameter is
    // gone; a reference would dangle. Holding a builder instead of finished sections gives each
    // screen cells and layouts of its own.
    auto add = [&](const char* name, QSize size, std::function<std::vector<SectionPtr>()> sections) {
        gallery::add({area, QStringLiteral("ui-layout-") + QLatin1String(name), size, [sections] { return screenWith(sections()); }});
    };
    add("badge-cards", QSize(900, 420), [] {
        return std::vector{sectionOf(QStringLiteral("b"), cards(4, QStringLiteral("Battery")), std::make_shared<BadgeCardLayout>(true), header(QStringLiteral("Power")))};
    });
    add("cards", QSize(900, 560), [] { return std::vector{sectionOf(QStringLiteral("c"), cards(5, QStringLiteral("GPU")), std::make_shared<CardLayout>(), header(QStringLiteral("Graphics")))}; });
    add("grid-three", QSize(900, 560), [] {
        return std::vector{sectionOf(QStringLiteral("g"), cards(6, QStringLiteral("Item")), std::make_shared<GridThreeLayout>(), header(QStringLiteral("Grid")))};
    });
    add("setting-cards", QSize(1000, 360), [] {
        return std::vector{sectionOf(QStringLiteral("s"), cards(6, QStringLiteral("Optimize")), std::make_shared<SettingCardLayout>(), header(QStringLiteral("Optimizer")))};
    });
    add("thumbnails", QSize(1000, 620), [] {
        return std::vector{sectionOf(QStringLiteral("t"), cards(5, QStringLiteral("Volume")), std::make_shared<ThumbnailLayout>(), header(QStringLiteral("Disks")))};
    });
    // The two sections differ in where the row height comes from. The first layout is given 60.0,
    // although its cards carry the default 80; the second is given no height, which leaves the 40,
    // 70 and 100 that the cards estimate.
    add("full-width", QSize(800, 520), [] {
        return std::vector{sectionOf(QStringLiteral("r"), cards(3, QStringLiteral("Row")), std::make_shared<FullWidthLayout>(60.0, true, DirectionalInsets{0, 20, 20, 20}, 20, 12.0),
                                     header(QStringLiteral("Fixed rows"))),
                           sectionOf(QStringLiteral("e"), cards(3, QStringLiteral("Estimated"), {40, 70, 100}), std::make_shared<FullWidthLayout>(std::nullopt, true),
                                     header(QStringLiteral("Estimated rows")))};
    });
    // The one height in the list serves all four rows. The header and footer use the small styles,
    // so they are made directly and not through header(), and the footer text is long enough to
    // run past two lines.
    add("settings-table", QSize(900, 420), [] {
        return std::vector{sectionOf(QStringLiteral("st"), cards(4, QStringLiteral("Setting"), {44}), std::make_shared<SettingsTableLayout>(true),
                                     CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::smallHeader, QStringLiteral("General")),
                                     CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::smallFooter,
                                                                           QStringLiteral("Changes apply at once. The footer keeps to two lines even when its text runs on for much longer than that.")))};
    });
    // Three sections with their own identifiers and card prefixes. The first two have a menu
    // heading made from a view class of its own; the last has no header and takes the bottom
    // layout in place of the menu one.
    add("sidebar-menu", QSize(240, 560), [] {
        auto menu = [](const QString& t) { return CollectionHeaderFooterViewModel::make<SidebarMenuHeaderView>({t}); };
        return std::vector{sectionOf(QStringLiteral("m1"), cards(3, QStringLiteral("Page"), {46}), std::make_shared<MenuSectionLayout>(), menu(QStringLiteral("HARDWARE"))),
                           sectionOf(QStringLiteral("m2"), cards(2, QStringLiteral("Tool"), {46}), std::make_shared<MenuSectionLayout>(), menu(QStringLiteral("MAINTENANCE"))),
                           sectionOf(QStringLiteral("m3"), cards(1, QStringLiteral("Settings"), {46}), std::make_shared<MenuSectionBottomLayout>())};
    });
    add("panel-preview", QSize(700, 460), [] {
        return std::vector{sectionOf(QStringLiteral("p"), cards(1, QStringLiteral("Panel"), {240}), std::make_shared<PanelPreviewLayout>())};
    });
    // Seven heights for seven cards, so none repeats, and they run unevenly from 100 to 260 to
    // show how the layout packs cards of different size.
    add("dashboard", QSize(1100, 640), [] {
        return std::vector{sectionOf(QStringLiteral("d"), cards(7, QStringLiteral("Card"), {220, 140, 180, 120, 260, 100, 160}), std::make_shared<DashboardLayout>(true),
                                     header(QStringLiteral("Dashboard")))};
    });
    // No sections at all, the case for which SampleProvider supplies its "Nothing to show" label.
    gallery::add({area, QStringLiteral("ui-layout-empty"), QSize(500, 300), [] { return screenWith({}); }});
    // Uses the controller directly with a model, without an entities provider in between.
    gallery::add({area, QStringLiteral("ui-collection-controller"), QSize(900, 420), [] {
                      auto* screen = new CollectionViewController;
                      screen->setSettings({CollectionViewController::SelectionStyle::single});
                      screen->setModel({std::vector{sectionOf(QStringLiteral("c"), cards(4, QStringLiteral("Drive")), std::make_shared<CardLayout>(),
                                                              header(QStringLiteral("Storage")))},
                                        {}});
                      // The settings and the model are in place before the view is loaded.
                      screen->loadViewIfNeeded();
                      // Comes last, so that it covers whatever the model and the loading of the
                      // view have left pending in the data source; the caller gets the screen with
                      // its cards already applied.
                      screen->dataSourceCoordinator().dataSource().flushPending();
                      return static_cast<QWidget*>(screen);
                  }});
    gallery::add({area, QStringLiteral("ui-collection-controller-failed"), QSize(500, 300), [] {
                      auto* screen = new CollectionViewController;
                      // Only the third callback is given, the one that turns an error into a view.
                      // It ignores the exception it receives, so the text "unreadable" below does
                      // not appear in the label. The label has no parent and passes to the
                      // controller.
                      screen->setCallbacks({{}, {}, [](std::exception_ptr) {
                                                auto* l = new QLabel(QStringLiteral("The list could not be read."));
                                                l->setTextFormat(Qt::PlainText);
                                                l->setAlignment(Qt::AlignCenter);
                                                return static_cast<QWidget*>(l);
                                            }});
                      // A failed load is a model with no section list and an exception in its
                      // place. It is set after the callbacks, so the one that makes the error view
                      // is there when the failure arrives.
                      screen->setModel({std::nullopt, std::make_exception_ptr(std::runtime_error("unreadable"))});
                      screen->loadViewIfNeeded();
                      return static_cast<QWidget*>(screen);
                  }});
}

// The layout makes the widgets children of the returned one, so deleting the row deletes them too.
// Each must therefore be a fresh widget that nothing else owns.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 16)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setSpacing(spacing);
    l->setContentsMargins(16, 16, 16, 16);
    for (QWidget* c : widgets)
        l->addWidget(c, 0, Qt::AlignVCenter);
    // Without the stretch the widgets would be spread over the whole width; with it they stay
    // together at the left.
    l->addStretch();
    return w;
}

// Draws the icon for the flat buttons: a disc 12 wide at offset 2, which leaves a margin of 2 on
// each side of the 16 pixel image, room for the smoothed edge.
QImage glyph()
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return img;
}

// Registers the single controls. Widgets are made only inside the stored functions, since Qt
// allows none before the application object exists and this runs during static initialization.
void addControls()
{
    const QString area = QStringLiteral("ui");
    gallery::add({area, QStringLiteral("ui-switches"), QSize(420, 160), [] {
                      auto* grid = new QWidget;
                      auto* l = new QGridLayout(grid);
                      l->setContentsMargins(16, 16, 16, 16);
                      int col = 0;
                      // Each column is a size and each row a state: row 0 is off, row 1 on, row 2
                      // off and disabled.
                      for (auto size : {KeshSwitch::Size::small, KeshSwitch::Size::medium, KeshSwitch::Size::large}) {
                          for (int state = 0; state < 3; ++state) {
                              auto* s = new KeshSwitch;
                              s->setFixedSize(KeshSwitch::sizeOf(size));
                              s->setOn(state == 1, false);
                              s->setEnabled(state != 2);
                              l->addWidget(s, state, col);
                          }
                          ++col;
                      }
                      // After the loop col is 3, so this switch stands in a fourth column next to
                      // the others. It has the medium size and differs by setIgnoreRatio(false).
                      auto* wide = new KeshSwitch;
                      wide->setFixedSize(KeshSwitch::sizeOf(KeshSwitch::Size::medium));
                      wide->setIgnoreRatio(false);
                      wide->setOn(true, false);
                      l->addWidget(wide, 0, col);
                      return grid;
                  }});
    gallery::add({area, QStringLiteral("ui-push-buttons"), QSize(560, 140), [] {
                      auto* w = new QWidget;
                      auto* l = new QGridLayout(w);
                      l->setContentsMargins(16, 16, 16, 16);
                      int col = 0;
                      // Styles go across and sizes down; the row counter starts again for each
                      // style.
                      for (auto style : {MavrelButtonView::Style::primary, MavrelButtonView::Style::standard, MavrelButtonView::Style::destructive}) {
                          int r = 0;
                          for (auto size : {MavrelButtonView::Size::standard, MavrelButtonView::Size::large}) {
                              auto* b = new MavrelButtonView;
                              b->setStyle(style);
                              b->setSize(size);
                              b->setTitle(style == MavrelButtonView::Style::destructive ? QStringLiteral("Remove") : QStringLiteral("Run benchmark"));
                              b->setFixedWidth(150);
                              l->addWidget(b, r++, col);
                          }
                          ++col;
                      }
                      // Row 2 lies under the two sizes of the primary style in column 0, so the
                      // disabled look can be compared with the enabled one above it. No size is
                      // set, which leaves the button's default.
                      auto* off = new MavrelButtonView;
                      off->setStyle(MavrelButtonView::Style::primary);
                      off->setTitle(QStringLiteral("Disabled"));
                      off->setFixedWidth(150);
                      off->setEnabled(false);
                      l->addWidget(off, 2, 0);
                      return w;
                  }});
    gallery::add({area, QStringLiteral("ui-flat-buttons"), QSize(520, 110), [] {
                      auto make = [](bool on, ImagePosition pos, const QString& title) {
                          auto* b = new FlatButton;
                          b->setGlow(6, 0.9);
                          // Switched off before setOn() below, so that the change of state is not
                          // animated and the button is drawn in its final colours at once.
                          b->isAnimated = false;
                          b->setFixedSize(110, 56);
                          b->setText(title);
                          b->setImage(glyph());
                          b->setImagePosition(pos);
                          // Only five colours are set; the remaining ones keep the defaults of the
                          // struct.
                          FlatButton::Colors c;
                          c.button = QColor(245, 245, 247);
                          c.activeButton = QColor(10, 132, 255);
                          c.activeBorder = QColor(10, 132, 255);
                          c.activeIcon = Qt::white;
                          c.activeText = Qt::white;
                          b->setColors(c);
                          b->setTitleFont(QFont(QStringLiteral("Sans"), 10));
                          b->setOn(on);
                          return static_cast<QWidget*>(b);
                      };
                      // Each image position appears once, two of them off and two on, so the four
                      // buttons show both colour sets as well.
                      return row({make(false, ImagePosition::imageLeft, QStringLiteral("Left")), make(true, ImagePosition::imageRight, QStringLiteral("Right")),
                                  make(false, ImagePosition::imageAbove, QStringLiteral("Above")), make(true, ImagePosition::imageBelow, QStringLiteral("Below"))});
                  }});
    gallery::add({area, QStringLiteral("ui-content-view"), QSize(360, 200), [] {
                      auto* screen = new ContentViewController;
                      // The label is a child of the background view and not of the screen, and it
                      // has no layout, so move() places it by hand.
                      auto* text = new QLabel(QStringLiteral("On the content background"), screen->backgroundView());
                      text->setTextFormat(Qt::PlainText);
                      text->move(20, 20);
                      return static_cast<QWidget*>(screen);
                  }});
    gallery::add({area, QStringLiteral("ui-disclosure"), QSize(360, 80), [] {
                      auto make = [](bool expanded, bool hover) {
                          auto* d = new DisclosureButton;
                          d->setTitle(QStringLiteral("Show"));
                          d->setAlternateTitle(QStringLiteral("Hide"));
                          d->setChecked(expanded);
                          d->setHoverHighlighted(hover, false);
                          // Read after both titles are set, so that the size hint is worked out
                          // from the final texts.
                          d->setFixedSize(d->sizeHint());
                          return static_cast<QWidget*>(d);
                      };
                      // The four calls cover every combination of expanded and hovered.
                      return row({make(false, false), make(false, true), make(true, true), make(true, false)});
                  }});
    gallery::add({area, QStringLiteral("ui-text-and-chart"), QSize(560, 180), [] {
                      auto* w = new QWidget;
                      auto* l = new QVBoxLayout(w);
                      l->setContentsMargins(16, 12, 16, 12);
                      auto* text = new AnimatingTextField;
                      text->setStringValue(QStringLiteral("Animating text: 2.4 GB/s"), true, 0.4);
                      l->addWidget(text);
                      auto* chart = new MavrelLineChartView;
                      // The captions are fixed text and are not computed from the points: 58 is
                      // the last value and 66 the highest, so a change to the points needs the
                      // same change there. The fourth caption is left out.
                      chart->setModel({{12, 18, 15, 30, 42, 38, 55, 47, 60, 52, 66, 58}, {QStringLiteral("CPU load"), QStringLiteral("Now 58 %"), QStringLiteral("Peak 66 %"), std::nullopt}, true, 16});
                      // The stretch factor gives the chart the height that the text line above
                      // does not need.
                      l->addWidget(chart, 1);
                      return w;
                  }});
}

// A host with some content and a presented view placed by an animator (shown at the end of its animation).
QWidget* presentedIn(std::function<void(QWidget* host)> present)
{
    auto* host = new QWidget;
    // Makes the host paint its own background, so that the presented view is seen over a filled
    // screen.
    host->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(host);
    auto* label = new QLabel(QStringLiteral("Screen content"));
    label->setAlignment(Qt::AlignCenter);
    l->addWidget(label);
    // The size is set before present() runs, because the host is not in a window yet and the
    // animator would otherwise find only a default geometry. It matches the size under which these
    // entries are registered.
    host->resize(480, 320);
    // Runs at once, before the host is returned, so the callback may use the pointer directly but
    // anything it creates must live on by itself or as a child of the host.
    present(host);
    return host;
}

// The text view shown inside the overlay card, with the same shape as SampleCard: a comparable
// Data and a setup() that takes it. Like that class it carries Q_OBJECT in a source file, which is
// why the generated ui.moc is included after both definitions.
class Message : public QLabel {
    Q_OBJECT
public:
    struct Data {
        QString text;
        bool operator==(const Data&) const = default;
    };
    Message()
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        // Gives a short text the extent of a card; the label alone would shrink to its one line.
        setMinimumSize(220, 120);
    }
    void setup(const Data& d) { setText(d.text); }
};

// Registers the presentation entries. Each presents over a host of its own, so no animation or
// container is shared between them.
void addPresentations()
{
    const QString area = QStringLiteral("ui");
    gallery::add({area, QStringLiteral("ui-present-fade"), QSize(480, 320), [] {
                      return presentedIn([](QWidget* host) {
                          auto* v = new QLabel(QStringLiteral("Faded in over the whole screen"));
                          v->setAlignment(Qt::AlignCenter);
                          // A label is transparent by default; without the fill the host's content
                          // would show through the view that is meant to cover it.
                          v->setAutoFillBackground(true);
                          // The animator is a child of the host and not a local object, because
                          // the animation goes on after this function has returned. It is deleted
                          // with the host.
                          auto* a = new FadeAnimator(host);
                          a->animatePresentation(v, host);
                      });
                  }});
    gallery::add({area, QStringLiteral("ui-present-overlay"), QSize(480, 320), [] {
                      return presentedIn([](QWidget* host) {
                          auto* card = new OverlayContainer;
                          // The container is given a model and builds the Message from it; it is
                          // filled before the animator gets it.
                          card->setup(DataSetupableViewModel::make<Message>(QStringLiteral("m"), Message::Data{QStringLiteral("Cleaning finished")}));
                          auto* a = new OverlayAnimator(host);
                          a->animatePresentation(card, host);
                      });
                  }});
    gallery::add({area, QStringLiteral("ui-present-message"), QSize(480, 320), [] {
                      return presentedIn([](QWidget* host) {
                          // The title is empty and the text carries tags on purpose: they have to
                          // appear as written, not as bold type.
                          overlays::presentMessageOverlay(host, {QString(), QStringLiteral("Settings saved <b>as text</b>"), {}}, 60);
                      });
                  }});
    gallery::add({area, QStringLiteral("ui-present-sheet"), QSize(480, 320), [] {
                      return presentedIn([](QWidget* host) {
                          auto* sheet = new SheetContainer(host);
                          auto* content = new QLabel(QStringLiteral("A bottom sheet"));
                          content->setAlignment(Qt::AlignCenter);
                          content->setMinimumSize(280, 80);
                          // The content goes in before present(), so the sheet has something to
                          // measure when it opens.
                          sheet->setup({content});
                          sheet->present(host);
                      });
                  }});
    gallery::add({area, QStringLiteral("ui-present-slide-up"), QSize(480, 320), [] {
                      return presentedIn([](QWidget* host) {
                          auto* v = new QLabel(QStringLiteral("Slid down from above"));
                          v->setAlignment(Qt::AlignCenter);
                          v->setAutoFillBackground(true);
                          // Same arrangement as the fade, with the animator owned by the host and
                          // the view filled so that it covers the content.
                          auto* a = new SlideUpAnimator(host);
                          a->animatePresentation(v, host);
                      });
                  }});
}

// The constant exists to run the registration while the program initializes its globals; its value
// is not read. The entries are added as controls, presentations, then layouts.
const bool registered = [] {
    addControls();
    addPresentations();
    addLayouts();
    return true;
}();

} // namespace gallery_ui

#include "ui.moc"
