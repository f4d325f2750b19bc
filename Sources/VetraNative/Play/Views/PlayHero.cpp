#include "VetraNative/Play/Views/PlayHero.h"

#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Play/Views/FlappyStage.h"
#include "VetraNative/Play/Views/PlayArt.h"

#include <cmath>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vetra {

namespace {

void heroSnake(QPainter& p, double w, double h, ThemeName scheme) {
    QPainterPath path(QPointF(0.1 * w, 0.72 * h));
    path.cubicTo(QPointF(0.24 * w, 0.18 * h), QPointF(0.36 * w, 0.86 * h), QPointF(0.5 * w, 0.5 * h));
    path.cubicTo(QPointF(0.6 * w, 0.26 * h), QPointF(0.66 * w, 0.3 * h), QPointF(0.74 * w, 0.34 * h));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::ns(QStringLiteral("blue"), scheme), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.22), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    PlayArt::drawVisor(p, QPointF(0.74 * w, 0.34 * h), 22, -0.4, scheme);
    const QPointF food(0.9 * w, 0.2 * h);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::ns(QStringLiteral("pink"), scheme));
    p.drawEllipse(food, 7, 7);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.6));
    p.drawEllipse(QRectF(food.x() - 3.5, food.y() - 4.5, 4, 4));
}

void heroTetris(QPainter& p, double w, double h, ThemeName scheme) {
    struct Block {
        int column, row;
        Tetris::Kind kind;
    };
    using K = Tetris::Kind;
    static constexpr Block blocks[] = {{2, 0, K::T}, {1, 1, K::T}, {2, 1, K::T}, {3, 1, K::T}, {0, 2, K::L}, {0, 3, K::L},
                                       {1, 3, K::L}, {2, 2, K::O}, {3, 2, K::O}, {2, 3, K::O}, {3, 3, K::O}, {4, 1, K::I},
                                       {4, 2, K::I}, {4, 3, K::I}, {5, 3, K::S}, {5, 2, K::S}};
    const QPointF origin((w - 108) / 2, h - 72);
    for (const Block& b : blocks) {
        const QRectF cell(origin.x() + b.column * 18 + 1.08, origin.y() + b.row * 18 + 1.08, 15.84, 15.84);
        p.fillPath(LayerRenderer::roundedRect(cell, 3.96, allCorners(), true),
                   Theme::ns(PlayArt::tetrisToken(b.kind, scheme), scheme));
    }
}

void hero2048(QPainter& p, double w, double h, ThemeName scheme) {
    static constexpr int values[] = {2, 8, 64, 4, 32, 2048};
    for (int i = 0; i < 6; ++i) {
        const QRectF tile((w - 132) / 2 + (i % 3) * 46, (h - 86) / 2 + (i / 3) * 46, 40, 40);
        const auto tokens = PlayArt::colours48(values[i], scheme);
        p.fillPath(LayerRenderer::roundedRect(tile, 9, allCorners(), true), Theme::ns(tokens.fill, scheme));
        p.setFont(PlayArt::font(Theme::Face::display, values[i] < 1000 ? 17 : 12, 700));
        p.setPen(Theme::ns(tokens.ink, scheme));
        p.drawText(tile, Qt::AlignCenter, QString::number(values[i]));
    }
}

void heroFlappy(QPainter& p, double w, double h, ThemeName scheme) {
    const QPainterPath box = LayerRenderer::roundedRect(QRectF(0, 0, w, h), 14, allCorners(), true);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, Theme::ns(QStringLiteral("tint-blue"), scheme));
    sky.setColorAt(1, Theme::ns(QStringLiteral("tint-pink"), scheme));
    p.fillPath(box, sky);
    p.setClipPath(box);
    for (const auto& [x, gapTop] : {std::pair{0.58 * w, 0.26 * h}, std::pair{0.84 * w, 0.42 * h}}) {
        FlappyArt::pipe(p, QRectF(x, -10, 22, gapTop + 10), true, scheme);
        FlappyArt::pipe(p, QRectF(x, gapTop + 38, 22, h), false, scheme);
    }
    FlappyArt::bird(p, QPointF(0.26 * w, 0.5 * h), 15, -0.2, true, scheme);
}

} // namespace

PlayHero::PlayHero(PlayGame game, QWidget* parent)
    : StillCanvas(QStringLiteral("play-hero-") + PlayGames::caseName(game),
                  [game](QPainter& p, QSizeF size, ThemeName scheme) { draw(p, game, size, scheme); }, parent),
      game_(game) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
}

void PlayHero::draw(QPainter& p, PlayGame game, QSizeF size, ThemeName scheme) {
    if (size.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (game) {
    case PlayGame::snake: heroSnake(p, size.width(), size.height(), scheme); break;
    case PlayGame::tetris: heroTetris(p, size.width(), size.height(), scheme); break;
    case PlayGame::twenty48: hero2048(p, size.width(), size.height(), scheme); break;
    case PlayGame::flappy: heroFlappy(p, size.width(), size.height(), scheme); break;
    }
    p.restore();
}

} // namespace vetra
