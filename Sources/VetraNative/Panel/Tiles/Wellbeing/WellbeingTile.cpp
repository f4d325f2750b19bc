#include "VetraNative/Panel/Tiles/Wellbeing/WellbeingTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Tiles/System/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace vetra {

namespace {

QString nudgeLabel(Nudge n) {
    switch (n) {
    case Nudge::water: return QStringLiteral("Water");
    case Nudge::stand: return QStringLiteral("Stand up");
    case Nudge::eyes: return QStringLiteral("Rest your eyes");
    }
    return {};
}

QString nudgeSymbol(Nudge n) {
    switch (n) {
    case Nudge::water: return QStringLiteral("drop.fill");
    case Nudge::stand: return QStringLiteral("figure.stand");
    case Nudge::eyes: return QStringLiteral("eye.fill");
    }
    return {};
}

// One row of the nudge list: symbol, name, when it is due; a click switches it on or off.
class NudgeRowView : public QAbstractButton {
public:
    NudgeRowView(Nudge n, bool on, const QString& due, std::function<void()> flip, QWidget* parent)
        : QAbstractButton(parent), nudge_(n), on_(on), due_(due) {
        setFixedHeight(28);
        setAccessibleName(nudgeLabel(n) + QStringLiteral(", ") + due);
        setToolTip(on ? QStringLiteral("Turn off") : QStringLiteral("Turn on"));
        connect(this, &QAbstractButton::clicked, this, [flip = std::move(flip)] { flip(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(QStringLiteral("veil"), scheme));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QColor ink = on_ ? TileEnvironment::ink(this).resolve(scheme) : TokenStyle::resolved(QStringLiteral("muted-deep"), scheme);
        SymbolIcons::paint(p, QRectF(12, (height() - 14) / 2.0, 14, 14), nudgeSymbol(nudge_), ink);
        p.setFont(Theme::font(Theme::Face::text, 13, 600));
        p.setPen(TokenStyle::resolved(on_ ? QStringLiteral("ink") : QStringLiteral("muted-deep"), scheme));
        p.drawText(QRectF(34, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter, nudgeLabel(nudge_));
        p.setFont(Theme::font(Theme::Face::text, 12, 500));
        p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
        p.drawText(QRectF(0, 0, width() - 14, height()), Qt::AlignRight | Qt::AlignVCenter, due_);
    }

private:
    Nudge nudge_;
    bool on_;
    QString due_;
};

// A labelled stepper: "Goal  8 glasses  − +".
QWidget* wellbeingStepper(const QString& label, const QString& value, std::function<void(int)> step, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new StatusText(label, Theme::Face::text, 13, 600, QStringLiteral("ink"), row));
    h->addStretch(1);
    h->addWidget(new StatusText(value, Theme::Face::text, 13, 500, QStringLiteral("muted-deep"), row));
    h->addWidget(new IconButton(QStringLiteral("minus"), QStringLiteral("Less"), false, 26, std::nullopt, [step] { step(-1); }, row));
    h->addWidget(new IconButton(QStringLiteral("plus"), QStringLiteral("More"), false, 26, std::nullopt, [step] { step(1); }, row));
    return row;
}

} // namespace

// ---- WaterGlass ------------------------------------------------------------------------

WaterGlass::WaterGlass(double fraction, std::function<void()> add, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), add_(std::move(add)) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Log a glass"));
    setAccessibleName(QStringLiteral("Water glass, %1 percent full").arg(int(fraction_ * 100)));
}

void WaterGlass::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QColor ink = TileEnvironment::ink(this).resolve(scheme);
    // A tumbler, wider at the rim.
    const double w = width(), h = height();
    QPainterPath glass;
    glass.moveTo(4, 3);
    glass.lineTo(w - 4, 3);
    glass.lineTo(w - 10, h - 4);
    glass.quadTo(w / 2, h - 1, 10, h - 4);
    glass.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(TokenStyle::resolved(QStringLiteral("veil"), scheme));
    p.drawPath(glass);
    if (fraction_ > 0) {
        const double top = 3 + (h - 7) * (1 - fraction_);
        QPainterPath level;
        level.addRect(QRectF(0, top, w, h));
        QColor water = ink;
        water.setAlphaF(0.75);
        p.setBrush(water);
        p.drawPath(glass.intersected(level));
    }
    QColor rim = ink;
    rim.setAlphaF(0.45);
    p.setPen(QPen(rim, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glass);
}

void WaterGlass::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && add_) add_();
}

// ---- WellbeingBody ---------------------------------------------------------------------------

WellbeingBody::WellbeingBody(WellbeingTile& tile, WellbeingService& service, QWidget* parent)
    : QWidget(parent), tile_(tile), service_(service) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    connect(&service_, &WellbeingService::changed, this, &WellbeingBody::rebuild);
    connect(&tile_, &WellbeingTile::changed, this, &WellbeingBody::rebuild);
    rebuild();
}

QWidget* WellbeingBody::waterFace() {
    const WellbeingSettings& s = service_.settings();
    const WaterLog& log = service_.log();
    auto* face = new TileScroll(6, this);
    auto* top = new QWidget(face);
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(4, 0, 0, 0);
    h->setSpacing(16);
    h->addWidget(new WaterGlass(Water::progress(log.glasses, s.goal), [t = &tile_] { t->addGlass(); }, top));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString amount = s.unit == WaterUnit::glasses
                               ? QStringLiteral("%1 of %2 glasses").arg(log.glasses).arg(s.goal)
                               : Water::amount(log.glasses, s.unit) + QStringLiteral(" of ") + Water::amount(s.goal, s.unit);
    texts->addWidget(new BigTime(QString::number(log.glasses), BigTime::Size::small, QStringLiteral("ink"), top, true));
    texts->addWidget(new StatusText(amount, Theme::Face::text, 13, 500, QStringLiteral("muted-deep"), top));
    const int streak = service_.streak();
    const QString streakLine = streak == 0 ? QStringLiteral("No streak yet")
                                           : QStringLiteral("%1 %2 in a row").arg(streak).arg(streak == 1 ? QStringLiteral("day") : QStringLiteral("days"));
    texts->addWidget(new StatusText(streakLine, Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), top));
    texts->addStretch(1);
    h->addLayout(texts, 1);
    face->addRow(top);
    lines_ = {amount, streakLine};

    const double now = Clock::now();
    const LocalCal cal = LocalCal::current();
    for (Nudge n : allNudges) {
        const bool on = s.on(n);
        const auto it = service_.due().find(n);
        const QString due = on ? WellbeingTile::dueText(it != service_.due().end() ? std::optional<double>(it->second) : std::nullopt, now, cal)
                               : QStringLiteral("off");
        WellbeingService* svc = &service_;
        face->addRow(new NudgeRowView(n, on, due,
                                      [svc, n] {
                                          svc->update([n](WellbeingSettings& st) {
                                              if (n == Nudge::water) st.water = !st.water;
                                              if (n == Nudge::stand) st.stand = !st.stand;
                                              if (n == Nudge::eyes) st.eyes = !st.eyes;
                                          });
                                      },
                                      face));
        lines_ << nudgeLabel(n) + QStringLiteral(" ") + due;
    }
    return face;
}

QWidget* WellbeingBody::settingsView() {
    const WellbeingSettings& s = service_.settings();
    WellbeingService* svc = &service_;
    auto* view = new TileScroll(8, this);
    view->addRow(wellbeingStepper(QStringLiteral("Daily goal"), Water::amount(s.goal, s.unit),
                                  [svc](int d) { svc->update([d](WellbeingSettings& st) { st.goal = std::clamp(st.goal + d, 1, 30); }); },
                                  view));
    view->addRow(wellbeingStepper(QStringLiteral("From"), QStringLiteral("%1:00").arg(s.fromHour(), 2, 10, QLatin1Char('0')),
                                  [svc](int d) {
                                      svc->update([d](WellbeingSettings& st) { st.setHours(st.fromHour() + d, st.toHour()); });
                                  },
                                  view));
    view->addRow(wellbeingStepper(QStringLiteral("To"), QStringLiteral("%1:00").arg(s.toHour(), 2, 10, QLatin1Char('0')),
                                  [svc](int d) {
                                      svc->update([d](WellbeingSettings& st) { st.setHours(st.fromHour(), st.toHour() + d); });
                                  },
                                  view));
    for (Nudge n : allNudges) {
        view->addRow(wellbeingStepper(nudgeLabel(n) + QStringLiteral(" every"), QStringLiteral("%1 min").arg(s.every(n)),
                                      [svc, n](int d) {
                                          svc->update([n, d](WellbeingSettings& st) {
                                              int& every = n == Nudge::water ? st.waterEvery : n == Nudge::stand ? st.standEvery : st.eyesEvery;
                                              every = std::clamp(every + d * 5, 5, 240);
                                          });
                                      },
                                      view));
    }
    lines_ = {QStringLiteral("settings")};
    return view;
}

void WellbeingBody::rebuild() {
    if (content_) content_->deleteLater();
    if (!service_.settings().started) {
        face_ = Face::start;
        lines_.clear();
        content_ = new EmptyState(QStringLiteral("Water, a stretch and rested eyes, nudged gently on the notch while you work."),
                                  QStringLiteral("happy"), false,
                                  EmptyState::Action{QStringLiteral("Start"), [t = &tile_] { t->start(); }},
                                  TileGlyph::ofSymbol(QStringLiteral("drop.fill")), this);
    } else if (tile_.editing()) {
        face_ = Face::settings;
        content_ = settingsView();
    } else {
        face_ = Face::water;
        content_ = waterFace();
    }
    column_->addWidget(content_);
}

// ---- WellbeingTile ---------------------------------------------------------------------------

WellbeingTile::WellbeingTile(WellbeingService* service)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("wellbeing")).value_or(TileSpec{})),
      service_(service ? service : &WellbeingService::shared()) {
    undoWindow_.setSingleShot(true);
    undoWindow_.setInterval(6000);
    connect(&undoWindow_, &QTimer::timeout, this, [this] { setUndoable(false); });
    connect(service_, &WellbeingService::changed, this, &WellbeingTile::changed);
}

std::shared_ptr<Tile> WellbeingTile::make() { return std::make_shared<WellbeingTile>(); }

TileGlyph WellbeingTile::glyph() const { return TileGlyph::ofSymbol(QStringLiteral("drop.fill")); }

QWidget* WellbeingTile::body(TileContext&) { return new WellbeingBody(*this, *service_); }

QWidget* WellbeingTile::actions(TileContext&) {
    if (!service_->settings().started) return nullptr;
    return new IconButton(editing_ ? QStringLiteral("checkmark") : QStringLiteral("slider.horizontal.3"),
                          editing_ ? QStringLiteral("Done") : QStringLiteral("Wellbeing settings"), editing_, 30, std::nullopt,
                          [this] { setEditing(!editing_); });
}

QWidget* WellbeingTile::foot(TileContext&) {
    if (!service_->settings().started || editing_) return nullptr;
    auto* foot = new QWidget;
    auto* h = new QHBoxLayout(foot);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new PindleButton(QStringLiteral("Glass"), QStringLiteral("drop.fill"), PindleButton::Kind::soft, true,
                                  [this] { addGlass(); }, foot));
    if (undoable_)
        h->addWidget(new PindleButton(QStringLiteral("Undo"), QString(), PindleButton::Kind::ghost, true, [this] { undo(); }, foot));
    h->addStretch(1);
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
    if (!due) return QStringLiteral("off");
    const double minutes = std::ceil((*due - now) / 60000.0);
    if (minutes <= 0) return QStringLiteral("now");
    if (minutes < 60) return QStringLiteral("in %1 min").arg(qint64(minutes));
    return QStringLiteral("at ") + EnIN::time(*due, cal);
}

} // namespace vetra
