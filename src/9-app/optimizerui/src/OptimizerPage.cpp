/*
 * Shows the cards of the controller as a list of switches and draws the icons used on them. The
 * provider builds sections from the controller each time the screen asks, and a flipped switch
 * goes to setCard(). The page and the provider share one record of the last accepted flip, which
 * lets the page put the switch back when the system refuses. Showing and hiding the page starts
 * and stops the controller's regular reading.
 */
#include "mavrel/optimizerui/OptimizerPages.h"

#include "PageIcons.h"

#include <mavrel/strings/Localized.h>
#include <mavrel/support/AssetTypes.h>
#include <mavrel/ui/collection/Screens.h>
#include <mavrel/ui/collection/SectionLayouts.h>
#include <mavrel/ui/controls/Controls.h>
#include <mavrel/ui/items/SettingItems.h>
#include <mavrel/ui/presentation/Overlays.h>
#include <mavrel/ui/views/InfoTable.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

#include <map>

namespace mavrel::optimizerui {

ui::ImageRef optimizerNamedIcon(const QString& name, const QString& fallbackAsset, QSize size)
{
    // Catalog pictures are outlines drawn in the text colour, so the key carries the colour of the appearance.
    const QColor ink = QGuiApplication::palette().color(QPalette::WindowText);
    // Kept for the life of the program. The key holds name, fallback, size and colour, so a change
    // of the text colour makes a new picture instead of returning one in the old colour.
    static std::map<QString, ui::ImageRef> cache;
    const QString key = name + QLatin1Char('\n') + fallbackAsset + QLatin1Char('\n') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height()) + QLatin1Char('\n') + ink.name(QColor::HexArgb);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    QIcon icon;
    bool tint = false;
    if (!name.isEmpty()) {
        // A catalog picture is tried first, then a file given by its full path, then the icon
        // theme. Pictures from files and themes keep their own colours and are not tinted.
        if (auto asset = assets::imageNamed(name)) {
            icon = *asset;
            tint = true;
        } else if (QFileInfo(name).isAbsolute()) {
            icon = QIcon(name);
        } else {
            icon = QIcon::fromTheme(name);
        }
    }
    if (icon.isNull()) {
        icon = assets::imageNamed(fallbackAsset).value_or(QIcon());
        // The fallback is a catalog picture as well, so it is tinted even when the name pointed to
        // a file or a theme.
        tint = true;
    }
    // Twice the pixels at a ratio of 2: a 36 by 36 icon gets 72 by 72 pixels, while the painter
    // still works in 36 by 36 units.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(2);
    if (!icon.isNull()) {
        QPainter p(&image);
        icon.paint(&p, QRect(QPoint(0, 0), size));
        if (tint) {
            // SourceIn keeps the transparency of what is already drawn and replaces its colour, so
            // the outline takes the ink and the background stays clear.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRect(QPoint(0, 0), size), ink);
        }
    }
    // A picture that was found nowhere is stored too, as a transparent image, and the search is
    // not repeated.
    return cache[key] = ui::makeImage(std::move(image));
}

// The title is also the main text of the box, with the message below it. The call returns when the
// user has closed the box.
AlertFunction messageBoxAlert()
{
    return [](QWidget* parent, const QString& title, const QString& message) {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
        box.setInformativeText(message);
        box.exec();
    };
}

namespace {

class OptimizerProvider : public ui::CollectionEntitiesProvider {
public:
    OptimizerProvider(OptimizerController& controller, std::shared_ptr<OptimizerPage::FlippedSwitch> flipped)
        : controller_(controller), flipped_(std::move(flipped))
    {
        title = Localized::optimizerTitle();
        identifier = QStringLiteral("optimizer");
        selectionStyle = SelectionStyle::none;
    }

    QWidget* emptyView() override
    {
        // Until the first reading has arrived a blank widget is shown, as the empty message would
        // claim something not yet known.
        if (!controller_.hasLoaded())
            return new QWidget;
        auto* v = new ui::EmptyStateView;
        v->setup(ui::EmptyStateView::Model(Localized::optimizerEmptyTitle()));
        return v;
    }

    std::optional<std::vector<ui::SectionPtr>> collectionViewSections() override
    {
        std::vector<ui::SectionPtr> out;
        // One layout object serves all sections.
        const auto layout = std::make_shared<ui::SettingCardLayout>();
        for (const OptimizerSection& s : controller_.sections()) {
            std::vector<ui::CellModelPtr> cards;
            for (const OptimizerCard& c : s.cards)
                cards.push_back(cardModel(c));
            out.push_back(std::make_shared<ui::CollectionViewSection>(
                s.identifier, std::move(cards), layout,
                ui::CollectionHeaderFooterViewModel::make(ui::CollectionHeaderFooterViewModel::Style::standardHeader, s.title, true)));
        }
        return out;
    }

private:
    ui::CellModelPtr cardModel(const OptimizerCard& c)
    {
        // Decides the fallback icon, the last argument of the model and whether the check box is
        // hidden.
        const bool job = c.kind == OptimizerCard::Kind::launchItem;
        ui::SettingCardViewItem::Model m{c.title, c.tooltip, c.subtitle,
                                         optimizerNamedIcon(c.iconName, job ? QStringLiteral("command-tool-icon") : QStringLiteral("apps-icon"),
                                                            QSize(36, 36)),
                                         job};
        ui::CellOptions<ui::SettingCardViewItem> o;
        o.identifier = c.identifier;
        o.itemIsSelectable = false;
        // A launch job's card keeps the check box's place, but nothing marks a job yet: the box is hidden and off.
        if (job)
            o.willDisplayHandler = [](ui::CollectionView&, ui::IndexPath, ui::SettingCardViewItem& item) {
                item.checkButton->hide();
                item.checkButton->setEnabled(false);
            };
        OptimizerController* controller = &controller_;
        // Captures the card's identifier and state as values, so the callback does not depend on
        // the card list, which a reload replaces.
        o.configurator = [controller, flipped = flipped_, id = c.identifier, on = c.isOn](ui::CollectionView&, ui::SettingCardViewItem& item,
                                                                                          const ui::CollectionViewCellModel&) {
            // Puts the switch at the state the system reported, without animation, whenever an
            // item is set up for this card.
            item.switchButton->setOn(on, false);
            // The item can be deleted before the callback or the answer of the system comes, so it
            // is held by a pointer that turns null.
            QPointer<ui::SettingCardViewItem> weak(&item);
            item.callbacks.switchSelectionChanged = [controller, flipped, id, on, weak](bool wanted) {
                // A switch refused (another one is under way) goes back to what the system says.
                if (!controller->setCard(id, wanted)) {
                    // The switch has already moved under the user's finger, so a refusal has to
                    // move it back. An accepted flip is noted below with its old state instead,
                    // for the page to undo if the system reports a failure.
                    if (weak)
                        weak->switchButton->setOn(on, true);
                    return;
                }
                *flipped = {weak, on};
            };
        };
        return ui::CollectionViewCellModel::make<ui::SettingCardViewItem>(m, std::move(o));
    }

    OptimizerController& controller_;
    // Shared with the page and with the callbacks of the cards, so they all see the same last
    // flip.
    std::shared_ptr<OptimizerPage::FlippedSwitch> flipped_;
};

} // namespace

OptimizerPage::OptimizerPage(OptimizerController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), screen_(new ui::CollectionEntitiesScreen(this))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen_);
    // The provider gets the page's own record; with a separate one the failure handler below would
    // find no switch to put back.
    screen_->setEntitiesProvider(std::make_shared<OptimizerProvider>(controller_, flipped_));
    // Runs after each reading that was kept, also when nothing has changed, and therefore without
    // animation.
    connect(&controller_, &OptimizerController::itemsChanged, this, [this] { screen_->updateViewsForCurrentState(false); });
    connect(&controller_, &OptimizerController::switched, this, [this](const QString& message) {
        ui::overlays::presentMessageOverlay(this, {QStringLiteral("checkSuccess"), message, {}});
    });
    connect(&controller_, &OptimizerController::switchFailed, this, [this](const QString& title, const QString& message) {
        // Nothing changed, so the card keeps its identity and is not set up again: its switch goes back here.
        if (flipped_->item)
            flipped_->item->switchButton->setOn(flipped_->before, true);
        *flipped_ = {};
        if (alert)
            alert(this, title, message);
    });
}

void OptimizerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Reads the items at once and starts the timer, so a page that comes back does not show old
    // states for a whole interval.
    controller_.setVisible(true);
}

void OptimizerPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stops the regular reading while nobody sees the cards. A switch under way still ends and
    // reports its outcome.
    controller_.setVisible(false);
}

} // namespace mavrel::optimizerui
