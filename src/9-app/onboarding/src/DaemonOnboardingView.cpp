#include "mavrel/daemonclient/DaemonOnboardingView.h"

#include "mavrel/daemonclient/DaemonClient.h"
#include "mavrel/daemonclient/OnboardingArtwork.h"

#include <mavrel/kit/FittedWindow.h>

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>
#include <QPropertyAnimation>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace mavrel::daemonclient {

namespace {

// Texts of the table "Localizable" whose key is the English text. Where that English text names a system
// pane that does not exist here, the key stays and the English shown is true on this system.
QString text(const char* key, const char* englishHere = nullptr)
{
    const QString translated = QCoreApplication::translate("Localizable", key);
    if (englishHere && translated == QLatin1String(key))
        return QString::fromUtf8(englishHere);
    return translated;
}

QLabel* plainLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

// The install steps' commands: each keeps a line of its own, the sheet widening for the widest.
const QStringList& installCommands()
{
    static const QStringList commands{QStringLiteral("sudo cmake --install build"), QStringLiteral("sudo systemctl daemon-reload"),
                                      QStringLiteral("sudo systemctl enable --now com.tolvane.MavrelDaemon.socket")};
    return commands;
}

} // namespace

DaemonOnboardingView::DaemonOnboardingView(std::shared_ptr<DaemonManaging> manager, std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), manager_(manager), onClose_(onComplete), model_(new DaemonOnboardingModel(std::move(manager), std::move(onComplete), this))
{
    // The designed size is the least it takes; a larger font makes it larger (sizeHint()).
    setMinimumSize(designedSize);
    background_ = new AnimatedBackground(this);
    background_->lower();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(outerMargin, 12, outerMargin, 32);
    layout->setSpacing(24);

    artworkHost_ = new QWidget(this);
    artwork_ = new QStackedLayout(artworkHost_);
    const QColor ink = palette().color(QPalette::WindowText);
    QColor inkSoft = ink;
    inkSoft.setAlphaF(0.35);
    artwork_->addWidget(new SymbolArtwork(ShieldSymbol::bolt, QColor(ink.red(), ink.green(), ink.blue(), 60), inkSoft, artworkHost_));
    auto* previewHost = new QWidget(artworkHost_);
    auto* previewLayout = new QVBoxLayout(previewHost);
    previewLayout->addStretch();
    previewLayout->addWidget(new AnimatedLoginItemPreview(previewHost), 0, Qt::AlignHCenter);
    previewLayout->addStretch();
    artwork_->addWidget(previewHost);
    artwork_->addWidget(new CompletionArtwork(artworkHost_));
    layout->addWidget(artworkHost_, 1);

    auto* textBlock = new QWidget(this);
    textBlock->setMinimumHeight(80);
    auto* textLayout = new QVBoxLayout(textBlock);
    textLayout->setContentsMargins(textMargin, 0, textMargin, 0);
    textLayout->setSpacing(8);
    title_ = plainLabel(textBlock);
    explanation_ = plainLabel(textBlock);
    QPalette secondary = explanation_->palette();
    QColor soft = secondary.color(QPalette::WindowText);
    soft.setAlphaF(0.6);
    secondary.setColor(QPalette::WindowText, soft);
    explanation_->setPalette(secondary);
    textLayout->addWidget(title_);
    textLayout->addWidget(explanation_);
    textLayout->addStretch();
    layout->addWidget(textBlock);

    error_ = plainLabel(this);
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
    error_->setPalette(red);
    layout->addWidget(error_);

    button_ = new QPushButton(this);
    button_->setDefault(true);
    button_->setMinimumHeight(32);
    connect(button_, &QPushButton::clicked, this, [this] { act(); });
    layout->addWidget(button_, 0, Qt::AlignHCenter);

    connect(model_, &DaemonOnboardingModel::changed, this, [this] { refresh(); });
    refresh();
}

QSize DaemonOnboardingView::sizeHint() const
{
    // As wide as the widest command needs (a command broken at a space is a different command), as tall as the
    // texts need at that width.
    const QFontMetricsF fm(explanation_->font());
    double widest = 0;
    for (const QString& line : explanation_->text().split(QLatin1Char('\n')))
        if (installCommands().contains(line))
            widest = std::max(widest, fm.horizontalAdvance(line));
    const int width = std::max(designedSize.width(), int(std::ceil(widest)) + 2 * (outerMargin + textMargin) + 2);
    return {width, heightForWidth(width)};
}

QSize DaemonOnboardingView::minimumSizeHint() const
{
    // Its texts wrap to any width it is given (their own least sizes are those of a narrow column): the least is the
    // designed size, its height at a width coming from heightForWidth().
    return designedSize;
}

int DaemonOnboardingView::heightForWidth(int width) const
{
    return std::max(designedSize.height(), layout()->totalHeightForWidth(width));
}

bool DaemonOnboardingView::hasHeightForWidth() const { return true; }

void DaemonOnboardingView::showEvent(QShowEvent*)
{
    // The phase found on appearing is the first one shown, not a change: it comes in with the sheet, not faded.
    shownPhase_.reset();
    model_->appear();
    refresh();
}

void DaemonOnboardingView::hideEvent(QHideEvent*)
{
    model_->disappear();
}

void DaemonOnboardingView::resizeEvent(QResizeEvent*)
{
    background_->setGeometry(rect());
}

void DaemonOnboardingView::act()
{
    if (model_->phase().kind == DaemonOnboardingPhase::Kind::unavailable) {
        if (onClose_)
            onClose_();
        return;
    }
    if (model_->phase().kind == DaemonOnboardingPhase::Kind::needsInstall) {
        model_->installDaemon();
        return;
    }
    // Approval here is the administrator prompt that starting the service raises; asking again repeats it.
    manager_->reinstall();
}

QString DaemonOnboardingView::titleText() const
{
    return title_->text();
}
QString DaemonOnboardingView::explanationText() const
{
    return explanation_->text();
}
QString DaemonOnboardingView::errorText() const
{
    return error_->isHidden() ? QString() : error_->text();
}

namespace {
// A replaced text block or button fades in, as a changed phase brings a new one.
void fadeInDaemonOnboardingPart(QWidget* w)
{
    if (!w->window()->isVisible())
        return;
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(0);
    w->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", w);
    anim->setDuration(350);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(anim, &QPropertyAnimation::finished, w, [w] { w->setGraphicsEffect(nullptr); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace

void DaemonOnboardingView::refresh()
{
    const auto& phase = model_->phase();
    // Any change of phase, the message included, replaces the text block and the action as a whole.
    const bool phaseChanged = shownPhase_.has_value() && *shownPhase_ != std::make_pair(phase.kind, phase.message);
    shownPhase_ = std::make_pair(phase.kind, phase.message);
    if (phaseChanged)
        for (QWidget* part : {static_cast<QWidget*>(title_), static_cast<QWidget*>(explanation_), static_cast<QWidget*>(button_)})
            fadeInDaemonOnboardingPart(part);
    QFont titleFont = font();
    titleFont.setBold(true);
    switch (phase.kind) {
    case DaemonOnboardingPhase::Kind::needsInstall:
        titleFont.setPointSizeF(font().pointSizeF() * 1.55);
        title_->setText(text("Enable Mavrel Background Item"));
        explanation_->setText(text("Mavrel needs to enable a background service to provide realtime system performance statistics while the app is running."));
        button_->setText(text("Enable Now"));
        button_->setEnabled(!model_->isInstalling());
        break;
    case DaemonOnboardingPhase::Kind::awaitingApproval:
        titleFont.setPointSizeF(font().pointSizeF() * 1.55);
        title_->setText(text("Approve Background Item"));
        explanation_->setText(text("Open System Settings > General > Login Items and enable the Mavrel Background Item.",
                                   "Approve the Mavrel Background Item when your system asks for an administrator password."));
        button_->setText(text("Open Settings", "Ask Again"));
        button_->setEnabled(true);
        break;
    case DaemonOnboardingPhase::Kind::unavailable:
        titleFont.setPointSizeF(font().pointSizeF() * 1.55);
        title_->setText(text("Background Service Not Installed"));
        // The build installs where it was configured to, which is where the client looks for the daemon.
        // One command a line: wrapped into the sentence, a command broke at its hyphens ("enable --" / "now").
        explanation_->setText(text("Mavrel runs without it; figures that need root stay empty. To install it from the build folder "
                                   "(into %1), run:\n"
                                   "sudo cmake --install build\n"
                                   "sudo systemctl daemon-reload\n"
                                   "sudo systemctl enable --now com.tolvane.MavrelDaemon.socket\n"
                                   "To start it by hand instead, see \"The daemon\" in the README.")
                                  .arg(DaemonClient::installPrefix()));
        button_->setText(text("Close"));
        button_->setEnabled(true);
        break;
    case DaemonOnboardingPhase::Kind::completed:
        titleFont.setPointSizeF(font().pointSizeF() * 2);
        title_->setText(text("All done!"));
        explanation_->setText(text("Mavrel is now monitoring performance in real-time."));
        break;
    }
    title_->setFont(titleFont);
    button_->setVisible(phase.kind != DaemonOnboardingPhase::Kind::completed);
    const bool showError = phase.kind == DaemonOnboardingPhase::Kind::needsInstall && phase.message.has_value();
    error_->setVisible(showError);
    if (showError)
        error_->setText(text("Error: %@").replace(QLatin1String("%@"), *phase.message));
    // A new artwork each time its screen is entered, so its animation starts again.
    if (shownKind_ != phase.kind) {
        shownKind_ = phase.kind;
        const int index = phase.kind == DaemonOnboardingPhase::Kind::unavailable ? 0 : static_cast<int>(phase.kind);
        if (index == 2) {
            auto* fresh = new CompletionArtwork(artworkHost_);
            QWidget* old = artwork_->widget(2);
            artwork_->insertWidget(2, fresh);
            artwork_->removeWidget(old);
            old->deleteLater();
        }
        artwork_->setCurrentIndex(index);
    }
}

QDialog* makeDaemonOnboardingSheet(std::shared_ptr<DaemonManaging> manager, QWidget* window)
{
    auto* sheet = new QDialog(window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QStringLiteral("Mavrel"));
    // Exactly the view's size (a larger sheet showed its own window colour in bands around the view's backdrop),
    // at most the screen's, the view scrolled beyond that.
    auto* view = new DaemonOnboardingView(std::move(manager), [sheet] { sheet->accept(); }, sheet);
    kit::holdFitted(sheet, view, DaemonOnboardingView::designedSize, window);
    return sheet;
}

} // namespace mavrel::daemonclient
