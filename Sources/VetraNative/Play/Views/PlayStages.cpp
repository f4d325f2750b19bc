#include "VetraNative/Play/Views/PlayStages.h"

#include "VetraCore/Play/PlayGeometry.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Play/Views/PlayArt.h"
#include "VetraNative/Play/Views/PlayTile.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vetra {

namespace {
constexpr int snakeBoardColumns = 14;
constexpr int snakeBoardRows = 10;

// Every look change (scheme, style, skin) reaches a board through this.
void playFollowLook(QWidget* board, std::function<void()> again) {
    auto& theme = ThemeController::shared();
    QObject::connect(&theme, &ThemeController::currentChanged, board, again);
    QObject::connect(&theme, &ThemeController::styleKeyChanged, board, again);
}
} // namespace

// ---- snake body line

void SnakeBodyLayer::setLine(const QPointF* points, size_t count) {
    if (points_.size() == count && std::equal(points_.begin(), points_.end(), points)) return;
    points_.assign(points, points + count);
    changed();
}

void SnakeBodyLayer::setLook(const QColor& alive, const QColor& dead, double bodyWidth, const QColor& shine,
                             double shineWidth) {
    bodyPens_[0] = QPen(alive, bodyWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    bodyPens_[1] = QPen(dead, bodyWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    shinePen_ = QPen(shine, shineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    changed();
}

void SnakeBodyLayer::setAlive(bool alive) {
    if (alive_ == alive) return;
    alive_ = alive;
    changed();
}

void SnakeBodyLayer::drawContent(QPainter& painter, const LayerProperties&, const RenderContext&) const {
    if (points_.size() < 2) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(bodyPens_[alive_ ? 0 : 1]);
    painter.drawPolyline(points_.data(), int(points_.size()));
    painter.setPen(shinePen_);
    painter.drawPolyline(points_.data(), int(points_.size()));
}

// ---- snake stage

SnakeStage::SnakeStage(QWidget* parent) : LayerHost(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto root = Layer::create();
    // A plain rectangle: a rounded clip would draw the whole stage aside every frame, and
    // the grid's corner cells keep the snake inside the well's rounding anyway.
    root->setMasksToBounds(true);
    food_ = Layer::create();
    body_ = std::make_shared<SnakeBodyLayer>();
    head_ = Layer::create();
    root->addSublayer(food_);
    root->addSublayer(body_);
    root->addSublayer(head_);
    food_->setHidden(true);
    head_->setHidden(true);
    line_.reserve(size_t(snakeBoardColumns * snakeBoardRows) + 4);
    body_->reserve(size_t(snakeBoardColumns * snakeBoardRows) + 4);
    setRootLayer(root);
}

void SnakeStage::configure(double cell, int rows, ThemeName theme) {
    if (!(cell > 0)) return;
    if (theme_ && cell == cell_ && rows == rows_ && *theme_ == theme) return;
    cell_ = cell;
    rows_ = rows;
    theme_ = theme;
    colours_ = {Theme::ns(QStringLiteral("blue"), theme), Theme::ns(QStringLiteral("muted-deep"), theme)};
    body_->setLook(colours_.first, colours_.second, 0.64 * cell, QColor::fromRgbF(1, 1, 1, 0.22), 0.18 * cell);
    // Pictures at the screen's pixel density (at least twice the points, as on a sharp screen).
    const double ratio = std::max(2.0, devicePixelRatioF());
    const double h = 1.2 * cell;
    head_->setBounds(QRectF(0, 0, h, h));
    head_->setContentsScale(ratio);
    head_->setContents(PlayArt::bake(QSizeF(h, h), ratio, theme, [&](QPainter& p) {
        PlayArt::drawVisor(p, QPointF(h / 2, h / 2), 0.92 * cell, 0, theme);
    }));
    const double r = 0.3 * cell;
    const double m = 2 * r + 2;
    food_->setBounds(QRectF(0, 0, m, m));
    food_->setContentsScale(ratio);
    food_->setContents(PlayArt::bake(QSizeF(m, m), ratio, theme, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::ns(QStringLiteral("pink"), theme));
        p.drawEllipse(QRectF(1, 1, 2 * r, 2 * r));
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.55));
        p.drawEllipse(QRectF(0.5 * r + 1, 0.35 * r + 1, 0.55 * r, 0.55 * r));
    }));
}

void SnakeStage::show(const Snake& snake, double t, double pop) {
    if (!(cell_ > 0) || snake.prev.empty() || snake.body.empty()) return;
    const double c = cell_;
    const double F = c * rows_;
    const auto P = [&](const Snake::Cell& cell) { return QPointF(c * (cell.x + 0.5), F - c * (cell.y + 0.5)); };
    const QPointF head = P(snake.prev.front()) + (P(snake.body.front()) - P(snake.prev.front())) * t;
    const bool grew = snake.prev.size() < snake.body.size();
    const size_t n = grew ? snake.prev.size() : snake.prev.size() - 1;
    line_.clear();
    line_.push_back(head);
    for (size_t i = 0; i < n; ++i) line_.push_back(P(snake.prev[i]));
    if (!grew) line_.push_back(P(snake.prev.back()) + (P(snake.body.back()) - P(snake.prev.back())) * t);
    body_->setFrame(QRectF(0, 0, c * snake.width, F));
    body_->setLine(line_.data(), line_.size());
    body_->setAlive(snake.alive);
    head_->setHidden(false);
    head_->setPosition(head);
    if (!snake.food) {
        food_->setHidden(true);
    } else {
        food_->setHidden(false);
        food_->setPosition(P(*snake.food));
        food_->setTransform(Transform::scale(PlayGeometry::foodScale(pop)));
    }
    // Drawn with this frame, not the next.
    presentFrame();
}

// ---- tetris stage

TetrisStage::TetrisStage(QWidget* parent) : LayerHost(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setRootLayer(Layer::create());
}

std::vector<LayerPtr> TetrisStage::make(int n) {
    std::vector<LayerPtr> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        auto layer = Layer::create();
        layer->setHidden(true);
        rootLayer()->addSublayer(layer);
        out.push_back(layer);
    }
    return out;
}

void TetrisStage::refreshColours() {
    const ThemeName scheme = dark_ ? ThemeName::dark : ThemeName::light;
    for (Tetris::Kind k : Tetris::allKinds) kinds_[size_t(k)] = Theme::ns(PlayArt::tetrisToken(k, scheme), scheme);
    muted_ = Theme::ns(QStringLiteral("muted-deep"), scheme);
    surface_ = Theme::ns(QStringLiteral("surface"), scheme);
}

void TetrisStage::configure(double cell, bool dark) {
    if (!(cell > 0)) return;
    if (configured_ && cell == cell_ && dark == dark_) return;
    configured_ = true;
    cell_ = cell;
    dark_ = dark;
    refreshColours();
    if (cells_.empty()) {
        ghost_ = make(4);
        cells_ = make(Tetris::cols * Tetris::rows);
        piece_ = make(4);
        bands_ = make(4);
    }
    const double s = cell - 2 * std::max(0.06 * cell, 1.0);
    for (auto* list : {&cells_, &piece_, &ghost_}) {
        for (const auto& layer : *list) {
            layer->setBounds(QRectF(0, 0, s, s));
            layer->setCornerRadius(0.22 * cell);
            layer->setContinuousCorners(true);
        }
    }
}

void TetrisStage::show(const Tetris& tetris, const std::optional<Flash>& flash) {
    if (!(cell_ > 0)) return;
    const double c = cell_;
    const double R = tetris.height;
    const auto P = [&](int col, int row) { return QPointF(c * (col + 0.5), c * R - c * (row + 0.5)); };
    for (int i = 0; i < tetris.height; ++i) {
        for (int j = 0; j < tetris.width; ++j) {
            const size_t index = size_t(i * tetris.width + j);
            if (index >= cells_.size() || j >= Tetris::cols) continue;
            const auto& layer = cells_[index];
            const auto kind = tetris.at(j, i);
            if (!kind) {
                layer->setHidden(true);
                continue;
            }
            layer->setHidden(false);
            layer->setPosition(P(j, i));
            layer->setBackgroundColor(tetris.alive ? kinds_[size_t(*kind)] : muted_);
        }
    }
    const auto place = [&](const std::vector<LayerPtr>& layers, const Tetris::Piece& piece, double alpha) {
        const auto cells = Tetris::cells(piece);
        QColor colour = kinds_[size_t(piece.kind)];
        colour.setAlphaF(colour.alphaF() * alpha);
        size_t used = 0;
        for (const auto& cell : cells) {
            if (cell.y < 0 || used >= layers.size()) continue;
            const auto& layer = layers[used++];
            layer->setHidden(false);
            layer->setPosition(P(cell.x, cell.y));
            layer->setBackgroundColor(colour);
        }
        for (; used < layers.size(); ++used) layers[used]->setHidden(true);
    };
    if (tetris.alive && tetris.piece) {
        place(piece_, *tetris.piece, 1);
        Tetris::Piece landed = *tetris.piece;
        landed.y = tetris.landingY();
        place(ghost_, landed, 0.22);
    } else {
        for (const auto& layer : piece_) layer->setHidden(true);
        for (const auto& layer : ghost_) layer->setHidden(true);
    }
    for (int i = 0; i < int(bands_.size()); ++i) {
        const auto& band = bands_[size_t(i)];
        if (!flash || i >= flash->count) {
            band->setHidden(true);
            continue;
        }
        const int r = flash->rows[size_t(i)];
        band->setHidden(false);
        band->setFrame(QRectF(0, c * R - c * (r + 1), c * tetris.width, c));
        QColor colour = surface_;
        colour.setAlphaF((1 - std::min(flash->t, 1.0)) * 0.85);
        band->setBackgroundColor(colour);
    }
    presentFrame();
}

// ---- snake board

SnakeBoard::SnakeBoard(PlayTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), stage_(new SnakeStage(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&tile, &PlayTile::scoreChanged, this, qOverload<>(&QWidget::update));
    connect(&tile, &PlayTile::frameChanged, this, [this] {
        // While a game runs the tile draws every frame itself.
        if (tile_.phase() != PlayTile::Phase::playing) stage_->show(tile_.snake(), tile_.snakeT(), 1);
    });
    playFollowLook(this, [this] {
        stage_->invalidate();
        refresh();
        update();
    });
    tile.setSnakeStage(stage_);
}

void SnakeBoard::resizeEvent(QResizeEvent*) { refresh(); }

void SnakeBoard::refresh() {
    const int cols = tile_.snake().width;
    const int rows = tile_.snake().height;
    cell_ = PlayGeometry::snakeCell(size(), cols, rows);
    const QSizeF board(cell_ * cols, cell_ * rows);
    grid_ = QRectF(QPointF((width() - board.width()) / 2, (height() - board.height()) / 2), board);
    stage_->setGeometry(grid_.toAlignedRect());
    stage_->configure(cell_, rows, PlayArt::scheme(this));
    tile_.setSnakeStage(stage_);
    stage_->show(tile_.snake(), tile_.snakeT(), 1);
}

void SnakeBoard::paintEvent(QPaintEvent*) {
    if (!(cell_ > 0)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = PlayArt::scheme(this);
    const QRectF g = stage_->geometry();
    PlayArt::paintWell(p, g, TileEnvironment::ink(this).resolve(scheme));
    p.setClipPath(PlayArt::wellShape(g));
    QPainterPath dots;
    const double r = std::max(0.06 * cell_, 0.75);
    for (int i = 1; i < tile_.snake().height; ++i)
        for (int j = 1; j < tile_.snake().width; ++j) dots.addEllipse(g.topLeft() + QPointF(j * cell_, i * cell_), r, r);
    p.fillPath(dots, TokenStyle::resolved(QStringLiteral("hairline"), scheme));
    if (tile_.score() >= 1) {
        QColor ink = TokenStyle::resolved(QStringLiteral("ink"), scheme);
        ink.setAlphaF(ink.alphaF() * 0.06);
        p.setPen(ink);
        p.setFont(PlayArt::font(Theme::Face::display, 5 * cell_, 700));
        p.drawText(g, Qt::AlignCenter, QString::number(tile_.score()));
    }
}

// ---- next piece

NextPiece::NextPiece(PlayTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), kind_(tile.tetris().next) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(76, 48);
    connect(&tile, &PlayTile::frameChanged, this, [this] {
        if (tile_.tetris().next == kind_) return;
        kind_ = tile_.tetris().next;
        update();
    });
}

void NextPiece::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = PlayArt::scheme(this);
    PlayArt::paintWell(p, QRectF(rect()), TileEnvironment::ink(this).resolve(scheme));
    const QColor colour = Theme::ns(PlayArt::tetrisToken(kind_, scheme), scheme);
    for (const QPointF& at : PlayGeometry::nextPieceCells(kind_)) {
        p.fillPath(LayerRenderer::roundedRect(QRectF(10 + at.x() + 1, 10 + at.y() + 1, 12, 12), 3.08, allCorners(), true),
                   colour);
    }
}

// ---- tetris board

TetrisBoard::TetrisBoard(PlayTile& tile, QWidget* parent)
    : QWidget(parent), tile_(tile), stage_(new TetrisStage(this)), side_(new QWidget(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    side_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(side_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const bool idle = tile.phase() != PlayTile::Phase::playing;
    score_ = new PlayStat(QStringLiteral("Score"), tile.score(), PlayStat::Size::small, idle, side_);
    column->addWidget(score_);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(14);
    lines_ = new PlayStat(QStringLiteral("Lines"), tile.lines(), std::nullopt, true, side_);
    best_ = new PlayStat(QStringLiteral("Best"), int(std::max<qint64>(tile.bestOf(PlayGame::tetris), tile.score())),
                         std::nullopt, idle, side_);
    pair->addWidget(lines_);
    pair->addWidget(best_);
    pair->addStretch(1);
    column->addLayout(pair);
    auto* nextColumn = new QVBoxLayout;
    nextColumn->setSpacing(6);
    nextColumn->addWidget(new PlayLine(QStringLiteral("Next"), Theme::Face::text, 12, 500, QStringLiteral("muted-deep"),
                                       false, side_),
                          0, Qt::AlignLeft);
    next_ = new NextPiece(tile, side_);
    nextColumn->addWidget(next_, 0, Qt::AlignLeft);
    column->addLayout(nextColumn);
    side_->setFixedWidth(96);
    connect(&tile, &PlayTile::scoreChanged, this, [this] { refreshStats(); });
    connect(&tile, &PlayTile::linesChanged, this, [this] { refreshStats(); });
    connect(&tile, &PlayTile::bestChanged, this, [this] { refreshStats(); });
    connect(&tile, &PlayTile::phaseChanged, this, [this] { refreshStats(); });
    connect(&tile, &PlayTile::frameChanged, this, [this] {
        if (tile_.phase() != PlayTile::Phase::playing) stage_->show(tile_.tetris(), std::nullopt);
    });
    playFollowLook(this, [this] {
        stage_->invalidate();
        refresh();
        update();
    });
    tile.setTetrisStage(stage_);
}

void TetrisBoard::refreshStats() {
    const bool idle = tile_.phase() != PlayTile::Phase::playing;
    score_->setRolls(idle);
    best_->setRolls(idle);
    score_->setValue(tile_.score());
    lines_->setValue(tile_.lines());
    best_->setValue(int(std::max<qint64>(tile_.bestOf(PlayGame::tetris), tile_.score())));
}

void TetrisBoard::resizeEvent(QResizeEvent*) { refresh(); }

void TetrisBoard::refresh() {
    const int cols = tile_.tetris().width;
    const int rows = tile_.tetris().height;
    cell_ = PlayGeometry::tetrisCell(size(), cols, rows);
    const QSizeF grid(cell_ * cols, cell_ * rows);
    const QSizeF well(grid.width() + 10, grid.height() + 10);
    const QSize sideSize = side_->sizeHint();
    const double total = well.width() + 20 + 96;
    const double x = (width() - total) / 2;
    well_ = QRectF(QPointF(x, (height() - well.height()) / 2), well);
    stage_->setGeometry(well_.adjusted(5, 5, -5, -5).toAlignedRect());
    side_->setGeometry(int(std::lround(well_.right() + 20)), int(std::lround((height() - sideSize.height()) / 2.0)), 96,
                       sideSize.height());
    stage_->configure(cell_, PlayArt::scheme(this) == ThemeName::dark);
    tile_.setTetrisStage(stage_);
    stage_->show(tile_.tetris(), std::nullopt);
}

void TetrisBoard::paintEvent(QPaintEvent*) {
    if (!(cell_ > 0)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = PlayArt::scheme(this);
    PlayArt::paintWell(p, well_, TileEnvironment::ink(this).resolve(scheme));
    const QPointF origin = stage_->geometry().topLeft();
    const QColor hairline = TokenStyle::resolved(QStringLiteral("hairline"), scheme);
    for (int i = 1; i < tile_.tetris().height; ++i)
        for (int j = 1; j < tile_.tetris().width; ++j)
            p.fillRect(QRectF(origin.x() + j * cell_ - 0.5, origin.y() + i * cell_ - 0.5, 1, 1), hairline);
}

} // namespace vetra
