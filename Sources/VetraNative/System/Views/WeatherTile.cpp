#include "VetraNative/System/Views/WeatherTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/SoftLight.h"
#include "VetraNative/Panel/Tiles/StillCanvas.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Tiles/TileMatchRow.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/System/WeatherService.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace weatherTileDetail {

constexpr double hourMs = 3'600'000;

QFont face(Theme::Face role, double size, double weight) { return Theme::font(role, size, weight); }

QColor tokenColour(const QString& token, const QWidget* w, double opacity = 1) {
    QColor c = TokenStyle::resolved(token, tileScheme(w));
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// The colour a weather symbol is drawn in: the ink in the monochrome look, else a colour of
// the sky it shows (the icon set has no multicolour symbols).
QString weatherSymbolToken(const QString& symbol) {
    if (monochromeLook()) return QStringLiteral("ink");
    if (symbol.startsWith(QLatin1String("sun"))) return QStringLiteral("ink-amber");
    if (symbol.startsWith(QLatin1String("moon")) || symbol == QLatin1String("cloud.moon.fill"))
        return QStringLiteral("ink-violet");
    if (symbol.contains(QLatin1String("rain")) || symbol.contains(QLatin1String("drizzle")) ||
        symbol.contains(QLatin1String("bolt")))
        return QStringLiteral("ink-blue");
    if (symbol == QLatin1String("cloud.sun.fill")) return QStringLiteral("ink-amber");
    return QStringLiteral("ink-teal");
}

// One line or a wrapped block of text in a token's colour.
class WeatherLine : public QWidget {
public:
    WeatherLine(QString text, QFont font, QString token, bool wraps, QWidget* parent, int align = Qt::AlignLeft)
        : QWidget(parent), text_(std::move(text)), font_(std::move(font)), token_(std::move(token)), wraps_(wraps),
          align_(align) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text_);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(wraps_);
        setSizePolicy(policy);
    }
    const QString& text() const { return text_; }
    const QString& token() const { return token_; }
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int w) const override {
        return QFontMetrics(font_).boundingRect(QRect(0, 0, std::max(w, 1), 10000), Qt::TextWordWrap | align_, text_).height();
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font_);
        if (wraps_) return {240, heightForWidth(240)};
        return {m.horizontalAdvance(text_) + 2, m.height()};
    }
    QSize minimumSizeHint() const override { return {0, wraps_ ? heightForWidth(240) : QFontMetrics(font_).height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font_);
        p.setPen(tokenColour(token_, this));
        if (wraps_) {
            p.drawText(rect(), Qt::TextWordWrap | align_ | Qt::AlignTop, text_);
        } else {
            const QString shown = QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width());
            p.drawText(rect(), align_ | Qt::AlignVCenter, shown);
        }
    }

private:
    QString text_;
    QFont font_;
    QString token_;
    bool wraps_;
    int align_;
};

// A symbol of the icon set at a size, centred in its box.
class WeatherSymbolView : public QWidget {
public:
    WeatherSymbolView(QString symbol, double size, QString token, QSize box, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), size_(size), token_(std::move(token)) {
        setFixedSize(box);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(width() / 2.0 - size_ / 2, height() / 2.0 - size_ / 2), QSizeF(size_, size_));
        SymbolIcons::paint(p, box, symbol_, tokenColour(token_, this));
    }

private:
    QString symbol_;
    double size_;
    QString token_;
};

// The large weather symbol with its soft blue shadow.
void paintWeatherArt(QPainter& p, const QRectF& square, const QString& symbol, const QWidget* w) {
    const QString name = symbol + QStringLiteral(".fill");
    const double side = square.width() * 0.8;
    const QRectF box(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QColor shadow = TokenStyle::resolved(QStringLiteral("ink-blue"), ThemeName::light);
    shadow.setAlphaF(0.18);
    SymbolIcons::paint(p, box.translated(0, 5), name, shadow);
    SymbolIcons::paint(p, box, name, tokenColour(weatherSymbolToken(name), w));
}

class WeatherArtView : public QWidget {
public:
    WeatherArtView(QString symbol, double size, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) {
        setFixedSize(int(size), int(size));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintWeatherArt(p, QRectF(rect()), symbol_, this);
    }

private:
    QString symbol_;
};

// A text button without chrome: a symbol and a label in one ink, with the kit's press look.
class WeatherLinkButton : public QAbstractButton {
public:
    WeatherLinkButton(QString symbol, QString title, QString token, double size, std::function<void()> action,
                      QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)), token_(std::move(token)), size_(size) {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        press_ = new PressStyle(this);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {int(size_ + 4 + m.horizontalAdvance(text()) + 2), std::max(m.height(), int(size_)) + 4};
    }

protected:
    QFont font() const { return face(Theme::Face::text, 12, 600); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        press_->apply(p, QRectF(rect()));
        const QColor ink = tokenColour(token_, this);
        SymbolIcons::paint(p, QRectF(0, (height() - size_) / 2, size_, size_), symbol_, ink);
        p.setFont(font());
        p.setPen(ink);
        p.drawText(QRectF(size_ + 4, 0, width() - size_ - 4, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString symbol_;
    QString token_;
    double size_;
    PressStyle* press_;
};

// The head's one round button: the place search's open and close, or nothing while the
// welcome shows.
class WeatherHeadAction : public QWidget {
public:
    WeatherHeadAction(WeatherTile& tile, QWidget* parent = nullptr) : QWidget(parent), tile_(tile) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        connect(&tile, &WeatherTile::changed, this, [this] { sync(); });
        connect(&tile.service(), &WeatherService::changed, this, [this] { sync(); });
        sync();
    }
    QSize sizeHint() const override { return {30, 30}; }

private:
    void sync() {
        const bool show = tile_.hasAction();
        const bool editing = tile_.editing();
        if (button_ && shown_ == show && editing_ == editing) return;
        shown_ = show;
        editing_ = editing;
        delete button_;
        button_ = nullptr;
        if (!show) return;
        button_ = new IconButton(editing ? QStringLiteral("xmark") : QStringLiteral("magnifyingglass"),
                                 editing ? QStringLiteral("Back to the forecast") : QStringLiteral("Change place"),
                                 false, 30, std::nullopt, [this] { tile_.setEditing(!tile_.editing()); }, this);
        layout()->addWidget(button_);
        button_->show();
    }
    WeatherTile& tile_;
    QPointer<IconButton> button_;
    bool shown_ = false;
    bool editing_ = false;
};

// Turns the card dark while the tile's night holds: it and everything on it draw dark.
void syncNight(QWidget* inside, bool night) {
    for (QWidget* w = inside; w; w = w->parentWidget()) {
        if (!qobject_cast<TileFrame*>(w)) continue;
        if (TileEnvironment::isDark(w) == night) return;
        TileEnvironment::setDark(w, night);
        w->update();
        for (QWidget* child : w->findChildren<QWidget*>())
            child->update();
        return;
    }
}


} // namespace weatherTileDetail

using namespace weatherTileDetail;

// ---- tile ----

WeatherTile::WeatherTile(WeatherService& service, QObject* parent)
    : QObject(parent), spec_(TileCatalog::builtInSpec(QStringLiteral("weather")).value_or(TileSpec{})),
      service_(service) {
    pause_.setSingleShot(true);
}

std::shared_ptr<Tile> WeatherTile::make(WeatherService& service) { return std::make_shared<WeatherTile>(service); }

// The place stays named when its forecast could not be fetched: the chosen city then.
QString WeatherTile::meta() const {
    if (service_.weather()) return service_.weather()->place.name;
    return service_.city() ? service_.city()->name : QString();
}

TileGlyph WeatherTile::glyph() const {
    const auto& w = service_.weather();
    return TileGlyph::ofSymbol(w ? OpenMeteo::symbol(w->code, w->isDay) + QStringLiteral(".fill")
                               : QStringLiteral("cloud.sun.fill"));
}

bool WeatherTile::night() const {
    if (editing_ || !service_.weather()) return false;
    return !service_.weather()->isDay;
}

bool WeatherTile::hasAction() const {
    return editing_ || service_.useLocation() || service_.city() || service_.weather();
}

QWidget* WeatherTile::body(TileContext&) { return new WeatherBody(*this); }
QWidget* WeatherTile::actions(TileContext&) { return new WeatherHeadAction(*this); }
QWidget* WeatherTile::backdrop(TileContext&) { return new WeatherSky(service_); }

void WeatherTile::panelOpened(TileContext&) { service_.refreshSoon(); }

void WeatherTile::panelClosed(TileContext&) {
    setEditing(false);
    setQuery(QString());
}

void WeatherTile::setEditing(bool on) {
    if (editing_ == on) return;
    editing_ = on;
    emit changed();
}

void WeatherTile::setQuery(const QString& text) {
    if (query_ == text) return;
    query_ = text;
    emit changed();
}

void WeatherTile::setPick(int pick) {
    if (pick_ == pick) return;
    pick_ = pick;
    emit changed();
}

void WeatherTile::search() {
    const quint64 run = ++searchRun_;
    pause_.stop();
    const auto text = OpenMeteo::searchText(query_);
    if (!text) {
        matches_.clear();
        searching_ = false;
        searchFailed_ = false;
        emit changed();
        return;
    }
    searching_ = true;
    emit changed();
    pause_.disconnect();
    connect(&pause_, &QTimer::timeout, this, [this, run, t = *text] {
        [](WeatherTile* self, quint64 run, QString t) -> QCoro::Task<> {
            QPointer<WeatherTile> alive(self);
            const auto found = co_await self->service_.search(t);
            if (!alive || run != self->searchRun_) co_return;
            self->matches_ = found.value_or(QList<WeatherMatch>());
            self->searchFailed_ = !found;
            self->pick_ = 0;
            self->searching_ = false;
            emit self->changed();
        }(this, run, t);
    });
    pause_.start(pauseMs);
}

void WeatherTile::choose(const WeatherMatch& match) {
    query_.clear();
    matches_.clear();
    ++searchRun_;
    pause_.stop();
    [](WeatherService* s, WeatherPlace p) -> QCoro::Task<> { co_await s->use(p); }(&service_, match.place());
    editing_ = false;
    emit changed();
}

void WeatherTile::submit() {
    if (pick_ >= 0 && pick_ < matches_.size()) return choose(matches_[pick_]);
    if (!OpenMeteo::searchText(query_)) return;
    const QString typed = query_;
    setQuery(QString());
    search();
    [](WeatherTile* self, QString typed) -> QCoro::Task<> {
        QPointer<WeatherTile> alive(self);
        co_await self->service_.setCity(typed);
        if (alive && !self->service_.problem()) self->setEditing(false);
    }(this, typed);
}

bool WeatherTile::move(int step) {
    if (matches_.isEmpty()) return false;
    setPick(std::clamp(pick_ + step, 0, int(matches_.size()) - 1));
    return true;
}

void WeatherTile::useLocation() {
    [](WeatherService* s) -> QCoro::Task<> { co_await s->useMyLocation(); }(&service_);
    setEditing(false);
}

// ---- body ----

WeatherBodyCase WeatherBody::decide(bool editing, bool hasWeather, bool useLocation, bool hasCity) {
    if (editing) return WeatherBodyCase::search;
    if (hasWeather) return WeatherBodyCase::face;
    if (useLocation || hasCity) return WeatherBodyCase::waiting;
    return WeatherBodyCase::welcome;
}

WeatherBody::WeatherBody(WeatherTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    connect(&tile, &WeatherTile::changed, this, [this] { refresh(); });
    connect(&tile.service(), &WeatherService::changed, this, [this] { refresh(); });
    refresh();
}

void WeatherBody::refresh() {
    const WeatherService& s = tile_.service();
    syncNight(this, tile_.night());
    const WeatherBodyCase c = decide(tile_.editing(), bool(s.weather()), s.useLocation(), bool(s.city()));
    if (built_ && c == case_) {
        if (c == WeatherBodyCase::search) {
            if (auto* where = qobject_cast<WeatherWhere*>(content_.data())) where->sync();
            return;
        }
        if (c == WeatherBodyCase::welcome) return;
        if (builtWeather_ == s.weather() && builtProblem_ == s.problem() && builtLoading_ == s.loading() &&
            builtGuessed_ == s.guessed())
            return;
    }
    case_ = c;
    built_ = true;
    builtWeather_ = s.weather();
    builtProblem_ = s.problem();
    builtLoading_ = s.loading();
    builtGuessed_ = s.guessed();
    rebuild();
}

void WeatherBody::rebuild() {
    if (content_) {
        frame_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    WeatherService& s = tile_.service();
    QWidget* content = nullptr;
    switch (case_) {
    case WeatherBodyCase::search: content = new WeatherWhere(tile_, this); break;
    case WeatherBodyCase::face: {
        const double now = Clock::now();
        const Weather& w = *s.weather();
        // The city the time zone names offers the exact place only where there is a location
        // service to ask for it.
        content = new WeatherFace(w, w.rainSentence(now), s.problem(), s.guessed() && s.hasLocationService(), now,
                                  [&s] { [](WeatherService* ws) -> QCoro::Task<> { co_await ws->useMyLocation(); }(&s); },
                                  this);
        break;
    }
    case WeatherBodyCase::waiting: {
        content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(new BigTime(QStringLiteral("--°"), BigTime::Size::hero, QStringLiteral("muted-deep"), content, true));
        const QString text = s.problem() ? *s.problem()
                             : s.loading() ? QStringLiteral("Reading the sky")
                                           : QStringLiteral("No forecast yet");
        column->addWidget(new WeatherLine(text, face(Theme::Face::text, 15, 500),
                                          s.problem() ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep"), true,
                                          content));
        column->addStretch(1);
        break;
    }
    case WeatherBodyCase::welcome: {
        content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addStretch(1);
        column->addWidget(new WeatherArtView(QStringLiteral("sun.max"), 64, content), 0, Qt::AlignHCenter);
        column->addWidget(new WeatherLine(QStringLiteral("The sky where you are, and when rain is coming."),
                                          face(Theme::Face::text, 15, 500), QStringLiteral("ink"), true, content,
                                          Qt::AlignHCenter));
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(4);
        WeatherTile* tile = &tile_;
        buttons->addWidget(new PindleButton(QStringLiteral("Use my location"), QStringLiteral("location.fill"),
                                            PindleButton::Kind::primary, false,
                                            [&s] { [](WeatherService* ws) -> QCoro::Task<> { co_await ws->useMyLocation(); }(&s); },
                                            content),
                           0, Qt::AlignHCenter);
        buttons->addWidget(new PindleButton(QStringLiteral("Type a city"), QString(), PindleButton::Kind::ghost, true,
                                            [tile] { tile->setEditing(true); }, content),
                           0, Qt::AlignHCenter);
        column->addLayout(buttons);
        column->addStretch(1);
        break;
    }
    }
    content_ = content;
    frame_->addWidget(content);
    content->show();
    kitSwapIn(content);
}

// ---- sky ----

WeatherSky::Palette WeatherSky::palette(const std::optional<Weather>& weather, int hour) {
    if (!weather) return {"tone-sky", "tone-butter", "surface"};
    const int code = weather->code;
    const bool day = weather->isDay;
    if (code == 0 || code == 1) {
        if (!day) return {"tone-violet", "tone-lilac", "glow"};
        if (hour == 6 || hour == 7 || hour == 17 || hour == 18 || hour == 19)
            return {"tone-apricot", "tone-butter", "tone-sand"};
        return {"tone-sky", "tone-butter", "surface"};
    }
    if (code == 45 || code == 48) return {"tone-mist", "ground", "surface"};
    if (isSnowWeatherCode(code)) return {"tone-sky", "surface", "surface"};
    if (code == 95 || code == 96 || code == 99) return {"tone-lilac", "tone-mist", "tone-violet"};
    if (code == 2 || code == 3) return day ? Palette{"tone-sky", "tone-mist", "surface"} : Palette{"tone-violet", "tone-sky", "glow"};
    return day ? Palette{"tone-mist", "tone-sky", "tint-blue"} : Palette{"tone-violet", "tone-mist", "glow"};
}

QList<QLineF> WeatherSky::rainStreaks(QSizeF size) {
    const int w = int(std::max(size.width(), 1.0));
    const int h = int(std::max(size.height(), 1.0));
    QList<QLineF> out;
    for (int i = 0; i < 60; ++i) {
        const double x = (13 * i) % 7 + (53 * i) % w;
        const double y = (97 * i) % h;
        out.append(QLineF(x, y, x - 4, y + 12));
    }
    return out;
}

QList<WeatherSky::Star> WeatherSky::stars(QSizeF size) {
    const int w = int(std::max(size.width(), 1.0));
    const int h = int(std::max(0.6 * size.height(), 1.0));
    QList<Star> out;
    for (int i = 0; i < 22; ++i) {
        const double side = i % 5 == 0 ? 2.8 : 1.6;
        out.append({QRectF((71 * i) % w, (37 * i) % h, side, side), i % 3 == 0 ? 0.7 : 0.4});
    }
    return out;
}

WeatherSky::WeatherSky(WeatherService& service, QWidget* parent) : QWidget(parent), service_(service) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    canvas_ = new StillCanvas(
        QString(),
        [this](QPainter& p, QSizeF size, ThemeName scheme) {
            p.setRenderHint(QPainter::Antialiasing);
            const bool dark = scheme == ThemeName::dark;
            if (canvas_->key() == QLatin1String("weather-rain")) {
                QColor c = TokenStyle::resolved(QStringLiteral("ink-blue"), scheme);
                c.setAlphaF(dark ? 0.35 : 0.25);
                QPen pen(c, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
                pen.setMiterLimit(10);
                p.setPen(pen);
                QPainterPath path;
                for (const QLineF& l : rainStreaks(size)) {
                    path.moveTo(l.p1());
                    path.lineTo(l.p2());
                }
                p.drawPath(path);
            } else {
                p.setPen(Qt::NoPen);
                for (const Star& s : stars(size)) {
                    QColor white(255, 255, 255);
                    white.setAlphaF(s.opacity);
                    p.setBrush(white);
                    p.drawEllipse(s.box);
                }
            }
        },
        this);
    connect(&service, &WeatherService::changed, this, [this] { sync(); });
    sync();
}

QString WeatherSky::overlay() const {
    const auto& w = service_.weather();
    if (!w) return {};
    if (w->wetNow()) return QStringLiteral("weather-rain");
    if (!w->isDay) return QStringLiteral("weather-stars");
    return {};
}

void WeatherSky::sync() {
    const QString key = overlay();
    const Palette pal = palette(service_.weather(), int(LocalCal::current().parts(Clock::now()).hour));
    // A new sky (rain to a clear night, say) comes in under the panel's animation.
    if (shown_ && (key != shown_->first || pal != shown_->second)) crossFade(this);
    shown_ = std::make_pair(key, pal);
    canvas_->setKey(key);
    canvas_->setVisible(!key.isEmpty());
    bloom_ = pal.bloom;
    syncLight();
    resizeEvent(nullptr);
    update();
}

void WeatherSky::resizeEvent(QResizeEvent*) {
    canvas_->setGeometry(rect());
    if (light_) light_->placeFrame(QPointF(width() - 200 + 60, -20));
}

void WeatherSky::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ThemeName scheme = tileScheme(this);
    const Palette pal = palette(service_.weather(), int(LocalCal::current().parts(Clock::now()).hour));
    QLinearGradient g(QPointF(width(), 0), QPointF(0, height()));
    g.setColorAt(0, TokenStyle::resolved(pal.top, scheme));
    g.setColorAt(1, TokenStyle::resolved(pal.bottom, scheme));
    p.fillRect(rect(), g);
    // Not while painting: the light is a child widget.
    QTimer::singleShot(0, this, [this] { syncLight(); });
}

// The light is softer on a dark sky. Its opacity goes into its colour (an opacity effect
// would render it offscreen on every frame); a new colour makes a new light.
void WeatherSky::syncLight() {
    if (bloom_.isEmpty()) return;
    QColor colour = TokenStyle::resolved(bloom_, tileScheme(this));
    colour.setAlphaF(colour.alphaF() * (tileScheme(this) == ThemeName::dark ? 0.22 : 0.7));
    if (light_ && light_->colour() == colour) return;
    delete light_;
    light_ = new SoftLight(colour, 200, 48, this);
    light_->lower();
    light_->placeFrame(QPointF(width() - 200 + 60, -20));
    light_->show();
}

// ---- face ----

QList<WeatherHour> WeatherFace::upcoming(const Weather& w, double now) {
    QList<WeatherHour> out;
    if (!w.hours) return out;
    for (const WeatherHour& h : *w.hours) {
        if (now < h.at + hourMs) out.append(h);
        if (out.size() == 6) break;
    }
    return out;
}

int WeatherFace::percent(const WeatherHour& hour) {
    if (hour.chance) return *hour.chance;
    return hour.mm >= 0.1 ? 70 : 0;
}

QString WeatherFace::spoken(const WeatherHour& hour) {
    QString text = WeatherHour::label(hour.hour) + QStringLiteral(", ") + OpenMeteo::words(hour.code);
    const int p = percent(hour);
    if (p >= 20) text += QStringLiteral(", ") + QString::number(p) + QStringLiteral(" percent rain");
    return text;
}

WeatherFace::WeatherFace(const Weather& w, std::optional<QString> rain, std::optional<QString> problem, bool guessed,
                         double now, std::function<void()> exactLocation, QWidget* parent)
    : QWidget(parent), w_(w), rain_(std::move(rain)), problem_(std::move(problem)) {
    const QList<WeatherHour> hours = upcoming(w, now);
    if (hours.size() >= 2) strip_ = hours;
    setToolTip(QStringLiteral("Forecast by Open-Meteo"));
    setAccessibleName(Weather::degrees(w.temp) + QStringLiteral(", ") + OpenMeteo::words(w.code));
    auto* temp = new BigTime(Weather::degrees(w.temp), BigTime::Size::hero, QStringLiteral("ink"), this, true);
    temp->move(0, 0);
    temp->resize(temp->sizeHint());
    if (guessed) {
        auto* exact = new WeatherLinkButton(QStringLiteral("location.fill"), QStringLiteral("Exact location"),
                                            QStringLiteral("ink-blue"), 10, std::move(exactLocation), this);
        exact->setObjectName(QStringLiteral("exactLocation"));
        exact->setToolTip(QStringLiteral("Using the city your time zone names. Use this computer’s location instead; "
                                         "the desktop asks first."));
        exact->setAccessibleName(QStringLiteral("Use my exact location"));
        exact->resize(exact->sizeHint());
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString WeatherFace::rainText() const {
    if (problem_) return *problem_;
    if (rain_) return *rain_;
    return QStringLiteral("Dry for the rest of today");
}
QString WeatherFace::rainToken() const { return problem_ ? QStringLiteral("ink-pink") : QStringLiteral("ink"); }
QString WeatherFace::rainSymbol() const { return rain_ ? QStringLiteral("umbrella.fill") : QStringLiteral("sun.max.fill"); }

QSize WeatherFace::sizeHint() const { return {276, strip_.isEmpty() ? 130 : 230}; }

void WeatherFace::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    // Top row: the temperature (a BigTime child at the origin), its unit, words and extremes.
    auto* temp = findChild<BigTime*>();
    const double tempW = temp ? temp->width() : 90;
    const double tempH = temp ? temp->height() : 60;
    const QFont unitFont = face(Theme::Face::display, 15, 600);
    p.setFont(unitFont);
    p.setPen(tokenColour(QStringLiteral("muted-deep"), this));
    p.drawText(QPointF(tempW + 2, 10 + QFontMetrics(unitFont).ascent()), w_.unit.mid(1));
    double y = tempH + 2;
    QFont wordsFont = face(Theme::Face::text, 15, 600);
    wordsFont.setLetterSpacing(QFont::AbsoluteSpacing, Theme::skinSpec().fonts.tracking * -0.15);
    const QFontMetrics wm(wordsFont);
    p.setFont(wordsFont);
    p.setPen(tokenColour(QStringLiteral("ink"), this));
    const QString words = OpenMeteo::words(w_.code);
    p.drawText(QPointF(0, y + wm.ascent()), words);
    double x = wm.horizontalAdvance(words) + 10;
    const QFont smallFont = face(Theme::Face::text, 13, 500);
    const QFontMetrics sm(smallFont);
    const auto extreme = [&](const QString& symbol, double value) {
        const QColor muted = tokenColour(QStringLiteral("muted-deep"), this);
        SymbolIcons::paint(p, QRectF(x, y + (wm.height() - 10) / 2.0, 10, 10), symbol, muted);
        x += 13;
        p.setFont(smallFont);
        p.setPen(muted);
        const QString text = Weather::degrees(value);
        p.drawText(QPointF(x, y + wm.ascent()), text);
        x += sm.horizontalAdvance(text) + 10;
    };
    if (w_.high) extreme(QStringLiteral("arrow.up"), *w_.high);
    if (w_.low) extreme(QStringLiteral("arrow.down"), *w_.low);
    // The sky's symbol at the trailing edge.
    paintWeatherArt(p, QRectF(w - 58, 4, 58, 58), OpenMeteo::symbol(w_.code, w_.isDay), this);
    // The rain line.
    y += wm.height() + 12;
    const QFont rainFont = face(Theme::Face::text, 13, 600);
    const QFontMetrics rm(rainFont);
    SymbolIcons::paint(p, QRectF(0, y + (rm.height() - 12) / 2.0, 12, 12), rainSymbol(),
                       tokenColour(rain_ ? QStringLiteral("ink-blue") : QStringLiteral("ink-amber"), this));
    double lineEnd = w;
    if (auto* exact = findChild<QAbstractButton*>(QStringLiteral("exactLocation"))) {
        exact->move(int(w - exact->width()), int(y + (rm.height() - exact->height()) / 2.0));
        lineEnd = exact->x() - 4;
    }
    p.setFont(rainFont);
    p.setPen(tokenColour(rainToken(), this));
    p.drawText(QRectF(18, y, lineEnd - 18, rm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               rm.elidedText(rainText(), Qt::ElideRight, int(lineEnd - 18)));
    y += rm.height() + 10;
    if (strip_.isEmpty()) return;
    // The hour strip: one equal cell per hour.
    const double cell = w / strip_.size();
    const QFont pctFont = face(Theme::Face::text, 12, 600);
    const QFont timeFont = face(Theme::Face::text, 12, 500);
    const QFont nowFont = face(Theme::Face::text, 12, 600);
    const double pctH = QFontMetrics(pctFont).height();
    for (int i = 0; i < strip_.size(); ++i) {
        const WeatherHour& h = strip_[i];
        const int pc = percent(h);
        const double cx = cell * i + cell / 2;
        double cy = y;
        p.setFont(pctFont);
        p.setPen(tokenColour(QStringLiteral("ink-blue"), this));
        if (pc >= 20)
            p.drawText(QRectF(cell * i, cy, cell, pctH), Qt::AlignCenter, QString::number(pc) + QStringLiteral("%"));
        cy += pctH + 5;
        QPainterPath track;
        track.addRoundedRect(QRectF(cx - 3, cy, 6, 24), 3, 3);
        p.fillPath(track, tokenColour(QStringLiteral("wash-1"), this));
        const double fillH = std::max(24.0 * pc / 100, 6.0);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(cx - 3, cy + 24 - fillH, 6, fillH), 3, 3);
        p.fillPath(fill, tokenColour(QStringLiteral("blue"), this, pc > 0 ? 1 : 0.35));
        cy += 24 + 5;
        const QString sym = OpenMeteo::symbol(h.code, h.hour >= 6 && h.hour <= 18) + QStringLiteral(".fill");
        QColor shadow = TokenStyle::resolved(QStringLiteral("ink-blue"), ThemeName::light);
        shadow.setAlphaF(0.45);
        SymbolIcons::paint(p, QRectF(cx - 7, cy + 1 + 1, 14, 14), sym, shadow);
        SymbolIcons::paint(p, QRectF(cx - 7, cy + 1, 14, 14), sym, tokenColour(weatherSymbolToken(sym), this));
        cy += 16 + 5;
        p.setFont(i == 0 ? nowFont : timeFont);
        p.setPen(tokenColour(i == 0 ? QStringLiteral("ink") : QStringLiteral("muted-deep"), this));
        p.drawText(QRectF(cell * i, cy, cell, QFontMetrics(timeFont).height()), Qt::AlignCenter,
                   i == 0 ? QStringLiteral("Now") : WeatherHour::label(h.hour));
    }
}

// ---- place search ----

WeatherWhere::WeatherWhere(WeatherTile& tile, QWidget* parent) : QWidget(parent), tile_(tile) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QFont titleFont = face(Theme::Face::display, 24, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.72 * Theme::skinSpec().fonts.tracking);
    column->addWidget(new WeatherLine(QStringLiteral("Where"), titleFont, QStringLiteral("ink"), false, this));
    const auto& city = tile.service().city();
    field_ = new PindleField(city ? city->name : QStringLiteral("A city"), QStringLiteral("magnifyingglass"),
                             [this] { tile_.submit(); }, this);
    field_->setAccessibleName(QStringLiteral("Search for a city"));
    field_->input()->setAccessibleName(QStringLiteral("Search for a city"));
    field_->input()->setText(tile.query());
    field_->input()->installEventFilter(this);
    connect(field_->input(), &QLineEdit::textEdited, this, [this](const QString& text) {
        tile_.setQuery(text);
        tile_.search();
    });
    column->addWidget(field_);
    lower_ = new QVBoxLayout;
    lower_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(lower_, 1);
    tile_.search();
    sync();
    // Opened by the user's click ("Type a city"): the place search gets the caret and the keys.
    QMetaObject::invokeMethod(field_->input(), [input = QPointer<QLineEdit>(field_->input())] {
        if (!input) return;
        KitKeyboard::take(input);
        input->setFocus();
    }, Qt::QueuedConnection);
}

bool WeatherWhere::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_->input() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down) return tile_.move(1);
        if (key == Qt::Key_Up) return tile_.move(-1);
    }
    return QWidget::eventFilter(watched, event);
}

void WeatherWhere::paintEvent(QPaintEvent*) {}

QString WeatherWhere::status() const { return status_; }
QList<QWidget*> WeatherWhere::rows() const { return rows_; }

void WeatherWhere::sync() {
    if (field_->input()->text() != tile_.query()) field_->input()->setText(tile_.query());
    const auto text = OpenMeteo::searchText(tile_.query());
    // The list's rows follow the highlight without being rebuilt.
    if (text && !tile_.matches().isEmpty() && rows_.size() == tile_.matches().size() && lowerContent_ &&
        lowerContent_->property("matchesOf").toString() == tile_.matches().first().id() + QString::number(tile_.matches().size())) {
        TileMatchRow::light(qobject_cast<TileScroll*>(lowerContent_), rows_, tile_.pick());
        return;
    }
    if (lowerContent_) {
        lower_->removeWidget(lowerContent_);
        lowerContent_->hide();
        lowerContent_->deleteLater();
    }
    rows_.clear();
    status_.clear();
    QWidget* content = nullptr;
    const WeatherService& s = tile_.service();
    if (text && !tile_.matches().isEmpty()) {
        auto* scroll = new TileScroll(2, this);
        for (int i = 0; i < tile_.matches().size(); ++i) {
            const WeatherMatch m = tile_.matches()[i];
            static const TileMatchRow::Look look{QStringLiteral("mappin.and.ellipse"), QStringLiteral("ink-blue"),
                                                 QSizeF(20, 14), 8, 5};
            auto* row = new TileMatchRow(look, m.place().name, m.detail(), i == tile_.pick(), [this, m] { tile_.choose(m); },
                                         [this, i] { tile_.setPick(i); }, scroll);
            row->setAccessibleName(m.detail().isEmpty() ? m.place().name : m.place().name + QStringLiteral(", ") + m.detail());
            scroll->addRow(row);
            rows_.append(row);
        }
        scroll->setProperty("matchesOf", tile_.matches().first().id() + QString::number(tile_.matches().size()));
        content = scroll;
    } else if (text) {
        status_ = tile_.searching() ? QStringLiteral("Looking…")
                  : tile_.searchFailed() ? QStringLiteral("Could not reach Open-Meteo.")
                                         : QStringLiteral("No place called ") + *text + QStringLiteral(".");
        content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 4, 0, 0);
        column->addWidget(new WeatherLine(status_, face(Theme::Face::text, 13, 400),
                                          tile_.searchFailed() ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep"),
                                          true, content));
        column->addStretch(1);
    } else {
        content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // Said only while the forecast is for the computer's own place; a computer with no
        // location service is offered none, and the problem line says why.
        if (s.located()) {
            auto* row = new QWidget(content);
            row->setFixedHeight(28);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(6);
            h->addWidget(new WeatherSymbolView(QStringLiteral("location.fill"), 12, QStringLiteral("ink-blue"), QSize(14, 14), row));
            h->addWidget(new WeatherLine(QStringLiteral("Using this computer’s location"), face(Theme::Face::text, 13, 600),
                                         QStringLiteral("ink"), false, row));
            h->addStretch(1);
            column->addWidget(row);
        } else if (s.hasLocationService() && !(s.useLocation() && s.loading())) {
            auto* button = new PindleButton(QStringLiteral("Use my location"), QStringLiteral("location.fill"),
                                            PindleButton::Kind::soft, true, [this] { tile_.useLocation(); }, content);
            button->setObjectName(QStringLiteral("useMyLocation"));
            column->addWidget(button, 0, Qt::AlignLeft);
        }
        if (s.problem())
            column->addWidget(new WeatherLine(*s.problem(), face(Theme::Face::text, 13, 400), QStringLiteral("ink-pink"),
                                              true, content));
        column->addStretch(1);
        column->addWidget(new WeatherLine(QStringLiteral("Forecast by Open-Meteo"), face(Theme::Face::text, 12, 500),
                                          QStringLiteral("muted-deep"), false, content));
    }
    lowerContent_ = content;
    lower_->addWidget(content);
    content->show();
}

} // namespace vetra
