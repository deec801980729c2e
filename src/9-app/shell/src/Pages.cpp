#include "mavrel/shell/MainWindow.h"

#include "mavrel/shell/AppMenu.h"

#include "mavrel/kit/Analytics.h"
#include "mavrel/support/AssetTypes.h"

#include <QCloseEvent>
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
    // The two paragraphs: 500 wide, centred, their lines centred too.
    auto* paragraphs = new QWidget(this);
    paragraphs->setObjectName(QStringLiteral("paragraphs"));
    paragraphs->setFixedWidth(500);
    auto* pl = new QVBoxLayout(paragraphs);
    pl->setContentsMargins(0, 0, 0, 0);
    for (const QString& text : {QStringLiteral("We are looking for feedback on what features you love the most."),
                                QStringLiteral("Tell us which features of Mavrel are most important to you, and what you'd like to see "
                                               "improved for the next major version of Mavrel.")}) {
        auto* paragraph = plainLabel(text, paragraphs);
        QFont bf = paragraph->font();
        bf.setPixelSize(15);
        paragraph->setFont(bf);
        paragraph->setWordWrap(true);
        paragraph->setAlignment(Qt::AlignHCenter);
        // A centred column does not ask a wrapped label for its height at its width.
        paragraph->setMinimumHeight(paragraph->heightForWidth(500));
        pl->addWidget(paragraph);
    }
    // The request board is an outside service; without one configured there is no list of requests to show.
    auto* board = plainLabel(QStringLiteral("No feature-request board is configured."), this);
    board->setObjectName(QStringLiteral("boardUnavailable"));
    board->setForegroundRole(QPalette::PlaceholderText);
    for (QWidget* w : std::initializer_list<QWidget*>{title, subtitle, paragraphs, board})
        l->addWidget(w, 0, Qt::AlignHCenter);
    l->addStretch(1);
}

void FeedbackView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system (the window restored or exposed again), not from the page
    // being opened.
    if (!e->spontaneous())
        kit::Analytics::pageViewed(QStringLiteral("feedback"));
}

} // namespace mavrel::shell
