/*
 * Lays out the about page once in the constructor from the given product: name, version line,
 * author and two buttons. The buttons stay untitled until setup() stores a model, and the click
 * handlers read that stored model at the moment of the click, so a later setup() changes titles
 * and actions without new connections.
 */
#include "mavrel/screens/About.h"

#include "mavrel/strings/Localized.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mavrel::screens {

// A version of 2.1 with build 340 gives "Version 2.1 (340)", and without a build it gives "Version
// 2.1". A build without a version gives nothing, so the caller leaves the subtitle empty.
std::optional<QString> aboutVersionLine(const std::optional<QString>& version, const std::optional<QString>& build)
{
    if (!version)
        return std::nullopt;
    QString line = QStringLiteral("Version ") + *version;
    if (build)
        line += QStringLiteral(" (") + *build + QLatin1Char(')');
    return line;
}

AboutViewController::AboutViewController(const Product& product, QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(30, 24, 30, 24);
    l->setSpacing(8);
    title_ = new QLabel(this);
    QFont tf = title_->font();
    tf.setPixelSize(24);
    tf.setBold(true);
    title_->setFont(tf);
    subtitle_ = new QLabel(this);
    subtitle_->setForegroundRole(QPalette::PlaceholderText);
    if (product.name)
        title_->setText(*product.name);
    if (auto line = aboutVersionLine(product.version, product.build))
        subtitle_->setText(*line);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setForegroundRole(QPalette::Mid);
    author_ = new QLabel(Localized::aboutMadeBy(), this);
    authorName_ = new QLabel(this);
    // The format is fixed rather than detected, because a name without a link carries no tags and
    // its escaped characters could then show as raw entities.
    authorName_->setTextFormat(Qt::RichText);
    authorName_->setOpenExternalLinks(true);
    authorName_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QFont af = authorName_->font();
    af.setPixelSize(14);
    authorName_->setFont(af);
    // The name is the product's setting; it is escaped so that it shows as text whatever it holds.
    authorName_->setText(product.authorUrl.isEmpty()
                             ? product.authorName.toHtmlEscaped()
                             : QStringLiteral("<a href=\"%1\" style=\"color:#0000ff;\">%2</a>").arg(product.authorUrl.toHtmlEscaped(), product.authorName.toHtmlEscaped()));
    left_ = new QPushButton(this);
    right_ = new QPushButton(this);
    connect(left_, &QPushButton::clicked, this, &AboutViewController::leftButtonPress);
    connect(right_, &QPushButton::clicked, this, &AboutViewController::rightButtonPress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(left_);
    buttons->addWidget(right_);
    buttons->addStretch(1);
    for (QLabel* label : {title_, subtitle_, author_, authorName_}) {
        label->setAlignment(Qt::AlignHCenter);
        l->addWidget(label);
    }
    // Index 2 puts the line after the title and the subtitle, which the loop added at 0 and 1, and
    // before the author. Reordering the loop's labels moves what it separates.
    l->insertWidget(2, separator);
    l->addSpacing(10);
    l->addLayout(buttons);
    l->addStretch(1);
}

void AboutViewController::setup(const Model& model)
{
    model_ = model;
    left_->setText(model.leftAction.title);
    right_->setText(model.rightAction.title);
}

// Does nothing before setup() or when the model carries an empty action.
void AboutViewController::leftButtonPress()
{
    if (model_ && model_->leftAction.action)
        model_->leftAction.action();
}

void AboutViewController::rightButtonPress()
{
    if (model_ && model_->rightAction.action)
        model_->rightAction.action();
}

} // namespace mavrel::screens
