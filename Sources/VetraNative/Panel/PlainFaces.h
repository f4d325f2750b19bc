#pragma once

#include "VetraCore/Notch/Look.h"
#include "VetraCore/Sessions/LiveSession.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace vetra {

class HaloView;
class LiveFace;
class SegmentedPills;
class ShellRequests;
class TileContext;

// The crown tile that stands in for the mascot's face in the professional look: a raised
// rounded square with a crown.
class PlainFace : public QWidget {
    Q_OBJECT
public:
    explicit PlainFace(double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static void paint(QPainter& painter, const QRectF& square);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double size_;
};

// An agent's face in the professional look: its brand mark on a plain tile with a small
// status dot (working, needs you, done; none and a half-faded tile when quiet). While the
// agents screen is really on view a working mark pulses. Hidden from assistive technology.
class PlainAgentMark : public QWidget {
    Q_OBJECT
public:
    PlainAgentMark(const LiveSession& session, double size, TileContext& ctx, QWidget* parent = nullptr);
    void setSession(const LiveSession& session);
    QSize sizeHint() const override;

    PlainStatus status() const { return status_; }
    // The dot's size factor as drawn now (0 when there is none; it grows from 0.4 on arrival).
    double dotShown() const { return dotShown_; }
    bool pulsing() const;
    // The tile's side and corner radius for a frame of `size`.
    static double side(double size);
    // Draws the mark (without the pulse) into `square`, the dot at `dotScale`.
    static void paint(QPainter& painter, const QRectF& square, const LiveSession& session, double dotScale = 1,
                      const QString& dotColour = {});
    // The dot's token for a status; empty for quiet.
    static QString dotToken(PlainStatus status);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refreshLive();
    LiveSession session_;
    double size_;
    TileContext& ctx_;
    PlainStatus status_;
    double dotShown_;
    HaloView* halo_ = nullptr;
    QVariantAnimation* dotMove_ = nullptr;
    QString leaving_; // the colour of a dot fading out
};

// An agent session's face: the plain mark in the professional look, else the mascot of
// the session's colour in the session's mood. Follows the look as it changes. A new mood
// replaces the face, which swaps in the kit's way while on view. With `headroom` the widget
// reaches that many points above the face's square (room for the mascot's hop).
class AgentFace : public QWidget {
    Q_OBJECT
public:
    AgentFace(const LiveSession& session, double size, TileContext& ctx, QWidget* parent = nullptr,
              double headroom = 0);
    void setSession(const LiveSession& session);
    QSize sizeHint() const override;
    // The sprite set of a session's face ("sibling-mint-panel").
    static QString spriteSet(const LiveSession& session);
    QWidget* shown() const { return shown_; }

private:
    void rebuild();
    QWidget* make();
    LiveSession session_;
    double size_;
    double headroom_;
    TileContext& ctx_;
    QWidget* shown_ = nullptr;
};

// The look picker of the notch settings: "Vetra" or "Professional". Picking another look
// saves and applies it; every pick plays the look's preview on the pill, asked through `shell`.
class MascotSeg : public QWidget {
    Q_OBJECT
public:
    explicit MascotSeg(ShellRequests* shell, QWidget* parent = nullptr);
    void pick(const QString& raw);
    SegmentedPills* pills() const { return pills_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    SegmentedPills* pills_;
    ShellRequests* shell_;
};

// Plays the pill's preview of the look setting, when the notch plays previews.
void previewLookOnPill(ShellRequests* shell);

} // namespace vetra
