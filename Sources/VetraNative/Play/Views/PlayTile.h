#pragma once

#include "VetraCore/Panel/KeyboardLease.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Panel/Tile.h"
#include "VetraCore/Play/Flappy.h"
#include "VetraCore/Play/PlayGame.h"
#include "VetraCore/Play/Snake.h"
#include "VetraCore/Play/Tetris.h"
#include "VetraCore/Play/Twenty48.h"

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

class QKeyEvent;
class QWheelEvent;

namespace vetra {

class FlappyStage;
class PlayFrameClock;
class PlayInput;
class SnakeStage;
class TetrisStage;
class TileContext;
class VetraStore;

// The panel's Play tile: one long-lived object on the main thread that owns a model of each
// of the four games, runs the chosen one on its frame clock and publishes what the views
// draw. Games run only while the panel is open on the workspace screen with this tile's
// tab active (and the panel can be seen); anything else pauses them. Times are media
// milliseconds (the layer engine's clock). Observed values signal only when they change.
class PlayTile : public QObject, public Tile {
    Q_OBJECT
public:
    using Game = PlayGame;
    enum class Phase { ready, playing, paused, over };

    // Rows cleared by the last Tetris lock and when (media ms).
    struct Flash {
        std::array<int, 4> rows{};
        int count = 0;
        double at = 0;
    };

    struct Deps {
        TileContext* ctx = nullptr;  // required: the panel the games play in
        VetraStore* store = nullptr; // nothing is read or kept when absent
        // Media time in milliseconds (the layer engine's clock by default).
        std::function<double()> now;
        GameRand rand;                     // GameDice::roll by default
        std::function<bool()> offscreen;   // the app runs off screen: keys are never taken
        std::function<bool()> reduceMotion; // the theme controller's answer by default
        // Whether the panel can be seen at all (screens on, the notch window shown).
        std::function<bool()> seen;
        // Asks for the keyboard (true) or gives it back (false); by default a lease from the
        // context's keyboard keeper.
        std::function<void(bool take)> keyboard;
        // Mascot flashes; the context's flash by default.
        std::function<void(Mood mood, double ms)> flash;
    };

    explicit PlayTile(Deps deps);
    ~PlayTile() override;
    // The catalog's maker: the tile over the app's store, context and visibility.
    static std::shared_ptr<Tile> make(TileContext& ctx);

    // ---- tile contract
    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext& ctx) override;
    QWidget* actions(TileContext& ctx) override;
    TileGlyph glyph() const override;
    void panelOpened(TileContext& ctx) override;
    void panelClosed(TileContext& ctx) override;

    // ---- observed state
    Game game() const { return game_; }
    Phase phase() const { return phase_; }
    int score() const { return score_; }
    int lines() const { return lines_; }
    const PlayGames::Bests& best() const { return best_; }
    qint64 bestOf(Game game) const { return best_.value(game, 0); }
    bool newBest() const { return newBest_; }
    long frame() const { return frame_; }
    int overs() const { return overs_; }
    bool hovering() const { return hovering_; }
    void setHovering(bool on);
    bool touched() const { return touched_; }
    const Twenty48& board48() const { return board48_; }
    const QList<Twenty48::Tile>& gone48() const { return gone48_; }
    const QSet<int>& fresh48() const { return fresh48_; }
    const QHash<int, int>& bumps48() const { return bumps48_; }
    const std::optional<Twenty48>& prev48() const { return prev48_; }
    bool won48() const { return won48_; }

    // ---- what the stages draw (not observed)
    const Snake& snake() const { return snake_; }
    const Tetris& tetris() const { return tetris_; }
    const Flappy& flappy() const { return flappy_; }
    double snakeT() const { return snakeT_; }
    double foodAt() const { return foodAt_; }
    const std::optional<Flash>& flash() const { return flash_; }
    double nowMs() const { return nowMs_; }
    // The stage views, set by their boards; held weakly.
    void setSnakeStage(SnakeStage* stage);
    void setTetrisStage(TetrisStage* stage);
    void setFlappyStage(FlappyStage* stage);

    // ---- operations (main thread)
    // Starts, resumes or restarts a game.
    void go();
    void pause();
    // Switches games.
    void mount(Game game);
    // A move from a key, a swipe or the direction pad; always true (the input was used).
    bool key(GameMove move, bool repeating);
    // A click or tap in the play area.
    void pressBoard();
    // Takes back the last 2048 move.
    void undo48();
    // Makes the panel's window take the keyboard so keys reach the game.
    void takeKeyboard();
    bool holdsKeyboard() const { return keyboardHeld_; }
    // The frame clock's callback: milliseconds until the next call (0: next frame, +inf: none).
    double tick(double now);
    // Whether a game may start or resume now.
    bool canRun() const;

    PlayFrameClock& clock();
    // The key and wheel monitors (installed while the panel is open).
    PlayInput& input();
    // The play area last made by body(), while it lives.
    QWidget* bodyWidget() const { return body_; }

signals:
    void gameChanged();
    void phaseChanged();
    void scoreChanged();
    void linesChanged();
    void bestChanged();
    void newBestChanged();
    void frameChanged();
    void oversChanged();
    void hoveringChanged();
    void touchedChanged();
    // board48, gone48, fresh48, bumps48, prev48 or won48 changed; `slid` when by a move.
    void board48Changed(bool slid);

private:
    static constexpr double inf = std::numeric_limits<double>::infinity();

    double now() const;
    void flashMood(Mood mood, double ms);
    void setPhase(Phase phase);
    void setScoreValue(int value);
    void readBest();
    void reset();
    double snakeFrame(double now);
    double tetrisFrame(double now);
    double flappyFrame(double now);
    void showSnake(double now);
    void showTetris(double now);
    void afterLock(double now);
    bool send(GameMove move);
    void slide48(Twenty48::Dir dir);
    void scored(int value);
    void ended(int finalScore);
    void touch();
    void bumpFrame();
    bool onItsTab() const;
    void releaseKeyboard();

    Deps deps_;
    TileSpec spec_;
    TileContext& ctx_;
    Game game_ = Game::snake;
    Phase phase_ = Phase::ready;
    int score_ = 0;
    int lines_ = 0;
    PlayGames::Bests best_;
    bool newBest_ = false;
    long frame_ = 0;
    int overs_ = 0;
    bool hovering_ = false;
    bool touched_ = false;
    Twenty48 board48_;
    QList<Twenty48::Tile> gone48_;
    QSet<int> fresh48_;
    QHash<int, int> bumps48_;
    std::optional<Twenty48> prev48_;
    bool won48_ = false;

    Snake snake_;
    Tetris tetris_;
    Flappy flappy_;
    double snakeT_ = 1;
    double foodAt_ = -inf;
    std::optional<Flash> flash_;
    double nowMs_ = 0;
    QPointer<SnakeStage> snakeStage_;
    QPointer<TetrisStage> tetrisStage_;
    QPointer<FlappyStage> flappyStage_;
    QPointer<QWidget> body_;
    double acc_ = 0;
    double last_ = 0;
    double nextDrop_ = 0;
    std::optional<double> landedAt_;
    int resets_ = 0;
    double overAt_ = -inf;
    bool finished_ = false; // the current game has ended (its result may still be on its way)

    std::unique_ptr<PlayFrameClock> clock_;
    std::unique_ptr<PlayInput> input_;
    QTimer goneWork_;  // empties gone48 shortly after a slide
    QTimer overWork_;  // shows the finished game after the board's shake began
    bool keyboardHeld_ = false;
    KeyboardLease lease_;
    QList<QMetaObject::Connection> watches_;
};

// The key and wheel monitors of the Play tile: an application-wide event filter, installed
// while the panel is open, that decides whether a key press or a wheel event belongs to the
// game and hands it to the tile. Events it uses go no further.
class PlayInput : public QObject {
    Q_OBJECT
public:
    PlayInput(PlayTile& tile, TileContext& ctx);
    ~PlayInput() override;

    void install();
    void remove();
    bool installed() const { return installed_; }

    // True when the event was used and must not travel further.
    bool handle(QKeyEvent* event);
    bool scrolled(QWheelEvent* event);

    // Wheel notches count as this many lines each (the desktop's setting by default).
    std::function<int()> linesPerNotch;
    const SwipeReader& swipe() const { return swipe_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onTab() const;
    PlayTile& tile_;
    TileContext& ctx_;
    SwipeReader swipe_;
    bool installed_ = false;
};

} // namespace vetra
