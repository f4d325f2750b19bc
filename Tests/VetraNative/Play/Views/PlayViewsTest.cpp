#include "PlayRig.h"
#include "Support/EventLoop.h"
#include "VetraCore/Play/PlayGeometry.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Play/Views/Board48.h"
#include "VetraNative/Play/Views/FlappyStage.h"
#include "VetraNative/Play/Views/PlayArt.h"
#include "VetraNative/Play/Views/PlayBody.h"
#include "VetraNative/Play/Views/PlayHero.h"
#include "VetraNative/Play/Views/PlayStages.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QPainter>

using namespace vetra;
using vetra::test::PlayRig;
using Phase = PlayTile::Phase;
using Game = PlayGame;

namespace {

JSONObject playing(const char* game) { return JSONObject{{QStringLiteral("playGame"), JSONValue(game)}}; }

QImage render(QWidget& w) {
    QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The screenshots of the boards go where the reviewers look when asked to (VETRA_SHOTS).
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("VETRA_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(dir + QStringLiteral("/games-offscreen-") + name + QStringLiteral(".png"));
}

// A card of the Play tile as the rail shows it.
struct Card {
    PlayRig& rig;
    TileFrame frame;
    explicit Card(PlayRig& r) : rig(r), frame(*r.tile, r.ctx, 330, nullptr) {
        frame.resize(372, 330);
        frame.show();
        vetra::test::turnTheLoop();
    }
    PlayBody& body() { return *static_cast<PlayBody*>(frame.body()); }
    // Lets the views' motion finish.
    void settle() {
        vetra::test::waitFor([] { return !FrameClock::shared().isTicking() && !FrameClock::shared().isScheduled(); }, 3000);
        vetra::test::turnTheLoop();
    }
};

class PlayViews : public ::testing::Test {
protected:
    void SetUp() override { ThemeController::shared().choose(ThemePref::light); }
    void TearDown() override { ThemeController::shared().choose(ThemePref::light); }
};

TEST_F(PlayViews, TheReadyVeilShowsTheGameAndABestOnlyOnceThereIsOne) {
    PlayRig rig;
    rig.open();
    Card card(rig);
    PlayBody& body = card.body();
    ASSERT_NE(body.veil(), nullptr);
    EXPECT_TRUE(body.veil()->isVisible());
    EXPECT_TRUE(body.veil()->lines().contains(QStringLiteral("Snake")));
    EXPECT_FALSE(body.veil()->lines().join(QStringLiteral("|")).contains(QStringLiteral("Best")));
    EXPECT_EQ(body.veil()->buttons(), QStringList{QStringLiteral("Play")});
    EXPECT_EQ(body.boardOpacityTarget(), 0);
    EXPECT_EQ(body.accessibleName(), QStringLiteral("Snake. Arrow keys or WASD to steer"));
    PlayRig scored(JSONObject{{QStringLiteral("playBest"), JSONValue::object({{QStringLiteral("snake"), 120}})}});
    scored.open();
    Card other(scored);
    EXPECT_TRUE(other.body().veil()->lines().contains(QStringLiteral("Best 120")));
}

// A short play area: the hero shrinks, then the key hints go, so nothing overlaps.
TEST_F(PlayViews, AShortVeilShrinksItsPictureBeforeItsHints) {
    PlayRig rig(JSONObject{{QStringLiteral("playBest"), JSONValue::object({{QStringLiteral("snake"), 120}})}});
    QWidget area;
    area.resize(340, 400);
    PlayVeil veil(*rig.tile, &area);
    veil.resize(340, 400);
    area.show();
    vetra::test::turnTheLoop();
    ASSERT_NE(veil.hero(), nullptr);
    EXPECT_EQ(veil.hero()->height(), 92);
    EXPECT_TRUE(veil.keys()->isVisible());
    veil.resize(340, 236);
    vetra::test::turnTheLoop();
    EXPECT_LT(veil.hero()->height(), 92);
    EXPECT_TRUE(veil.keys()->isVisible());
    veil.resize(340, 150);
    vetra::test::turnTheLoop();
    EXPECT_EQ(veil.hero()->height(), 46);
    EXPECT_FALSE(veil.keys()->isVisible());
    // Whatever shows lies inside the veil, one item under the other.
    int bottom = 0;
    for (QWidget* w : veil.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->parentWidget() == &veil) continue;
        const QRect r(w->mapTo(&veil, QPoint()), w->size());
        EXPECT_GE(r.top(), 0) << w->metaObject()->className();
        bottom = std::max(bottom, r.bottom());
    }
    EXPECT_LE(bottom, veil.height());
}

TEST_F(PlayViews, PlayingShowsTheBoardAndTheHintUntilTheFirstMove) {
    PlayRig rig;
    rig.open();
    Card card(rig);
    rig.tile->go();
    PlayBody& body = card.body();
    EXPECT_EQ(body.boardOpacityTarget(), 1);
    EXPECT_TRUE(body.hintShown());
    rig.press(GameMove::up);
    EXPECT_FALSE(body.hintShown());
    card.settle();
    EXPECT_FALSE(body.veil()->isVisible());
    EXPECT_EQ(body.boardOpacity(), 1);
    EXPECT_EQ(body.boardScale(), 1);
}

// The hint over the board and the ready screen's picture are passed over by a screen reader:
// the play area's own label carries the game and its hint.
TEST_F(PlayViews, TheHintAndThePictureReadAsInvisible) {
    PlayRig rig;
    rig.open();
    Card card(rig);
    PlayBody& body = card.body();
    const auto hero = body.findChildren<PlayHero*>();
    ASSERT_FALSE(hero.isEmpty());
    rig.tile->go();
    ASSERT_TRUE(body.hintShown());
    ASSERT_NE(body.hint(), nullptr);
    for (QWidget* w : {static_cast<QWidget*>(body.hint()), static_cast<QWidget*>(hero.first())}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->state().invisible) << w->metaObject()->className();
    }
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(&body);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->state().invisible);
}

TEST_F(PlayViews, TheHintNeverShowsFor2048) {
    PlayRig rig(playing("2048"));
    rig.open();
    Card card(rig);
    rig.tile->go();
    EXPECT_FALSE(card.body().hintShown());
    auto* board = qobject_cast<Board48*>(card.body().board());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->sideKind(), QStringLiteral("hint"));
    rig.press(GameMove::left);
    EXPECT_EQ(board->sideKind(), QStringLiteral("best"));
}

TEST_F(PlayViews, PausedAndOverVeils) {
    PlayRig rig;
    rig.open();
    Card card(rig);
    rig.tile->go();
    rig.tile->pause();
    card.settle();
    PlayVeil& veil = *card.body().veil();
    EXPECT_TRUE(veil.lines().contains(QStringLiteral("Paused")));
    EXPECT_TRUE(veil.lines().contains(QStringLiteral("Score 0")));
    EXPECT_EQ(veil.buttons(), QStringList{QStringLiteral("Resume")});
    EXPECT_NEAR(card.body().boardOpacity(), 0.18, 1e-6);
    rig.tile->go();
    for (int i = 0; i < 300 && rig.tile->phase() == Phase::playing; ++i) rig.tile->tick(rig.now += 20);
    ASSERT_EQ(rig.tile->phase(), Phase::over);
    EXPECT_TRUE(veil.lines().contains(QStringLiteral("Game over")));
    EXPECT_EQ(veil.buttons(), QStringList{QStringLiteral("Play again")});
    ASSERT_NE(veil.scoreNumber(), nullptr);
    EXPECT_TRUE(veil.showsBadge() == rig.tile->newBest());
}

TEST_F(PlayViews, ALost2048OffersUndoBeforePlayAgain) {
    PlayRig rig(playing("2048"));
    rig.open();
    Card card(rig);
    rig.tile->go();
    const GameMove cycle[] = {GameMove::left, GameMove::down, GameMove::right, GameMove::up};
    for (int i = 0; i < 5000 && rig.tile->phase() == Phase::playing; ++i) rig.press(cycle[i % 4]);
    ASSERT_EQ(rig.tile->phase(), Phase::over);
    PlayVeil& veil = *card.body().veil();
    EXPECT_EQ(veil.buttons(), (QStringList{QStringLiteral("Undo"), QStringLiteral("Play again")}));
    EXPECT_TRUE(veil.lines().contains(QStringLiteral("No moves left")));
    EXPECT_TRUE(veil.showsBadge()); // the first game scored is a new best
    auto* board = qobject_cast<Board48*>(card.body().board());
    EXPECT_FALSE(board->pad()->undo()->isEnabled()); // over: the veil's Undo, not the pad's
    rig.tile->undo48();
    EXPECT_FALSE(board->pad()->undo()->isEnabled()); // nothing more to take back
    rig.press(GameMove::left);
    rig.press(GameMove::up);
    EXPECT_EQ(board->pad()->undo()->isEnabled(),
              rig.tile->prev48().has_value() && rig.tile->phase() == Phase::playing);
}

TEST_F(PlayViews, Board48GeometryAndColours) {
    PlayRig rig(playing("2048"));
    Board48 board(*rig.tile);
    board.resize(400, 240);
    board.show();
    EXPECT_EQ(board.geometry48(), (PlayGeometry::Board48{240, 7, 51, 239}));
    board.resize(60, 10); // too small for a cell: nothing drawn, nothing fails
    vetra::test::turnTheLoop();
    render(board);
    for (ThemeName scheme : allThemeNames) {
        EXPECT_EQ(PlayArt::colours48(2, scheme), (PlayArt::Tokens48{QStringLiteral("tint-pink"), QStringLiteral("ink-pink")}));
        EXPECT_EQ(PlayArt::colours48(4, scheme).ink, QStringLiteral("ink-blue"));
        const auto big = PlayArt::colours48(2048, scheme);
        EXPECT_EQ(big.fill, QStringLiteral("ink"));
        const QColor fill = Theme::ns(QStringLiteral("ink"), scheme);
        const double l = PlayGeometry::luminance(fill.redF(), fill.greenF(), fill.blueF());
        EXPECT_EQ(big.ink, l > 0.6 ? QStringLiteral("ink-fixed") : QStringLiteral("pill-ink"));
    }
}

TEST_F(PlayViews, ASlideMovesTilesFromTheirOldCells) {
    PlayRig rig(playing("2048"));
    rig.open();
    Card card(rig);
    rig.tile->go();
    auto* board = qobject_cast<Board48*>(card.body().board());
    ASSERT_NE(board, nullptr);
    for (GameMove m : {GameMove::left, GameMove::right, GameMove::up, GameMove::down}) {
        rig.press(m);
        if (rig.tile->prev48()) break;
    }
    ASSERT_TRUE(rig.tile->prev48());
    EXPECT_TRUE(board->moving());
    card.settle();
    EXPECT_FALSE(board->moving());
    for (const auto& t : rig.tile->board48().tiles) {
        const auto shown = board->shown(t.id);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->rect.topLeft(), PlayGeometry::cell48(board->geometry48(), t.r, t.c));
        EXPECT_EQ(shown->opacity, 1);
    }
}

TEST_F(PlayViews, SnakeStageDrawsTheBodyLineAndFood) {
    SnakeStage stage;
    stage.resize(140, 100);
    Snake s(14, 10, [] { return 0.0; });
    stage.show(s, 0.5, 1); // not configured: nothing
    EXPECT_TRUE(stage.body()->line().empty());
    stage.configure(10, 10, ThemeName::light);
    stage.show(s, 0.5, 0.5);
    // Head half way from (4,5) to (4,5) is its cell; then the body's cells; the tail half way.
    const auto& line = stage.body()->line();
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[0], QPointF(45, 100 - 55));
    EXPECT_EQ(line[3], QPointF(25, 45));
    s.step([] { return 0.0; });
    stage.show(s, 0.5, 0.5);
    EXPECT_EQ(stage.body()->line()[0], QPointF(50, 45));
    EXPECT_EQ(stage.body()->line().back(), QPointF(30, 45));
    EXPECT_NEAR(stage.food()->transform().scaleX, 0.925, 1e-9);
    EXPECT_EQ(stage.body()->bodyColour(), Theme::ns(QStringLiteral("blue"), ThemeName::light));
    s.alive = false;
    stage.show(s, 1, 1);
    EXPECT_EQ(stage.body()->bodyColour(), Theme::ns(QStringLiteral("muted-deep"), ThemeName::light));
    s.food.reset();
    stage.show(s, 1, 1);
    EXPECT_TRUE(stage.food()->hidden());
}

TEST_F(PlayViews, TetrisStageMakesItsLayersOnceAndFlashes) {
    TetrisStage stage;
    stage.resize(100, 200);
    Tetris t([] { return 0.9999; });
    stage.configure(10, false);
    EXPECT_EQ(stage.rootLayer()->sublayers().size(), 212u);
    stage.configure(12, true);
    EXPECT_EQ(stage.rootLayer()->sublayers().size(), 212u);
    // The I piece spawns in row 0 (its cells above the top are not drawn); its ghost lies on the floor.
    stage.show(t, TetrisStage::Flash{{19, 0, 0, 0}, 1, 0});
    EXPECT_FALSE(stage.piece()[0]->hidden());
    EXPECT_EQ(stage.ghost()[0]->position().y(), 12 * 0.5);
    EXPECT_FALSE(stage.bands()[0]->hidden());
    EXPECT_NEAR(stage.bands()[0]->backgroundColor().alphaF(), 0.85, 0.01);
    EXPECT_TRUE(stage.bands()[1]->hidden());
    stage.show(t, TetrisStage::Flash{{19, 0, 0, 0}, 1, 1.5});
    EXPECT_EQ(stage.bands()[0]->backgroundColor().alpha(), 0);
    t.put(0, 19, Tetris::Kind::J);
    t.alive = false;
    stage.show(t, std::nullopt);
    EXPECT_EQ(stage.cells()[190]->backgroundColor(), Theme::ns(QStringLiteral("muted-deep"), ThemeName::dark));
    EXPECT_TRUE(stage.piece()[0]->hidden());
    EXPECT_TRUE(stage.bands()[0]->hidden());
}

TEST_F(PlayViews, FlappyStageScalesTheWorldAndTurnsTheBird) {
    PlayRig rig(playing("flappy"));
    FlappyBoard board(*rig.tile);
    board.resize(640, 300);
    board.show();
    vetra::test::turnTheLoop();
    EXPECT_NEAR(board.scale(), 300.0 / 224, 1e-9);
    EXPECT_EQ(board.boardRect().size(), QSizeF(428, 300));
    EXPECT_FALSE(board.showsScore());
    FlappyStage& stage = *board.stage();
    Flappy f;
    f.vy = 160;
    f.pipes = {{200, 60, false}, {400, 80, false}};
    stage.show(f);
    EXPECT_NEAR(stage.bird()->transform().rotationZ, -0.5, 1e-9);
    ASSERT_EQ(stage.pipes().size(), 3u); // made with the stage: the most the world holds
    EXPECT_TRUE(stage.pipes()[2].top->hidden());
    // In points (world points times the scale) on whole device pixels.
    const double s = board.scale();
    const double r = stage.devicePixelRatioF();
    const auto px = [&](double world) { return std::round(world * s * r) / r; };
    EXPECT_EQ(stage.pipes()[0].top->position(), QPointF(px(196), px(224 - 60)));
    EXPECT_EQ(stage.pipes()[0].bottom->position(), QPointF(px(196), px(224 - 60 - 100 - 248)));
    EXPECT_EQ(stage.bird()->position(), QPointF(84 * s, (224 - f.y) * s));
    // Pictures one for one with the screen's pixels.
    EXPECT_EQ(stage.bird()->contents().width(), int(std::ceil(42 * s * r)));
    EXPECT_EQ(stage.bird()->contentsScale(), r);
    f.pipes.pop_back();
    f.alive = false;
    stage.show(f);
    f.pipes = {{10, 60, true}, {200, 60, false}, {390, 60, false}, {580, 60, false}};
    stage.show(f);
    EXPECT_EQ(stage.pipes().size(), 4u); // grown for more
    f.pipes = {{200, 60, false}};
    stage.show(f);
    EXPECT_EQ(stage.pipes().size(), 4u); // the pool never shrinks
    EXPECT_TRUE(stage.pipes()[1].top->hidden());
    EXPECT_FALSE(stage.birdAlive());
    board.resize(0, 0);
    vetra::test::turnTheLoop();
    EXPECT_EQ(board.scale(), 0);
}

TEST_F(PlayViews, HeroPicturesChangeWithTheScheme) {
    for (Game game : PlayGames::all()) {
        QImage light(168, 92, QImage::Format_ARGB32_Premultiplied);
        QImage dark(168, 92, QImage::Format_ARGB32_Premultiplied);
        light.fill(Qt::transparent);
        dark.fill(Qt::transparent);
        {
            QPainter p(&light);
            PlayHero::draw(p, game, QSizeF(168, 92), ThemeName::light);
        }
        {
            QPainter p(&dark);
            PlayHero::draw(p, game, QSizeF(168, 92), ThemeName::dark);
        }
        // The Tetris J and L blocks and the 2048 tiles take other colours in the dark.
        if (game == Game::tetris || game == Game::twenty48) {
            EXPECT_NE(light, dark) << PlayGames::label(game).toStdString();
        }
        int painted = 0;
        for (int y = 0; y < 92; y += 4)
            for (int x = 0; x < 168; x += 4) painted += light.pixelColor(x, y).alpha() > 0;
        EXPECT_GT(painted, 40) << PlayGames::label(game).toStdString();
    }
}

// Every game's card in each phase, light and dark: rendered whole, kept for review.
TEST_F(PlayViews, EveryGameRendersInEveryPhaseLightAndDark) {
    for (ThemePref pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const QString scheme = pref == ThemePref::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (Game game : PlayGames::all()) {
            PlayRig rig(playing(PlayGames::rawValue(game).toLatin1().constData()));
            rig.reduceMotion = false;
            rig.open();
            Card card(rig);
            const QString name = PlayGames::caseName(game) + QStringLiteral("-");
            keep(render(card.frame), name + QStringLiteral("ready-") + scheme);
            rig.tile->go();
            // A few moves that keep the game going for its picture.
            switch (game) {
            case Game::snake:
                rig.press(GameMove::up);
                rig.run(300);
                rig.press(GameMove::right);
                rig.run(500);
                break;
            case Game::tetris:
                rig.press(GameMove::left);
                rig.press(GameMove::primary);
                rig.press(GameMove::up);
                rig.run(1200);
                break;
            case Game::twenty48:
                rig.press(GameMove::left);
                rig.press(GameMove::down);
                rig.press(GameMove::right);
                break;
            case Game::flappy:
                rig.press(GameMove::up);
                rig.run(300);
                rig.press(GameMove::up);
                rig.run(300);
                break;
            }
            ASSERT_EQ(rig.tile->phase(), Phase::playing) << name.toStdString();
            card.settle();
            const QImage shot = render(card.frame);
            keep(shot, name + QStringLiteral("playing-") + scheme);
            // The card is drawn, not blank: many distinct colours on the board.
            QSet<QRgb> colours;
            for (int y = 120; y < shot.height(); y += 6)
                for (int x = 0; x < shot.width(); x += 6) colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 12) << name.toStdString() << scheme.toStdString();
            rig.tile->pause();
            card.settle();
            keep(render(card.frame), name + QStringLiteral("paused-") + scheme);
        }
    }
}

} // namespace
