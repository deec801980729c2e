// A selected entry shows the row's own rounded highlight and nothing square beside it: the indentation to the
// left of a selected row keeps the outline's background.
#include "mavrel/resultsui/GroupedResultsViewController.h"

#include <QApplication>
#include <QImage>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace mavrel;
using uninstall::GroupedResultNode;
using uninstall::NodeRole;

TEST(OutlineSelection, TheIndentationBesideASelectedRowStaysClear)
{
    auto group = GroupedResultNode::make(NodeRole::group, QStringLiteral("G"));
    auto bundle = GroupedResultNode::make(NodeRole::subGroup, QStringLiteral("Bundle"));
    // Expanded so that the inner rows are laid out; a row under a closed parent has an empty
    // visual rectangle.
    bundle->isExpanded = true;
    for (int i = 0; i < 2; ++i) {
        auto f = GroupedResultNode::make(NodeRole::item, QStringLiteral("inner%1").arg(i));
        f->path = QStringLiteral("/nonexistent/inner%1").arg(i);
        f->size = 5;
        bundle->append(f);
    }
    bundle->updateSize();
    group->append(bundle);
    group->updateSize();
    uninstall::GroupedResultsState state({group});
    state.highlightedGroupIndex = 1;
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return state; });
    browser.refresh();
    // The widget gets laid out and painted as if shown, but no window appears on the screen.
    browser.setAttribute(Qt::WA_DontShowOnScreen);
    browser.resize(980, 600);
    browser.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto* outline = browser.findChild<QTreeView*>();
    ASSERT_TRUE(outline);
    const QModelIndex inner = browser.entryIndex(bundle->children()[1].get());
    ASSERT_TRUE(inner.isValid());
    const QRect row = outline->visualRect(inner);
    // The colour is sampled at half of this offset, so there must be some width left of the row to
    // sample.
    ASSERT_GT(row.left(), 4) << "no indentation to look at";

    const auto indentation = [&] {
        const QImage shot = outline->viewport()->grab().toImage();
        return shot.pixelColor(row.left() / 2, row.center().y());
    };
    // Taken before selecting, so the comparison holds for whatever background colour the palette
    // gives.
    const QColor unselected = indentation();
    outline->selectionModel()->select(inner, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline->setCurrentIndex(inner);
    QApplication::processEvents();
    // Guards the comparison below: if setCurrentIndex() had left the row unselected, equal colours
    // would prove nothing.
    ASSERT_TRUE(outline->selectionModel()->isSelected(inner));
    EXPECT_EQ(indentation(), unselected);
}
