#pragma once

#include "VetraCore/Notch/MascotMode.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraNative/Layers/PaintBands.h"
#include "VetraNative/Theme/Theme.h"

#include <functional>
#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QStringList>
#include <optional>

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
        bool keepsEnd = false; // an ask's command: its last line keeps the command's end
    };
    static LastAction lastAction(const LiveSession& session, const QString& toneInk);
    // The accessible label: folder, product name and state words.
    static QString label(const LiveSession& session);
    // The words the card draws of its session, as drawn: the folder, the state chip's words
    // and the last action's lines.
    QStringList drawnTexts() const;
    // How many times any card has gathered everything of its session it draws, in this
    // process: a card does it when its session or the mascot look changes, not at each paint.
    static int shownKeysBuilt();

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Everything of a session a card draws, by the part of the card it lands in: a store
    // change that alters only the figures repaints their row, not the face above them.
    struct Shown {
        QString header, folder, action, figures, whole;
        bool operator==(const Shown&) const = default;
    };
    // The last-action box as this card lays it out: its font, lines and place.
    struct ActionPlace {
        QFont font;
        QStringList lines;
        double lineH = 0, textW = 0;
        QRectF box;
    };
    void place();
    void paintCard(QPainter& painter);
    QString shownFolder(const QFont& font, double width) const;
    ActionPlace placeAction(const LastAction& last) const;
    // Where on the card the words and figures changed from `was` (an age of `wasAge`, a
    // last-action box at `wasBox`) to what it shows now; empty when nothing did.
    QRegion changedParts(const Shown& was, const QString& wasAge, const QRectF& wasBox) const;
    static Shown shownOf(const LiveSession& session);
    // `shownOf` the session, kept from its last change or the mascot look's.
    const Shown& shown();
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
    KeptCover pictureCover_;
    // What the kept picture shows: the session's words and figures, its age, the lift, the
    // scheme, style and skin, and the pixel ratio it was drawn at.
    struct Look {
        Shown shown;
        QString age;
        double lift = 0;
        ThemeName scheme{};
        ThemeStyle style{};
        Skin skin{};
        double dpr = 0;
        bool operator==(const Look&) const = default;
    };
    std::optional<Look> pictureLook_;
    Shown shown_;
    std::optional<MascotMode> shownMascot_;
    // A change of the words has asked for a repaint of the parts it touched.
    bool wordsChanged_ = false;
};

} // namespace vetra
