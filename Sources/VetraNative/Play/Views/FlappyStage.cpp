#include "VetraNative/Play/Views/FlappyStage.h"

#include "VetraCore/Play/PlayGeometry.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Play/Views/PlayArt.h"
#include "VetraNative/Play/Views/PlayTile.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace vetra {

namespace {

QPainterPath flappyRounded(const QRectF& r, double radius) {
    return LayerRenderer::roundedRect(r, radius, allCorners(), true);
}

// The score over the top edge of the world while a round is on.
class FlappyScorePill : public QWidget {
public:
    FlappyScorePill(PlayTile& tile, QWidget* parent) : QWidget(parent), tile_(tile) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setScale(double s) { s_ = s; }
    QSize wanted() const {
        const QFontMetricsF fm(font());
        const double w = std::max(26 * s_, fm.horizontalAdvance(QString::number(tile_.score())) + 20 * s_);
        return QSize(int(std::ceil(w)), int(std::ceil(26 * s_)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = PlayArt::scheme(this);
        QColor ground = TokenStyle::resolved(QStringLiteral("surface"), scheme);
        ground.setAlphaF(ground.alphaF() * 0.92);
        const QRectF r(rect());
        p.fillPath(flappyRounded(r, r.height() / 2), ground);
        p.setFont(font());
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(r, Qt::AlignCenter, QString::number(tile_.score()));
    }

private:
    QFont font() const { return PlayArt::font(Theme::Face::display, std::max(1.0, 17 * s_), 700); }
    PlayTile& tile_;
    double s_ = 1;
};

} // namespace

// ---- art

void FlappyArt::sky(QPainter& p, ThemeName theme) {
    QLinearGradient g(0, 0, 0, 224);
    g.setColorAt(0, Theme::ns(QStringLiteral("tint-blue"), theme));
    g.setColorAt(1, Theme::ns(QStringLiteral("tint-pink"), theme));
    p.fillRect(QRectF(0, 0, 320, 224), g);
    const QColor cloud = QColor::fromRgbF(1, 1, 1, theme == ThemeName::dark ? 0.06 : 0.55);
    for (const auto& [x, y, r] : {std::tuple{60.0, 40.0, 16.0}, std::tuple{230.0, 58.0, 12.0}}) {
        QPainterPath path;
        path.addEllipse(QRectF(x - 1.6 * r, y - 0.6 * r, 3.2 * r, 1.3 * r));
        path.addEllipse(QRectF(x - 0.6 * r, y - r, 1.6 * r, 1.5 * r));
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, cloud);
    }
}

void FlappyArt::pipe(QPainter& p, const QRectF& b, bool capAtBottom, ThemeName theme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The body keeps the light colours in both schemes.
    QLinearGradient body(b.left(), 0, b.right() + 8, 0);
    body.setColorAt(0, Theme::ns(QStringLiteral("blue"), ThemeName::light));
    body.setColorAt(1, Theme::ns(QStringLiteral("ink-blue"), ThemeName::light));
    p.fillPath(flappyRounded(b, 6), body);
    p.fillPath(flappyRounded(QRectF(b.left() + 4, b.top(), 4, b.height()), 2), QColor::fromRgbF(1, 1, 1, 0.28));
    const QRectF cap(b.left() - 4, capAtBottom ? b.bottom() - 12 : b.top(), b.width() + 8, 12);
    p.fillPath(flappyRounded(cap, 5), Theme::ns(QStringLiteral("ink-blue"), theme));
    p.fillPath(flappyRounded(QRectF(cap.left() + 4, cap.top() + 2, cap.width() - 8, 3), 1.5),
               QColor::fromRgbF(1, 1, 1, 0.30));
    p.restore();
}

void FlappyArt::bird(QPainter& p, QPointF c, double r, double tilt, bool alive, ThemeName theme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(c);
    p.rotate(tilt * 180 / std::numbers::pi);
    // A soft shadow under the body alone: black at 18 %, 3 points of blur, 2 points down.
    QRadialGradient shade(QPointF(0, 2), r + 3);
    shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.18));
    shade.setColorAt(r / (r + 3), QColor::fromRgbF(0, 0, 0, 0.14));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QPointF(0, 2), r + 3, r + 3);
    p.setBrush(Theme::ns(alive ? QStringLiteral("knob") : QStringLiteral("hairline"), theme));
    p.drawEllipse(QPointF(0, 0), r, r);
    QColor cheek = Theme::ns(QStringLiteral("pink"), theme);
    cheek.setAlphaF(cheek.alphaF() * 0.45);
    p.setBrush(cheek);
    p.drawEllipse(QPointF(-0.6 * r, 0.5 * r), 0.2 * r, 0.2 * r);
    p.drawEllipse(QPointF(0.6 * r, 0.5 * r), 0.2 * r, 0.2 * r);
    p.restore();
    PlayArt::drawVisor(p, QPointF(c.x() + 2 * std::sin(tilt), c.y() - 0.15 * r), 1.55 * r, tilt, theme);
}

// ---- stage

FlappyStage::FlappyStage(QWidget* parent) : LayerHost(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto root = Layer::create();
    world_ = Layer::create();
    world_->setAnchorPoint(QPointF(0, 0));
    world_->setMasksToBounds(true);
    sky_ = Layer::create();
    sky_->setAnchorPoint(QPointF(0, 0));
    sky_->setSmoothMagnification(false);
    bird_ = Layer::create();
    world_->addSublayer(sky_);
    world_->addSublayer(bird_);
    root->addSublayer(world_);
    pipes_.reserve(8);
    setRootLayer(root);
}

void FlappyStage::configure(double s, ThemeName theme, double pixelRatio) {
    if (!(s > 0)) return;
    const double ratio = pixelRatio > 0 ? pixelRatio : devicePixelRatioF();
    if (theme_ && s == scale_ && *theme_ == theme && ratio == pixelRatio_) return;
    scale_ = s;
    pixelRatio_ = ratio;
    theme_ = theme;
    // World points to pixels: each picture is drawn at the size it shows.
    const double at = s * ratio;
    world_->setBounds(QRectF(0, 0, Flappy::worldW * s, Flappy::worldH * s));
    world_->setPosition(QPointF(0, 0));
    // The sky carries the well's rounded corners, so the world itself needs only a plain
    // rectangular clip.
    sky_->setBounds(world_->bounds());
    sky_->setPosition(QPointF(0, 0));
    sky_->setContents(PlayArt::bake(QSizeF(320, 224), at, theme, [&](QPainter& p) {
        p.setClipPath(LayerRenderer::roundedRect(QRectF(0, 0, 320, 224), 14 / s, allCorners(), true));
        FlappyArt::sky(p, theme);
    }));
    sky_->setContentsScale(ratio);
    top_ = PlayArt::bake(QSizeF(46, 248), at, theme,
                         [&](QPainter& p) { FlappyArt::pipe(p, QRectF(4, 0, 38, 248), true, theme); });
    bottom_ = PlayArt::bake(QSizeF(46, 248), at, theme,
                            [&](QPainter& p) { FlappyArt::pipe(p, QRectF(4, 0, 38, 248), false, theme); });
    alive_ = PlayArt::bake(QSizeF(42, 42), at, theme,
                           [&](QPainter& p) { FlappyArt::bird(p, QPointF(21, 21), 15, 0, true, theme); });
    dead_ = PlayArt::bake(QSizeF(42, 42), at, theme,
                          [&](QPainter& p) { FlappyArt::bird(p, QPointF(21, 21), 15, 0, false, theme); });
    bird_->setContentsScale(ratio);
    bird_->setBounds(QRectF(0, 0, 42 * s, 42 * s));
    bird_->setContents(birdAlive_ ? alive_ : dead_);
    // Three pairs are as many as the world holds at once; more are made when needed.
    while (pipes_.size() < 3) addPipePair();
    for (const Pair& pair : pipes_) {
        for (const LayerPtr& layer : {pair.top, pair.bottom}) {
            layer->setContentsScale(ratio);
            layer->setBounds(QRectF(0, 0, 46 * s, 248 * s));
        }
        pair.top->setContents(top_);
        pair.bottom->setContents(bottom_);
    }
}

void FlappyStage::addPipePair() {
    const double s = scale_;
    Pair pair{Layer::create(), Layer::create()};
    for (const LayerPtr& layer : {pair.top, pair.bottom}) {
        layer->setContentsScale(pixelRatio_);
        layer->setBounds(QRectF(0, 0, 46 * s, 248 * s));
        layer->setAnchorPoint(QPointF(0, 0));
        layer->setHidden(true);
        // Copied pixel for pixel: no filtering needed.
        layer->setSmoothMagnification(false);
        world_->insertSublayerBelow(layer, bird_.get());
    }
    pair.top->setContents(top_);
    pair.bottom->setContents(bottom_);
    pipes_.push_back(pair);
}

void FlappyStage::show(const Flappy& flappy) {
    if (!(scale_ > 0)) return;
    const double s = scale_;
    const double H = Flappy::worldH;
    while (pipes_.size() < flappy.pipes.size()) addPipePair();
    // Whole device pixels, so the pictures are copied, not resampled.
    const auto snap = [this](double points) { return std::round(points * pixelRatio_) / pixelRatio_; };
    for (size_t i = 0; i < pipes_.size(); ++i) {
        const Pair& pair = pipes_[i];
        if (i >= flappy.pipes.size()) {
            pair.top->setHidden(true);
            pair.bottom->setHidden(true);
            continue;
        }
        const Flappy::Pipe& pipe = flappy.pipes[i];
        pair.top->setHidden(false);
        pair.bottom->setHidden(false);
        const double x = snap((pipe.x - 4) * s);
        pair.top->setPosition(QPointF(x, snap((H - pipe.gapY) * s)));
        pair.bottom->setPosition(QPointF(x, snap((H - pipe.gapY - Flappy::gap - 248) * s)));
    }
    birdAlive_ = flappy.alive;
    bird_->setContents(flappy.alive ? alive_ : dead_);
    bird_->setPosition(QPointF(Flappy::birdX * s, (H - flappy.y) * s));
    bird_->setTransform(Transform::rotation(PlayGeometry::birdTurn(flappy.vy)));
    presentFrame();
}

// ---- board

FlappyBoard::FlappyBoard(PlayTile& tile, QWidget* parent)
    : QWidget(parent), tile_(tile), stage_(new FlappyStage(this)), pill_(new FlappyScorePill(tile, this)) {
    setFocusPolicy(Qt::NoFocus);
    const auto again = [this] {
        refresh();
        update();
    };
    connect(&tile, &PlayTile::scoreChanged, this, again);
    connect(&tile, &PlayTile::phaseChanged, this, again);
    connect(&tile, &PlayTile::frameChanged, this, [this] {
        if (tile_.phase() != PlayTile::Phase::playing) stage_->show(tile_.flappy());
    });
    auto& theme = ThemeController::shared();
    const auto look = [this] {
        stage_->invalidate();
        refresh();
        update();
    };
    connect(&theme, &ThemeController::currentChanged, this, look);
    connect(&theme, &ThemeController::styleKeyChanged, this, look);
    tile.setFlappyStage(stage_);
}

bool FlappyBoard::showsScore() const {
    return tile_.phase() == PlayTile::Phase::playing || tile_.phase() == PlayTile::Phase::paused;
}

void FlappyBoard::resizeEvent(QResizeEvent*) { refresh(); }

void FlappyBoard::refresh() {
    scale_ = PlayGeometry::flappyScale(size());
    const QSizeF board(std::floor(320 * scale_), std::floor(224 * scale_));
    board_ = QRectF(QPointF((width() - board.width()) / 2, (height() - board.height()) / 2), board);
    stage_->setGeometry(board_.toAlignedRect());
    stage_->configure(scale_, PlayArt::scheme(this));
    tile_.setFlappyStage(stage_);
    stage_->show(tile_.flappy());
    auto* pill = static_cast<FlappyScorePill*>(pill_);
    pill->setScale(scale_);
    const QSize s = pill->wanted();
    pill->setGeometry(int(std::lround(board_.center().x() - s.width() / 2.0)), int(std::lround(board_.top() + 8 * scale_)),
                      s.width(), s.height());
    pill->setVisible(showsScore() && scale_ > 0);
    pill->update();
}

void FlappyBoard::paintEvent(QPaintEvent*) {
    if (!(scale_ > 0)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = PlayArt::scheme(this);
    PlayArt::paintWell(p, board_, TileEnvironment::ink(this).resolve(scheme));
}

void FlappyBoard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !board_.contains(event->position())) return event->ignore();
    event->accept();
    if (pressed_) return;
    pressed_ = true;
    tile_.pressBoard();
}

void FlappyBoard::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return event->ignore();
    pressed_ = false;
    event->accept();
}

} // namespace vetra
