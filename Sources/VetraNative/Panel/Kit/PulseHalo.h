#pragma once

#include "VetraNative/Layers/LayerHost.h"
#include "VetraNative/Layers/ShapeLayer.h"

#include <QString>

namespace vetra {

// A ring around a dot or an avatar that pulses outwards for as long as it is shown: it
// grows and fades, rests, and starts again. The ring is a shape layer the frame clock
// animates, so the views around it are not redrawn for the pulse. Clicks pass through.
class HaloView : public LayerHost {
    Q_OBJECT
public:
    explicit HaloView(QWidget* parent = nullptr);
    // The most pictures a second the pulse is drawn at.
    static constexpr double loopRate = 10;

    // side: the ring's box; radius: its corner radius (side / 2 is a circle); token: its
    // colour token; grow: the scale a pulse reaches; lineWidth: the stroke; period:
    // seconds between the starts of two pulses. The same values keep the running pulse.
    void set(double side, double radius, const QString& token, double grow, double lineWidth, double period);

    const QString& key() const { return key_; }
    const QString& token() const { return token_; }
    const std::shared_ptr<ShapeLayer>& ring() const { return ring_; }
    // The animation key of the pulse on the ring.
    static inline const QString pulseKey = QStringLiteral("pulse");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void recolour();
    void centre();

    LayerPtr root_;
    std::shared_ptr<ShapeLayer> ring_;
    QString key_;
    QString token_ = QStringLiteral("blue");
};

} // namespace vetra
