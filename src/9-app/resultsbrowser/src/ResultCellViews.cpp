#include "mavrel/resultsui/ResultCellViews.h"

#include <mavrel/strings/Localized.h>
#include <mavrel/support/Appearance.h>
#include <mavrel/support/PlainText.h>

#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>

namespace mavrel::resultsui {

namespace {

// Shows the mixed state a model hands it; a click turns a mixed or clear box on and an on box off.
class ItemCellCheckBox final : public QCheckBox {
public:
    explicit ItemCellCheckBox(QWidget* parent) : QCheckBox(parent) { setTristate(true); }

protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

Qt::CheckState itemCellQtState(uninstall::CheckState s)
{
    return s == uninstall::CheckState::on ? Qt::Checked : s == uninstall::CheckState::mixed ? Qt::PartiallyChecked : Qt::Unchecked;
}

} // namespace

GroupedResultsItemCellView::GroupedResultsItemCellView(QWidget* parent)
    : QWidget(parent), checkButton(new ItemCellCheckBox(this)), imageView(new QLabel(this)), textField(ui::makePlainLabel(this, 13)),
      sizeLabel(ui::makePlainLabel(this, 12, 400, ui::ColorRef::named(ui::ColorRef::Role::secondaryLabel))),
      disclosureButton(new ui::DisclosureButton(this))
{
    disclosureButton->setTitle(Localized::disclosureButtonShow());
    disclosureButton->setAlternateTitle(Localized::disclosureButtonHide());
    disclosureButton->setCheckable(true);
    sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imageView->setScaledContents(false);
    connect(checkButton, &QCheckBox::clicked, this, [this] { selectPress(); });
    connect(disclosureButton, &QAbstractButton::clicked, this, [this] { disclosurePress(); });
    resize(400, height);
}

void GroupedResultsItemCellView::setup(const Model& model)
{
    model_ = model;
    // Names are one line of plain text; the title is elided to its room when laid out.
    textField->setText(QString(model.title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    sizeLabel->setText(model.size);
    disclosureButton->setVisible(model.expandable);
    disclosureButton->setChecked(model.isExpanded);
    checkButton->setCheckState(itemCellQtState(model.selectionState));
    setToolTip(model.toolTip ? plainToolTip(*model.toolTip) : QString());
    layoutParts();
}

void GroupedResultsItemCellView::layoutParts()
{
    const QFontMetrics fm(sizeLabel->font());
    // The disclosure button gets the width it asks for: narrower, its "Hide" ran into its arrow.
    // Room for a typical size at least, so that the disclosure buttons of neighbouring rows line up.
    const int sizeWidth = model_.size.isEmpty() ? 0 : std::max(fm.horizontalAdvance(model_.size), fm.horizontalAdvance(QStringLiteral("888.8 MB"))) + 8;
    layout_ = layoutItemCell(model_, rect(), disclosureButton->sizeHint().width(), sizeWidth);
    checkButton->setGeometry(layout_.check.adjusted(-2, -2, 2, 2));
    imageView->setGeometry(layout_.icon);
    imageView->setVisible(!layout_.icon.isEmpty());
    if (icons_ && model_.iconName && !layout_.icon.isEmpty())
        imageView->setPixmap(icons_->icon(*model_.iconName, model_.expandable ? QStringLiteral("folder") : QStringLiteral("text-x-generic"))
                                 .pixmap(layout_.icon.size(), devicePixelRatioF()));
    else
        imageView->clear();
    textField->setGeometry(layout_.title);
    textField->setText(textField->fontMetrics().elidedText(QString(model_.title).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideMiddle,
                                                           layout_.title.width()));
    sizeLabel->setGeometry(layout_.size);
    disclosureButton->setGeometry(layout_.disclosure);
}

void GroupedResultsItemCellView::resizeEvent(QResizeEvent*)
{
    layoutParts();
}

void GroupedResultsItemCellView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        layoutParts();
}

void GroupedResultsItemCellView::setHoverHighlighted(bool highlighted)
{
    // The outline draws rows as they are now: no fade in between.
    disclosureButton->setHoverHighlighted(highlighted, false);
}

void GroupedResultsItemCellView::pointerOver(bool over)
{
    if (const auto report = callbacks.hoverChanged; report && tracksHover())
        report(over, *this);
}

void GroupedResultsItemCellView::disclosurePress()
{
    // A copy: the owner may hand this cell new callbacks while it acts on the click.
    if (const auto report = callbacks.expansionChanged)
        report(disclosureButton->isChecked());
}

void GroupedResultsItemCellView::selectPress()
{
    if (const auto report = callbacks.selectionChanged)
        report(checkButton->checkState() == Qt::Checked);
}

GroupedResultsItemRowView::GroupedResultsItemRowView(QWidget* parent) : QWidget(parent), backgroundView(new ui::BackgroundView(this))
{
    backgroundView->cornerRadius = 8;
    backgroundView->roundedCorners = ui::allCorners;
    backgroundView->lower();
}

void GroupedResultsItemRowView::setSelected(bool selected)
{
    selected_ = selected;
    if (selected)
        backgroundView->backgroundColorClosure = [] { return colors::alternatingContentBackgroundColor(1, currentAppearance()); };
    else
        backgroundView->backgroundColorClosure = nullptr;
    backgroundView->setBackgroundColor(std::nullopt);
    backgroundView->update();
}

void GroupedResultsItemRowView::setCell(QWidget* cell)
{
    cell_ = cell;
    cell->setParent(this);
    cell->setGeometry(rect());
    cell->raise();
}

void GroupedResultsItemRowView::resizeEvent(QResizeEvent*)
{
    backgroundView->setGeometry(rect().adjusted(2, 1, -2, -1));
    if (cell_)
        cell_->setGeometry(rect());
}

} // namespace mavrel::resultsui
