#include "VetraNative/Play/Views/Board48.h"

#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Layers/LayerRenderer.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Play/Views/PlayArt.h"
#include "VetraNative/Play/Views/PlayTile.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vetra {

namespace {

constexpr double board48Pop = 0.09;       // up to 1.12
constexpr double board48PopBack = 0.12;   // back to 1
constexpr double board48AppearDelay = 0.09;

const MotionCurve& board48Slide() {
    static const MotionCurve curve{MotionCurve::Kind::spring, 0.2, 0.86};
    return curve;
}

double board48EaseOut(double u) {
    const double r = 1 - std::clamp(u, 0.0, 1.0);
    return 1 - r * r * r;
}

// The hint beside an untouched board, wrapped over as many lines as it needs.
class Board48Note : public QWidget {
public:
    explicit Board48Note(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const QFontMetricsF fm(font48());
        return int(std::ceil(fm.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, text()).height()));
    }
    QSize sizeHint() const override { return QSize(88, heightForWidth(88)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font48());
        p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), PlayArt::scheme(this)));
        p.drawText(QRectF(rect()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    }

private:
    static QString text() { return PlayGames::hint(PlayGame::twenty48); }
    static QFont font48() { return PlayArt::font(Theme::Face::text, 12, 600); }
};

// The d-pad's undo: a small symbol button, dimmed and deaf without a move to take back.
class Board48Undo : public QAbstractButton {
public:
    explicit Board48Undo(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(28, 28);
        setToolTip(QStringLiteral("Undo the last move"));
        setAccessibleName(QStringLiteral("Undo"));
        setCursor(Qt::PointingHandCursor);
        press_ = new PressStyle(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        press_->apply(p, QRectF(rect()));
        if (!isEnabled()) p.setOpacity(0.35);
        SymbolIcons::paint(p, QRectF(8.5, 8.5, 11, 11), QStringLiteral("arrow.uturn.backward"),
                           TokenStyle::resolved(QStringLiteral("muted-deep"), PlayArt::scheme(this)));
    }

private:
    PressStyle* press_;
};

} // namespace

// ---- d-pad

DPad::DPad(PlayTile& tile, QWidget* parent) : QWidget(parent), tile_(tile) {
    setFixedSize(84, 84);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    struct Arrow {
        const char* symbol;
        const char* label;
        GameMove move;
        int row, column;
    };
    static constexpr Arrow arrows[] = {{"chevron.up", "Slide up", GameMove::up, 0, 1},
                                       {"chevron.down", "Slide down", GameMove::down, 2, 1},
                                       {"chevron.left", "Slide left", GameMove::left, 1, 0},
                                       {"chevron.right", "Slide right", GameMove::right, 1, 2}};
    QPointer<PlayTile> self(&tile);
    for (int i = 0; i < 4; ++i) {
        const Arrow& a = arrows[i];
        const GameMove move = a.move;
        auto* button = new IconButton(QString::fromLatin1(a.symbol), QString::fromLatin1(a.label), false, 28, std::nullopt,
                                      [self, move] {
                                          if (!self) return;
                                          self->takeKeyboard();
                                          self->key(move, false);
                                      },
                                      this);
        arrows_[i] = button;
        grid->addWidget(button, a.row, a.column, Qt::AlignCenter);
    }
    undo_ = new Board48Undo(this);
    connect(undo_, &QAbstractButton::clicked, this, [self] {
        if (self) self->undo48();
    });
    grid->addWidget(undo_, 1, 1, Qt::AlignCenter);
    connect(&tile, &PlayTile::board48Changed, this, [this] { refresh(); });
    connect(&tile, &PlayTile::phaseChanged, this, [this] { refresh(); });
    refresh();
}

void DPad::refresh() {
    undo_->setEnabled(tile_.prev48().has_value() && tile_.phase() == PlayTile::Phase::playing);
    undo_->update();
}

// ---- board

Board48::Board48(PlayTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), side_(new QWidget(this)) {
    side_->setFixedWidth(88);
    auto* column = new QVBoxLayout(side_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    score_ = new PlayStat(QStringLiteral("Score"), tile.score(), PlayStat::Size::small, true, side_);
    best_ = new PlayStat(QStringLiteral("Best"), 0, std::nullopt, true, side_);
    badge_ = new PlayBadge(QStringLiteral("crown.fill"), QStringLiteral("2048!"), QStringLiteral("ink-pink"),
                           QStringLiteral("tint-pink"), 8, side_);
    hint_ = new Board48Note(side_);
    pad_ = new DPad(tile, side_);
    column->addWidget(score_);
    column->addWidget(badge_, 0, Qt::AlignLeft);
    column->addWidget(best_);
    column->addWidget(hint_);
    column->addStretch(1);
    column->addWidget(pad_, 0, Qt::AlignLeft);
    for (const auto& t : tile.board48().tiles) cells_.insert(t.id, {t.r, t.c, t.v});
    bumps_ = tile.bumps48();
    boardMoved(false);
    refreshSide();
    connect(&tile, &PlayTile::board48Changed, this, [this](bool slid) {
        boardMoved(slid);
        refreshSide();
    });
    connect(&tile, &PlayTile::scoreChanged, this, [this] { refreshSide(); });
    connect(&tile, &PlayTile::touchedChanged, this, [this] { refreshSide(); });
    connect(&tile, &PlayTile::phaseChanged, this, [this] { refreshSide(); });
    connect(&tile, &PlayTile::bestChanged, this, [this] { refreshSide(); });
}

QString Board48::sideKind() const {
    if (tile_.won48()) return QStringLiteral("badge");
    if (tile_.touched() || tile_.phase() != PlayTile::Phase::playing) return QStringLiteral("best");
    return QStringLiteral("hint");
}

void Board48::refreshSide() {
    score_->setValue(tile_.score());
    best_->setValue(int(std::max<qint64>(tile_.bestOf(PlayGame::twenty48), tile_.score())));
    const QString kind = sideKind();
    badge_->setVisible(kind == QLatin1String("badge"));
    best_->setVisible(kind == QLatin1String("best"));
    hint_->setVisible(kind == QLatin1String("hint"));
}

QPointF Board48::cornerOf(int r, int c) const { return PlayGeometry::cell48(g_, r, c); }

void Board48::boardMoved(bool slid) {
    const double now = FrameClock::shared().now();
    const bool still = PlayArt::reduceMotion();
    QHash<int, Motion48> next;
    QHash<int, std::array<int, 3>> cells;
    for (const auto& t : tile_.board48().tiles) {
        Motion48 m;
        m.to = QPointF(t.c, t.r);
        m.from = m.to;
        const auto before = cells_.constFind(t.id);
        const auto old = motions_.constFind(t.id);
        if (old != motions_.cend()) {
            m.popStart = old->popStart;
            m.appearStart = old->appearStart;
        }
        // Ids start again at 1 in a new game: the same id on another cell or with another value
        // without a slide is another tile.
        const bool same = before != cells_.cend() && (slid || (QPointF((*before)[1], (*before)[0]) == m.to &&
                                                               (*before)[2] == t.v));
        if (same) {
            const QPointF was((*before)[1], (*before)[0]);
            if (slid && !still && was != m.to) {
                // From where it shows now, so a slide that interrupts another stays smooth.
                m.from = was;
                const double step = g_.cell + g_.gap;
                if (old != motions_.cend() && step > 0) {
                    const QPointF px = shownAt(*old, now).rect.topLeft();
                    m.from = QPointF((px.x() - g_.gap) / step, (px.y() - g_.gap) / step);
                }
                m.start = now;
                m.slides = true;
            }
        } else {
            m.popStart = -1;
            // A tile entering the board grows in once the slide has run.
            m.appearStart = still ? -1 : now + (slid ? board48AppearDelay : 0);
        }
        const int bump = tile_.bumps48().value(t.id, 0);
        if (bump != bumps_.value(t.id, 0) && !still) m.popStart = now;
        next.insert(t.id, m);
        cells.insert(t.id, {t.r, t.c, t.v});
    }
    QHash<int, Motion48> gone;
    for (const auto& t : tile_.gone48()) {
        Motion48 m;
        m.to = QPointF(t.c, t.r);
        const auto before = cells_.constFind(t.id);
        m.from = before != cells_.cend() ? QPointF((*before)[1], (*before)[0]) : m.to;
        if (const auto old = goneMotions_.constFind(t.id); old != goneMotions_.cend()) {
            m = *old; // still sliding under its partner
        } else if (slid && !still) {
            m.start = now;
            m.slides = true;
        } else {
            m.from = m.to;
        }
        gone.insert(t.id, m);
    }
    motions_ = next;
    goneMotions_ = gone;
    cells_ = cells;
    bumps_ = tile_.bumps48();
    if (moving() && !frames_) {
        frames_ = connect(&FrameClock::shared(), &FrameClock::frame, this, &Board48::frame);
        FrameClock::shared().requestFrame();
    }
    update();
}

Board48::Shown Board48::shownAt(const Motion48& m, double now) const {
    Shown s;
    QPointF at = m.to;
    if (m.slides) {
        const double t = now - m.start;
        const double u = t >= board48Slide().length() ? 1 : board48Slide().at(t);
        at = m.from + (m.to - m.from) * u;
    }
    const double step = g_.cell + g_.gap;
    s.rect = QRectF(QPointF(at.x() * step + g_.gap, at.y() * step + g_.gap), QSizeF(g_.cell, g_.cell));
    if (m.popStart >= 0) {
        const double t = now - m.popStart;
        if (t < board48Pop) s.scale = 1 + 0.12 * board48EaseOut(t / board48Pop);
        else if (t < board48Pop + board48PopBack) s.scale = 1.12 - 0.12 * board48EaseOut((t - board48Pop) / board48PopBack);
    }
    if (m.appearStart >= 0) {
        const double t = now - m.appearStart;
        if (t < 0) {
            s.opacity = 0;
            s.scale *= 0.6;
        } else {
            const MotionCurve& curve = kitMotion(Motion::spring());
            const double u = t >= curve.length() ? 1 : curve.at(t);
            s.opacity = std::clamp(u, 0.0, 1.0);
            s.scale *= 0.6 + 0.4 * u;
        }
    }
    return s;
}

std::optional<Board48::Shown> Board48::shown(int id) const {
    const auto m = motions_.constFind(id);
    if (m == motions_.cend()) return std::nullopt;
    return shownAt(*m, FrameClock::shared().now());
}

bool Board48::moving() const {
    const double now = FrameClock::shared().now();
    const auto busy = [&](const Motion48& m) {
        if (m.slides && now - m.start < board48Slide().length()) return true;
        if (m.popStart >= 0 && now - m.popStart < board48Pop + board48PopBack) return true;
        if (m.appearStart >= 0 && now - m.appearStart < kitMotion(Motion::spring()).length()) return true;
        return false;
    };
    return std::any_of(motions_.cbegin(), motions_.cend(), busy) ||
           std::any_of(goneMotions_.cbegin(), goneMotions_.cend(), busy);
}

void Board48::frame() {
    update();
    if (moving()) {
        FrameClock::shared().requestFrame();
        return;
    }
    disconnect(frames_);
    frames_ = {};
}

void Board48::layoutParts() {
    g_ = PlayGeometry::board48(size());
    const double board = std::max(0.0, g_.board);
    const double total = board + 20 + 88;
    const QPointF origin((width() - total) / 2, (height() - board) / 2);
    grid_ = QRectF(origin, QSizeF(board, board));
    side_->setGeometry(int(std::lround(grid_.right() + 20)), int(std::lround(origin.y())), 88,
                       std::max(int(std::lround(board)), side_->minimumSizeHint().height()));
}

void Board48::resizeEvent(QResizeEvent*) { layoutParts(); }

void Board48::paintTile(QPainter& p, const QRectF& rect, int value, double scale, double opacity) const {
    if (!(opacity > 0)) return;
    const ThemeName scheme = PlayArt::scheme(this);
    const auto tokens = PlayArt::colours48(value, scheme);
    p.save();
    p.setOpacity(p.opacity() * opacity);
    if (scale != 1) {
        p.translate(rect.center());
        p.scale(scale, scale);
        p.translate(-rect.center());
    }
    p.fillPath(LayerRenderer::roundedRect(rect, 10, allCorners(), true), Theme::ns(tokens.fill, scheme));
    QFont f = PlayArt::font(Theme::Face::display, PlayGeometry::digits48(value), 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    p.setFont(f);
    p.setPen(Theme::ns(tokens.ink, scheme));
    p.drawText(rect, Qt::AlignCenter, QString::number(value));
    p.restore();
}

void Board48::paintEvent(QPaintEvent*) {
    // Too small a box for a cell: nothing to draw.
    if (!(g_.cell > 0)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = PlayArt::scheme(this);
    PlayArt::paintWell(p, grid_, TileEnvironment::ink(this).resolve(scheme));
    p.setClipPath(PlayArt::wellShape(grid_));
    p.translate(grid_.topLeft());
    const QColor empty = TokenStyle::resolved(QStringLiteral("wash-1"), scheme);
    for (int i = 0; i < 16; ++i)
        p.fillPath(LayerRenderer::roundedRect(QRectF(cornerOf(i / 4, i % 4), QSizeF(g_.cell, g_.cell)), 10, allCorners(), true),
                   empty);
    const double now = FrameClock::shared().now();
    for (const auto& t : tile_.gone48()) {
        const auto m = goneMotions_.constFind(t.id);
        const Shown s = m != goneMotions_.cend() ? shownAt(*m, now) : Shown{QRectF(cornerOf(t.r, t.c), QSizeF(g_.cell, g_.cell))};
        paintTile(p, s.rect, t.v, s.scale, s.opacity);
    }
    for (const auto& t : tile_.board48().tiles) {
        const auto m = motions_.constFind(t.id);
        const Shown s = m != motions_.cend() ? shownAt(*m, now) : Shown{QRectF(cornerOf(t.r, t.c), QSizeF(g_.cell, g_.cell))};
        paintTile(p, s.rect, t.v, s.scale, s.opacity);
    }
}

} // namespace vetra
