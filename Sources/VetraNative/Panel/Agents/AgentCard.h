#pragma once

#include "VetraCore/Sessions/LiveSession.h"

#include <functional>
#include <QAbstractButton>
#include <QImage>

namespace vetra {

class AgentFace;
class HiddenFromNotch;
class NotchHideStore;
class KitTween;
class PressStyle;
class StateChip;
class TileContext;

// One session's card in the agents overview: who the agent is, its face, the project
// folder, its state, the latest thing it did or said and its figures. The whole card is
// one button that opens the session's detail. Hover lifts it while the panel is open.
class AgentCard : public QAbstractButton {
    Q_OBJECT
public:
    AgentCard(const LiveSession& session, double width, double height, std::function<void()> open,
              TileContext& ctx, std::function<double()> now, QWidget* parent = nullptr,
              NotchHideStore* hides = nullptr);
    void setSession(const LiveSession& session);
    void setCardSize(double width, double height);
    // Puts the card at `at` in the row; `slide` moves it there along the panel animation.
    void moveTo(const QPoint& at, bool slide);
    const LiveSession& session() const { return session_; }
    bool hovered() const { return hover_; }
    // How far the card is lifted now, 0 at rest to 2 points while hovered; the lift moves
    // under the panel animation.
    double lift() const;
    QSize sizeHint() const override;

    // The last-action box: its symbol, the symbol's token, the text shown and whether it
    // is a tool line (mono, one line). Absent (empty text) when there is nothing to show.
    struct LastAction {
        QString symbol, symbolToken, text;
        bool toolLine = false;
    };
    static LastAction lastAction(const LiveSession& session, const QString& toneInk);
    // The accessible label: folder, product name and state words.
    static QString label(const LiveSession& session);

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    void paintCard(QPainter& painter);
    // Everything of the session the card draws, for its picture's key.
    QString shownKey() const;
    LiveSession session_;
    double width_, height_;
    TileContext& ctx_;
    std::function<double()> now_;
    bool hover_ = false;
    AgentFace* face_;
    StateChip* chip_;
    HiddenFromNotch* hidden_;
    PressStyle* press_;
    KitTween* hoverTween_;
    KitTween* slideTween_;
    QPoint at_;
    QImage picture_;
    QString pictureKey_;
};

} // namespace vetra
