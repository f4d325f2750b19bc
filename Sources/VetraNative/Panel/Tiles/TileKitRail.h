#pragma once

#include "VetraCore/Panel/RailView.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <QHash>
#include <QObject>
#include <QRectF>
#include <QTimer>

class QScrollArea;

namespace vetra {

class PanelWheelRouter;
class TileContext;
struct RailHooks;
class TileRegistry;

// The controller behind the workspace screen: goes to a tile from anywhere (workspace,
// selection, chip and card reveals, a glow), keeps the side fades of the rail and the
// tab strip and the aqua thumb, turns a resting hover on a chip into a selection, and
// undoes a stray rail scroll right after a press. Times are the media clock's. Main
// thread only.
class RailController : public QObject {
    Q_OBJECT
public:
    struct Thumb {
        double start = 0;
        double length = 0;
        bool operator==(const Thumb&) const = default;
    };
    struct Glow {
        QString id;
        int n = 0;
        bool operator==(const Glow&) const = default;
    };

    static constexpr double leadPadding = 16;
    static constexpr double revealGutter = 36;
    static constexpr double chipFade = 40;
    // The width of the rail's side fades.
    static constexpr double railFadeWidth = 36;
    static constexpr double revertWindowMs = 600;
    static constexpr int hoverDelayMs = 150;
    static constexpr double stripQuietS = 0.25;

    // A run's controller over its tiles and the panel's context: installs itself in the
    // panel's rail hooks, and takes itself out again when it goes. It tells the window's
    // `wheel` router of its reveals and asks it when the user last scrolled.
    static std::unique_ptr<RailController> forApp(TileRegistry& registry, TileContext& ctx, RailHooks& hooks,
                                                  PanelWheelRouter& wheel);
    RailController(TileRegistry& registry, TileContext& ctx, QObject* parent = nullptr);
    ~RailController() override;

    // The panel opened: both fades repaint, the active tab's chip and its card come out
    // from under the side fades.
    void opened();
    // The strip or the rail has just shown at its real width: a reveal asked for while they
    // were hidden runs now.
    void shown();
    // x in the rail's content coordinates, none when unknown.
    void pressed(std::optional<double> x);
    void send(const QString& id);
    // Goes to a tile by the keys, as a click on its card would: the selection, its chip and
    // its card brought into view, without the glow of a send.
    void reach(const QString& id);
    void revealChip(const QString& id);
    // The strip put at once where the chip is wholly in view (once the strip shows, if it has
    // not yet): a strip built anew starts at its first chip.
    void placeChip(const QString& id);
    // Glides the rail until the card is in view (once the rail shows, if it has not yet).
    void revealTile(const QString& id);
    // The least rail move that brings the card clear of the rail's side fades.
    void clearTile(const QString& id);
    void hover(const QString& id, bool on);
    void paintRailFade();
    void setThumb(double pos, double size, double client);

    std::optional<RailView::SideFade> stripFade() const { return stripFade_; }
    std::optional<RailView::SideFade> railFade() const { return railFade_; }
    std::optional<Thumb> aquaScroll() const { return aquaScroll_; }
    const Glow& glow() const { return glow_; }
    int reveals() const { return reveals_; }
    bool hoverArmed() const { return hoverWork_.isActive(); }

    // Written by the strip: each chip's frame in the strip's content coordinates.
    QHash<QString, QRectF> chipFrames;
    // Installed by the panel model: brings the workspace screen forward.
    std::function<void()> requestWorkspace;

    // The wheel router's reveal flag and last input time (media-clock ms); the router
    // installs its own, a lone controller keeps them here.
    std::function<void(bool)> setInReveal;
    std::function<double()> lastInputAt;

    // The leading edge of a visible tile's card on the rail, none for another id.
    std::optional<double> cardLeft(const QString& id) const;

signals:
    void stripFadeChanged();
    void railFadeChanged();
    void aquaScrollChanged();
    void glowChanged();

private:
    void select(const QString& id);
    void paintStripFade(QScrollArea* strip);
    void railMoved(QScrollArea* rail);
    double tileGap() const;
    std::optional<double> chipTarget(QScrollArea* strip, const QString& id) const;
    std::optional<double> tileClearTarget(QScrollArea* rail, const QString& id) const;
    void glideRail(QScrollArea* rail, double to);

    TileRegistry& registry_;
    // The hooks forApp() installed, taken away again when the controller goes.
    RailHooks* hooks_ = nullptr;
    TileContext& ctx_;
    std::optional<RailView::SideFade> stripFade_;
    std::optional<RailView::SideFade> railFade_;
    std::optional<Thumb> aquaScroll_;
    double stripMovedAt_ = -std::numeric_limits<double>::infinity();
    QTimer hoverWork_;
    QString hoverId_;
    RailView::Press press_{-std::numeric_limits<double>::infinity(), 0};
    int reveals_ = 0;
    bool inReveal_ = false;
    Glow glow_;
    // Glides the strip to the chip, or puts it there at once; waits while the strip is hidden.
    void showChip(const QString& id, bool glide);
    std::optional<QString> pendingChip_;
    std::optional<QString> pendingTile_;
};

} // namespace vetra
