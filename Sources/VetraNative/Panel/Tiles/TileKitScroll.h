#pragma once

#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Panel/ScrollRoute.h"
#include "VetraNative/Layers/Layer.h"

#include <functional>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <optional>


class QWidget;

namespace vetra {

// The role of a registered horizontal scroller: the card row of a screen, or the
// workspace's tab strip.
struct ScrollRole {
    bool strip = false;
    PanelScreen screen = PanelScreen::workspace; // rows only

    static ScrollRole row(PanelScreen s) { return {false, s}; }
    static ScrollRole tabStrip() { return {true, PanelScreen::workspace}; }
    bool operator==(const ScrollRole& o) const { return strip == o.strip && (strip || screen == o.screen); }
};
size_t qHash(const ScrollRole& role, size_t seed = 0);

// The panel's horizontal scrollers by role. Screens register theirs through a
// ScrollAnchor; the wheel router and the rail controller look them up. A role holds its
// scroller weakly: a released scroller reads as none. Main thread only.
class ScrollRegistry {
public:
    static ScrollRegistry& shared();

    // Stores the scroller of a role (nullptr clears it). When the role has a move
    // callback it is called once at once with the new scroller.
    void registerView(ScrollRole role, QScrollArea* view);
    // Clears the role only while it still holds this scroller.
    void unregisterView(ScrollRole role, const QWidget* view);
    // Registers every anchor under `root` again; notes the count in the wheel trace.
    int reclaim(QWidget* root);
    // The live rows of the other screens.
    QList<QScrollArea*> rows(PanelScreen except) const;
    bool isRegistered(const QWidget* view) const;
    QScrollArea* scrollView(ScrollRole role) const;

    // Called whenever the role's scroller moves (its real offset changes).
    QHash<ScrollRole, std::function<void(QScrollArea*)>> onMove;

private:
    // Held as widgets: a scroller's anchor unregisters while the scroller is half destroyed
    // (already no longer a QScrollArea), and reading it back must never downcast then.
    QHash<ScrollRole, QPointer<QWidget>> roles_;
    QHash<ScrollRole, QList<QMetaObject::Connection>> observers_;
};

// Registers the scroll area it is made in under a role for as long as it lives.
class ScrollAnchor : public QObject {
    Q_OBJECT
public:
    ScrollAnchor(ScrollRole role, QScrollArea* area);
    ~ScrollAnchor() override;
    ScrollRole role() const { return role_; }
    QScrollArea* area() const { return qobject_cast<QScrollArea*>(area_.data()); }

private:
    ScrollRole role_;
    QPointer<QWidget> area_;
    QWidget* raw_;
};

// Scrolls the workspace row lightly: a wheel move only shifts the content widget, and
// the real offset is written 0.15 s after the last move (or at the end of a glide). A
// glide is an animation of a layer's sublayer transform on the frame clock, applied to
// the content on every frame. Main thread only.
class LayerScroll : public QObject {
    Q_OBJECT
public:
    static LayerScroll& shared();

    static constexpr int restMs = 150;
    static constexpr double glideS = 0.32;

    // Writes any pending movement to the real offset.
    void settle();
    // Shows `view` scrolled to x at once; writes it later.
    void move(QScrollArea* view, double x);
    // Animates `view` to x, writes it at the end, then calls done.
    void glide(QScrollArea* view, double x, std::function<void()> done);

    // The offset a pending movement of `view` will write, if one is pending.
    std::optional<double> pending(const QScrollArea* view) const;
    int generation() const { return generation_; }
    // Whether the deferred write is armed.
    bool resting() const { return resting_; }

    std::function<void()> onMove;
    // Runs `work` once, `ms` milliseconds on, in place of the owned rest timer (empty: that
    // timer). A check passes its own to say when the rest time has passed.
    std::function<void(int ms, std::function<void()> work)> later;

private:
    LayerScroll();
    void present();

    QPointer<QScrollArea> view_;
    double x_ = 0;
    QTimer rest_;
    bool resting_ = false;
    int generation_ = 0;
    LayerPtr layer_;
};

// The three ways of scrolling a panel scroller, and its metrics.
namespace PanelScrollView {
ScrollRoute::Metrics metrics(const QScrollArea* view, ScrollRoute::Axis axis);
// Scrolls at once (settling a pending layer move first).
void set(QScrollArea* view, ScrollRoute::Axis axis, double value);
// An animated horizontal scroll of 0.32 s (at once under reduce motion); done runs at its end.
void glide(QScrollArea* view, double x, std::function<void()> done);
// Scrolls for wheel input: the workspace row by a layer move, everything else at once.
void wheel(QScrollArea* view, ScrollRoute::Axis axis, double value);
// Whether glides run at once (the desktop's reduce-motion choice).
bool reduceMotion();
} // namespace PanelScrollView

} // namespace vetra
