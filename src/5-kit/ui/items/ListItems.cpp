#include "mavrel/ui/items/ListItems.h"

#include "mavrel/support/Appearance.h"
#include "mavrel/support/TextMetrics.h"
#include "mavrel/ui/views/PanelViews.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace mavrel::ui {

// ----- Group result row -----

namespace {

// Shows the mixed state a model hands it, but a click never lands on it: a click selects the whole group (mixed
// or off becomes on) or clears it (on becomes off).
class GroupResultCheckBox : public QCheckBox {
public:
    explicit GroupResultCheckBox(QWidget* parent) : QCheckBox(parent) { setTristate(true); }

protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

} // namespace

size_t qHash(const GroupResultViewItem::Model& m, size_t seed)
{
    size_t h = hashOptional(m.value, hashOptional(m.subtitle, qHash(m.title, seed)));
    return qHash(int(m.selectionState), hashImage(m.image, h));
}

namespace {
constexpr double groupRowSubtitlePoints = 11, groupRowValuePoints = 12;
constexpr int groupRowSubtitleWeight = 400, groupRowValueWeight = 500;
} // namespace

GroupResultViewItem::GroupResultViewItem(QWidget* parent)
    : QWidget(parent), checkButton(new GroupResultCheckBox(this)), backgroundView(new BackgroundView(this)), titleLabel(makePlainLabel(this, 13, 600)),
      subtitleLabel(makePlainLabel(this, groupRowSubtitlePoints, groupRowSubtitleWeight, ColorRef::named(ColorRef::Role::secondaryLabel))),
      valueLabel(makePlainLabel(this, groupRowValuePoints, groupRowValueWeight, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    // Its look is painted under the icon by the row itself (a child would cover the icon).
    backgroundView->hide();
    backgroundView->cornerRadius = 8;
    backgroundView->roundedCorners = allCorners;
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(checkButton, &QCheckBox::clicked, this, [this] { checkButtonPress(); });
    resize(320, int(fittedHeight()));
}

int GroupResultViewItem::titleLineHeight() { return lineHeight(fontAt(13, 600), 22); }

int GroupResultViewItem::secondLineHeight()
{
    return std::max(lineHeight(fontAt(groupRowSubtitlePoints, groupRowSubtitleWeight), 18), lineHeight(fontAt(groupRowValuePoints, groupRowValueWeight)));
}

double GroupResultViewItem::fittedHeight() { return std::max(height, titleLineHeight() + 2 * secondLineHeight() + 6.0); }

void GroupResultViewItem::setup(const Model& m)
{
    titleLabel->setText(m.title);
    subtitleLabel->setText(textOrEmpty(m.subtitle));
    subtitleLabel->setVisible(m.subtitle.has_value());
    valueLabel->setText(textOrEmpty(m.value));
    checkButton->setCheckState(m.selectionState);
    image_ = m.image;
    resizeEvent(nullptr);
    update();
}

void GroupResultViewItem::setSecondLineFit(const QString& subtitle, const QString& value)
{
    if (subtitle == subtitleFit_ && value == valueFit_)
        return;
    subtitleFit_ = subtitle;
    valueFit_ = value;
    resizeEvent(nullptr);
}

std::pair<QString, QString> GroupResultViewItem::widestSecondLine(const std::vector<const Model*>& models)
{
    const QFont subtitleFont = fontAt(groupRowSubtitlePoints, groupRowSubtitleWeight);
    const QFont valueFont = fontAt(groupRowValuePoints, groupRowValueWeight);
    std::pair<QString, QString> widest;
    double subtitleW = 0, valueW = 0;
    for (const Model* m : models) {
        if (const double w = m->subtitle ? textAdvance(subtitleFont, *m->subtitle) : 0; w > subtitleW) {
            subtitleW = w;
            widest.first = *m->subtitle;
        }
        if (const double w = m->value ? textAdvance(valueFont, *m->value) : 0; w > valueW) {
            valueW = w;
            widest.second = *m->value;
        }
    }
    return widest;
}

void GroupResultViewItem::checkButtonPress()
{
    if (callbacks.checkSelectionChanged)
        callbacks.checkSelectionChanged(checkButton->checkState() == Qt::Checked);
}

void GroupResultViewItem::setSelected(bool selected)
{
    selected_ = selected;
    updateBackground();
}

void GroupResultViewItem::setHighlightState(HighlightState state)
{
    highlight_ = state;
    updateBackground();
}

void GroupResultViewItem::updateBackground()
{
    if (isHighlighted(selected_, highlight_))
        backgroundView->backgroundColorClosure = [] { return colors::alternatingContentBackgroundColor(1, currentAppearance()); };
    else
        backgroundView->backgroundColorClosure = nullptr;
    backgroundView->setBackgroundColor(std::nullopt);
    update();
}

void GroupResultViewItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateBackground();
}

void GroupResultViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = QWidget::height();
    backgroundView->setGeometry(0, 0, w, h);
    const QSize cb = checkButton->sizeHint();
    checkButton->setGeometry(10, (h - cb.height()) / 2, cb.width(), cb.height());
    const int textX = 10 + cb.width() + 8 + 32 + 10;
    const int textW = std::max(0, w - textX - 12);
    if (subtitleLabel->isHidden()) {
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fitTitleAndValue(titleLabel, 13, valueLabel, 12, QRect(textX, 0, textW, h), 8);
    } else {
        // The name has the top line to itself and the size shares the count's line: in the narrowest list a
        // name beside the size had some 96 pixels and most group and application names were cut. The count and
        // the size are sized for the widest of the list, so a long count ("2 items + package") beside a long
        // size does not show in a size of its own.
        // Where even their least size would cut the two (a long count beside a size of hundreds of gigabytes in
        // the narrowest list with a scroll bar), the size takes a line of its own under the count.
        const int title = titleLineHeight(), second = secondLineHeight();
        const bool sideBySide = fitTitleAndValue(subtitleLabel, groupRowSubtitlePoints, valueLabel, groupRowValuePoints,
                                                 QRect(textX, h / 2 + 1, textW, second), 8, subtitleFit_, valueFit_);
        valueLabel->setAlignment((sideBySide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (sideBySide) {
            fitTitleAndValue(titleLabel, 13, nullptr, 0, QRect(textX, h / 2 - title, textW, title), 0);
        } else {
            const int top = (h - (title + 2 * second)) / 2;
            fitTitleAndValue(titleLabel, 13, nullptr, 0, QRect(textX, top, textW, title), 0);
            fitTitleAndValue(subtitleLabel, groupRowSubtitlePoints, nullptr, 0, QRect(textX, top + title, textW, second), 0, subtitleFit_);
            fitTitleAndValue(valueLabel, groupRowValuePoints, nullptr, 0, QRect(textX, top + title + second, textW, second), 0, valueFit_);
        }
    }
}

void GroupResultViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    backgroundView->paintBackground(p, rect());
    if (!image_)
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int x = 10 + checkButton->sizeHint().width() + 8;
    p.drawImage(QRectF(x, (QWidget::height() - 32) / 2.0, 32, 32), *image_);
}

// ----- Menu row -----

size_t qHash(const MenuViewItem::Model& m, size_t seed)
{
    return qHashMulti(hashImage(m.icon, qHash(m.title, seed)), m.isEnabled, m.isLoading);
}

namespace {

// The selection material behind a selected menu row.
class MenuSelectionBackground : public QWidget {
public:
    explicit MenuSelectionBackground(QWidget* parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 6, 6);
        p.fillPath(path, isDarkMode() ? QColor(255, 255, 255, 38) : QColor(0, 0, 0, 26));
    }
};

} // namespace

MenuViewItem::MenuViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 13, 500)), loadingIndicator(new SpinnerView(this)),
      backgroundView(new MenuSelectionBackground)
{
    // Owned by the row for its whole life, in the row only while selected.
    backgroundView->hide();
    auto* opacity = new QGraphicsOpacityEffect(titleLabel);
    opacity->setOpacity(1);
    titleLabel->setGraphicsEffect(opacity);
    resize(220, int(height));
}

MenuViewItem::~MenuViewItem()
{
    // Out of the row it has no parent to free it.
    if (backgroundView->parentWidget() != this)
        delete backgroundView;
}

void MenuViewItem::setup(const Model& m)
{
    titleLabel->setText(m.title);
    icon_ = m.icon;
    titleOpacity_ = m.isEnabled ? 1.0 : 0.5;
    static_cast<QGraphicsOpacityEffect*>(titleLabel->graphicsEffect())->setOpacity(titleOpacity_);
    iconEnabled_ = m.isEnabled;
    if (m.isLoading)
        loadingIndicator->start();
    else
        loadingIndicator->stop();
    update();
}

void MenuViewItem::setSelected(bool selected)
{
    selected_ = selected;
    updateSelectionBackground();
}

void MenuViewItem::updateSelectionBackground()
{
    if (selected_ && backgroundView->parentWidget() != this) {
        backgroundView->setParent(this);
        backgroundView->setGeometry(rect());
        backgroundView->lower();
        backgroundView->show();
    } else if (!selected_ && backgroundView->parentWidget()) {
        backgroundView->hide();
        backgroundView->setParent(nullptr);
    }
}

void MenuViewItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateSelectionBackground();
}

void MenuViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = QWidget::height();
    if (backgroundView->parentWidget() == this)
        backgroundView->setGeometry(rect());
    loadingIndicator->setGeometry(w - 12 - 16, (h - 16) / 2, 16, 16);
    titleLabel->setGeometry(12 + 20 + 10, 0, std::max(0, w - 42 - 36), h);
}

void MenuViewItem::paintEvent(QPaintEvent*)
{
    if (!icon_)
        return;
    // A template icon: its shape in the label colour, dimmed when the entry is disabled.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QColor c = ColorRef::named(ColorRef::Role::label).resolved();
    if (!iconEnabled_)
        c.setAlphaF(c.alphaF() * 0.4f);
    paintTinted(p, QRectF(12, (QWidget::height() - 20) / 2.0, 20, 20), icon_, c);
}

// ----- Search row -----

void SearchViewItem::setField(QLineEdit* field)
{
    if (!field)
        return;
    field_ = field;
    // A field its owner hid (a list without searching) stays hidden in the row.
    const bool hidden = field->testAttribute(Qt::WA_WState_ExplicitShowHide) && field->isHidden();
    field->setParent(this);
    field->setMinimumHeight(0);
    field->setMaximumHeight(QWIDGETSIZE_MAX);
    field->setVisible(!hidden);
    resizeEvent(nullptr);
}

void SearchViewItem::resizeEvent(QResizeEvent*)
{
    if (!field_ || field_->parentWidget() != this)
        return;
    const int h = field_->sizeHint().height();
    field_->setGeometry(0, QWidget::height() - 5 - h, width(), h);
}

} // namespace mavrel::ui
