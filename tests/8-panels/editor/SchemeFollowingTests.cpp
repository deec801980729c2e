// The Monitor page turning dark or light while it shows: the canvas makes its widgets' views again in the new
// scheme, and the new-panel button's symbol takes the new text colour.
#include "MonitorPageSetup.h"
#include "mavrel/support/ViewScheme.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <set>

using namespace mavrel;

TEST(SchemeFollowing, TheMonitorPageFollowsTheSchemeWhileShown)
{
    mavreltest::MonitorPageSetup setup;
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette(ColorScheme::light, before));
    MonitorView& page = setup.showPage(QRect(0, 0, 1200, 900));
    auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            // Views the canvas let go are deleted later; here, now.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    settle();
    BuilderCanvas* canvas = nullptr;
    for (QWidget* w : page.findChildren<QWidget*>())
        if (auto* c = dynamic_cast<BuilderCanvas*>(w))
            canvas = c;
    ASSERT_NE(canvas, nullptr);
    QAbstractButton* add = nullptr;
    for (auto* b : page.findChildren<QAbstractButton*>())
        if (b->accessibleName() == QStringLiteral("New Panel"))
            add = b;
    ASSERT_NE(add, nullptr);
    auto views = [&] {
        std::set<WidgetView*> out;
        for (QWidget* w : canvas->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (auto* v = dynamic_cast<WidgetView*>(w))
                out.insert(v);
        return out;
    };
    for (const bool dark : {true, false}) {
        const auto made = views();
        ASSERT_FALSE(made.empty());
        QApplication::setPalette(palette(dark ? ColorScheme::dark : ColorScheme::light, before));
        settle();
        // Views made for the other scheme are gone; those on the canvas now are new.
        for (WidgetView* v : views())
            EXPECT_EQ(made.count(v), 0u) << (dark ? "to dark" : "to light");
        EXPECT_FALSE(views().empty());
        // The symbol's solid middle is drawn in the text colour now in use.
        const QImage symbol = add->icon().pixmap(QSize(18, 18), 2.0).toImage();
        const QColor middle = symbol.pixelColor(symbol.width() / 2 - symbol.width() / 5, symbol.height() / 2 - symbol.height() / 5);
        EXPECT_GT(middle.alpha(), 0);
        EXPECT_EQ(middle.lightness() > 128, dark) << qPrintable(middle.name());
    }
    QApplication::setPalette(before);
}
