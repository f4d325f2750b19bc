#include "VetraNative/Wellbeing/Views/WellbeingTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace vetra {

namespace wellbeingtiledetail {

constexpr double kSplashSeconds = 1.24;
constexpr double kPi = std::numbers::pi;

struct NudgeLook {
    Nudge nudge;
    const char* label;
    const char* symbol;
};
constexpr NudgeLook kNudges[] = {{Nudge::water, "Water", "drop.fill"},
                                 {Nudge::stand, "Stand", "figure.stand"},
                                 {Nudge::eyes, "Eyes", "eye.fill"}};

double ease(double u) {
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

// A spring's way back to rest: 1 at the start, settling at 0.
double settle(double seconds, double response, double damping) {
    const double omega = 2 * kPi / response;
    return std::exp(-damping * omega * seconds) * std::cos(omega * std::sqrt(1 - damping * damping) * seconds);
}

// The splash, `t` seconds in: the wave's height, its phase, the glass's squash and the "+1".
struct Slosh {
    double amp = 1.5, phase = 0, scale = 1, plus = 0;
};
Slosh sloshAt(double t) {
    Slosh s;
    s.amp = t < 0.14 ? 1.5 + 5.5 * ease(t / 0.14) : 1.5 + 5.5 * settle(t - 0.14, 0.9, 0.5);
    s.phase = 4 * kPi * std::clamp(t / kSplashSeconds, 0.0, 1.0);
    if (t < 0.08) s.scale = 1 - 0.06 * ease(t / 0.08);
    else if (t < 0.22) s.scale = 0.94 + 0.11 * ease((t - 0.08) / 0.14);
    else s.scale = 1 + 0.05 * settle(t - 0.22, 0.38, 0.45);
    s.plus = t < 0.8 ? std::max(0.001, t / 0.8) : 0;
    return s;
}

QPainterPath glassShape(const QRectF& r) {
    const double t = 0.12 * r.width();
    QPainterPath p;
    p.moveTo(r.left(), r.top());
    p.lineTo(r.right(), r.top());
    p.lineTo(r.right() - t, r.bottom() - 12);
    p.quadTo(r.right() - t - 1, r.bottom(), r.right() - t - 12, r.bottom());
    p.lineTo(r.left() + t + 12, r.bottom());
    p.quadTo(r.left() + t + 1, r.bottom(), r.left() + t, r.bottom() - 12);
    p.closeSubpath();
    return p;
}

QPainterPath wave(const QRectF& r, double amp, double phase) {
    QPainterPath p;
    p.moveTo(r.left(), r.bottom());
    for (double x = 0; x <= r.width() + 0.01; x += 2)
        p.lineTo(r.left() + x, r.top() + 8 + std::sin(x / r.width() * kPi * 2.4 + phase) * amp);
    p.lineTo(r.right(), r.bottom());
    p.closeSubpath();
    return p;
}

QColor inkAt(const QColor& ink, double opacity) {
    QColor c = ink;
    c.setAlphaF(ink.alphaF() * opacity);
    return c;
}

// A section head of the settings: symbol, title and its switch.
QWidget* settingHead(const QString& title, const QString& symbol, bool on, std::function<void(bool)> set,
                     QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    struct Glyph : QWidget {
        QString symbol;
        Glyph(const QString& s, QWidget* p) : QWidget(p), symbol(s) { setFixedSize(13, 13); }
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            SymbolIcons::paint(p, QRectF(rect()), symbol, TokenStyle::resolved(QStringLiteral("ink"), tileScheme(this)));
        }
    };
    h->addWidget(new Glyph(symbol, row));
    h->addWidget(new StatusText(title, Theme::Face::text, 14, 600, QStringLiteral("ink"), row), 1);
    h->addSpacing(8);
    h->addWidget(new PindleToggle(title, [on] { return on; }, std::move(set), row));
    return row;
}

// A labelled row of the settings, indented under its head: the label whole on the left,
// the control at its own size on the right, at least 8 points apart. When both do not fit
// on one line (four interval pills in a narrow tile) the control goes under the label.
class SettingLine : public QWidget {
public:
    static constexpr int indent = 21, gap = 8, under = 4;
    SettingLine(const QString& label, QWidget* content, QWidget* parent)
        : QWidget(parent), label_(new StatusText(label, Theme::Face::text, 13, 500, QStringLiteral("muted-deep"), this)),
          content_(content) {
        content_->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QSize l = label_->sizeHint(), c = content_->sizeHint();
        return oneLine(width) ? std::max(l.height(), c.height()) : l.height() + under + c.height();
    }
    QSize sizeHint() const override {
        const QSize l = label_->sizeHint(), c = content_->sizeHint();
        return {indent + l.width() + gap + c.width(), std::max(l.height(), c.height())};
    }
    QSize minimumSizeHint() const override {
        return {indent + std::max(label_->sizeHint().width(), content_->sizeHint().width()), sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const QSize l = label_->sizeHint(), c = content_->sizeHint();
        if (oneLine(width())) {
            const int h = height();
            label_->setGeometry(indent, (h - l.height()) / 2, l.width(), l.height());
            content_->setGeometry(width() - c.width(), (h - c.height()) / 2, c.width(), c.height());
        } else {
            label_->setGeometry(indent, 0, l.width(), l.height());
            content_->setGeometry(std::max(indent, width() - c.width()), l.height() + under, c.width(), c.height());
        }
    }

private:
    bool oneLine(int width) const {
        return indent + label_->sizeHint().width() + gap + content_->sizeHint().width() <= width;
    }
    StatusText* label_;
    QWidget* content_;
};

QWidget* settingLine(const QString& label, QWidget* content, QWidget* parent) {
    return new SettingLine(label, content, parent);
}

QWidget* settingRule(QWidget* parent) {
    struct Rule : QWidget {
        explicit Rule(QWidget* p) : QWidget(p) { setFixedHeight(5); }
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(QRectF(0, 2, width(), 1), TokenStyle::resolved(QStringLiteral("hairline"), tileScheme(this)));
        }
    };
    return new Rule(parent);
}

// A value between a minus and a plus, each step once per click.
QWidget* valueStepper(const QString& text, bool minus, bool plus, std::function<void(int)> step, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* less = new IconButton(QStringLiteral("minus"), QStringLiteral("Less"), false, 24, std::nullopt, [step] { step(-1); }, row);
    less->setEnabled(minus);
    h->addWidget(less);
    auto* value = new StatusText(text, Theme::Face::figures, 13, 600, QStringLiteral("ink"), row);
    value->setMinimumWidth(70);
    h->addWidget(value);
    auto* more = new IconButton(QStringLiteral("plus"), QStringLiteral("More"), false, 24, std::nullopt, [step] { step(1); }, row);
    more->setEnabled(plus);
    h->addWidget(more);
    return row;
}

QWidget* minutePills(const QList<int>& choices, int current, std::function<void(int)> pick, QWidget* parent) {
    QList<SegmentOption> options;
    for (int m : choices) options << SegmentOption{QString::number(m), QString::number(m) + QLatin1Char('m')};
    return new SegmentedPills(options, QString::number(current), true,
                              [pick](const QString& v) { pick(v.toInt()); }, parent);
}

} // namespace wellbeingtiledetail

using namespace wellbeingtiledetail;

// ---- FillingGlass ----------------------------------------------------------------------

FillingGlass::FillingGlass(double level, int glasses, int goal, std::function<void()> add, QWidget* parent)
    : QAbstractButton(parent), level_(std::clamp(level, 0.0, 1.0)), glasses_(glasses), goal_(goal) {
    setFixedWidth(88);
    setMinimumHeight(120);
    setMaximumHeight(200);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Add a glass"));
    setAccessibleName(QStringLiteral("Add a glass of water"));
    setAccessibleDescription(QStringLiteral("%1 of %2 glasses").arg(glasses).arg(goal));
    press_ = new PressStyle(this);
    level_tween_ = new KitTween(this, level_);
    splash_ = new KitTween(this, 1);
    if (add) connect(this, &QAbstractButton::clicked, this, [add] { add(); });
}

void FillingGlass::splash() {
    splash_->set(0);
    splash_->animate(1, MotionCurve{MotionCurve::Kind::linear, 0, 1, kSplashSeconds});
}

void FillingGlass::riseFrom(double from) {
    level_tween_->set(std::clamp(from, 0.0, 1.0));
    const MotionCurve spring{MotionCurve::Kind::spring, 0.6, 0.58, 0};
    level_tween_->animate(level_, ThemeController::shared().reduceMotion() ? Motion::fade() : spring);
}

double FillingGlass::levelShown() const { return level_tween_->value(); }
bool FillingGlass::splashing() const { return splash_->moving(); }

double FillingGlass::waterTop(double level, double height) { return level <= 0 ? height + 8 : height * (1 - level) - 6; }

QList<QLineF> FillingGlass::marks(int goal, const QRectF& r) {
    QList<QLineF> out;
    if (goal < 2 || goal > 16) return out;
    const double t = 0.12 * r.width();
    for (int i = 1; i < goal; ++i) {
        const double y = r.bottom() - r.height() * i / goal;
        const double x = r.right() - t * (y - r.top()) / r.height();
        out << QLineF(x - 11, y, x - 5, y);
    }
    return out;
}

void FillingGlass::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    press_->apply(p, QRectF(rect()));
    const ThemeName scheme = tileScheme(this);
    const QColor ink = TileEnvironment::ink(this).resolve(scheme);
    const Slosh s = splash_->moving() ? sloshAt(splash_->value() * kSplashSeconds) : Slosh{};
    const double w = width(), h = height();
    // Squashed about the bottom centre while it splashes.
    p.translate(w / 2, h);
    p.scale(2 - s.scale, s.scale);
    p.translate(-w / 2, -h);
    const QRectF box(0, 0, w, h);
    const QPainterPath glass = glassShape(box);
    p.fillPath(glass, inkAt(TokenStyle::resolved(QStringLiteral("raised"), scheme), 0.72));

    const double top = waterTop(levelShown(), h);
    const QRectF water(0, top, w, h + 24);
    const QPainterPath front = wave(water, s.amp, s.phase).translated(0, 3).intersected(glass);
    p.save();
    p.setClipPath(glass);
    p.fillPath(wave(water, s.amp * 0.8, s.phase + 2.2), inkAt(ink, 0.24));
    p.fillPath(front, inkAt(ink, 0.8));
    p.restore();

    QPen tick(inkAt(ink, 0.18), 1.5);
    tick.setCapStyle(Qt::RoundCap);
    p.setPen(tick);
    for (const QLineF& m : marks(goal_, box)) p.drawLine(m);

    // The count, in the tile's ink, and again in "on-accent" where the water covers it.
    QFont count = Theme::font(Theme::Face::display, 40, 600);
    count.setLetterSpacing(QFont::AbsoluteSpacing, -1.6 * spec(Theme::skin()).fonts.tracking);
    const QRectF countArea(10, 34, w - 20, h - 34);
    const QString digits = QString::number(glasses_);
    // Shrunk to fit, down to 0.6 of its size, about the middle of its area.
    const double fit = std::clamp(countArea.width() / std::max(1.0, QFontMetricsF(count).horizontalAdvance(digits)), 0.6, 1.0);
    const auto drawCount = [&](const QColor& colour) {
        p.save();
        p.translate(countArea.center());
        p.scale(fit, fit);
        p.translate(-countArea.center());
        p.setFont(count);
        p.setPen(colour);
        p.drawText(countArea, Qt::AlignCenter, digits);
        p.restore();
    };
    drawCount(ink);
    p.save();
    p.setClipPath(front);
    drawCount(TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
    p.restore();

    QPainterPath shine;
    shine.addRoundedRect(QRectF(11, h * 0.12, 4, h * 0.4), 2, 2);
    p.fillPath(shine, QColor::fromRgbF(1, 1, 1, 0.38));
    p.setPen(QPen(inkAt(ink, 0.3), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glass);

    if (s.plus > 0) {
        p.setOpacity(p.opacity() * (1 - 0.9 * std::abs(2 * s.plus - 1)));
        p.setFont(Theme::font(Theme::Face::display, 15, 600));
        p.setPen(ink);
        p.drawText(QRectF(0, h * 0.12 - 26 * s.plus, w, 20), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("+1"));
    }
}

// ---- NudgeRow -----------------------------------------------------------------------------

NudgeRow::NudgeRow(const QString& label, const QString& symbol, const QString& when, bool on,
                   std::function<void()> toggle, const TileContext& ctx, QWidget* parent)
    : QAbstractButton(parent), label_(label), symbol_(symbol), when_(when), on_(on), ctx_(ctx) {
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(on ? label + QStringLiteral(" nudge on. Click to switch it off")
                  : label + QStringLiteral(" nudge off. Click to switch it on"));
    setAccessibleName(label + QStringLiteral(" nudge"));
    setAccessibleDescription(on ? QStringLiteral("On, next ") + when : QStringLiteral("Off"));
    press_ = new PressStyle(this);
    hover_ = new KitTween(this, 0);
    if (toggle) connect(this, &QAbstractButton::clicked, this, [toggle] { toggle(); });
}

void NudgeRow::enterEvent(QEnterEvent*) {
    if (ctx_.panelOpen()) hover_->animate(1, kitMotion(Motion::snappy()));
}
void NudgeRow::leaveEvent(QEvent*) { hover_->animate(0, kitMotion(Motion::snappy())); }

void NudgeRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    press_->apply(p, QRectF(rect()));
    const ThemeName scheme = tileScheme(this);
    if (const double shown = hover_->value(); shown > 0.001) {
        QPainterPath wash;
        wash.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(wash, inkAt(TokenStyle::resolved(QStringLiteral("veil"), scheme), std::clamp(shown, 0.0, 1.0)));
    }
    const QRectF disc(3, (height() - 18) / 2.0, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? TileEnvironment::ink(this).resolve(scheme) : TokenStyle::resolved(QStringLiteral("wash-2"), scheme));
    p.drawEllipse(disc);
    SymbolIcons::paint(p, disc.adjusted(4.5, 4.5, -4.5, -4.5), symbol_,
                       TokenStyle::resolved(on_ ? QStringLiteral("on-accent") : QStringLiteral("muted-deep"), scheme));
    p.setFont(Theme::font(Theme::Face::text, 12, 600));
    p.setPen(TokenStyle::resolved(on_ ? QStringLiteral("ink") : QStringLiteral("muted-deep"), scheme));
    p.drawText(QRectF(disc.right() + 7, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    p.setFont(Theme::font(Theme::Face::figures, 12, 500));
    p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    p.drawText(QRectF(0, 0, width() - 3, height()), Qt::AlignRight | Qt::AlignVCenter, when_);
}

// ---- WellbeingBody ---------------------------------------------------------------------------

WellbeingBody::WellbeingBody(WellbeingTile& tile, WellbeingService& service, TileContext& ctx, QWidget* parent)
    : QWidget(parent), tile_(tile), service_(service), ctx_(ctx) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    addsShown_ = tile.adds();
    connect(&service_, &WellbeingService::changed, this, &WellbeingBody::rebuild);
    connect(&tile_, &WellbeingTile::changed, this, &WellbeingBody::rebuild);
    rebuild();
}

QWidget* WellbeingBody::waterFace() {
    const WellbeingSettings& s = service_.settings();
    const int glasses = service_.log().glasses;
    const int goal = s.goal;
    const int left = std::max(0, goal - glasses);
    const WaterUnit unit = s.unit == WaterUnit::oz ? WaterUnit::oz : WaterUnit::ml;
    auto* face = new QWidget(this);
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const double level = Water::progress(glasses, goal);
    auto* glass = new FillingGlass(level, glasses, goal, [t = &tile_] { t->addGlass(); }, face);
    // The level springs from where it stood; a glass added here also splashes.
    if (levelShown_ >= 0 && levelShown_ != level) glass->riseFrom(levelShown_);
    if (tile_.adds() != addsShown_) glass->splash();
    addsShown_ = tile_.adds();
    levelShown_ = level;
    row->addWidget(glass, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* headline = new QHBoxLayout;
    headline->setSpacing(6);
    if (left == 0) {
        struct Check : QWidget {
            explicit Check(QWidget* p) : QWidget(p) { setFixedSize(16, 16); }
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                p.setRenderHint(QPainter::Antialiasing);
                SymbolIcons::paint(p, QRectF(rect()), QStringLiteral("checkmark.circle.fill"),
                                   TileEnvironment::ink(this).resolve(tileScheme(this)));
            }
        };
        headline->addWidget(new Check(face));
    }
    const QString head = left == 0      ? QStringLiteral("Goal met")
                         : glasses == 0 ? QStringLiteral("First glass?")
                                        : QStringLiteral("%1 to go").arg(left);
    headline->addWidget(new StatusText(head, Theme::Face::display, 18, 600, QStringLiteral("ink"), face), 1);
    texts->addLayout(headline);
    texts->addSpacing(2);
    const QString amount =
        glasses > 0 ? QStringLiteral("%1 of %2 glasses \u00B7 ").arg(glasses).arg(goal) + Water::amount(glasses, unit)
                    : QStringLiteral("%1 glasses \u00B7 ").arg(goal) + Water::amount(goal, unit) + QStringLiteral(" a day");
    texts->addWidget(new StatusText(amount, Theme::Face::figures, 13, 400, QStringLiteral("muted-deep"), face));
    lines_ = {head, amount};
    const int streak = service_.streak();
    if (streak >= 2) {
        texts->addSpacing(6);
        struct Flame : QWidget {
            QString text;
            Flame(const QString& t, QWidget* p) : QWidget(p), text(t) { setFixedHeight(16); }
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                p.setRenderHint(QPainter::Antialiasing);
                const QColor ink = TileEnvironment::ink(this).resolve(tileScheme(this));
                SymbolIcons::paint(p, QRectF(0, 2.5, 11, 11), QStringLiteral("flame.fill"), ink);
                p.setFont(Theme::font(Theme::Face::figures, 12, 600));
                p.setPen(ink);
                p.drawText(QRectF(15, 0, width() - 15, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        };
        const QString line = QStringLiteral("%1 days in a row").arg(streak);
        texts->addWidget(new Flame(line, face));
        lines_ << line;
    }
    texts->addSpacing(10);
    texts->addStretch(1);

    // The nudge list.
    auto* heading = new StatusText(QStringLiteral("Next"), Theme::Face::text, 12, 600, QStringLiteral("muted-deep"), face);
    texts->addWidget(heading);
    texts->addSpacing(2);
    const double now = Clock::now();
    const LocalCal cal = LocalCal::current();
    WellbeingService* svc = &service_;
    for (const NudgeLook& look : kNudges) {
        const Nudge n = look.nudge;
        const bool on = s.started && s.on(n);
        const auto it = service_.due().find(n);
        const QString when = !on ? QStringLiteral("Off")
                                 : WellbeingTile::dueText(it != service_.due().end() ? std::optional<double>(it->second)
                                                                                      : std::nullopt,
                                                          now, cal);
        texts->addWidget(new NudgeRow(QString::fromLatin1(look.label), QString::fromLatin1(look.symbol), when, on,
                                      [svc, n] {
                                          svc->update([n](WellbeingSettings& st) {
                                              if (n == Nudge::water) st.water = !st.water;
                                              if (n == Nudge::stand) st.stand = !st.stand;
                                              if (n == Nudge::eyes) st.eyes = !st.eyes;
                                          });
                                      },
                                      ctx_, face));
        texts->addSpacing(2);
        lines_ << QString::fromLatin1(look.label) + QStringLiteral(" ") + when;
    }
    row->addLayout(texts, 1);
    face->setMaximumHeight(200);
    return face;
}

QWidget* WellbeingBody::settingsView() {
    const WellbeingSettings& s = service_.settings();
    WellbeingService* svc = &service_;
    auto* view = new TileScroll(10, this);
    const auto change = [svc](std::function<void(WellbeingSettings&)> f) { svc->update(f); };
    view->addRow(settingHead(QStringLiteral("Water"), QStringLiteral("drop.fill"), s.water,
                             [change](bool on) { change([on](WellbeingSettings& st) { st.water = on; }); }, view));
    view->addRow(settingLine(QStringLiteral("Goal"),
                             valueStepper(QStringLiteral("%1 glasses").arg(s.goal), s.goal > 1, s.goal < 16,
                                          [change](int d) {
                                              change([d](WellbeingSettings& st) { st.goal = std::clamp(st.goal + d, 1, 16); });
                                          },
                                          nullptr),
                             view));
    const QList<SegmentOption> units{{QStringLiteral("glasses"), QStringLiteral("Glasses")},
                                     {QStringLiteral("ml"), QStringLiteral("ml")},
                                     {QStringLiteral("oz"), QStringLiteral("oz")}};
    view->addRow(settingLine(QStringLiteral("Unit"),
                             new SegmentedPills(units, rawValue(s.unit), true,
                                                [change](const QString& v) {
                                                    if (const auto u = parseWaterUnit(v))
                                                        change([u](WellbeingSettings& st) { st.unit = *u; });
                                                }),
                             view));
    view->addRow(settingLine(QStringLiteral("Every"),
                             minutePills({30, 45, 60, 90}, s.waterEvery,
                                         [change](int m) { change([m](WellbeingSettings& st) { st.waterEvery = m; }); },
                                         nullptr),
                             view));
    view->addRow(settingRule(view));
    view->addRow(settingHead(QStringLiteral("Stand and stretch"), QStringLiteral("figure.stand"), s.stand,
                             [change](bool on) { change([on](WellbeingSettings& st) { st.stand = on; }); }, view));
    view->addRow(settingLine(QStringLiteral("Every"),
                             minutePills({30, 45, 50, 60}, s.standEvery,
                                         [change](int m) { change([m](WellbeingSettings& st) { st.standEvery = m; }); },
                                         nullptr),
                             view));
    view->addRow(settingRule(view));
    view->addRow(settingHead(QStringLiteral("Eyes, 20-20-20"), QStringLiteral("eye.fill"), s.eyes,
                             [change](bool on) { change([on](WellbeingSettings& st) { st.eyes = on; }); }, view));
    view->addRow(settingLine(QStringLiteral("Every"),
                             minutePills({20, 30, 45}, s.eyesEvery,
                                         [change](int m) { change([m](WellbeingSettings& st) { st.eyesEvery = m; }); },
                                         nullptr),
                             view));
    view->addRow(settingRule(view));
    view->addRow(settingHead(QStringLiteral("Active hours"), QStringLiteral("clock.fill"), true, {}, view));
    view->rows().last()->findChild<PindleToggle*>()->hide(); // a heading, not a switch
    const int from = s.fromHour(), to = s.toHour();
    view->addRow(settingLine(QStringLiteral("From"),
                             valueStepper(TimeTool::alarmClock(from, 0), from > 0, from < to - 1,
                                          [change](int d) {
                                              change([d](WellbeingSettings& st) { st.setHours(st.fromHour() + d, st.toHour()); });
                                          },
                                          nullptr),
                             view));
    view->addRow(settingLine(QStringLiteral("Until"),
                             valueStepper(TimeTool::alarmClock(to, 0), from + 1 < to, to < 23,
                                          [change](int d) {
                                              change([d](WellbeingSettings& st) { st.setHours(st.fromHour(), st.toHour() + d); });
                                          },
                                          nullptr),
                             view));
    auto* note = new StatusText(QStringLiteral("Quiet in focus mode, and while you are away from the computer."),
                                Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), view);
    note->setMaxLines(3);
    view->addRow(note);
    lines_ = {QStringLiteral("settings")};
    return view;
}

void WellbeingBody::rebuild() {
    const Face was = face_;
    QWidget* next = nullptr;
    if (!service_.settings().started) {
        face_ = Face::start;
        lines_.clear();
        next = new EmptyState(QStringLiteral("Water, a stretch and rested eyes, nudged gently on the pill while you work."),
                                  QStringLiteral("happy"), false,
                                  EmptyState::Action{QStringLiteral("Start"), [t = &tile_] { t->start(); }},
                                  TileGlyph::ofSymbol(QStringLiteral("drop.fill")), this);
    } else if (tile_.editing()) {
        face_ = Face::settings;
        next = settingsView();
    } else {
        face_ = Face::water;
        next = waterFace();
    }
    // The water face keeps to its height at the top; the settings list takes the whole body.
    const bool whole = face_ == Face::settings;
    replaceFace(column_, content_, next, whole ? 1 : 0, whole ? Qt::Alignment() : Qt::AlignTop);
    // A new face comes in with the kit's insertion.
    if (was != face_ && isVisible()) AgentMotion::play(content_, AgentMotion::cardAway(), true);
}

// ---- WellbeingTile ---------------------------------------------------------------------------

WellbeingTile::WellbeingTile(WellbeingService* service)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("wellbeing")).value_or(TileSpec{})),
      service_(service) {
    undoWindow_.setSingleShot(true);
    undoWindow_.setInterval(6000);
    connect(&undoWindow_, &QTimer::timeout, this, [this] { setUndoable(false); });
    connect(service_, &WellbeingService::changed, this, &WellbeingTile::changed);
}

std::shared_ptr<Tile> WellbeingTile::make(WellbeingService& service) {
    return std::make_shared<WellbeingTile>(&service);
}

TileGlyph WellbeingTile::glyph() const { return TileGlyph::ofSymbol(QStringLiteral("drop.fill")); }

QWidget* WellbeingTile::body(TileContext& ctx) { return new WellbeingBody(*this, *service_, ctx); }

QWidget* WellbeingTile::actions(TileContext&) {
    // The card's head is made once: the button follows the start and the editing itself.
    auto* button = new IconButton(QStringLiteral("slider.horizontal.3"), QStringLiteral("Wellbeing settings"), false, 30,
                                  std::nullopt, [this] { setEditing(!editing_); });
    const auto follow = [this, button] {
        if (!service_->settings().started) {
            if (button->parentWidget()) button->hide();
            return;
        }
        button->setOn(editing_);
        button->setSymbol(editing_ ? QStringLiteral("checkmark") : QStringLiteral("slider.horizontal.3"));
        button->setAccessibleName(editing_ ? QStringLiteral("Done") : QStringLiteral("Wellbeing settings"));
        button->setToolTip(button->accessibleName());
        if (button->parentWidget()) button->show();
    };
    if (!service_->settings().started) button->hide();
    connect(this, &WellbeingTile::changed, button, follow);
    follow();
    return button;
}

QWidget* WellbeingTile::foot(TileContext&) {
    auto* foot = new QWidget;
    auto* h = new QHBoxLayout(foot);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new PindleButton(QStringLiteral("Glass"), QStringLiteral("plus"), PindleButton::Kind::primary, false,
                                  [this] { addGlass(); }, foot));
    h->addStretch(1);
    auto* back = new PindleButton(QStringLiteral("Undo"), QString(), PindleButton::Kind::ghost, true, [this] { undo(); }, foot);
    back->setToolTip(QStringLiteral("Take back the last glass"));
    h->addWidget(back);
    // Made once with the card: it follows the start, the editing and the undo window itself.
    const auto follow = [this, foot, back] {
        back->setVisible(undoable_);
        const bool shown = service_->settings().started && !editing_;
        if (!shown) foot->hide();
        else if (foot->parentWidget()) foot->show();
    };
    connect(this, &WellbeingTile::changed, foot, follow);
    back->setVisible(false);
    if (!service_->settings().started || editing_) foot->hide();
    return foot;
}

void WellbeingTile::panelClosed(TileContext&) {
    setEditing(false);
    setUndoable(false);
}

void WellbeingTile::setEditing(bool on) {
    if (on == editing_) return;
    editing_ = on;
    emit changed();
}

void WellbeingTile::start() {
    service_->update([](WellbeingSettings& s) { s.started = true; });
}

void WellbeingTile::addGlass() {
    ++adds_;
    service_->addGlass(1);
    setUndoable(true);
}

void WellbeingTile::undo() {
    service_->addGlass(-1);
    setUndoable(false);
}

void WellbeingTile::setUndoable(bool on) {
    undoWindow_.stop();
    if (on != undoable_) {
        undoable_ = on;
        emit changed();
    }
    if (on) undoWindow_.start();
}

QString WellbeingTile::dueText(std::optional<double> due, double now, const LocalCal& cal) {
    if (!due) return QStringLiteral("later");
    const qint64 m = qint64(std::ceil((*due - now) / 60000.0));
    if (m < 1) return QStringLiteral("now");
    if (m <= 59) return QStringLiteral("in %1 min").arg(m);
    if (m <= 179) {
        const qint64 h = m / 60, r = m % 60;
        return r == 0 ? QStringLiteral("in %1 h").arg(h) : QStringLiteral("in %1 h %2 min").arg(h).arg(r);
    }
    // The 12-hour clock without its suffix: 0 and 12 both read 12.
    const LocalCal::Parts parts = cal.parts(*due);
    const qint64 hour12 = parts.hour % 12 == 0 ? 12 : parts.hour % 12;
    return QStringLiteral("at %1:%2").arg(hour12).arg(parts.minute, 2, 10, QLatin1Char('0'));
}

} // namespace vetra
