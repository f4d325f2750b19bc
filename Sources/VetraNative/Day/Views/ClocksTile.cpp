#include "VetraNative/Day/Views/ClocksTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileMatchRow.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Panel/Tiles/TileScrollRows.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace vetra {

namespace clocksTileDetail {

QColor clockInk(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

QStringList systemZoneIds() {
    QStringList out;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        out.append(QString::fromUtf8(id));
    return out;
}

// The country's English name, else the zone's first part ("Europe").
QString countryPart(const WorldCities::Match& m) {
    if (m.country) {
        const QLocale::Territory t = QLocale::codeToTerritory(*m.country);
        if (t != QLocale::AnyTerritory) return QLocale::territoryToString(t);
    }
    return m.zone.split(QLatin1Char('/'), Qt::SkipEmptyParts).value(0);
}

// One saved clock: day badge, city and offset, the time there, and a remove button that
// opens out beside the time while the pointer is over the row in an open panel.
class ClockRowView : public QWidget {
public:
    ClockRowView(const WorldClocks::Row& row, bool day, std::function<void()> remove, const TileContext& ctx,
                 QWidget* parent)
        : QWidget(parent), row_(row), day_(day), open_(new KitTween(this, 0)), ctx_(ctx) {
        setAttribute(Qt::WA_Hover);
        // Four clocks fit the card whole.
        setFixedHeight(36);
        setAccessibleName(row.city + QStringLiteral(", ") + row.time + QStringLiteral(", ") + row.offset);
        time_ = new DayClockText(row.time, 24, QStringLiteral("ink"), this);
        remove_ = new DayRowButton(QStringLiteral("xmark"), QStringLiteral("Remove ") + row.city, std::move(remove), this);
        open_->onFrame = [this] { place(); };
        place();
    }
    // The minute moved on, or the clock was renamed: the time rolls to its new text.
    void setRow(const WorldClocks::Row& row, bool day) {
        if (row == row_ && day == day_) return;
        row_ = row;
        day_ = day;
        setAccessibleName(row.city + QStringLiteral(", ") + row.time + QStringLiteral(", ") + row.offset);
        time_->setText(row.time);
        place();
    }
    bool hovered() const { return hover_; }
    DayRowButton* removeButton() const { return remove_; }
    QRectF removeRect() const { return QRectF(remove_->geometry()); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            const bool on = e->type() == QEvent::HoverEnter && ctx_.panelOpen();
            if (on != hover_) {
                hover_ = on;
                open_->animate(on ? 1 : 0, kitMotion(Motion::snappy()));
                place();
            }
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF badge(0, (height() - 30) / 2.0, 30, 30);
        QPainterPath circle;
        circle.addEllipse(badge);
        p.fillPath(circle, clockInk(QStringLiteral("veil"), this));
        SymbolIcons::paint(p, badge.adjusted(8, 8, -8, -8), day_ ? QStringLiteral("sun.max.fill") : QStringLiteral("moon.stars.fill"),
                           clockInk(day_ ? QStringLiteral("ink-amber") : QStringLiteral("ink-blue"), this));
        const double x = 40;
        const double w = time_->x() - 10 - x;
        const QFont cityFont = Theme::font(Theme::Face::text, 15, 600);
        const QFont shortFont = Theme::font(Theme::Face::text, 12, 500);
        const QFontMetrics cm(cityFont), sm(shortFont);
        const double top = (height() - cm.height() - 1 - sm.height()) / 2.0;
        p.setFont(cityFont);
        p.setPen(clockInk(QStringLiteral("ink"), this));
        p.drawText(QRectF(x, top, w, cm.height()), Qt::AlignLeft | Qt::AlignVCenter, cm.elidedText(row_.city, Qt::ElideRight, int(w)));
        p.setFont(shortFont);
        p.setPen(clockInk(QStringLiteral("muted-deep"), this));
        p.drawText(QRectF(x, top + cm.height() + 1, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(row_.shortText, Qt::ElideRight, int(w)));
    }

private:
    // The button takes 24 points (and 10 between) as it opens, the time moving aside.
    void place() {
        const double t = std::clamp(open_->value(), 0.0, 1.0);
        const int bw = int(std::lround(24 * t));
        remove_->setGeometry(width() - bw, (height() - 24) / 2, bw, 24);
        remove_->setVisible(bw > 0);
        remove_->setFade(t);
        const QSize ts = time_->sizeHint();
        const int gap = int(std::lround(10 * t));
        time_->setGeometry(width() - bw - gap - ts.width(), (height() - ts.height()) / 2, ts.width(), ts.height());
        update();
    }
    WorldClocks::Row row_;
    bool day_;
    KitTween* open_;
    const TileContext& ctx_;
    DayClockText* time_;
    DayRowButton* remove_;
    bool hover_ = false;
};

class ClocksNote : public QWidget {
public:
    ClocksNote(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) { setAccessibleName(text_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(Theme::font(Theme::Face::text, 13, 400));
        p.setPen(clockInk(QStringLiteral("muted-deep"), this));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text_);
    }

private:
    QString text_;
};

} // namespace clocksTileDetail

using namespace clocksTileDetail;

// ---- model ----

WorldClocksModel::WorldClocksModel(VetraStore& store, QObject* parent) : QObject(parent), store_(store) {
    QStringList ids;
    if (const auto v = store[WorldClocks::storeKey]; v && v->kind() == JSONValue::Kind::Array)
        for (const JSONValue& item : v->items())
            if (const auto s = item.string()) ids.append(*s);
    ids_ = WorldClocks::sanitize(ids);
    if (const auto v = store[WorldClocks::namesKey]; v && v->kind() == JSONValue::Kind::Object)
        for (auto it = v->members().cbegin(); it != v->members().cend(); ++it)
            if (const auto s = it.value().string()) names_.insert(it.key(), *s);
}

void WorldClocksModel::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    // No geocoder on the desktop: the table and the system's zones are the whole search.
    pick_ = 0;
    emit changed();
}

QList<WorldCities::Match> WorldClocksModel::matches() const {
    QList<WorldCities::Match> out;
    if (!zones) zones = systemZoneIds();
    for (const auto& m : WorldCities::search(query_, 8, WorldCities::all(), *zones))
        if (!ids_.contains(m.zone)) out.append(m);
    return out;
}

void WorldClocksModel::save(const QStringList& ids, QMap<QString, QString> names) {
    for (auto it = names.begin(); it != names.end();)
        it = ids.contains(it.key()) ? std::next(it) : names.erase(it);
    ids_ = ids;
    names_ = names;
    JSONArray list;
    for (const QString& id : ids_)
        list.append(id);
    JSONObject named;
    for (auto it = names_.cbegin(); it != names_.cend(); ++it)
        named.insert(it.key(), it.value());
    store_.write(JSONObject{{WorldClocks::storeKey, list}, {WorldClocks::namesKey, named}});
    emit changed();
}

void WorldClocksModel::add(const WorldCities::Match& match) {
    QMap<QString, QString> names = names_;
    if (match.name == WorldClocks::city(match.zone)) names.remove(match.zone);
    else names.insert(match.zone, match.name);
    save(WorldClocks::add(match.zone, ids_), names);
    setQuery(QString());
}

void WorldClocksModel::addPicked() {
    const auto list = matches();
    if (list.isEmpty()) return;
    add(pick_ >= 0 && pick_ < list.size() ? list[pick_] : list.first());
}

void WorldClocksModel::remove(const QString& id) {
    QMap<QString, QString> names = names_;
    names.remove(id);
    save(WorldClocks::remove(id, ids_), names);
}

bool WorldClocksModel::move(int delta) {
    const auto list = matches();
    if (list.isEmpty()) return false;
    setPick(std::max(0, std::min(pick_ + delta, int(list.size()) - 1)));
    return true;
}

void WorldClocksModel::setPick(int pick) {
    if (pick_ == pick) return;
    pick_ = pick;
    emit changed();
}

// ---- tile ----

ClocksTile::ClocksTile(VetraStore& store, QObject* parent)
    : QObject(parent), spec_(TileCatalog::builtInSpec(QStringLiteral("clocks")).value_or(TileSpec{})),
      model_(store) {
    now = [] { return Clock::now(); };
    localZone = [] { return QTimeZone::systemTimeZoneId(); };
}

std::shared_ptr<Tile> ClocksTile::make() { return std::make_shared<ClocksTile>(VetraStore::shared()); }

QString ClocksTile::meta() const {
    const auto n = model_.ids().size();
    if (n == 0) return {};
    return n == 1 ? QStringLiteral("1 city") : QString::number(n) + QStringLiteral(" cities");
}

QWidget* ClocksTile::body(TileContext& ctx) { return new ClocksBody(*this, ctx); }
QWidget* ClocksTile::foot(TileContext&) { return new ClocksField(*this); }

// ---- body ----

ClocksBody::ClocksBody(ClocksTile& tile, TileContext& ctx, QWidget* parent)
    : QWidget(parent), tile_(tile), ctx_(ctx), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    // At each minute while the panel is seen the clocks' times move on in place.
    new DayTicking(this, ctx_, [this] { return DayTicking::everyMinute(tile_.now()); }, [this] { refresh(); });
    connect(&tile.model(), &WorldClocksModel::changed, this, [this] { refresh(); });
    refresh();
}

void ClocksBody::refresh() {
    const WorldClocksModel& m = tile_.model();
    const ClocksBodyCase c = !m.query().trimmed().isEmpty() ? ClocksBodyCase::matches
                             : !m.ids().isEmpty()          ? ClocksBodyCase::clocks
                                                           : ClocksBodyCase::empty;
    const bool swap = c != case_ || !content_;
    case_ = c;
    if (swap) {
        // Each of the three contents comes in with the kit's swap.
        if (content_) {
            frame_->removeWidget(content_);
            content_->hide();
            content_->deleteLater();
        }
        clockRows_.clear();
        matchesFor_.reset();
        rows_.clear();
        content_ = makeContent();
        frame_->addWidget(content_);
        content_->show();
        kitSwapIn(content_);
    }
    if (c == ClocksBodyCase::clocks) fillClocks(!swap);
    if (c == ClocksBodyCase::matches) fillMatches();
}

QWidget* ClocksBody::makeContent() {
    if (case_ == ClocksBodyCase::empty)
        return new EmptyState(QStringLiteral("Keep another city's time in view."), QStringLiteral("idle"), false,
                              std::nullopt, TileGlyph::ofSymbol(QStringLiteral("globe.americas.fill")), this);
    auto* box = new QWidget(this);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    if (case_ == ClocksBodyCase::clocks) {
        clockScroll_ = new TileScroll(10, box);
        l->addWidget(clockScroll_);
    }
    return box;
}

// The saved clocks, each row kept by its zone: one that goes or comes pops, the rest move
// their times on.
void ClocksBody::fillClocks(bool pop) {
    WorldClocksModel& m = tile_.model();
    const double now = tile_.now();
    const QList<WorldClocks::Row> rows = WorldClocks::rows(m.ids(), m.names(), now, tile_.localZone());
    QStringList ids;
    for (const WorldClocks::Row& r : rows) ids << r.id;
    syncTileRows<ClockRowView>(
        clockScroll_, clockRows_, ids, pop,
        [&](qsizetype i) {
            const QString id = rows[i].id;
            return new ClockRowView(rows[i], WorldClocks::daytime(id.toUtf8(), now), [&m, id] { m.remove(id); }, ctx_,
                                    clockScroll_);
        },
        [&](qsizetype i, ClockRowView* row) { row->setRow(rows[i], WorldClocks::daytime(rows[i].id.toUtf8(), now)); });
    rows_.clear();
    for (const QString& id : ids) rows_ << clockRows_.value(id);
}

// The matches, made again whenever they change; a moved pick only relights them.
void ClocksBody::fillMatches() {
    WorldClocksModel& m = tile_.model();
    const auto list = m.matches();
    QStringList key;
    for (const WorldCities::Match& match : list) key << match.name + u'|' + match.zone;
    if (matchesFor_ && *matchesFor_ == key) {
        TileMatchRow::light(content_->findChild<TileScroll*>(), rows_, m.pick());
        return;
    }
    matchesFor_ = key;
    rows_.clear();
    QLayout* l = content_->layout();
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const double now = tile_.now();
    QWidget* content = nullptr;
    if (list.isEmpty()) {
        content = new ClocksNote(QStringLiteral("No city by that name."), content_);
    } else {
        auto* scroll = new TileScroll(2, content_);
        for (int i = 0; i < list.size(); ++i) {
            const WorldCities::Match match = list[i];
            QString detail = countryPart(match);
            const QByteArray zone = match.zone.toUtf8();
            if (QTimeZone::isTimeZoneIdAvailable(zone))
                detail += QStringLiteral(" · ") + EnIN::time(now, LocalCal(zone)) + QStringLiteral(" · ") +
                          WorldClocks::utcOffset(zone, now);
            static const TileMatchRow::Look look{QStringLiteral("plus.circle.fill"), QStringLiteral("ink-teal"),
                                                 QSizeF(15, 15), 6, 4};
            auto* row = new TileMatchRow(look, match.name, detail, i == m.pick(), [&m, match] { m.add(match); },
                                         [&m, i] { m.setPick(i); }, scroll);
            row->setAccessibleName(QStringLiteral("Add ") + match.name + QStringLiteral(", ") + detail);
            scroll->addRow(row);
            rows_.append(row);
        }
        content = scroll;
    }
    l->addWidget(content);
    content->show();
}

// ---- foot ----

ClocksField::ClocksField(ClocksTile& tile, QWidget* parent) : QWidget(parent), tile_(tile) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    field_ = new PindleField(QStringLiteral("Add a city"), QStringLiteral("magnifyingglass"),
                             [this] { tile_.model().addPicked(); }, this);
    field_->setAccessibleName(QStringLiteral("Search for a city"));
    field_->input()->setAccessibleName(QStringLiteral("Search for a city"));
    field_->input()->installEventFilter(this);
    connect(field_->input(), &QLineEdit::textEdited, this, [this](const QString& t) { tile_.model().setQuery(t); });
    connect(&tile.model(), &WorldClocksModel::changed, this, [this] { sync(); });
    column->addWidget(field_);
    sync();
}

void ClocksField::sync() {
    if (field_->input()->text() != tile_.model().query()) field_->input()->setText(tile_.model().query());
    field_->setVisible(tile_.model().ids().size() < WorldClocks::maxClocks);
}

bool ClocksField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_->input() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down) return tile_.model().move(1);
        if (key == Qt::Key_Up) return tile_.model().move(-1);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vetra
