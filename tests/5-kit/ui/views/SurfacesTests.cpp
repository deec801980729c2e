// The title views, card surfaces, the small single-behaviour widgets and the vibrancy message.
#include "mavrel/kit/AspectFillImageView.h"
#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/views/CardSurfaces.h"
#include "mavrel/ui/views/PlainViews.h"
#include "mavrel/ui/views/TitleViews.h"

#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace mavrel::ui;
using mavrel::kit::AspectFillImageView;

TEST(GroupResultHeaderViewTest, ShowsTheNoGroupTextsUntilAModelReplacesThem)
{
    GroupResultHeaderView header;
    EXPECT_EQ(header.titleLabel->text(), QStringLiteral("No group selected"));
    EXPECT_EQ(header.descriptionLabel->text(), QStringLiteral("Choose a group in the list to the left."));
    // A description of five lines at the header's width (beside the narrowest list) is shown whole, not cut at four.
    const QString five = QStringLiteral("one two three four five six seven eight nine ten ").repeated(5).trimmed();
    const QFontMetricsF fm(header.descriptionLabel->font());
    // The width is measured from ten words in the header's own font, with some room to spare, so
    // that the text takes about five lines whatever font the machine has.
    const int wide = int(fm.horizontalAdvance(QStringLiteral("one two three four five six seven eight nine ten"))) + 40;
    EXPECT_FALSE(limitedLines(five, header.descriptionLabel->font(), wide, header.descriptionLabel->maxLines()).endsWith(QChar(0x2026)));
    // An empty model really empties the labels; the starting texts do not come back.
    header.setup({});
    EXPECT_TRUE(header.titleLabel->text().isEmpty());
    EXPECT_TRUE(header.descriptionLabel->text().isEmpty());
    header.setup({QStringLiteral("<b>Caches</b>"), QStringLiteral("Files kept by applications")});
    // A group's name may contain characters that look like markup. With the plain format they show
    // as typed.
    EXPECT_EQ(header.titleLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(header.titleLabel->text(), QStringLiteral("<b>Caches</b>"));
}

TEST(LimitedLinesTest, LongTextStopsAtTheLimitWithAnEllipsis)
{
    QFont font;
    // The size is fixed in pixels, so the wrapping does not depend on the screen's resolution.
    font.setPixelSize(12);
    const QString longText = QStringLiteral("word ").repeated(80).trimmed();
    const QString three = limitedLines(longText, font, 120, 3);
    // Lines are joined by newlines, so three lines hold two of them.
    EXPECT_EQ(three.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(three.endsWith(QChar(0x2026)));
    EXPECT_EQ(limitedLines(QStringLiteral("short"), font, 120, 3), QStringLiteral("short"));
    // A limit of 0 means no limit: the text comes back unchanged, without inserted line breaks.
    EXPECT_EQ(limitedLines(longText, font, 120, 0), longText);
    // Newlines in the text end lines too.
    const QString lines = QStringLiteral("one\ntwo\nthree");
    EXPECT_EQ(limitedLines(lines, font, 120, 3), lines);
    // The last line allowed takes the rest of the text, with its newlines turned into spaces. "two
    // three" fits the width, so no ellipsis follows.
    EXPECT_EQ(limitedLines(lines, font, 120, 2), QStringLiteral("one\ntwo three"));
    EXPECT_EQ(limitedLines(lines, font, 120, 1), QStringLiteral("one two three"));
}

TEST(LineLimitedLabelTest, TheTextIsLaidOutOncePerWidthAndAgainWhenItChanges)
{
    QFont font;
    font.setPixelSize(12);
    const QString longText = QStringLiteral("word ").repeated(60).trimmed();
    // Measures with a new label that has nothing stored. Its answer is the reference that shows
    // whether the label under test has kept an outdated height.
    const auto fresh = [&](const QString& text, const QFont& f, int width, int lines) {
        LineLimitedLabel other(nullptr, ColorRef::named(ColorRef::Role::label), lines);
        other.setFont(f);
        other.setText(text);
        return other.heightForWidth(width);
    };
    LineLimitedLabel label(nullptr, ColorRef::named(ColorRef::Role::label), 3);
    label.setFont(font);
    label.setText(longText);
    // A layout pass asks for the same widths again and again.
    const int at120 = label.heightForWidth(120);
    const int at400 = label.heightForWidth(400);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(label.heightForWidth(120), at120);
        EXPECT_EQ(label.heightForWidth(400), at400);
    }
    // Eight requests for two widths led to two layouts, so the height for one width must survive a
    // request for the other.
    EXPECT_EQ(label.layouts(), 2);
    EXPECT_EQ(at120, fresh(longText, font, 120, 3));
    EXPECT_EQ(at400, fresh(longText, font, 400, 3));
    // The text, the font and the limit each count: the answer is a fresh label's.
    label.setText(QStringLiteral("short"));
    // The new text makes the stored heights invalid, and this request causes the third layout.
    EXPECT_EQ(label.heightForWidth(120), fresh(QStringLiteral("short"), font, 120, 3));
    EXPECT_LT(label.heightForWidth(120), at120);
    // The text and the font both change before a height is asked for again, so together they cost
    // one layout, the fourth.
    label.setText(longText);
    QFont larger = font;
    larger.setPixelSize(20);
    label.setFont(larger);
    EXPECT_EQ(label.heightForWidth(120), fresh(longText, larger, 120, 3));
    EXPECT_GT(label.heightForWidth(120), at120);
    label.setMaxLines(1);
    EXPECT_EQ(label.heightForWidth(120), fresh(longText, larger, 120, 1));
    // Two layouts for the first text, then one each after the short text, the larger font and the
    // new limit. The repeated requests in between were answered from what was stored.
    EXPECT_EQ(label.layouts(), 5);
}

// The ring takes 5 from each side, which leaves 120 - 10 = 110 for the background. The image is
// inset by 26 and keeps 120 - 52 = 68.
TEST(LargeBadgeViewTest, RingFiveWideAndImageSquareInsetTwentySix)
{
    const LargeBadgeView::Geometry g = LargeBadgeView::geometry({120, 120});
    EXPECT_EQ(g.border, QRectF(0, 0, 120, 120));
    EXPECT_EQ(g.background, QRectF(5, 5, 110, 110));
    EXPECT_EQ(g.image, QRectF(26, 26, 68, 68));

    LargeBadgeView badge;
    const ImageRef image = makeImage(QImage(8, 8, QImage::Format_ARGB32));
    badge.setup({image, ColorRef::fixedColor(Qt::red), ColorRef::fixedColor(Qt::blue)});
    // The two models differ in one colour only, and the badge must still take over the second.
    badge.setup({image, ColorRef::fixedColor(Qt::green), ColorRef::fixedColor(Qt::blue)});
    ASSERT_TRUE(badge.model());
    EXPECT_EQ(badge.model()->topColor, ColorRef::fixedColor(Qt::green));
}

// The first argument selects the dark look and the second vibrancy. Three of the four combinations
// have two layers; the light vibrant one adds a band on top.
TEST(CardBackgroundViewTest, FourLooksByAppearanceAndVibrancy)
{
    using R = CardBackgroundView::Layer::Role;
    using B = CardBackgroundView::Blend;
    const auto darkPlain = CardBackgroundView::layers(true, false, {300, 200});
    // Stops the test if the count is wrong, as the lines below index into the list.
    ASSERT_EQ(darkPlain.size(), 2u);
    // QColor rounds its channels, so the expected colour is built from the same numbers in the
    // same way to compare exactly.
    EXPECT_EQ(darkPlain[0].color, QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.25f));
    EXPECT_EQ(darkPlain[1].color, QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.3f));
    EXPECT_DOUBLE_EQ(darkPlain[1].opacity, 0.7);

    const auto lightVibrant = CardBackgroundView::layers(false, true, {300, 200});
    ASSERT_EQ(lightVibrant.size(), 3u);
    EXPECT_EQ(lightVibrant[0].role, R::fill);
    // The order matters as well as the modes: the fill lightens what is behind the card, and the
    // band, which comes last, darkens.
    EXPECT_EQ(lightVibrant[0].blend, B::plusLighter);
    EXPECT_EQ(lightVibrant[1].role, R::highlight);
    EXPECT_EQ(lightVibrant[2].role, R::band);
    EXPECT_EQ(lightVibrant[2].blend, B::plusDarker);

    EXPECT_EQ(CardBackgroundView::layers(true, true, {300, 200}).size(), 2u);
    EXPECT_EQ(CardBackgroundView::layers(false, false, {300, 200}).size(), 2u);

    // The band keeps to the top 26 points whatever the height; the fill takes the whole card.
    const auto tall = CardBackgroundView::layers(false, true, {300, 480});
    EXPECT_EQ(tall[2].frame, QRectF(0, 0, 300, 26));
    EXPECT_EQ(tall[0].frame, QRectF(0, 0, 300, 480));
    EXPECT_EQ(tall[1].frame, QRectF(0, 0, 300, 480));
}

TEST(BorderViewTest, AHairlineIsTheBottomPointInTwoHalvesAndAFillTakesTheWholeRect)
{
    using S = BorderView::Strip;
    // The bottom point of a view 10 high runs from 9 to 10. Its lower half, from 9.5, counts fully
    // and its upper half with 0.3, which gives a softer edge than one solid line.
    EXPECT_EQ(BorderView::strips(QRectF(0, 0, 100, 10), 10, true),
              (std::vector<S>{{QRectF(0, 9.5, 100, 0.5), 1}, {QRectF(0, 9, 100, 0.5), 0.3}}));
    // Without the hairline the rectangle comes back as one strip, not moved to the bottom.
    EXPECT_EQ(BorderView::strips(QRectF(4, 2, 30, 6), 10, false), (std::vector<S>{{QRectF(4, 2, 30, 6), 1}}));

    // No colour: nothing at all is drawn.
    BorderView border;
    border.resize(40, 10);
    border.isHairline = false;
    QImage image(40, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The flags leave out the window background, which would otherwise fill the image and hide
    // whether the border itself draws.
    border.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(20, 5)), 0);
    // The colour is a plain member, so the next drawing has to read it afresh.
    border.color = QColor(Qt::red);
    border.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(20, 5), QColor(Qt::red));
}

TEST(CardMaterialViewTest, TheDescriptionNamesOurMaterial)
{
    CardMaterialView view;
    EXPECT_TRUE(view.debugDescription().contains(QStringLiteral("MavrelMaterial;")));
    EXPECT_FALSE(CardContainerView().allowsVibrancy());
    EXPECT_TRUE(BorderView().allowsVibrancy());
}

TEST(NavigationHeaderWrappingViewTest, TheLastModelsViewFillsTheContentUnderA94PointBar)
{
    NavigationHeaderWrappingView container;
    container.resize(400, 300);
    // QPointer turns null when its widget is deleted, which makes the release visible. The second
    // view needs no such watch, as it stays.
    QPointer<QWidget> first = new QWidget;
    auto* second = new QWidget;
    container.setup({first, QStringLiteral("First")});
    container.setup({second, QStringLiteral("Second")});
    // Qt carries out deleteLater when its event is delivered. No event loop runs here, so the
    // pending deletions are sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the view that was replaced is released";
    EXPECT_EQ(container.contentView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly), (QList<QWidget*>{second}));
    EXPECT_EQ(container.navigationTitleView->titleLabel->text(), QStringLiteral("Second"));
    EXPECT_EQ(container.navigationTitleView->height(), 94);
    // The content gets what the title bar leaves: 300 - 94 = 206.
    EXPECT_EQ(container.contentView->geometry(), QRect(0, 94, 400, 206));
    // The position is relative to the content view, hence the origin and not y = 94.
    EXPECT_EQ(second->geometry(), QRect(0, 0, 400, 206));

    // The same view again stays, pinned again.
    container.setup({second, QString()});
    // The view handed in again is the one already held. It must not be released as the replaced
    // one, or the container would be left with a deleted widget.
    EXPECT_EQ(second->parentWidget(), container.contentView);
    EXPECT_TRUE(container.navigationTitleView->titleLabel->text().isEmpty());

    // A new height reaches containers made afterwards only.
    NavigationTitleView::designHeight = 60;
    NavigationHeaderWrappingView later;
    // The height is shared by the whole program, so it is put back at once, before the checks. The
    // container made in between keeps the 60 it read when it was built.
    NavigationTitleView::designHeight = 94;
    EXPECT_DOUBLE_EQ(later.titleHeight(), 60);
    EXPECT_DOUBLE_EQ(container.titleHeight(), 94);

    const NavigationHeaderWrappingView::Model a{second, QStringLiteral("t")}, b{second, QStringLiteral("t")};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 0), qHash(b, 0));
}

TEST(AspectFillImageViewTest, TheImageFillsTheFrameCroppedEvenly)
{
    // A square frame needs a square part of the image: 100 by 100 out of 200 by 100, with (200 -
    // 100) / 2 = 50 cut off on either side. The next case does the same with height and width
    // exchanged.
    EXPECT_EQ(AspectFillImageView::sourceRect({200, 100}, {50, 50}), QRectF(50, 0, 100, 100));
    EXPECT_EQ(AspectFillImageView::sourceRect({100, 200}, {50, 50}), QRectF(0, 50, 100, 100));
    // An image without a size has no ratio to divide by and gives an empty part.
    EXPECT_TRUE(AspectFillImageView::sourceRect({0, 0}, {50, 50}).isEmpty());

    AspectFillImageView view;
    view.contentScale = 1;
    EXPECT_DOUBLE_EQ(view.contentsScale(), 1);
    view.setImage(makeImage(QImage(4, 4, QImage::Format_ARGB32)));
    // A null image removes the one shown before.
    view.setImage(nullptr);
    EXPECT_FALSE(view.image());
}

TEST(HuggingTextFieldTest, OneDimensionFixedTheOtherLeftToTheLayout)
{
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF fm(font);
    const QSizeF empty = RSDimensionHuggingTextField::intrinsicSize(QString(), font, {200, 20}, RSDimensionHuggingTextField::Dimension::vertical);
    // A value of -1 means that the field has no wish for this dimension and leaves it to the
    // layout.
    EXPECT_EQ(empty.width(), -1);
    // An empty field still asks for the height of one line, so it does not collapse when its text
    // is cleared.
    EXPECT_DOUBLE_EQ(empty.height(), std::ceil(fm.height()));
    const QString text = QStringLiteral("a fairly long line of text that wraps");
    const QSizeF narrow = RSDimensionHuggingTextField::intrinsicSize(text, font, {60, 20}, RSDimensionHuggingTextField::Dimension::vertical);
    // At a width of 60 the text wraps, and the height must cover more than two lines.
    EXPECT_GT(narrow.height(), 2 * fm.height());
    // Hugging the width ignores the 60 offered: the text is measured on a single line and not
    // wrapped.
    const QSizeF wide = RSDimensionHuggingTextField::intrinsicSize(text, font, {60, 20}, RSDimensionHuggingTextField::Dimension::horizontal);
    EXPECT_EQ(wide.height(), -1);
    EXPECT_DOUBLE_EQ(wide.width(), std::ceil(fm.horizontalAdvance(text)));

    RSHeightHuggingTextField height;
    RSWidthHuggingTextField width;
    EXPECT_EQ(height.huggedDimension, RSDimensionHuggingTextField::Dimension::vertical);
    EXPECT_EQ(width.huggedDimension, RSDimensionHuggingTextField::Dimension::horizontal);
    width.setText(text);
    // The hint is in whole pixels and rounded up, as rounding down could cut the end of the text.
    EXPECT_EQ(width.sizeHint().width(), int(std::ceil(QFontMetricsF(width.font()).horizontalAdvance(text))));
}

TEST(DisablableScrollViewTest, WithScrollingOffTheWheelGoesOnAndTheViewStays)
{
    DisablableScrollView view;
    view.resize(100, 100);
    auto* content = new QWidget;
    content->resize(100, 1000);
    view.setWidget(content);
    view.show();
    // The scroll range exists after the layout has run, so the pending events are handled before
    // the wheel is turned.
    QApplication::processEvents();
    auto wheel = [&] {
        QWheelEvent e(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // A scroll area receives its wheel events through the viewport, so the event is sent
        // there.
        QApplication::sendEvent(view.viewport(), &e);
        return e.isAccepted();
    };
    view.setScrollEnabled(false);
    // The event stays unaccepted, so Qt can offer it to the parent and a surrounding page can
    // scroll instead.
    EXPECT_FALSE(wheel());
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    // Goes through Qt's property system by name. If the class did not declare the property, this
    // would only store a dynamic value and the getter below would stay false.
    view.setProperty("scrollEnabled", true);
    EXPECT_TRUE(view.scrollEnabled());
    wheel();
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
}

TEST(SplitAndOutlineTest, NoDividerAndExpandableWithoutTriangles)
{
    DividerlessSplitView split;
    EXPECT_EQ(split.handleWidth(), 0);
    EXPECT_EQ(split.dividerThickness(), 0);

    QStandardItemModel model;
    // The group needs a child, as there would be nothing to expand otherwise.
    auto* parent = new QStandardItem(QStringLiteral("group"));
    parent->appendRow(new QStandardItem(QStringLiteral("child")));
    model.appendRow(parent);
    DisclosurelessOutlineView outline;
    outline.setModel(&model);
    outline.expand(model.index(0, 0));
    EXPECT_TRUE(outline.isExpanded(model.index(0, 0)));
}

TEST(VibrancyTest, TheMessageTurnsVibrancyOnOnlyForATrueBoolean)
{
    using M = std::optional<QVariantMap>;
    EXPECT_FALSE(vibrancyFromUserInfo(std::nullopt));
    EXPECT_FALSE(vibrancyFromUserInfo(M(QVariantMap{})));
    // QVariant would convert both the text "yes" and the number 1 to true. The stored type
    // therefore has to be checked before the value.
    EXPECT_FALSE(vibrancyFromUserInfo(M(QVariantMap{{QStringLiteral("enableVibrancy"), QStringLiteral("yes")}})));
    EXPECT_FALSE(vibrancyFromUserInfo(M(QVariantMap{{QStringLiteral("enableVibrancy"), 1}})));
    EXPECT_TRUE(vibrancyFromUserInfo(M(QVariantMap{{QStringLiteral("enableVibrancy"), true}})));
    EXPECT_FALSE(vibrancyFromUserInfo(M(QVariantMap{{QStringLiteral("enableVibrancy"), false}})));

    VibrantImageView image;
    VibrantTextField field;
    EXPECT_TRUE(image.allowsVibrancy());
    EXPECT_TRUE(field.allowsVibrancy());
    // No events are handled between the message and the checks, so it has to reach existing views
    // during the call.
    postToggleVibrancy(QVariantMap{{QStringLiteral("enableVibrancy"), false}});
    EXPECT_FALSE(image.allowsVibrancy());
    EXPECT_FALSE(field.allowsVibrancy());
    postToggleVibrancy(QVariantMap{{QStringLiteral("enableVibrancy"), true}});
    EXPECT_TRUE(image.allowsVibrancy());
    EXPECT_TRUE(field.allowsVibrancy());
    // A message without a map counts as "off" and does not keep the state set just before.
    postToggleVibrancy(std::nullopt);
    EXPECT_FALSE(field.allowsVibrancy());
}
