#pragma once

#include "VetraNative/Layers/Layer.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace vetra {

// Holds one panel screen. All screens stay built; switching only fades and slides the
// hosts. The slide and fade are animations of the host's own layer (key "screen-move" on
// its sublayer transform, "screen-fade" on its opacity) whose presentation is applied to
// the content each frame while they run; at rest the host follows no frames. A host that is not current is transparent for the mouse at once,
// so clicks go to the current screen even during a slide, and it hides when its fade ends.
class ScreenHost : public QWidget {
    Q_OBJECT
public:
    static constexpr double offset = 12;

    explicit ScreenHost(QWidget* content, QWidget* parent = nullptr);
    ~ScreenHost() override;

    QWidget* content() const { return content_; }
    bool live() const { return live_; }
    // The first call applies without animation; later calls animate when asked.
    void apply(bool on, double dx, bool animated);
    // What shows now (the presentation): horizontal offset and opacity.
    double shownOffset() const;
    double shownOpacity() const;
    const LayerPtr& layer() const { return layer_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void present();
    void followFrames(bool follow);

    QWidget* content_;
    LayerPtr layer_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    bool live_ = true;
    bool applied_ = false;
    bool lastOn_ = true;
    double lastDx_ = 0;
    QMetaObject::Connection frames_;
};

} // namespace vetra
