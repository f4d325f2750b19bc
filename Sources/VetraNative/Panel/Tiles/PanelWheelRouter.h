#pragma once

#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Panel/WheelRouter.h"
#include "VetraCore/Panel/WheelTrace.h"

#include <functional>
#include <QObject>
#include <QPointer>

class QWheelEvent;
class QWidget;
class QWindow;

namespace vetra {

class SwipeBack;
class TileContext;

namespace PanelScrollView {
// The panel's widgets as the routing rules see them: scroll areas scroll (the registered
// rows and strip only sideways), hidden widgets and the other screens' rows are off.
ScrollRoute::View<QWidget*> view(PanelScreen current);
} // namespace PanelScrollView

// The panel window's wheel router: while the panel is open every wheel event of the window
// comes here before any widget sees it, is routed among the nested scrollers by the shared
// rules and is consumed; while it is closed the event goes its normal way. Mouse and key
// presses of the window settle a pending layer scroll first. Main thread only.
class PanelWheelRouter : public QObject {
    Q_OBJECT
public:
    // `back`, when given, is asked when a latch starts backward along x and outlives the
    // router; a taken latch swallows all its steps.
    explicit PanelWheelRouter(TileContext& ctx, SwipeBack* back = nullptr, QObject* parent = nullptr);

    // Routes one wheel event of `window` (its position in the window's coordinates); true
    // when it was consumed.
    bool handle(const QWheelEvent& event, QWidget* window);
    // The widget under `point` (in `root`'s coordinates) that starts the scroller search,
    // with the other screens' rows out of the way.
    static QWidget* hit(QWidget* root, QPoint point, PanelScreen current);

    // Takes the window's wheel events and presses from here on.
    void watch(QWidget* window);

    double lastInputAt() const { return core_.lastInputAt(); }
    bool inReveal() const { return core_.inReveal(); }
    void setInReveal(bool on) { core_.setInReveal(on); }

    // Milliseconds of the monotonic clock; tests step their own.
    std::function<double()> clockMs;
    // Where trace lines go; by default the wheel trace file.
    std::function<void(const WheelTrace::Write&)> write;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();

    TileContext& ctx_;
    WheelRouter<QWidget*> core_;
    WheelTrace trace_;
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
};

} // namespace vetra
