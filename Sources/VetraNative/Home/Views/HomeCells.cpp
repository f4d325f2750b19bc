#include "VetraNative/Home/Views/HomeCells.h"

#include "VetraCore/Home/HomeCardRules.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Panel/Kit/AnswerGuard.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/HoldToConfirm.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Kit/TextMeasure.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vetra {

namespace {

constexpr double cellRadius = 16;

} // namespace

KeptEndText::KeptEndText(const QString& text, const QFont& font, int lines, QWidget* parent)
    : QWidget(parent), text_(text), lines_(lines) {
    setFont(font);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QStringList KeptEndText::shownLines() const { return TextMeasure::keptEnd(font(), text_, std::max(10, width()), lines_); }

QSize KeptEndText::sizeHint() const { return {200, heightForWidth(200)}; }

int KeptEndText::heightForWidth(int width) const {
    const qsizetype n = TextMeasure::keptEnd(font(), text_, std::max(10, width), lines_).size();
    return int(std::ceil(std::max<qsizetype>(n, 1) * QFontMetricsF(font()).lineSpacing()));
}

void KeptEndText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(Theme::ns(QStringLiteral("ink")));
    const double lineH = QFontMetricsF(font()).lineSpacing();
    double y = 0;
    for (const QString& line : shownLines()) {
        p.drawText(QRectF(0, y, width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineH;
    }
}

namespace {
constexpr double inset = 8;

QPainterPath cellShape(const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, cellRadius, cellRadius);
    return path;
}

// Text cut to the width with an ellipsis, one line.
void drawLine(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& colour) {
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width()));
}

// The paint cache's key of a cell: its kind, size, look and everything it shows.
QString cellKey(const QString& kind, const QRectF& r, ThemeName scheme, const TokenStyle& ink, const QStringList& shown) {
    return kind + QStringLiteral("|%1x%2|%3|%4|%5|").arg(r.width()).arg(r.height()).arg(int(scheme)).arg(int(Theme::skin())).arg(int(Theme::style())) +
           ink.token + u'|' + shown.join(QChar(0x1f));
}

} // namespace

// --- device cell ------------------------------------------------------------------------------

HomeCellButton::HomeCellButton(double height, const QString& accessibleName, std::function<void()> tap, QWidget* parent)
    : QAbstractButton(parent), press_(new PressStyle(this)) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(height));
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibleName);
    connect(this, &QAbstractButton::clicked, this, [tap = std::move(tap)] {
        if (tap) tap();
    });
}

void HomeCellButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    press_->apply(p, r);
    paintCell(p, r, tileScheme(this), TileEnvironment::ink(this));
}

DeviceCell::DeviceCell(const Device& device, bool on, bool waiting, std::function<void()> toggle, QWidget* parent)
    : HomeCellButton(height,
                     device.name + (on ? QStringLiteral(", on") : QStringLiteral(", off")) +
                         (waiting ? QStringLiteral(", waiting for approval") : QString()),
                     std::move(toggle), parent),
      device_(device), on_(on), waiting_(waiting), onTween_(new KitTween(this, on ? 1 : 0)),
      waitTween_(new KitTween(this, waiting ? 1 : 0)) {
    // A toggle to assistive technology, checked while the device is on.
    setCheckable(true);
    setChecked(on);
    setAccessibleDescription(subLine());
}

// The cell is made anew for every change of its device: a press asks for the switch and
// leaves the check as the card shows it until the card says otherwise.
void DeviceCell::nextCheckState() {}

void DeviceCell::carry(double wasOn, double wasWaiting) {
    const MotionCurve& curve = kitMotion(Motion::snappy());
    const auto move = [&](KitTween* tween, double from, bool to) {
        const double target = to ? 1 : 0;
        if (std::abs(from - target) < 1e-3) return;
        tween->set(from);
        tween->animate(target, curve);
    };
    move(onTween_, wasOn, on_);
    move(waitTween_, wasWaiting, waiting_);
}

double DeviceCell::onShown() const { return onTween_->value(); }
double DeviceCell::waitingShown() const { return waitTween_->value(); }

QString DeviceCell::symbol(const Device& device, bool on) {
    static const JSRe heater(QStringLiteral("geyser|water_heater|heater"));
    if (heater.test((device.id + u' ' + device.name).toLower()))
        return on ? QStringLiteral("heater.vertical.fill") : QStringLiteral("heater.vertical");
    switch (device.kind) {
    case DeviceKind::light: return on ? QStringLiteral("lightbulb.fill") : QStringLiteral("lightbulb");
    case DeviceKind::climate:
        return on ? QStringLiteral("air.conditioner.horizontal.fill") : QStringLiteral("air.conditioner.horizontal");
    case DeviceKind::cover: return on ? QStringLiteral("blinds.vertical.open") : QStringLiteral("blinds.vertical.closed");
    case DeviceKind::media: return on ? QStringLiteral("tv.fill") : QStringLiteral("tv");
    case DeviceKind::fan: return on ? QStringLiteral("fan.fill") : QStringLiteral("fan");
    case DeviceKind::switch_:
    case DeviceKind::sensor: break;
    }
    return on ? QStringLiteral("powerplug.fill") : QStringLiteral("powerplug");
}

QString DeviceCell::subLine() const { return HomeCardRules::sub(device_, on_, waiting_); }

QSize DeviceCell::sizeHint() const { return QSize(160, int(height)); }

void DeviceCell::paintCell(QPainter& p, const QRectF& r, ThemeName scheme, const TokenStyle& ink) {
    // On its way between looks it is drawn afresh each frame; at rest its picture is kept.
    if (onTween_->moving() || waitTween_->moving()) {
        paintLook(p, r, scheme, ink, onTween_->value(), waitTween_->value());
        return;
    }
    const QString sub = subLine();
    // A cell looks the same frame after frame: its picture is kept, keyed by all it shows.
    const QString key = cellKey(QStringLiteral("home-cell"), r, scheme, ink,
                                {on_ ? QStringLiteral("on") : QStringLiteral("off"),
                                 waiting_ ? QStringLiteral("waiting") : QString(), device_.name, sub, symbol(device_, on_)});
    // Only a cell that is on casts a shadow beyond itself.
    const QRectF bounds = on_ ? r.adjusted(-12, -12, 12, 12) : r;
    PaintCache::paint(p, bounds, key, [&](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        paintLook(q, r, scheme, ink, on_ ? 1 : 0, waiting_ ? 1 : 0);
    });
}

void DeviceCell::paintLook(QPainter& q, const QRectF& r, ThemeName scheme, const TokenStyle& ink, double on,
                           double waiting) {
    const double o = std::clamp(on, 0.0, 1.0);
    const double w = std::clamp(waiting, 0.0, 1.0);
    const QPainterPath shape = cellShape(r);
    if (o > 0) {
        q.save();
        q.setOpacity(q.opacity() * o);
        paintThemeShadow(q, shape, QStringLiteral("sh-near"), scheme);
        q.restore();
    }
    q.fillPath(shape, mixColour(Theme::ns(QStringLiteral("veil"), scheme), Theme::ns(QStringLiteral("raised"), scheme), o));
    const QRectF disc(inset, (r.height() - 28) / 2, 28, 28);
    q.setPen(Qt::NoPen);
    q.setBrush(mixColour(Theme::ns(QStringLiteral("wash-1"), scheme), ink.resolve(scheme), o));
    q.drawEllipse(disc);
    // The symbol is replaced half way, as its colour turns.
    SymbolIcons::paint(q, disc.adjusted(7.5, 7.5, -7.5, -7.5), symbol(device_, o >= 0.5),
                       mixColour(Theme::ns(QStringLiteral("muted-deep"), scheme), Theme::ns(QStringLiteral("on-accent"), scheme), o));
    const double x = disc.right() + 8;
    const double width = r.width() - x - inset;
    drawLine(q, QRectF(x, r.height() / 2 - 16, width, 17), device_.name, Theme::font(Theme::Face::text, 13, 600),
             Theme::ns(QStringLiteral("ink"), scheme));
    const QColor subInk = mixColour(Theme::ns(QStringLiteral("muted-deep"), scheme), Theme::ns(QStringLiteral("ink-pink"), scheme), w);
    if (w > 0) {
        // The clock comes and goes with the insertion: a fade, and a growth from 0.9 where the
        // panel moves at full motion.
        const double scale = AgentMotion::cardTransition() == AgentMotion::Transition::opacityScale ? 0.9 + 0.1 * w : 1.0;
        const QRectF clock(x, r.height() / 2 + 3.5, 9, 9);
        q.save();
        q.setOpacity(q.opacity() * w);
        q.translate(clock.center());
        q.scale(scale, scale);
        q.translate(-clock.center());
        SymbolIcons::paint(q, clock, QStringLiteral("clock.fill"), subInk);
        q.restore();
    }
    const double sx = x + 13 * w;
    drawLine(q, QRectF(sx, r.height() / 2 + 1, r.width() - sx - inset, 15), subLine(), Theme::font(Theme::Face::text, 12, 500),
             subInk);
}

// --- scene cell -------------------------------------------------------------------------------

SceneCell::SceneCell(const SceneOption& scene, std::function<void()> run, QWidget* parent)
    : HomeCellButton(46, QStringLiteral("Run ") + scene.name, std::move(run), parent), scene_(scene) {}

QString SceneCell::symbol(const QString& name) {
    const QString n = name.toLower();
    const auto any = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (n.contains(QLatin1String(w))) return true;
        return false;
    };
    if (any({"wake", "morning"})) return QStringLiteral("sunrise.fill");
    if (any({"leav", "away", "out"})) return QStringLiteral("figure.walk");
    if (any({"night", "sleep", "bed"})) return QStringLiteral("moon.stars.fill");
    if (any({"movie", "film", "tv"})) return QStringLiteral("film.fill");
    if (any({"home", "arriv", "back"})) return QStringLiteral("house.fill");
    return QStringLiteral("sparkles");
}

QString SceneCell::countLine(const SceneOption& scene) {
    return scene.stepCount ? QString::number(*scene.stepCount) + QStringLiteral(" steps") : QStringLiteral("Scene");
}

QSize SceneCell::sizeHint() const { return QSize(160, 46); }

void SceneCell::paintCell(QPainter& p, const QRectF& r, ThemeName scheme, const TokenStyle& ink) {
    const QString key = cellKey(QStringLiteral("home-scene"), r, scheme, ink, {scene_.name, countLine(scene_)});
    PaintCache::paint(p, r, key, [&](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing);
        q.fillPath(cellShape(r), Theme::ns(QStringLiteral("veil"), scheme));
        const QRectF badge(inset, (r.height() - 30) / 2, 30, 30);
        paintSymbolBadge(q, badge, symbol(scene_.name), ink, scheme);
        const double x = badge.right() + 10;
        const double w = r.width() - x - inset;
        drawLine(q, QRectF(x, r.height() / 2 - 16, w, 17), scene_.name, Theme::font(Theme::Face::text, 13, 600),
                 Theme::ns(QStringLiteral("ink"), scheme));
        drawLine(q, QRectF(x, r.height() / 2 + 1, w, 15), countLine(scene_), Theme::font(Theme::Face::text, 12, 500),
                 Theme::ns(QStringLiteral("muted-deep"), scheme));
    });
}

// --- step list --------------------------------------------------------------------------------

StepList::StepList(const QStringList& steps, QWidget* parent) : QWidget(parent), steps_(steps) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int StepList::heightForWidth(int width) const {
    const QFontMetricsF fm(Theme::font(Theme::Face::text, 13, 400));
    double h = 0;
    for (const QString& s : steps_) {
        const QRectF text = fm.boundingRect(QRectF(0, 0, std::max(10, width - 26), 1e6), Qt::TextWordWrap, s);
        h += std::max(18.0, text.height()) + 8;
    }
    return int(std::ceil(std::max(0.0, h - 8)));
}

QSize StepList::sizeHint() const { return QSize(300, heightForWidth(300)); }

void StepList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QFont text = Theme::font(Theme::Face::text, 13, 400);
    const QFont number = Theme::font(Theme::Face::text, 12, 600);
    const QFontMetricsF fm(text);
    const QColor ink = TileEnvironment::ink(this).resolve(scheme);
    double y = 0;
    for (qsizetype i = 0; i < steps_.size(); ++i) {
        const QRectF box = fm.boundingRect(QRectF(26, y, std::max(10, width() - 26), 1e6), Qt::TextWordWrap, steps_[i]);
        // The disc's baseline sits 4 points below its centre, level with the text's first line.
        const double discTop = y + fm.ascent() - 4 - 9;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QRectF(0, discTop, 18, 18));
        p.setFont(number);
        p.setPen(Theme::ns(QStringLiteral("on-accent"), scheme));
        p.drawText(QRectF(0, discTop, 18, 18), Qt::AlignCenter, QString::number(i + 1));
        p.setFont(text);
        p.setPen(Theme::ns(QStringLiteral("ink"), scheme));
        p.drawText(QRectF(26, y, width() - 26, box.height()), Qt::TextWordWrap, steps_[i]);
        y += std::max(18.0, box.height()) + 8;
    }
}

// --- approval ask -----------------------------------------------------------------------------

HomeAsk::HomeAsk(const Proposal& proposal, std::function<void()> approve, std::function<void()> deny, QWidget* parent)
    : QWidget(parent), proposal_(proposal) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* hand = new QLabel(this);
    const QImage icon = SymbolIcons::image(QStringLiteral("hand.raised.fill"), 12,
                                           Theme::ns(QStringLiteral("ink-pink")), devicePixelRatioF());
    hand->setPixmap(QPixmap::fromImage(icon));
    hand->setFixedSize(14, 17);
    top->addWidget(hand, 0, Qt::AlignTop);
    // What the proposal says, as every place that answers shows outside words: revealed in an
    // isolate, two lines at most whose last keeps the end, so nothing it holds is out of sight.
    description_ = new KeptEndText(Text::isolated(proposal.description), Theme::font(Theme::Face::text, 13, 600), 2, this);
    description_->setToolTip(Text::isolated(proposal.description));
    top->addWidget(description_, 1);
    column->addLayout(top);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The answers go through the one guard of every answer: they take no press as the ask
    // comes or as it moves under the pointer.
    guard_ = new AnswerGuard(this);
    deny_ = new PindleButton(QStringLiteral("Deny"), QString(), PindleButton::Kind::soft, false,
                             guard_->taking([deny = std::move(deny)] {
                                 if (deny) deny();
                             }),
                             this);
    buttons->addWidget(deny_);
    hold_ = new HoldToConfirm(QStringLiteral("Hold to approve"), holdSeconds, guard_->taking([approve = std::move(approve)] {
        if (approve) approve();
    }), this);
    hold_->setFixedWidth(170);
    buttons->addWidget(hold_);
    column->addLayout(buttons);
    guard_->guard(deny_);
    guard_->guard(hold_);
    guard_->follow(this);
    guard_->arm();
    setAccessibleName(proposal.description);
}

QWidget* cellGrid(const QList<QWidget*>& cells, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (qsizetype i = 0; i < cells.size(); ++i)
        grid->addWidget(cells[i], int(i / 2), int(i % 2));
    return box;
}

QList<QWidget*> cellRows(const QList<QWidget*>& cells) {
    QList<QWidget*> rows;
    for (qsizetype i = 0; i < cells.size(); i += 2) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(cells[i], 1);
        if (i + 1 < cells.size()) {
            line->addWidget(cells[i + 1], 1);
        } else {
            auto* empty = new QWidget(row); // keeps a lone last cell at half the width
            empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            line->addWidget(empty, 1);
        }
        rows.append(row);
    }
    return rows;
}

} // namespace vetra
