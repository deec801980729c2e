#pragma once
// Application icons in three columns sliding endlessly, faded out towards the top and bottom edges: the artwork of
// the uninstaller's intro page. The motion is the pure conveyor of GridModel.h evaluated at the view's clock.
#include "mavrel/visuals/GridModel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <vector>

class QTimer;

namespace mavrel::visuals {

class SeenWatcher;

class AnimatingGridView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::vector<QImage> images;
        // Icons are the same when they are the same image, not when their pixels agree.
        bool operator==(const Model& other) const;
        friend size_t qHash(const Model& m, size_t seed = 0)
        {
            for (const QImage& i : m.images)
                seed = qHashMulti(seed, i.cacheKey());
            return seed;
        }
    };
    using Data = Model;
    static constexpr int framesPerSecond = 30;

    explicit AnimatingGridView(QWidget* parent = nullptr);
    ~AnimatingGridView() override;

    // Rebuilds the three columns from the model's icons and starts them sliding.
    void setup(const Model& model);
    // Every stack stays where it rests; nothing more is dealt until the next setup.
    void stop();
    // Draws the grid as it stands `seconds` after setup, and holds it there (previews).
    void freezeAt(double seconds);

    const Model& model() const { return model_; }
    const GridConveyor& conveyor() const { return conveyor_; }
    double now() const;
    bool isTicking() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void updateTicking();
    const QPixmap& iconPixmap(int index, QSize box);

    Model model_;
    GridConveyor conveyor_;
    QElapsedTimer clock_;
    std::optional<double> frozen_;
    QTimer* timer_;
    SeenWatcher* seen_;
    QHash<quint64, QPixmap> icons_;
};

} // namespace mavrel::visuals
