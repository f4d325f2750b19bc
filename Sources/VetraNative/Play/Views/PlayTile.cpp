#include "VetraNative/Play/Views/PlayTile.h"

#include "VetraCore/Panel/PanelScreen.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Play/Views/FlappyStage.h"
#include "VetraNative/Play/Views/PlayBody.h"
#include "VetraNative/Play/Views/PlayFrameClock.h"
#include "VetraNative/Play/Views/PlayStages.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/System/Visibility.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vetra {

namespace {
constexpr int playGoneMs = 120;   // a swallowed 2048 tile stays listed this long
constexpr int playOverMs = 260;   // the finished game shows after the board's shake began
constexpr double playOverLockMs = 450; // a game-over keystroke does not start the next game
constexpr double playStallMs = 250;    // the longest frame Snake counts

bool playDirection(GameMove m) {
    return m == GameMove::up || m == GameMove::down || m == GameMove::left || m == GameMove::right;
}

Snake::Dir playSnakeDir(GameMove m) {
    switch (m) {
    case GameMove::up: return Snake::Dir::up;
    case GameMove::down: return Snake::Dir::down;
    case GameMove::left: return Snake::Dir::left;
    default: return Snake::Dir::right;
    }
}

Twenty48::Dir play48Dir(GameMove m) {
    switch (m) {
    case GameMove::up: return Twenty48::Dir::up;
    case GameMove::down: return Twenty48::Dir::down;
    case GameMove::left: return Twenty48::Dir::left;
    default: return Twenty48::Dir::right;
    }
}

// A text input has the keys: typing into a field of the panel wins over an idle game.
bool playTextHasFocus() {
    QWidget* w = QApplication::focusWidget();
    return w && (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w));
}
} // namespace

PlayTile::PlayTile(Deps deps)
    : deps_(std::move(deps)), spec_(*TileCatalog::builtInSpec(QStringLiteral("play"))),
      ctx_(*deps_.ctx), board48_(GameDice::roll), snake_(14, 10, GameDice::roll),
      tetris_(GameDice::roll), flappy_() {
    if (!deps_.now) deps_.now = [] { return FrameClock::shared().now() * 1000; };
    if (!deps_.rand) deps_.rand = GameDice::roll;
    if (!deps_.offscreen) deps_.offscreen = [] { return Env::offscreen(); };
    if (!deps_.reduceMotion) deps_.reduceMotion = [] { return ThemeController::shared().reduceMotion(); };
    if (!deps_.seen) deps_.seen = [] { return true; };
    TileContext* ctx = &ctx_;
    if (!deps_.keyboard) {
        deps_.keyboard = [this, ctx](bool take) {
            if (!take) lease_.end();
            else if (ctx->keyboard) lease_ = ctx->keyboard->takeKeyboard(this);
        };
    }
    if (!deps_.flash) {
        deps_.flash = [ctx](Mood mood, double ms) {
            ctx->flash(mood, ms);
        };
    }
    goneWork_.setSingleShot(true);
    connect(&goneWork_, &QTimer::timeout, this, [this] {
        if (gone48_.isEmpty()) return;
        gone48_.clear();
        emit board48Changed(false);
    });
    overWork_.setSingleShot(true);
    connect(&overWork_, &QTimer::timeout, this, [this] { setPhase(Phase::over); });
    readBest();
    if (deps_.store) {
        if (const auto stored = (*deps_.store)[QStringLiteral("playGame")]) {
            if (const auto raw = stored->string())
                if (const auto game = PlayGames::parse(*raw)) game_ = *game;
        }
    }
    reset();
    // Leaving the tab or the workspace pauses at the next frame; the keyboard goes back at once.
    watches_ << connect(&ctx_, &TileContext::activeTabChanged, this, [this] {
        if (!onItsTab()) releaseKeyboard();
    });
    watches_ << connect(&ctx_, &TileContext::screenChanged, this, [this] {
        if (!onItsTab()) releaseKeyboard();
    });
}

PlayTile::~PlayTile() {
    // The play area and its boards hold this tile by reference: they go first, while it is
    // whole, wherever the panel has put them.
    delete body_.data();
    for (const auto& c : std::as_const(watches_)) disconnect(c);
    if (input_) input_->remove();
}

std::shared_ptr<Tile> PlayTile::make(TileContext& ctx) {
    Deps deps;
    deps.ctx = &ctx;
    deps.store = &VetraStore::shared();
    deps.seen = [] { return Visibility::shared().state().seen(); };
    return std::make_shared<PlayTile>(std::move(deps));
}

// ---- tile contract

QWidget* PlayTile::body(TileContext&) {
    auto* body = new PlayBody(*this);
    body_ = body;
    return body;
}

QWidget* PlayTile::actions(TileContext&) {
    QList<SegmentOption> options;
    for (Game g : PlayGames::all()) options.append({PlayGames::rawValue(g), PlayGames::label(g)});
    QPointer<PlayTile> self(this);
    auto* pills = new SegmentedPills(options, PlayGames::rawValue(game_), true, [self](const QString& raw) {
        if (!self) return;
        if (const auto game = PlayGames::parse(raw)) self->mount(*game);
    });
    connect(this, &PlayTile::gameChanged, pills, [self, pills] {
        if (self) pills->setSelection(PlayGames::rawValue(self->game()));
    });
    return pills;
}

TileGlyph PlayTile::glyph() const { return TileGlyph::ofSymbol(QStringLiteral("gamecontroller.fill")); }

void PlayTile::panelOpened(TileContext&) { input().install(); }

void PlayTile::panelClosed(TileContext&) {
    pause();
    clock().stop();
    input().remove();
    releaseKeyboard();
}

// ---- observed setters

void PlayTile::setHovering(bool on) {
    if (hovering_ == on) return;
    hovering_ = on;
    emit hoveringChanged();
}

void PlayTile::setPhase(Phase phase) {
    overWork_.stop();
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged();
}

void PlayTile::setScoreValue(int value) {
    if (score_ == value) return;
    score_ = value;
    emit scoreChanged();
}

void PlayTile::bumpFrame() {
    ++frame_;
    emit frameChanged();
}

void PlayTile::touch() {
    if (touched_) return;
    touched_ = true;
    emit touchedChanged();
}

void PlayTile::setSnakeStage(SnakeStage* stage) { snakeStage_ = stage; }
void PlayTile::setTetrisStage(TetrisStage* stage) { tetrisStage_ = stage; }
void PlayTile::setFlappyStage(FlappyStage* stage) { flappyStage_ = stage; }

double PlayTile::now() const { return deps_.now(); }

void PlayTile::flashMood(Mood mood, double ms) {
    if (deps_.flash) deps_.flash(mood, ms);
}

PlayFrameClock& PlayTile::clock() {
    if (!clock_) {
        QPointer<PlayTile> self(this);
        clock_ = std::make_unique<PlayFrameClock>([self](double now) { return self ? self->tick(now) : inf; });
    }
    return *clock_;
}

PlayInput& PlayTile::input() {
    if (!input_) input_ = std::make_unique<PlayInput>(*this, ctx_);
    return *input_;
}

// ---- store

void PlayTile::readBest() {
    if (!deps_.store) return;
    best_ = PlayGames::readBest((*deps_.store)[QStringLiteral("playBest")], (*deps_.store)[QStringLiteral("play.snake.best")]);
}

// ---- life of a game

void PlayTile::reset() {
    overWork_.stop();
    goneWork_.stop();
    const bool phaseMoved = phase_ != Phase::ready;
    phase_ = Phase::ready;
    const bool scoreMoved = score_ != 0;
    const bool linesMoved = lines_ != 0;
    const bool bestMoved = newBest_;
    score_ = 0;
    lines_ = 0;
    newBest_ = false;
    snake_ = Snake(14, 10, deps_.rand);
    tetris_ = Tetris(deps_.rand, 10, 20);
    flappy_ = Flappy();
    board48_ = Twenty48(deps_.rand);
    gone48_.clear();
    fresh48_.clear();
    for (const auto& t : std::as_const(board48_.tiles)) fresh48_.insert(t.id);
    prev48_.reset();
    won48_ = false;
    const bool touchMoved = touched_;
    touched_ = false;
    acc_ = 0;
    snakeT_ = 1;
    foodAt_ = -inf;
    flash_.reset();
    landedAt_.reset();
    resets_ = 0;
    finished_ = false;
    if (phaseMoved) emit phaseChanged();
    if (scoreMoved) emit scoreChanged();
    if (linesMoved) emit linesChanged();
    if (bestMoved) emit newBestChanged();
    if (touchMoved) emit touchedChanged();
    emit board48Changed(false);
    bumpFrame();
}

void PlayTile::mount(Game game) {
    if (game == game_) return;
    clock().stop();
    game_ = game;
    emit gameChanged();
    reset();
    if (deps_.store) deps_.store->write({{QStringLiteral("playGame"), JSONValue(PlayGames::rawValue(game))}});
}

bool PlayTile::onItsTab() const {
    return ctx_.panelOpen() && ctx_.screen().screen == PanelScreen::workspace && ctx_.activeTab() == spec_.id;
}

bool PlayTile::canRun() const {
    return ctx_.panelOpen() && ctx_.screen().screen == PanelScreen::workspace && deps_.seen();
}

void PlayTile::go() {
    if (phase_ == Phase::playing || !canRun()) return;
    const double t = now();
    if (phase_ == Phase::over) {
        if (t - overAt_ < playOverLockMs) return;
        reset();
    }
    // Playing a game makes its tab the panel's selection, which keeps it running.
    if (ctx_.activeTab() != spec_.id) {
        if (ctx_.tabs()) ctx_.selectTab(spec_.id, true, false, true);
        else ctx_.setActiveTab(spec_.id);
    }
    takeKeyboard();
    setPhase(Phase::playing);
    last_ = t;
    nextDrop_ = t + Tetris::gravityMs(Tetris::level(tetris_.lines));
    if (landedAt_) landedAt_ = t;
    if (game_ != Game::twenty48) clock().wake();
}

void PlayTile::pause() {
    if (phase_ != Phase::playing) return;
    setPhase(Phase::paused);
    clock().stop();
}

double PlayTile::tick(double t) {
    // A game that has ended takes no more frames, even while its result is on its way.
    if (finished_) return inf;
    if (phase_ == Phase::playing && onItsTab() && deps_.seen()) {
        nowMs_ = t;
        double result = inf;
        switch (game_) {
        case Game::snake: result = snakeFrame(t); break;
        case Game::tetris: result = tetrisFrame(t); break;
        case Game::flappy: result = flappyFrame(t); break;
        case Game::twenty48: break;
        }
        bumpFrame();
        return result;
    }
    pause();
    return inf;
}

double PlayTile::snakeFrame(double t) {
    acc_ += std::min(t - last_, playStallMs);
    last_ = t;
    while (snake_.alive && acc_ >= Snake::stepMs(snake_.eaten)) {
        acc_ -= Snake::stepMs(snake_.eaten);
        if (snake_.step(deps_.rand) == Snake::Step::eat) {
            foodAt_ = t;
            scored(snake_.score);
        }
    }
    if (snake_.alive) {
        snakeT_ = acc_ / Snake::stepMs(snake_.eaten);
        showSnake(t);
        return 0;
    }
    snakeT_ = 1;
    showSnake(t);
    ended(snake_.score);
    return inf;
}

void PlayTile::showSnake(double t) {
    if (snakeStage_) snakeStage_->show(snake_, snakeT_, (t - foodAt_) / 160);
}

double PlayTile::tetrisFrame(double t) {
    if (tetris_.alive) {
        if (t >= nextDrop_) {
            if (tetris_.piece && tetris_.shift(0, 1)) landedAt_.reset();
            else if (!landedAt_) landedAt_ = t;
            nextDrop_ = t + Tetris::gravityMs(Tetris::level(lines_));
        }
        if (landedAt_ && t - *landedAt_ >= Tetris::lockMs) {
            tetris_.lockInPlace(deps_.rand);
            afterLock(t);
        }
    }
    if (flash_ && t - flash_->at >= 220) flash_.reset();
    showTetris(t);
    if (phase_ != Phase::playing || !tetris_.alive) return flash_ ? 0 : inf;
    if (flash_) return 0;
    double a = nextDrop_ - t;
    if (landedAt_) a = std::min(a, *landedAt_ + Tetris::lockMs - t);
    return std::max(a, 1.0);
}

void PlayTile::showTetris(double t) {
    if (!tetrisStage_) return;
    if (phase_ == Phase::playing && flash_) {
        tetrisStage_->show(tetris_, TetrisStage::Flash{flash_->rows, flash_->count, (t - flash_->at) / 220});
    } else {
        tetrisStage_->show(tetris_, std::nullopt);
    }
}

void PlayTile::afterLock(double t) {
    landedAt_.reset();
    resets_ = 0;
    const auto& rows = tetris_.cleared();
    if (!rows.empty()) {
        Flash f;
        f.count = int(std::min<size_t>(rows.size(), 4));
        for (int i = 0; i < f.count; ++i) f.rows[size_t(i)] = rows[size_t(i)];
        f.at = t;
        flash_ = f;
    }
    scored(tetris_.score);
    if (lines_ != tetris_.lines) {
        lines_ = tetris_.lines;
        emit linesChanged();
    }
    nextDrop_ = t + Tetris::gravityMs(Tetris::level(lines_));
    bumpFrame();
    if (!tetris_.alive) ended(tetris_.score);
}

double PlayTile::flappyFrame(double t) {
    flappy_.step((t - last_) / 1000, deps_.rand);
    last_ = t;
    if (flappyStage_) flappyStage_->show(flappy_);
    scored(flappy_.score);
    if (flappy_.alive) return 0;
    ended(flappy_.score);
    return inf;
}

bool PlayTile::key(GameMove move, bool repeating) {
    // The moment between the end of a game and its result takes no moves.
    if (finished_ && phase_ == Phase::playing) return true;
    if (move == GameMove::pause) {
        if (phase_ == Phase::playing) pause();
        else if (phase_ == Phase::paused) go();
        return true;
    }
    if (phase_ != Phase::playing) {
        if (repeating) return true;
        if (move == GameMove::primary || phase_ != Phase::over) go();
        if (move != GameMove::primary && phase_ == Phase::playing) send(move);
        return true;
    }
    if (repeating) {
        if (game_ == Game::tetris && (move == GameMove::down || move == GameMove::left || move == GameMove::right))
            send(move);
        return true;
    }
    const bool used = send(move);
    if (move == GameMove::primary && !used) pause();
    return true;
}

bool PlayTile::send(GameMove move) {
    if (phase_ != Phase::playing) return false;
    if (move != GameMove::pause) touch();
    switch (game_) {
    case Game::snake:
        if (!playDirection(move)) return false;
        snake_.steer(playSnakeDir(move));
        return true;
    case Game::twenty48:
        if (!playDirection(move)) return false;
        slide48(play48Dir(move));
        return true;
    case Game::flappy:
        if (move != GameMove::up && move != GameMove::primary) return false;
        flappy_.flap();
        return true;
    case Game::tetris: break;
    }
    if (!tetris_.alive || move == GameMove::pause) return false;
    const double t = now();
    const auto restartLock = [&] {
        if (landedAt_ && resets_ <= Tetris::maxResets - 1) {
            landedAt_ = t;
            ++resets_;
        }
    };
    switch (move) {
    case GameMove::up:
        if (tetris_.rotate()) restartLock();
        break;
    case GameMove::left:
    case GameMove::right:
        if (tetris_.shift(move == GameMove::left ? -1 : 1, 0)) restartLock();
        break;
    case GameMove::down:
        if (tetris_.shift(0, 1)) {
            tetris_.softPoint();
            scored(tetris_.score);
            landedAt_.reset();
            nextDrop_ = t + Tetris::gravityMs(Tetris::level(lines_));
        } else {
            tetris_.lockInPlace(deps_.rand);
            afterLock(t);
        }
        break;
    case GameMove::primary:
        tetris_.hardDropInPlace(deps_.rand);
        afterLock(t);
        break;
    case GameMove::pause: return false;
    }
    bumpFrame();
    showTetris(t);
    if (phase_ == Phase::playing && tetris_.alive) clock().wake();
    return true;
}

void PlayTile::slide48(Twenty48::Dir dir) {
    Twenty48 copy = board48_;
    const Twenty48::Slide s = copy.slide(dir);
    if (!s.moved) return;
    const auto added = copy.addTile(deps_.rand);
    prev48_ = board48_;
    board48_ = copy;
    gone48_ = s.gone;
    fresh48_.clear();
    if (added) fresh48_.insert(added->id);
    for (int id : s.merged) bumps48_[id] += 1;
    emit board48Changed(true);
    goneWork_.start(playGoneMs);
    scored(copy.score);
    if (copy.won() && !won48_) {
        won48_ = true;
        emit board48Changed(false);
        flashMood(Mood::celebrate, 1600);
    }
    if (!copy.canMove()) ended(copy.score);
}

void PlayTile::undo48() {
    if (game_ != Game::twenty48 || !prev48_ || (phase_ != Phase::playing && phase_ != Phase::over)) return;
    const bool wasOver = phase_ == Phase::over;
    // An undo right after the last move ended the game keeps it going.
    overWork_.stop();
    finished_ = false;
    board48_ = *prev48_;
    gone48_.clear();
    fresh48_.clear();
    prev48_.reset();
    won48_ = board48_.won();
    emit board48Changed(false);
    setScoreValue(board48_.score);
    if (wasOver) {
        takeKeyboard();
        setPhase(Phase::playing);
    }
}

void PlayTile::pressBoard() {
    takeKeyboard();
    if (phase_ != Phase::playing) go();
    else if (game_ == Game::flappy) send(GameMove::primary);
}

void PlayTile::takeKeyboard() {
    if (deps_.offscreen()) return;
    if (!keyboardHeld_) {
        keyboardHeld_ = true;
        deps_.keyboard(true);
    }
    // Keys typed into a field would never reach the game.
    if (playTextHasFocus()) QApplication::focusWidget()->clearFocus();
}

void PlayTile::releaseKeyboard() {
    if (!keyboardHeld_) return;
    keyboardHeld_ = false;
    deps_.keyboard(false);
}

void PlayTile::scored(int value) {
    if (value == score_) return;
    setScoreValue(value);
    if (game_ == Game::snake && value > 0 && value % 50 == 0) flashMood(Mood::happy, 700);
}

void PlayTile::ended(int s) {
    if (finished_) return;
    finished_ = true;
    setScoreValue(s);
    overAt_ = now();
    const bool isBest = bestOf(game_) < s;
    if (newBest_ != isBest) {
        newBest_ = isBest;
        emit newBestChanged();
    }
    if (isBest) {
        best_[game_] = s;
        emit bestChanged();
        if (deps_.store) deps_.store->write({{QStringLiteral("playBest"), JSONValue(PlayGames::bestJSON(best_))}});
        flashMood(Mood::celebrate, 1600);
    } else {
        flashMood(Mood::thinking, 1200);
    }
    clock().stop();
    ++overs_;
    emit oversChanged();
    if (deps_.reduceMotion()) setPhase(Phase::over);
    else overWork_.start(playOverMs);
}

// ---- input monitors

PlayInput::PlayInput(PlayTile& tile, TileContext& ctx) : tile_(tile), ctx_(ctx) {}

PlayInput::~PlayInput() { remove(); }

void PlayInput::install() {
    if (installed_ || !qApp) return;
    qApp->installEventFilter(this);
    installed_ = true;
}

void PlayInput::remove() {
    if (!installed_) return;
    if (qApp) qApp->removeEventFilter(this);
    installed_ = false;
}

bool PlayInput::onTab() const {
    return ctx_.panelOpen() && ctx_.screen().screen == PanelScreen::workspace &&
           ctx_.activeTab() == tile_.spec().id;
}

bool PlayInput::eventFilter(QObject* watched, QEvent* event) {
    // Seen once, where the window receives it, before any widget or the panel's wheel router.
    if (!watched->isWindowType()) return false;
    // Only the window that shows the game: keys typed into another window of the app are theirs.
    if (QWidget* body = tile_.bodyWidget(); body && body->window()->windowHandle() != watched) return false;
    if (event->type() == QEvent::KeyPress) return handle(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::Wheel) return scrolled(static_cast<QWheelEvent*>(event));
    return false;
}

bool PlayInput::handle(QKeyEvent* event) {
    if (!onTab()) return false;
    const auto phase = tile_.phase();
    const bool inPlay = phase == PlayTile::Phase::playing || phase == PlayTile::Phase::paused;
    if (!tile_.hovering() && !inPlay) return false;
    if (phase != PlayTile::Phase::playing && playTextHasFocus()) return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const auto move = GameMoves::of(event->key(), event->text());
    if (!move) return false;
    tile_.key(*move, event->isAutoRepeat());
    return true;
}

bool PlayInput::scrolled(QWheelEvent* event) {
    if (tile_.game() != PlayGame::twenty48 || !tile_.hovering() || !onTab()) return false;
    if (event->phase() == Qt::ScrollMomentum) return true;
    double dx = 0, dy = 0;
    if (!event->pixelDelta().isNull()) {
        dx = event->pixelDelta().x();
        dy = event->pixelDelta().y();
    } else {
        // A notch of 120 eighths of a degree scrolls a few lines; each line counts ten.
        const int lines = linesPerNotch ? linesPerNotch() : QGuiApplication::styleHints()->wheelScrollLines();
        dx = event->angleDelta().x() / 120.0 * lines * 10;
        dy = event->angleDelta().y() / 120.0 * lines * 10;
    }
    const auto finger = SwipeReader::finger(dx, dy, event->inverted());
    const bool began = event->phase() == Qt::ScrollBegin;
    const auto dir = swipe_.feed(finger.dx, finger.dy, double(event->timestamp()) / 1000, began);
    if (dir) {
        tile_.takeKeyboard();
        static constexpr GameMove moves[] = {GameMove::up, GameMove::down, GameMove::left, GameMove::right};
        tile_.key(moves[size_t(*dir)], false);
    }
    return true;
}

} // namespace vetra
