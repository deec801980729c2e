#pragma once
// Presents one widget over another (the host) inside the same window: the animator adds the presented widget as a
// child of the host, keeps it placed as the host resizes, animates it in, and on dismissal animates it out and
// removes it. Only the latest dismissal of an animator removes the view: each dismissal takes a new generation
// and a completion that finds a newer one does nothing.
#include "mavrel/ui/collection/Models.h"
#include "mavrel/kit/Shapes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace mavrel::ui {

// Keeps a child placed inside its host: recomputes the geometry on every host resize and whenever `offset` changes.
class Placement : public QObject {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset WRITE setOffset)
public:
    using Compute = std::function<QRect(QSize host, QWidget* view, double offset)>;
    Placement(QWidget* view, QWidget* host, Compute compute);
    double offset() const { return offset_; }
    void setOffset(double o);
    void apply();
    // Stops placing; the object deletes itself.
    void drop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> view_;
    QPointer<QWidget> host_;
    Compute compute_;
    double offset_ = 0;
};

class PresentationAnimator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void animatePresentation(QWidget* presented, QWidget* host) = 0;
    virtual void animateDismissal(QWidget* presented, QWidget* host) = 0;
    // The generation of the latest dismissal; none before the first.
    std::optional<quint64> animationGeneration() const { return generation_; }

Q_SIGNALS:
    // A dismissal's completion removed the view from the host.
    void removed(QWidget* presented);

protected:
    quint64 nextGeneration();
    // Runs `removal` when the animation ends, only while this animator exists and its latest dismissal is `g`.
    std::function<void()> guarded(quint64 g, QWidget* presented, std::function<void()> removal = {});
    static void removeFromHost(QWidget* presented);

private:
    std::optional<quint64> generation_;
    quint64 counter_ = 0;
};

class FadeAnimator : public PresentationAnimator {
    Q_OBJECT
public:
    using PresentationAnimator::PresentationAnimator;
    void animatePresentation(QWidget* presented, QWidget* host) override;
    void animateDismissal(QWidget* presented, QWidget* host) override;
};

class OverlayAnimator : public PresentationAnimator {
    Q_OBJECT
public:
    using PresentationAnimator::PresentationAnimator;
    void animatePresentation(QWidget* presented, QWidget* host) override;
    void animateDismissal(QWidget* presented, QWidget* host) override;
};

class SheetAnimator : public PresentationAnimator {
    Q_OBJECT
public:
    using PresentationAnimator::PresentationAnimator;
    void animatePresentation(QWidget* presented, QWidget* host) override;
    void animateDismissal(QWidget* presented, QWidget* host) override;
    Placement* bottomPlacement() const { return bottom_; }

private:
    QPointer<Placement> bottom_;
};

class SlideUpAnimator : public PresentationAnimator {
    Q_OBJECT
public:
    using PresentationAnimator::PresentationAnimator;
    void animatePresentation(QWidget* presented, QWidget* host) override;
    void animateDismissal(QWidget* presented, QWidget* host) override;
    Placement* topPlacement() const { return top_; }

private:
    QPointer<Placement> top_;
};

class SimplePresentationAnimator : public PresentationAnimator {
    Q_OBJECT
public:
    explicit SimplePresentationAnimator(std::function<void()> completion, QObject* parent = nullptr)
        : PresentationAnimator(parent), completion(std::move(completion)) {}
    void animatePresentation(QWidget*, QWidget*) override { if (completion) completion(); }
    void animateDismissal(QWidget*, QWidget*) override { if (completion) completion(); }
    std::function<void()> completion;
};

// Presentation geometry (pure): where each animator puts the presented view in a host of a given size.
QRect fillPlacement(QSize host);
QRect centredPlacement(QSize host, QSize view);
// Bottom edge `offset` below the host's bottom edge, centred horizontally.
QRect sheetPlacement(QSize host, QSize sheet, double offset);
// Full width and host height, top at `offset`.
QRect slideUpPlacement(QSize host, double offset);

// A rounded card with a drop shadow that hosts one view described by a view model.
class OverlayContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 20;
    static constexpr int shadowMargin = 16;
    explicit OverlayContainer(QWidget* parent = nullptr);
    void setup(const DataSetupableViewModel& model);
    bool needsNewContentView(const DataSetupableViewModel& model) const;
    std::optional<QString> presentingOverlayIdentifier;
    QWidget* backgroundView;
    QWidget* contentView;
    // The card's shadow, blurred again only when the card's size changes (a progress update repaints the card).
    const kit::shapes::KeptBoxShadow& shadow() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::shapes::KeptBoxShadow shadow_;
};

// A bottom sheet with rounded top corners that hosts one view, presented with its own sheet animator.
class SheetContainer : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QWidget* view = nullptr;
        bool operator==(const Model& o) const { return view == o.view; }
    };
    static constexpr int cornerRadius = 28;
    explicit SheetContainer(QWidget* parent = nullptr);
    void setup(const Model& model);
    void present(QWidget* host);
    void dismiss();
    bool isPresented() const { return presented_; }
    SheetAnimator* animator() const { return animator_; }
    QWidget* hostedView() const { return hosted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetAnimator* animator_;
    QPointer<QWidget> hosted_;
    QWidget* stack_;
    bool presented_ = false;
    QPointer<QWidget> host_;
};

} // namespace mavrel::ui
