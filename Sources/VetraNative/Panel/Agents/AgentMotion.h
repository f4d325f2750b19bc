#pragma once

#include "VetraNative/Panel/Kit/Motion.h"

#include <QWidget>

namespace vetra {

class TileContext;

// The motion rules every view of the agents screen shares, chosen afresh at each use.
namespace AgentMotion {
// A cut when the skin does not animate the panel, a fade under reduce motion, else the
// kit's spring.
const MotionCurve& panelAnimation();
// How cards, the empty state and the ask block come and go.
enum class Transition { none, opacity, opacityScale };
Transition cardTransition();
} // namespace AgentMotion

// Whether live effects (pulses, the mascot's loops) may run: the panel is open on the
// agents screen and reduce motion is off.
bool agentsScreenLive(const TileContext& ctx);

// A one-line note for a session hidden from the notch, with a "Show" button that puts it
// back. Takes no room for a session that is not hidden.
class HiddenFromNotch : public QWidget {
    Q_OBJECT
public:
    explicit HiddenFromNotch(const QString& id, QWidget* parent = nullptr);
    void setId(const QString& id);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF showRect() const;
    QString id_;
};

// The notch's hidden sessions, as the agents screen asks after them.
bool hiddenFromNotch(const QString& id);
void showOnNotch(const QString& id);

} // namespace vetra
