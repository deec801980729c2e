#include "CleanRows.h"

#include <mavrel/support/AssetTypes.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

namespace mavrel::cleanui {

namespace {

QLabel* cleanRowLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText); // file names come from outside
    return l;
}

// A catalogued image (the groups'), else the theme's icon (applications, file types), else a plain file.
QPixmap cleanRowIcon(const QString& name, int size)
{
    std::optional<QIcon> icon = assets::imageNamed(name);
    if (!icon || icon->isNull())
        icon = QIcon::fromTheme(name);
    if (icon->isNull())
        icon = assets::imageNamed(QStringLiteral("system-logs-icon"));
    return icon ? icon->pixmap(size, size) : QPixmap();
}

} // namespace

CleanGroupRowView::CleanGroupRowView()
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(8, 4, 12, 4);
    check_ = new QCheckBox(this);
    check_->setTristate(false);
    disclosure_ = new QToolButton(this);
    disclosure_->setAutoRaise(true);
    icon_ = new QLabel(this);
    title_ = cleanRowLabel(this);
    QFont f = title_->font();
    f.setBold(true);
    title_->setFont(f);
    detail_ = cleanRowLabel(this);
    detail_->setEnabled(false);
    size_ = cleanRowLabel(this);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(check_);
    l->addWidget(disclosure_);
    l->addWidget(icon_);
    l->addWidget(title_);
    l->addWidget(detail_, 1);
    l->addWidget(size_);
    // A click sets every item of the group; a partly checked group becomes wholly checked.
    connect(check_, &QCheckBox::clicked, this, [this] {
        if (toggled)
            toggled(state_ != Qt::Checked);
    });
    connect(disclosure_, &QToolButton::clicked, this, [this] {
        if (expandToggled)
            expandToggled();
    });
}

void CleanGroupRowView::setup(const Data& data)
{
    title_->setText(data.title);
    detail_->setText(data.detail);
    size_->setText(data.sizeText);
    icon_->setPixmap(cleanRowIcon(data.iconName, 24));
    state_ = data.checkState;
    check_->setCheckState(static_cast<Qt::CheckState>(data.checkState));
    check_->setEnabled(data.enabled);
    check_->setAccessibleName(data.title);
    disclosure_->setArrowType(data.expanded ? Qt::DownArrow : Qt::RightArrow);
    disclosure_->setEnabled(data.enabled);
    disclosure_->setAccessibleName(data.expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

CleanItemRowView::CleanItemRowView()
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(56, 2, 12, 2);
    check_ = new QCheckBox(this);
    icon_ = new QLabel(this);
    title_ = cleanRowLabel(this);
    title_->setTextInteractionFlags(Qt::NoTextInteraction);
    size_ = cleanRowLabel(this);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(check_);
    l->addWidget(icon_);
    l->addWidget(title_, 1);
    l->addWidget(size_);
    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        if (toggled)
            toggled(on);
    });
}

void CleanItemRowView::setup(const Data& data)
{
    // Line breaks and other control characters in a name are shown, not obeyed.
    QString shown = data.title;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    }
    title_->setText(title_->fontMetrics().elidedText(shown, Qt::ElideMiddle, std::max(120, width() - 200)));
    title_->setToolTip(data.toolTip.toHtmlEscaped());
    size_->setText(data.sizeText);
    icon_->setPixmap(cleanRowIcon(data.iconName, 18));
    const QSignalBlocker block(check_);
    check_->setChecked(data.checked);
    check_->setAccessibleName(data.title);
}

} // namespace mavrel::cleanui
