#pragma once

#include "VetraNative/Layers/Layer.h"

#include <functional>
#include <QImage>
#include <optional>
#include <QPointer>
#include <QRegion>

class QWidget;

namespace vetra {

// A layer standing for a child widget of the host: the one way a live widget (the hosted
// panel) takes part in a layer tree.
//
// At rest the live widget shows, placed on the layer's frame and clipped by the masks (and
// clipping bounds) of the layers above it, so it receives the pointer and the keyboard as
// usual. While the layer or a layer above it is animated, fading, partly transparent or
// transformed beyond a move, the widget is hidden and the layer draws a picture of it taken
// at that moment instead; the picture then takes the tree's opacity, transforms, masks and
// fades like any layer's drawing. When everything has landed the live widget is back. While
// the picture stands just where the live widget would, the host hands a press on it to the
// live widget beneath (`LayerHost::event`).
// A hidden or fully transparent layer hides the widget.
//
// The host checks the layer on every frame it presents (`LayerHost::hostWidget`).
class WidgetLayer : public Layer {
public:
    static std::shared_ptr<WidgetLayer> create() { return std::make_shared<WidgetLayer>(); }

    QWidget* widget() const { return widget_; }
    // The widget becomes a child of the host when the host first syncs the layer.
    void setWidget(QWidget* widget);

    // True while the layer draws the widget's picture instead of showing the live widget.
    bool showsPicture() const { return showsPicture_; }
    // Whether a picture of the widget is held (it is let go once the live widget or nothing
    // shows).
    bool holdsPicture() const { return !picture_.isNull(); }
    // Takes a new picture of the widget now (for a widget that changed during a morph).
    void refreshPicture();
    // The live widget shows again where its picture stood, from the host's sync: what stood in
    // for a part of it in the picture can go in the same frame.
    std::function<void()> onLive;

    // Host side: live widget or picture at this media time, and where the widget goes.
    void sync(QWidget* host, bool flipped, double mediaTime);
    // Where the picture stands on the host while it stands as the live widget would (not
    // faded, scaled or turned, only its clip moving: the end of the panel's open), and the
    // part of that its clip leaves visible. Nothing while the live widget shows, or while the
    // picture moves or fades.
    struct PictureSpot {
        QRect frame;
        QRegion visible;
    };
    std::optional<PictureSpot> pictureSpot(QWidget* host, bool flipped, double mediaTime);

    void drawContent(QPainter& painter, const LayerProperties& p, const RenderContext& context) const override;

private:
    // The clip of the layers above, in host widget coordinates; nothing for no clip.
    std::optional<QRegion> clipRegion(QWidget* host, bool flipped, double mediaTime);

    QPointer<QWidget> widget_;
    QImage picture_;
    bool showsPicture_ = false;
    QString clipKey_;
    std::optional<QRegion> clip_;
};

} // namespace vetra
