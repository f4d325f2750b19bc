#pragma once

#include "VetraCore/Theme/ThemeName.h"
#include "VetraNative/Layers/LayerHost.h"

#include <optional>
#include <QObject>
#include <QTimer>

class QPainter;

namespace vetra {

// The warm ring a tile card plays when the rail sends the user to it. The view lies over
// the card, 18 points larger on every side, takes no clicks, and plays one pulse each time
// it is handed a new positive token (the rail's send count at the last send to its tile).
class TileGlowView : public LayerHost {
    Q_OBJECT
public:
    static constexpr double outset = 18;

    explicit TileGlowView(QWidget* parent = nullptr);

    // 0: no glow for this tile; a new positive token plays the ring.
    void setToken(int token);
    int played() const { return played_; }
    void play();
    const LayerPtr& ring() const { return ring_; }

    // The panel's one warm highlight colour.
    static QColor warm(ThemeName theme);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int played_ = 0;
    LayerPtr ring_;
};

// The lit row: one id at a time, cleared on its own shortly after it was lit.
class RowSpot : public QObject {
    Q_OBJECT
public:
    static constexpr int clearMs = 462;
    static constexpr int inMs = 154;
    static constexpr int outMs = 638;

    static RowSpot& shared();
    RowSpot();

    void light(const QString& id);
    const std::optional<QString>& id() const { return id_; }
    bool clearArmed() const { return work_.isActive(); }

signals:
    void idChanged();

private:
    void setId(const std::optional<QString>& id);
    std::optional<QString> id_;
    QTimer work_;
};

// The ring of a lit row: drawn `outset` points outside `rect`, at `opacity`.
void paintRowSpotGlow(QPainter& painter, const QRectF& rect, double radius, double outset, double opacity);

} // namespace vetra
