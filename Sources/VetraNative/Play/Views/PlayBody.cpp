#include "VetraNative/Play/Views/PlayBody.h"

#include "VetraCore/Play/PlayGeometry.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Play/Views/Board48.h"
#include "VetraNative/Play/Views/FlappyStage.h"
#include "VetraNative/Play/Views/PlayArt.h"
#include "VetraNative/Play/Views/PlayHero.h"
#include "VetraNative/Play/Views/PlayStages.h"
#include "VetraNative/Layers/LayerRenderer.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vetra {

// ---- look of the board

void PlayBoardLook::set(double opacity, double scale) {
    if (opacity == opacity_ && scale == scale_) return;
    opacity_ = opacity;
    scale_ = scale;
    update();
}

void PlayBoardLook::draw(QPainter* painter) {
    if (opacity_ >= 1 && scale_ == 1) {
        drawSource(painter);
        return;
    }
    if (!(opacity_ > 0)) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QRectF box = boundingRect();
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->translate(box.center());
    painter->scale(scale_, scale_);
    painter->translate(-box.center());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

// ---- veil

namespace {

QString playPrimaryTitle(PlayTile::Phase phase) {
    if (phase == PlayTile::Phase::paused) return QStringLiteral("Resume");
    if (phase == PlayTile::Phase::over) return QStringLiteral("Play again");
    return QStringLiteral("Play");
}

QString playPrimarySymbol(PlayTile::Phase phase) {
    return phase == PlayTile::Phase::over ? QStringLiteral("arrow.clockwise") : QStringLiteral("play.fill");
}

double playBoardOpacity(PlayTile::Phase phase) {
    switch (phase) {
    case PlayTile::Phase::ready: return 0;
    case PlayTile::Phase::playing: return 1;
    default: return 0.18;
    }
}

} // namespace

PlayVeil::PlayVeil(PlayTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(8, 8, 8, 8);
    column_->setSpacing(0);
    // The play area gives the veil its size; the veil fits itself in (fit), never the reverse.
    column_->setSizeConstraint(QLayout::SetNoConstraint);
    column_->addStretch(1);
    column_->addStretch(1);
    const auto again = [this] { rebuild(); };
    connect(&tile, &PlayTile::phaseChanged, this, again);
    connect(&tile, &PlayTile::gameChanged, this, again);
    connect(&tile, &PlayTile::bestChanged, this, again);
    connect(&tile, &PlayTile::newBestChanged, this, again);
    connect(&tile, &PlayTile::scoreChanged, this, [this] {
        if (tile_.phase() != PlayTile::Phase::playing) rebuild();
    });
    connect(&tile, &PlayTile::board48Changed, this, [this] {
        if (tile_.phase() == PlayTile::Phase::over) rebuild();
    });
    rebuild();
}

void PlayVeil::rebuild() {
    const PlayTile::Phase phase = tile_.phase();
    // A veil going away keeps what it showed while it fades.
    if (phase == PlayTile::Phase::playing && content_) return;
    if (content_) {
        column_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    badge_ = nullptr;
    scoreNumber_ = nullptr;
    hero_ = nullptr;
    keys_ = nullptr;
    builtPhase_ = phase;
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    const PlayGame game = tile_.game();
    const qint64 best = tile_.bestOf(game);
    const auto centred = [col](QWidget* w) { col->addWidget(w, 0, Qt::AlignHCenter); };
    const QString bestText = QStringLiteral("Best ") + QString::number(best);
    switch (phase) {
    case PlayTile::Phase::ready: {
        auto* hero = new PlayHero(game, content_);
        hero->setFixedSize(168, 92);
        hero_ = hero;
        centred(hero);
        col->addSpacing(6);
        centred(new PlayLine(PlayGames::label(game), Theme::Face::display, 24, 600, QStringLiteral("ink"), true, content_));
        if (best >= 1)
            centred(new PlayLine(bestText, Theme::Face::text, 13, 400, QStringLiteral("muted-deep"), false, content_));
        break;
    }
    case PlayTile::Phase::paused:
        centred(new PlayLine(QStringLiteral("Paused"), Theme::Face::display, 24, 600, QStringLiteral("ink"), true, content_));
        centred(new PlayLine(QStringLiteral("Score ") + QString::number(tile_.score()), Theme::Face::text, 13, 400,
                             QStringLiteral("muted-deep"), false, content_));
        break;
    case PlayTile::Phase::over:
        centred(new PlayLine(game == PlayGame::twenty48 ? QStringLiteral("No moves left") : QStringLiteral("Game over"),
                             Theme::Face::text, 13, 400, QStringLiteral("muted-deep"), false, content_));
        scoreNumber_ = new RollingNumber(tile_.score(), BigTime::Size::hero, QStringLiteral("ink"), content_);
        centred(scoreNumber_);
        if (tile_.newBest()) {
            badge_ = new PlayBadge(QStringLiteral("crown.fill"), QStringLiteral("New best"), QStringLiteral("ink-pink"),
                                   QStringLiteral("tint-pink"), 10, content_);
            centred(badge_);
        } else if (best >= 1) {
            centred(new PlayLine(bestText, Theme::Face::text, 13, 400, QStringLiteral("muted-deep"), false, content_));
        }
        break;
    case PlayTile::Phase::playing: break;
    }
    col->addSpacing(12 - 4);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    QPointer<PlayTile> tile(&tile_);
    if (phase == PlayTile::Phase::over && game == PlayGame::twenty48 && tile_.prev48()) {
        buttons->addWidget(new PindleButton(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"),
                                            PindleButton::Kind::soft, false,
                                            [tile] {
                                                if (tile) tile->undo48();
                                            },
                                            content_));
    }
    buttons->addWidget(new PindleButton(playPrimaryTitle(phase), playPrimarySymbol(phase), PindleButton::Kind::primary,
                                        false,
                                        [tile] {
                                            if (tile) tile->go();
                                        },
                                        content_));
    buttons->addStretch(1);
    col->addLayout(buttons);
    if (phase == PlayTile::Phase::ready) {
        keys_ = new QWidget(content_);
        auto* keys = new QHBoxLayout(keys_);
        keys->setContentsMargins(0, 12 - 4, 0, 0);
        keys->setSpacing(12);
        keys->addStretch(1);
        for (const auto& hint : PlayGames::keys(game)) {
            auto* pair = new QHBoxLayout;
            pair->setSpacing(5);
            pair->addWidget(new Keycap(hint.key, keys_));
            pair->addWidget(new PlayLine(hint.label, Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), false, keys_));
            keys->addLayout(pair);
        }
        keys->addStretch(1);
        col->addWidget(keys_);
    }
    column_->insertWidget(1, content_);
    content_->show();
    fit();
    update();
}

void PlayVeil::fit() {
    if (!content_ || !(height() > 0)) return;
    const QMargins m = column_->contentsMargins();
    const int room = height() - m.top() - m.bottom();
    if (hero_) hero_->setFixedSize(168, 92);
    if (keys_) keys_->show();
    content_->layout()->activate();
    int need = content_->sizeHint().height();
    if (need <= room) return;
    if (hero_) {
        const int h = std::max(46, 92 - (need - room));
        hero_->setFixedSize(int(std::lround(168.0 * h / 92)), h);
        content_->layout()->activate();
        need = content_->sizeHint().height();
    }
    if (need > room && keys_) keys_->hide();
}

void PlayVeil::resizeEvent(QResizeEvent*) { fit(); }

QStringList PlayVeil::buttons() const {
    QStringList out;
    if (!content_) return out;
    for (auto* b : content_->findChildren<PindleButton*>()) out << b->text();
    return out;
}

QStringList PlayVeil::lines() const {
    QStringList out;
    if (!content_) return out;
    for (auto* l : content_->findChildren<PlayLine*>()) out << l->text();
    return out;
}

void PlayVeil::paintEvent(QPaintEvent*) {
    if (builtPhase_ != PlayTile::Phase::paused && builtPhase_ != PlayTile::Phase::over) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ground = TokenStyle::resolved(QStringLiteral("tone-blossom"), PlayArt::scheme(this));
    ground.setAlphaF(ground.alphaF() * 0.9);
    p.fillPath(LayerRenderer::roundedRect(QRectF(rect()), 14, allCorners(), true), ground);
}

// ---- body

PlayBody::PlayBody(PlayTile& tile, QWidget* parent) : QWidget(parent), tile_(tile) {
    setAccessibleName(PlayGames::accessibleLabel(tile.game()));
    const PlayTile::Phase phase = tile.phase();
    opacity_ = new KitTween(this, playBoardOpacity(phase));
    scale_ = new KitTween(this, phase == PlayTile::Phase::ready && !PlayArt::reduceMotion() ? 0.96 : 1);
    opacity_->onFrame = [this] { applyLook(); };
    scale_->onFrame = [this] { applyLook(); };
    makeBoard();
    hint_ = new PlayHint(PlayGames::hint(tile.game()), this);
    hintIn_ = new KitTween(this, 0);
    hintIn_->onFrame = [this] { hint_->setShown(hintIn_->value()); };
    veil_ = new PlayVeil(tile, this);
    veilFade_ = new QGraphicsOpacityEffect(veil_);
    veilFade_->setEnabled(false);
    veil_->setGraphicsEffect(veilFade_);
    veilIn_ = new KitTween(this, phase == PlayTile::Phase::playing ? 0 : 1);
    veilIn_->onFrame = [this] {
        const double v = veilIn_->value();
        veilFade_->setEnabled(v < 1);
        veilFade_->setOpacity(std::clamp(v, 0.0, 1.0));
        veil_->setVisible(v > 0.001 || veilIn_->target() > 0);
    };
    veil_->setVisible(phase != PlayTile::Phase::playing);
    updateHint(false);
    applyLook();

    connect(&tile, &PlayTile::gameChanged, this, [this] {
        setAccessibleName(PlayGames::accessibleLabel(tile_.game()));
        hint_->setText(PlayGames::hint(tile_.game()));
        makeBoard();
        updateHint(true);
        place();
    });
    connect(&tile, &PlayTile::phaseChanged, this, [this] { phaseMoved(true); });
    connect(&tile, &PlayTile::touchedChanged, this, [this] { updateHint(true); });
    connect(&tile, &PlayTile::oversChanged, this, [this] { shake(); });
}

PlayBody::~PlayBody() {
    disconnect(shakeFrames_);
    if (tile_.hovering()) tile_.setHovering(false);
}

void PlayBody::makeBoard() {
    if (board_) {
        board_->hide();
        board_->deleteLater();
    }
    switch (tile_.game()) {
    case PlayGame::snake: board_ = new SnakeBoard(tile_, this); break;
    case PlayGame::tetris: board_ = new TetrisBoard(tile_, this); break;
    case PlayGame::twenty48: board_ = new Board48(tile_, this); break;
    case PlayGame::flappy: board_ = new FlappyBoard(tile_, this); break;
    }
    look_ = new PlayBoardLook(board_);
    board_->setGraphicsEffect(look_);
    board_->lower();
    board_->show();
    applyLook();
    place();
}

double PlayBody::boardOpacity() const { return opacity_->value(); }
double PlayBody::boardScale() const { return scale_->value(); }
double PlayBody::boardOpacityTarget() const { return opacity_->target(); }
bool PlayBody::hintShown() const { return hintIn_->target() > 0; }

void PlayBody::applyLook() {
    if (!look_) return;
    const double o = opacity_->value();
    const double s = scale_->value();
    look_->set(o, s);
    look_->setEnabled(!(o >= 1 && s == 1));
}

void PlayBody::phaseMoved(bool animated) {
    const PlayTile::Phase phase = tile_.phase();
    const MotionCurve& curve = animated ? kitMotion(Motion::snappy()) : Motion::cut();
    opacity_->animate(playBoardOpacity(phase), curve);
    scale_->animate(phase == PlayTile::Phase::ready && !PlayArt::reduceMotion() ? 0.96 : 1, curve);
    applyLook();
    updateHint(animated);
    updateVeil(animated);
}

void PlayBody::updateHint(bool animated) {
    const bool on = tile_.phase() == PlayTile::Phase::playing && !tile_.touched() && tile_.game() != PlayGame::twenty48;
    hintIn_->animate(on ? 1 : 0, animated ? kitMotion(Motion::spring()) : Motion::cut());
    hint_->setShown(hintIn_->value());
}

void PlayBody::updateVeil(bool animated) {
    const bool on = tile_.phase() != PlayTile::Phase::playing;
    if (on) {
        veil_->show();
        veil_->raise();
    }
    veilIn_->animate(on ? 1 : 0, animated ? kitMotion(Motion::snappy()) : Motion::cut());
    if (veilIn_->onFrame) veilIn_->onFrame();
}

void PlayBody::place() {
    if (board_) board_->setGeometry(QRect(int(std::lround(shakeX_)), 0, width(), height()));
    if (!hint_ || !veil_) return;
    const QSize h = hint_->sizeHint();
    hint_->setGeometry((width() - h.width()) / 2, height() - 12 + 8 - h.height(), h.width(), h.height());
    veil_->setGeometry(rect());
    hint_->raise();
    veil_->raise();
}

void PlayBody::resizeEvent(QResizeEvent*) { place(); }

void PlayBody::enterEvent(QEnterEvent*) { tile_.setHovering(true); }

void PlayBody::leaveEvent(QEvent*) { tile_.setHovering(false); }

void PlayBody::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void PlayBody::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) tile_.pressBoard();
}

void PlayBody::shake() {
    if (PlayArt::reduceMotion()) return;
    shakeStart_ = FrameClock::shared().now();
    if (!shakeFrames_) shakeFrames_ = connect(&FrameClock::shared(), &FrameClock::frame, this, &PlayBody::shakeFrame);
    FrameClock::shared().requestFrame();
}

void PlayBody::shakeFrame(double mediaTime) {
    const double t = mediaTime - shakeStart_;
    shakeX_ = PlayGeometry::shake(t);
    if (t >= PlayGeometry::shakeSeconds) {
        shakeX_ = 0;
        disconnect(shakeFrames_);
        shakeFrames_ = {};
    } else {
        FrameClock::shared().requestFrame();
    }
    place();
}

} // namespace vetra
