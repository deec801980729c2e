/*
 * Provides a setting row and a setting card. The row owns one control of each kind and shows those
 * its model calls for; the card shows an image, a title, an optional subtitle and check box, and a
 * switch. Set-up copies the model, sets texts and visibility and then runs the layout directly,
 * because the layout leaves out hidden controls. User input travels from a control's signal
 * through a press method to a callback, taken from the last model in the row and from the
 * callbacks member in the card.
 */
#include "mavrel/ui/items/SettingItems.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/support/PlainText.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/views/TitleViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>

namespace mavrel::ui {

// ----- Setting row -----

bool SettingViewItem::Model::operator==(const Model& o) const
{
    // The remove action counts only by its presence, and the slider, switch and text actions take
    // no part. Two models that differ in nothing but those closures are therefore equal.
    return title == o.title && detailTitle == o.detailTitle && secondaryDetailTitle == o.secondaryDetailTitle && options == o.options &&
           style == o.style && isEnabled == o.isEnabled && sliderTickSteps == o.sliderTickSteps && pushAction == o.pushAction &&
           bool(removeAction) == bool(o.removeAction) && secondaryOptions == o.secondaryOptions;
}

namespace {

size_t settingGroupsHash(const std::vector<std::vector<SettingViewItem::Model::Option>>& groups, size_t seed)
{
    // The group sizes go into the hash along with the options, so the same options split 2 + 1 or
    // 1 + 2 are told apart.
    size_t h = qHash(groups.size(), seed);
    for (const auto& g : groups) {
        h = qHash(g.size(), h);
        for (const auto& o : g)
            h = qHash(o, h);
    }
    return h;
}

} // namespace

size_t qHash(const SettingViewItem::Model& m, size_t seed)
{
    size_t h = hashOptional(m.secondaryDetailTitle, hashOptional(m.detailTitle, qHash(m.title, seed)));
    h = settingGroupsHash(m.options, h);
    h = qHashMulti(h, int(m.style), m.isEnabled);
    h = hashOptional(m.sliderTickSteps, h);
    h = hashOptional(m.pushAction, h);
    // Presence only, as in operator==. Hashing anything more of the action could give equal models
    // different hashes.
    h = qHash(!m.removeAction, h);
    return settingGroupsHash(m.secondaryOptions, h);
}

unsigned SettingViewItem::roundedCorners(Model::Style style)
{
    // The mask names the corners at the open ends of a stack of rows; a row that stands alone gets
    // all four.
    switch (style) {
    case Model::Style::top: return minXMinY | maxXMinY;
    case Model::Style::center: return 0;
    case Model::Style::bottom: return minXMaxY | maxXMaxY;
    case Model::Style::single: return allCorners;
    }
    return allCorners;
}

int SettingViewItem::optionCount(const std::vector<std::vector<Model::Option>>& groups)
{
    int n = 0;
    for (const auto& g : groups)
        n += int(g.size());
    return n;
}

// Finds an option by its running number across all groups, the number fillPopUp() gave it. With
// groups of 2 and 3 options, tag 3 passes the first group, becomes 1 and finds the second option
// of the second group. A negative tag or one past the end gives null. The pointer leads into the
// groups passed in, so it is good only until they change.
const SettingViewItem::Model::Option* SettingViewItem::optionAt(const std::vector<std::vector<Model::Option>>& groups, int tag)
{
    if (tag < 0)
        return nullptr;
    for (const auto& g : groups) {
        if (tag < int(g.size()))
            return &g[size_t(tag)];
        tag -= int(g.size());
    }
    return nullptr;
}

void SettingViewItem::fillPopUp(QComboBox* box, const std::vector<std::vector<Model::Option>>& groups)
{
    // Clearing, adding the first entry and resetting the index all move the current index; the
    // blocker keeps those changes from the box's listeners.
    const QSignalBlocker block(box);
    box->clear();
    int tag = 0;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        for (const auto& o : groups[gi]) {
            // The tag is stored as item data because a separator takes up an index of its own.
            // With groups of 2 and 3, the third option has tag 2 but stands at index 3.
            box->addItem(o.image ? QIcon(QPixmap::fromImage(*o.image)) : QIcon(), o.title, tag++);
        }
        if (gi + 1 < groups.size())
            box->insertSeparator(box->count());
    }
    // The filling selects no entry; the provider selects one by tag.
    box->setCurrentIndex(-1);
}

SettingViewItem::SettingViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 13, 500)),
      detailLabel(makePlainLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel))),
      secondaryDetailLabel(makePlainLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel))),
      optionsButton(new PickerBox(this)), secondaryOptionsButton(new PickerBox(this)), switchButton(new KeshSwitch(this)),
      slider(new QSlider(Qt::Horizontal, this)), pushButton(new MavrelButtonView(this)), removeButton(new MavrelButtonView(this)),
      inputTextField(new QLineEdit(this)), backgroundView(new BackgroundView(this)), separatorView(new BackgroundView(this))
{
    // Siblings stack in the order of their creation, so without this the background could cover
    // the labels and controls.
    backgroundView->lower();
    backgroundView->cornerRadius = 8;
    backgroundView->continuousCorners = true;
    backgroundView->backgroundColorClosure = [] { return colors::alternatingContentBackgroundColor(1, currentAppearance()); };
    separatorView->setBackgroundColor(ColorRef::named(ColorRef::Role::separator));
    inputTextField->setPlaceholderText(Localized::settingInputPlaceholder());
    detailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    secondaryDetailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    removeButton->setTitle(QStringLiteral("\u2212"));
    resize(600, int(height));
    // The controls report to the handlers, which act on the model of the last set-up.
    // Only the user's changes report (a drag, the keyboard, the wheel): a value the provider sets stays quiet.
    connect(slider, &QSlider::sliderPressed, this, [this] { sliderPress(Model::SliderAction::startedChange); });
    // A drag sends startedChange, then changed for its moves, then stoppedChange. A step by key or
    // wheel sends changed alone, so a receiver cannot count on the other two phases. A provider
    // should set the value with setValue(): setSliderPosition() would arrive here like a user's
    // move.
    connect(slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderNoAction)
            sliderPress(Model::SliderAction::changed);
    });
    connect(slider, &QSlider::sliderReleased, this, [this] { sliderPress(Model::SliderAction::stoppedChange); });
    // The activated signal comes from the user's choice, not from setCurrentIndex(), and also when
    // the current entry is chosen again. The index is turned back into the tag, since separators
    // shift the indexes.
    connect(optionsButton, &QComboBox::activated, this, [this](int i) { optionButtonPress(optionsButton->itemData(i).toInt()); });
    connect(secondaryOptionsButton, &QComboBox::activated, this,
            [this](int i) { secondaryOptionButtonPress(secondaryOptionsButton->itemData(i).toInt()); });
    connect(switchButton, &KeshSwitch::action, this, [this] { switchButtonPress(); });
    // textEdited, unlike textChanged, is not sent for setText(), so filling the field from code
    // does not call the text action.
    connect(inputTextField, &QLineEdit::textEdited, this, [this] { textDidChange(); });
    pushButton->action = [this] { pushButtonPress(); };
    removeButton->action = [this] { removePress(); };
}

// Sets up which controls show and how, but not their values: the switch state, the slider value
// and the field's text are left alone. The pop-ups lose their selection each time, so a provider
// has to select entries after this call, not before it.
void SettingViewItem::setup(const Model& m)
{
    model_ = m;
    titleLabel->setText(m.title);
    detailLabel->setVisible(m.detailTitle.has_value());
    detailLabel->setText(textOrEmpty(m.detailTitle));
    secondaryDetailLabel->setVisible(m.secondaryDetailTitle.has_value());
    secondaryDetailLabel->setText(textOrEmpty(m.secondaryDetailTitle));
    removeButton->setVisible(bool(m.removeAction));
    // Counts the options, not the groups, so a list of empty groups hides the pop-up as well.
    optionsButton->setVisible(optionCount(m.options) > 0);
    secondaryOptionsButton->setVisible(optionCount(m.secondaryOptions) > 0);
    switchButton->setVisible(bool(m.switchAction));
    pushButton->setVisible(m.pushAction.has_value());
    slider->setVisible(bool(m.sliderAction));
    {
        // With tick marks the slider stops on them only: one position per mark.
        const QSignalBlocker block(slider);
        if (m.sliderTickSteps && *m.sliderTickSteps > 0) {
            // Five steps give the range 0 to 4, so the slider action receives the number of a
            // mark; without marks it receives 0 to 100. A new range also pulls an old value inside
            // it, 80 becoming 4, and the blocker above keeps that change quiet.
            slider->setRange(0, std::max(0, *m.sliderTickSteps - 1));
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setTickInterval(1);
        } else {
            slider->setRange(0, 100);
            slider->setTickPosition(QSlider::NoTicks);
        }
    }
    pushButton->setTitle(m.pushAction ? m.pushAction->title : QString());
    inputTextField->setVisible(bool(m.textAction));
    fillPopUp(optionsButton, m.options);
    fillPopUp(secondaryOptionsButton, m.secondaryOptions);
    backgroundView->roundedCorners = roundedCorners(m.style);
    backgroundView->update();
    separatorView->setVisible(showsSeparator(m.style));
    slider->setEnabled(m.isEnabled);
    optionsButton->setEnabled(m.isEnabled);
    pushButton->setEnabled(m.isEnabled);
    // Has to stay after the visibility calls: the layout gives room to what is not hidden, and a
    // new model alone brings no resize event.
    resizeEvent(nullptr);
}

void SettingViewItem::sliderPress(Model::SliderAction phase)
{
    if (model_ && model_->sliderAction)
        model_->sliderAction(phase, double(slider->sliderPosition()));   // already moved when an action reports
}

void SettingViewItem::optionButtonPress(int tag)
{
    if (!model_)
        return;
    // The tag is looked up in the model stored last, the same one the pop-up was filled from. An
    // unknown tag or an option without a callback does nothing.
    if (const Option* o = optionAt(model_->options, tag); o && o->callback)
        o->callback();
}

void SettingViewItem::secondaryOptionButtonPress(int tag)
{
    if (!model_)
        return;
    if (const Option* o = optionAt(model_->secondaryOptions, tag); o && o->callback)
        o->callback();
}

void SettingViewItem::removePress()
{
    if (model_ && model_->removeAction)
        model_->removeAction();
}

void SettingViewItem::switchButtonPress()
{
    // The state comes from the control, not from the model.
    if (model_ && model_->switchAction)
        model_->switchAction(switchButton->isOn);
}

void SettingViewItem::pushButtonPress()
{
    if (model_ && model_->pushAction && model_->pushAction->callback)
        model_->pushAction->callback();
}

void SettingViewItem::textDidChange()
{
    if (model_ && model_->textAction)
        model_->textAction(inputTextField->text());
}

void SettingViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = QWidget::height();
    backgroundView->setGeometry(0, 0, w, h);
    separatorView->setGeometry(12, h - 1, std::max(0, w - 24), 1);
    // The controls stand at the trailing edge, right to left; the title takes what is left.
    int x = w - 12;
    // Moves x leftwards past each control it places, plus a gap of 8; a hidden control takes
    // neither width nor gap. The order of the calls below is thus the order from the right edge.
    // In a row 600 wide with only the push button and the slider, the button stands at 468, the
    // slider at 320, and x ends at 312.
    auto place = [&](QWidget* c, int cw, int ch) {
        if (c->isHidden())
            return;
        x -= cw;
        c->setGeometry(x, (h - ch) / 2, cw, ch);
        x -= 8;
    };
    place(removeButton, 28, removeButton->fixedHeight());
    const QSize sw = KeshSwitch::sizeOf(KeshSwitch::Size::small);
    place(switchButton, sw.width(), sw.height());
    place(pushButton, 120, pushButton->fixedHeight());
    place(inputTextField, 160, 24);
    place(slider, 140, 22);
    place(secondaryOptionsButton, 130, 24);
    place(optionsButton, 150, 24);
    const int left = 12;
    const int room = std::max(0, x - left);
    // With a detail beside it the title keeps to two thirds of the room, so the detail shows too.
    const bool hasDetail = !detailLabel->isHidden() || !secondaryDetailLabel->isHidden();
    // A short title takes just its own width. In the example above the room is 300, so a long
    // title gets 200 beside a detail and 300 without one.
    const int titleW = std::min(titleLabel->sizeHint().width() + 2, hasDetail ? room * 2 / 3 : room);
    titleLabel->setGeometry(left, 0, titleW, h);
    int detailX = left + titleW + 8;
    const int detailRoom = std::max(0, x - detailX);
    // When both details show they share what is left. With 93 remaining, the second gets 46 and
    // the first 47, so no pixel is lost to rounding.
    const int d2 = secondaryDetailLabel->isHidden() ? 0 : detailRoom / 2;
    detailLabel->setGeometry(detailX, 0, detailRoom - d2, h);
    secondaryDetailLabel->setGeometry(detailX + detailRoom - d2, 0, d2, h);
}

void SettingViewItem::changeEvent(QEvent* event)
{
    // The background's colour closure reads the current appearance when it is called, so a change
    // of palette or style has to trigger a new paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        backgroundView->update();
    QWidget::changeEvent(event);
}

// ----- Setting card -----

size_t qHash(const SettingCardViewItem::Model& m, size_t seed)
{
    // Tooltip, subtitle, check box and image all take part, each hash seeding the next.
    size_t h = hashOptional(m.subtitle, hashOptional(m.titleTooltip, qHash(m.title, seed)));
    return qHash(m.hasCheckbox, hashImage(m.image, h));
}

SettingCardViewItem::SettingCardViewItem(QWidget* parent)
    : QWidget(parent), checkButton(new QCheckBox(this)), switchButton(new KeshSwitch(this)),
      titleLabel(makeLineLimitedLabel(this, 13, 600, ColorRef::named(ColorRef::Role::label), titleLines)),
      subtitleLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    // Qt need not fill the background first, as paintEvent() draws the card look itself.
    setAttribute(Qt::WA_NoSystemBackground);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    subtitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // clicked is sent for the user's click but not for setChecked(), so updateCheckState() does
    // not call the selection callback.
    connect(checkButton, &QCheckBox::clicked, this, [this] { checkButtonPress(); });
    connect(switchButton, &KeshSwitch::action, this, [this] { switchButtonPress(); });
    checkButton->hide();   // no model yet: no check box
    resize(300, int(height));
}

void SettingCardViewItem::setup(const Model& m)
{
    data_ = m;
    titleLabel->setText(m.title);
    titleLabel->setToolTip(plainToolTip(textOrEmpty(m.titleTooltip)));
    subtitleLabel->setText(textOrEmpty(m.subtitle));
    subtitleLabel->setToolTip(plainToolTip(textOrEmpty(m.subtitle)));
    // An absent subtitle switches the layout to a centred title, while a present but empty one
    // keeps its line. This must be set before the layout below.
    subtitleLabel->setVisible(m.subtitle.has_value());
    checkButton->setVisible(m.hasCheckbox);
    resizeEvent(nullptr);
    update();
}

// Left edge of the image, used by both the layout and the painting so that text and image stay
// apart. A check box 20 wide gives 14 + 20 + 8 = 42.
double SettingCardViewItem::imageLeading() const
{
    if (data_ && data_->hasCheckbox)
        return 14 + checkButton->sizeHint().width() + 8;
    return imageLeadingWithoutCheckbox;
}

// Stores the selection that the check box has to show. The stored value outlives the box's own
// state and is applied again at each show.
void SettingCardViewItem::setSelected(bool selected)
{
    selected_ = selected;
    updateCheckState();
}

void SettingCardViewItem::updateCheckState()
{
    checkButton->setChecked(selected_);
}

void SettingCardViewItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateCheckState();
}

// Reports the box's new state but leaves selected_ as it is. The receiver has to confirm through
// setSelected(), or the box returns to the old state the next time the card is shown.
void SettingCardViewItem::checkButtonPress()
{
    if (callbacks.checkSelectionChanged)
        callbacks.checkSelectionChanged(checkButton->isChecked());
}

void SettingCardViewItem::switchButtonPress()
{
    if (callbacks.switchSelectionChanged)
        callbacks.switchSelectionChanged(switchButton->isOn);
}

void SettingCardViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = QWidget::height();
    const QSize cb = checkButton->sizeHint();
    checkButton->setGeometry(14, (h - cb.height()) / 2, cb.width(), cb.height());
    const QSize sw = KeshSwitch::sizeOf(KeshSwitch::Size::small);
    switchButton->setGeometry(w - 14 - sw.width(), (h - sw.height()) / 2, sw.width(), sw.height());
    const int textX = int(imageLeading() + imageSize + 10);
    // The switch's width is taken off in every case, so the text never runs beneath it.
    const int textW = std::max(0, w - textX - sw.width() - 24);
    const int lineH = titleLabel->fontMetrics().lineSpacing();
    if (subtitleLabel->isHidden()) {
        titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The box is two lines high even for a short title, which the alignment then centres in
        // it.
        titleLabel->setGeometry(textX, (h - 2 * lineH) / 2, textW, 2 * lineH);
    } else {
        titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        const int subH = subtitleLabel->fontMetrics().lineSpacing();
        // Title and subtitle meet near the middle. At a height of 80 with lines of 16 and 14, the
        // title box runs from 15 to 47 and the subtitle from 48 to 62. The title is aligned to the
        // bottom, so a single line sits right above the subtitle.
        titleLabel->setGeometry(textX, h / 2 - 2 * lineH + subH / 2, textW, 2 * lineH);
        subtitleLabel->setGeometry(textX, h / 2 + subH / 2 + 1, textW, subH);
    }
}

void SettingCardViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    BackgroundView::paintCardLook(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // Drawn into a square whatever its proportions, so an image that is not square is stretched.
    // As the image is painted and not a child, setup() has to ask for a repaint.
    if (data_ && data_->image)
        p.drawImage(QRectF(imageLeading(), (QWidget::height() - imageSize) / 2, imageSize, imageSize), *data_->image);
}

} // namespace mavrel::ui
