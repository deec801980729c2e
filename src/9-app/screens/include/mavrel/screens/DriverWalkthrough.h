#pragma once
// The looping walkthrough of approving the helper on a miniature desktop, and the approval panel that shows it.
#include "mavrel/screens/Walkthrough.h"

#include <QPointF>
#include <QSize>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace mavrel::screens {

// Everything that moves, at one moment of the loop; coordinates are those of the 740 x 444 screen.
struct DriverPermissionScene {
    double screenOpacity = 0;
    double screenTx = 0, screenTy = 0, screenScale = 0.8;
    bool preferencesWindow = false, securityWindow = false, hiddenButtonArea = false, allowSelected = false;
    bool selectedMenubar = false, menu = false, menuItem = false, securityItemSelected = false;
    double securityOpacity = 1, securityLift = 0; // the lift is the slide's translation in y (to -30)
    double hiddenButtonOpacity = 1;
    double settingsIconY = 11.5, settingsIconScaleY = 1;
    bool indicatorShown = false;
    double indicatorOpacity = 0;
    QPointF cursor{381, 261};
};

struct DriverPermissionWalkthrough {
    static constexpr double loopDuration = 17.700234;
    static constexpr QSize size{592, 356};
    static constexpr QSize screenSize{740, 444};
    // The scene `t` seconds into a loop (t is taken modulo the loop).
    static DriverPermissionScene evaluate(double t);
};

class DriverPermissionAnimationView : public QWidget {
    Q_OBJECT
public:
    explicit DriverPermissionAnimationView(QWidget* parent = nullptr);
    // Nothing is shown until the first start() or reset().
    void start();
    void reset();
    bool isRunning() const { return startedMs_ >= 0; }
    // Shows the scene at this time of the loop and stops the clock (previews, snapshots).
    void freezeAt(double t);
    double time() const;
    QSize sizeHint() const override { return DriverPermissionWalkthrough::size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 startedMs_ = -1;
    double frozen_ = -1;
};

// The panel asking to approve the helper by hand after its first installation: the walkthrough, a title, why,
// and "Done", whose press goes to the host. It only guides; it checks nothing.
class DriverInstallationApprovalView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        bool operator==(const Model&) const = default;
    };
    static constexpr QSize startFrame{624, 472};
    explicit DriverInstallationApprovalView(QWidget* parent = nullptr);

    std::function<void()> donePressCallback;
    void donePress();
    void setup(const Model&) {}

    DriverPermissionAnimationView* walkthrough() const { return walkthrough_; }
    QPushButton* doneButton() const { return done_; }

private:
    DriverPermissionAnimationView* walkthrough_;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* done_;
};

} // namespace mavrel::screens
