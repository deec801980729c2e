#include "mavrel/shell/MainWindow.h"

#include "mavrel/shell/AppMenu.h"

#include "mavrel/kit/Analytics.h"
#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/SettingItems.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ViewHelpers.h"

namespace mavrel::shell {

using detail::plainLabel;
using detail::sectionHeader;

// ----- Feedback -----

FeedbackView::FeedbackView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 40, 20, 0);
    l->setSpacing(18);
    auto* title = plainLabel(QStringLiteral("Mavrel Feedback"), this);
    QFont tf = title->font();
    tf.setPixelSize(44);
    tf.setBold(true);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    title->setFont(tf);
    auto* subtitle = plainLabel(QStringLiteral("Thanks for using Mavrel!"), this);
    QFont sf = subtitle->font();
    sf.setPixelSize(22);
    sf.setBold(true);
    subtitle->setFont(sf);
    auto* body = plainLabel(QStringLiteral("We are looking for feedback on what features you love the most.\n\n"
                                           "Tell us which features of Mavrel are most important to you, and what you'd like to see "
                                           "improved for the next major version of Mavrel."),
                            this);
    QFont bf = body->font();
    bf.setPixelSize(15);
    body->setFont(bf);
    body->setWordWrap(true);
    body->setFixedWidth(500);
    body->setAlignment(Qt::AlignHCenter);
    // A centred row does not ask a wrapped label for its height at that width.
    body->setMinimumHeight(body->heightForWidth(500));
    // The request board is a web service; without a configured one there is no list to show.
    auto* board = plainLabel(QStringLiteral("No feature-request board is configured."), this);
    board->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel* w : {title, subtitle, body, board})
        l->addWidget(w, 0, Qt::AlignHCenter);
    l->addStretch(1);
}

void FeedbackView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    kit::Analytics::pageViewed(QStringLiteral("feedback"));
}

} // namespace mavrel::shell
