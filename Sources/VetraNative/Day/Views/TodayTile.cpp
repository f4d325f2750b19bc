#include "VetraNative/Day/Views/TodayTile.h"

#include "VetraCore/Day/Agenda.h"
#include "VetraCore/Day/EdsEventMap.h"
#include "VetraCore/Day/Meeting.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/DemoDay.h"
#include "VetraNative/Day/EdsEventReader.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Day/Views/TodayParts.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/Panel/Tiles/TileGlowView.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace vetra {

namespace todayParts {
void toast(TileContext& ctx, const QString& text) { ctx.toast(text, toastSeconds); }
} // namespace todayParts

namespace todayTileDetail {

using todayParts::toast;

QColor todayInk(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

// A symbol drawn in a theme token, a fixed square.
class SymbolMark : public QWidget {
public:
    SymbolMark(const QString& symbol, const QString& token, double size, QWidget* parent)
        : QWidget(parent), symbol_(symbol), token_(token) {
        setFixedSize(int(size + 2), int(size + 2));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(p, QRectF(rect()).adjusted(1, 1, -1, -1), symbol_, todayInk(token_, this));
    }

private:
    QString symbol_, token_;
};

// The warm ring over a row the notch lit (RowSpot), fading in and out.
class SpotGlow : public QWidget {
public:
    SpotGlow(QWidget* row, QString id) : QWidget(row), id_(std::move(id)), shown_(new KitTween(this, 0)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        row->installEventFilter(this);
        setGeometry(row->rect());
        connect(&RowSpot::shared(), &RowSpot::idChanged, this, [this] { sync(); });
        sync();
    }
    void setId(const QString& id) {
        id_ = id;
        sync();
    }
    bool on() const { return shown_->target() > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::Resize) {
            setGeometry(static_cast<QWidget*>(watched)->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Inside the row: the ring and its light stay within the list's edges.
        paintRowSpotGlow(p, QRectF(rect()).adjusted(8, 8, -8, -8), 12, 6, std::clamp(shown_->value(), 0.0, 1.0));
    }

private:
    void sync() {
        const bool lit = RowSpot::shared().id() == id_;
        if (lit == (shown_->target() > 0)) return;
        const MotionCurve& curve = lit ? MotionCurve{MotionCurve::Kind::easeOut, 0, 1, RowSpot::inMs / 1000.0}
                                       : MotionCurve{MotionCurve::Kind::easeOut, 0, 1, RowSpot::outMs / 1000.0};
        shown_->animate(lit ? 1 : 0, kitMotion(curve));
        show();
        raise();
    }
    QString id_;
    KitTween* shown_;
};

// The calendar's name stands in for a place that is not there.
QString placeOrCalendar(const DayEvent& e) {
    const QString place = Agenda::place(e);
    return place.isEmpty() ? e.calendar : place;
}

// When the focal meeting is, in words; a meeting 12 hours or more away says its time once.
QString focalWhen(const DayEvent& e, Agenda::EventState state, double now, const LocalCal& cal) {
    const double start = e.startMs();
    if (state == Agenda::EventState::next && std::isfinite(start) && (start - now) / 60000.0 >= 719.5)
        return QStringLiteral("Later today, at ") + EnIN::time(start, cal);
    return Agenda::whenWords(e, state, now, cal);
}


double meetingFraction(const DayEvent& e, double now) {
    const double start = e.startMs(), end = e.endMs();
    const double elapsed = now - start;
    const double f = end - start >= 1 ? elapsed / (end - start) : elapsed;
    return std::clamp(std::isfinite(f) ? f : 0.0, 0.0, 1.0);
}

// The running meeting's bar: a 4-point track and its green share, springing to each new width.
class FocalBar : public QWidget {
public:
    explicit FocalBar(QWidget* parent) : QWidget(parent), share_(new KitTween(this, 0)) { setFixedHeight(6); }
    void set(double fraction, bool animate) {
        if (animate) share_->animate(fraction, kitMotion(Motion::spring()));
        else share_->set(fraction);
    }
    double shown() const { return share_->value(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, 2, width(), 4);
        p.setPen(Qt::NoPen);
        p.setBrush(todayInk(QStringLiteral("wash-2"), this));
        p.drawRoundedRect(track, 2, 2);
        const double w = std::max(track.width() * std::clamp(share_->value(), 0.0, 1.0), 4.0);
        p.setBrush(todayInk(QStringLiteral("ink-green"), this));
        p.drawRoundedRect(QRectF(0, 2, w, 4), 2, 2);
    }

private:
    KitTween* share_;
};

// The meeting that matters now: when, the title, where and who, Join when it has a link, and
// the share gone while it runs. A click anywhere but Join opens the event.
class FocalCard : public QWidget {
public:
    FocalCard(TodayState& state, TileContext& ctx, QWidget* parent) : QWidget(parent), state_(state), ctx_(&ctx) {
        setCursor(Qt::PointingHandCursor);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        auto* timeLine = new QHBoxLayout;
        timeLine->setSpacing(6);
        dot_ = new SymbolMark(QString(), QString(), 7, this);
        dot_->setFixedSize(7, 7);
        timeLine->addWidget(dot_, 0, Qt::AlignVCenter);
        when_ = dayLabel(QString(), 13, 600, QStringLiteral("ink-green"), this);
        timeLine->addWidget(when_, 1);
        col->addLayout(timeLine);
        QFont titleFont = Theme::font(Theme::Face::display, 24, 600);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.72 * spec(Theme::skin()).fonts.tracking);
        title_ = dayLabel(QString(), 24, 600, QStringLiteral("ink"), this, Theme::Face::display);
        title_->setFont(titleFont);
        title_->setWordWrap(true);
        col->addWidget(title_);
        detailRow_ = new QHBoxLayout;
        detailRow_->setSpacing(10);
        detail_ = new DayFitText(QString(), Theme::font(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), 1, this);
        detailRow_->addWidget(detail_, 1);
        col->addLayout(detailRow_);
        bar_ = new FocalBar(this);
        col->addWidget(bar_);
        bar_->hide();
        dot_->installEventFilter(this);
    }
    void set(const DayEvent& e, Agenda::EventState state, double now) {
        const bool sameEvent = event_ && event_->id == e.id;
        event_ = e;
        const LocalCal cal = LocalCal::current();
        const bool running = state == Agenda::EventState::now;
        dot_->setVisible(running);
        when_->setText(focalWhen(e, state, now, cal));
        title_->setText(e.title);
        detail_->setText(TodayTile::focalDetail(e));
        setToolTip(e.sourceLabel);
        setAccessibleName(e.title + QStringLiteral(", ") + when_->text());
        const QString join = e.meetingUrl ? Meeting::joinLabel(e.meetingKind) : QString();
        if (join != joinTitle_) {
            if (joinButton_) retireDayWidget(joinButton_);
            joinButton_ = nullptr;
            joinTitle_ = join;
            if (!join.isEmpty()) {
                QPointer<TileContext> c(ctx_);
                TodayState* st = &state_;
                joinButton_ = new PindleButton(join, QStringLiteral("video.fill"), PindleButton::Kind::primary, true, [this, st, c] {
                    if (!event_) return;
                    const auto said = st->day().join(*event_);
                    if (said && c) toast(*c, *said);
                }, this);
                detailRow_->addWidget(joinButton_);
            }
        }
        bar_->setVisible(running);
        if (running) bar_->set(meetingFraction(e, now), sameEvent);
    }
    const std::optional<DayEvent>& event() const { return event_; }
    PindleButton* joinButton() const { return joinButton_; }
    FocalBar* bar() const { return bar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == dot_ && e->type() == QEvent::Paint) {
            QPainter p(dot_);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(todayInk(QStringLiteral("ink-green"), this));
            p.drawEllipse(QRectF(dot_->rect()));
            return true;
        }
        return false;
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()) || !event_) return;
        if (const auto said = state_.day().open(event_->id); said && ctx_) toast(*ctx_, *said);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    TodayState& state_;
    QPointer<TileContext> ctx_;
    std::optional<DayEvent> event_;
    SymbolMark* dot_;
    QLabel* when_;
    QLabel* title_;
    QHBoxLayout* detailRow_;
    DayFitText* detail_;
    QString joinTitle_;
    PindleButton* joinButton_ = nullptr;
    FocalBar* bar_;
};

// A later meeting: its start, a thin green bar, title and length and place, and Join.
class EventRowView : public QWidget {
public:
    EventRowView(TodayState& state, TileContext& ctx, QWidget* parent) : QWidget(parent), state_(state), ctx_(&ctx) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* timeBox = new QWidget(this);
        timeBox->setFixedWidth(74);
        auto* timeLine = new QHBoxLayout(timeBox);
        timeLine->setContentsMargins(0, 0, 0, 0);
        timeLine->addStretch(1);
        time_ = new DayClockText(QString(), 15, QStringLiteral("ink"), timeBox);
        timeLine->addWidget(time_);
        row->addWidget(timeBox);
        auto* bar = new QWidget(this);
        bar->setFixedSize(3, 30);
        bar->installEventFilter(this);
        bar_ = bar;
        row->addWidget(bar);
        auto* text = new QVBoxLayout;
        text->setSpacing(1);
        title_ = new DayFitText(QString(), Theme::font(Theme::Face::text, 14, 600), QStringLiteral("ink"), 1, this);
        sub_ = new DayFitText(QString(), Theme::font(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), 1, this);
        text->addWidget(title_);
        text->addWidget(sub_);
        row->addLayout(text, 1);
        joinSlot_ = new QHBoxLayout;
        joinSlot_->setContentsMargins(0, 0, 0, 0);
        row->addLayout(joinSlot_);
        setCursor(Qt::PointingHandCursor);
    }
    void set(const DayEvent& e) {
        event_ = e;
        const LocalCal cal = LocalCal::current();
        time_->setText(std::isfinite(e.startMs()) ? EnIN::time(e.startMs(), cal) : QString());
        title_->setText(e.title);
        sub_->setText(TodayTile::eventSub(e));
        setToolTip(e.sourceLabel);
        setAccessibleName(e.title + QStringLiteral(", ") + time_->text());
        const bool wantJoin = e.meetingUrl.has_value();
        const QString label = Meeting::joinLabel(e.meetingKind);
        if (join_ && (!wantJoin || join_->accessibleName() != label)) {
            retireDayWidget(join_);
            join_ = nullptr;
        }
        if (wantJoin && !join_) {
            QPointer<TileContext> c(ctx_);
            TodayState* st = &state_;
            join_ = new IconButton(QStringLiteral("video.fill"), label, false, 28, std::nullopt, [this, st, c] {
                if (!event_) return;
                const auto said = st->day().join(*event_);
                if (said && c) toast(*c, *said);
            }, this);
            joinSlot_->addWidget(join_);
        }
    }
    const std::optional<DayEvent>& event() const { return event_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == bar_ && e->type() == QEvent::Paint) {
            QPainter p(bar_);
            p.setRenderHint(QPainter::Antialiasing);
            QColor green = todayInk(QStringLiteral("ink-green"), this);
            green.setAlphaF(float(green.alphaF() * 0.35));
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            p.drawRoundedRect(QRectF(bar_->rect()), 1.5, 1.5);
            return true;
        }
        return false;
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()) || !event_) return;
        if (const auto said = state_.day().open(event_->id); said && ctx_) toast(*ctx_, *said);
    }

private:
    TodayState& state_;
    QPointer<TileContext> ctx_;
    std::optional<DayEvent> event_;
    DayClockText* time_;
    QWidget* bar_;
    DayFitText* title_;
    DayFitText* sub_;
    QHBoxLayout* joinSlot_;
    IconButton* join_ = nullptr;
};

// A to-do of the day: a check row that ticks it off at its source, or, for a line that
// cannot be ticked here (a GitHub item), its source symbol and the two lines.
QWidget* itemRow(const DayItem& item, bool ticked, std::function<void()> tick, QWidget* parent) {
    const QString second = item.note.isEmpty() ? item.sourceLabel : item.note;
    if (item.writeBack != DayWriteBack::none) {
        auto* row = new CheckRow(item.title, second, ticked, std::move(tick), parent);
        row->setAccessibleName(QStringLiteral("Done: ") + item.title);
        return row;
    }
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    auto* mark = new SymbolMark(item.source == DaySourceId::github ? QStringLiteral("arrow.triangle.pull")
                                                                   : QStringLiteral("doc.text.fill"),
                                QStringLiteral("muted-deep"), 12, w);
    auto* markBox = new QWidget(w);
    markBox->setFixedWidth(20);
    auto* markLine = new QVBoxLayout(markBox);
    markLine->setContentsMargins(0, 3, 0, 0);
    markLine->addWidget(mark, 0, Qt::AlignHCenter | Qt::AlignTop);
    markLine->addStretch(1);
    row->addWidget(markBox);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = dayLabel(item.title, 14, 500, QStringLiteral("ink"), w);
    title->setWordWrap(true);
    text->addWidget(title);
    text->addWidget(new DayFitText(second, Theme::font(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), 1, w));
    row->addLayout(text, 1);
    w->setAccessibleName(item.title);
    return w;
}

// Why the calendar shows nothing, with a way to ask again when asking may help.
QWidget* noticeRow(const TodayTile::CalendarNotice& n, TodayState& state, TileContext& ctx, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolMark(QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("ink-amber"), 14, w), 0,
                   Qt::AlignVCenter);
    auto* text = dayLabel(n.text, 13, 400, QStringLiteral("muted-deep"), w);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    if (n.allow) {
        QPointer<TileContext> c(&ctx);
        TodayState* st = &state;
        row->addWidget(new PindleButton(QStringLiteral("Allow Calendar"), {}, PindleButton::Kind::soft, true, [st, c] {
            if (c) st->allow(EdsEventReader::events, *c);
        }, w));
    }
    return w;
}

// Today's all-day events on one capsule line.
class AllDayLine : public QWidget {
public:
    AllDayLine(const QString& titles, QWidget* parent) : QWidget(parent), titles_(titles) {
        setFixedHeight(26);
        setAccessibleName(titles);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        return {20 + 12 + 6 + QFontMetrics(Theme::font(Theme::Face::text, 13, 500)).horizontalAdvance(titles_), 26};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = Theme::font(Theme::Face::text, 13, 500);
        const double w = std::min<double>(width(), sizeHint().width());
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(0, 0, w, height()), 13, 13);
        p.fillPath(capsule, todayInk(QStringLiteral("veil"), this));
        SymbolIcons::paint(p, QRectF(10, 7, 12, 12), QStringLiteral("sun.max.fill"), todayInk(QStringLiteral("ink-amber"), this));
        p.setFont(f);
        p.setPen(todayInk(QStringLiteral("ink"), this));
        p.drawText(QRectF(28, 0, w - 38, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(titles_, Qt::ElideRight, int(w - 38)));
    }

private:
    QString titles_;
};

QWidget* nothingLeft(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolMark(QStringLiteral("checkmark.seal.fill"), QStringLiteral("ink-green"), 14, w), 0,
                   Qt::AlignVCenter);
    row->addWidget(dayLabel(QStringLiteral("Nothing left on the calendar today."), 13, 400, QStringLiteral("muted-deep"), w), 1);
    return w;
}

// What the day list shows, worked out from the published day at a moment.
struct DayFacts {
    QList<DayEvent> allDay;
    QList<Agenda::EventRow> rows;
    std::optional<TodayTile::CalendarNotice> notice;
    bool blocked = false;
    QList<DayItem> items;
};

DayFacts dayFacts(const DayView& view, double now, const std::optional<QString>& justAdded) {
    DayFacts f;
    const auto days = Agenda::build(view.upcoming(), now, 1, LocalCal::current());
    if (!days.isEmpty()) {
        f.allDay = days.first().allDay;
        for (const auto& r : days.first().rows)
            if (const auto* e = std::get_if<Agenda::EventRow>(&r)) f.rows.append(*e);
    }
    const auto status = view.source(DaySourceId::calendar);
    f.blocked = status && status->state != DaySourceState::ok;
    f.notice = TodayTile::calendarNotice(view);
    f.items = TodayAdd::shown(view.items, 6, justAdded);
    return f;
}

// A block of rows under a label, each row kept by its id: new rows come in with the pop,
// rows that go leave with it.
class KeyedBlock : public QWidget {
public:
    KeyedBlock(const QString& label, const QString& symbol, int spacing, QWidget* parent)
        : QWidget(parent), column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(spacing);
        column_->addWidget(new DayLabel(label, symbol, {}, this));
    }
    // Makes the rows `ids` in that order: `make` builds a missing one, `update` refreshes a kept one.
    void sync(const QStringList& ids, const std::function<QWidget*(const QString&)>& make,
              const std::function<void(const QString&, QWidget*)>& update) {
        for (auto it = rows_.begin(); it != rows_.end();) {
            if (ids.contains(it.key())) {
                ++it;
                continue;
            }
            popOut(it.value());
            it = rows_.erase(it);
        }
        for (qsizetype i = 0; i < ids.size(); ++i) {
            QWidget* row = rows_.value(ids[i]);
            if (!row) {
                row = make(ids[i]);
                rows_.insert(ids[i], row);
                column_->insertWidget(int(i) + 1, row);
                row->show();
                if (filled_) popIn(row);
                continue;
            }
            if (update) update(ids[i], row);
            if (column_->indexOf(row) != int(i) + 1) {
                column_->removeWidget(row);
                column_->insertWidget(int(i) + 1, row);
            }
        }
        filled_ = true;
    }
    QWidget* row(const QString& id) const { return rows_.value(id); }
    // Replaces a kept row with a new one in its place.
    void replace(const QString& id, QWidget* fresh) {
        QWidget* old = rows_.value(id);
        if (!old) return;
        const int at = column_->indexOf(old);
        column_->removeWidget(old);
        retireDayWidget(old);
        column_->insertWidget(at, fresh);
        rows_.insert(id, fresh);
        fresh->show();
    }

private:
    QVBoxLayout* column_;
    QMap<QString, QWidget*> rows_;
    bool filled_ = false;
};

// The day as a list: the calendar notice, the all-day line, the focal meeting (or "Nothing
// left"), later meetings and the to-dos, in a tile scroll. Parts and rows are kept between
// drawings so that what comes and goes can move.
class DayList : public QWidget {
public:
    DayList(TodayState& state, TileContext& ctx, QWidget* parent)
        : QWidget(parent), state_(state), ctx_(&ctx), scroll_(new TileScroll(14, this)) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(scroll_);
    }
    void refresh(const DayFacts& f, double now) {
        // The notice.
        const QString noticeKey = f.notice ? f.notice->text + QString::number(int(f.notice->allow)) : QString();
        if (noticeKey != noticeKey_) {
            drop(notice_);
            noticeKey_ = noticeKey;
            if (f.notice) notice_ = place(noticeRow(*f.notice, state_, *ctx_, scroll_), slot(noticeRank));
        }
        // The all-day line.
        QStringList titles;
        for (const auto& e : f.allDay) titles << e.title;
        const QString allDayKey = titles.join(QStringLiteral(", "));
        if (allDayKey != allDayKey_) {
            drop(allDay_);
            allDayKey_ = allDayKey;
            if (!allDayKey.isEmpty()) allDay_ = place(new AllDayLine(allDayKey, scroll_), slot(allDayRank));
        }
        // The focal meeting, or the line that says the calendar is done for today.
        if (!f.rows.isEmpty()) {
            drop(nothing_);
            const auto& first = f.rows.first();
            if (focal_ && focal_->event() && focal_->event()->id != first.event.id) dropFocal();
            if (!focal_) {
                focal_ = static_cast<FocalCard*>(place(new FocalCard(state_, *ctx_, scroll_), slot(focalRank)));
                focalGlow_ = new SpotGlow(focal_, first.event.id);
            }
            focal_->set(first.event, first.state, now);
            focalGlow_->setId(first.event.id);
        } else {
            dropFocal();
            if (!f.blocked && !nothing_) nothing_ = place(nothingLeft(scroll_), slot(focalRank));
            if (f.blocked) drop(nothing_);
        }
        // Later today.
        if (f.rows.size() >= 2) {
            if (!later_) later_ = static_cast<KeyedBlock*>(
                    place(new KeyedBlock(QStringLiteral("Later today"), QStringLiteral("calendar"), 10, scroll_), slot(laterRank)));
            QStringList ids;
            QMap<QString, DayEvent> events;
            for (qsizetype i = 1; i < f.rows.size(); ++i) {
                ids << f.rows[i].event.id;
                events.insert(f.rows[i].event.id, f.rows[i].event);
            }
            later_->sync(
                ids,
                [&](const QString& id) {
                    auto* row = new EventRowView(state_, *ctx_, later_);
                    row->set(events.value(id));
                    new SpotGlow(row, id);
                    return row;
                },
                [&](const QString& id, QWidget* row) { static_cast<EventRowView*>(row)->set(events.value(id)); });
        } else {
            drop(later_);
        }
        // To do.
        if (!f.items.isEmpty()) {
            if (!todo_) todo_ = static_cast<KeyedBlock*>(
                    place(new KeyedBlock(QStringLiteral("To do"), QStringLiteral("checklist"), 4, scroll_), slot(todoRank)));
            QStringList ids;
            QMap<QString, DayItem> items;
            for (const DayItem& item : f.items) {
                ids << item.id;
                items.insert(item.id, item);
            }
            TodayState* st = &state_;
            QPointer<TileContext> c(ctx_);
            const auto make = [&](const QString& id) {
                const DayItem item = items.value(id);
                QWidget* row = itemRow(item, st->ticked.contains(id), [st, c, item] {
                    if (c) st->tick(item, *c);
                }, todo_);
                itemKeys_.insert(id, itemKey(item, st->ticked.contains(id)));
                return row;
            };
            todo_->sync(ids, make, [&](const QString& id, QWidget* row) {
                const DayItem item = items.value(id);
                const bool ticked = st->ticked.contains(id);
                const QString key = itemKey(item, ticked);
                if (key == itemKeys_.value(id)) return;
                // A tick in flight or its answer only turns the check; other changes make the row anew.
                if (auto* check = qobject_cast<CheckRow*>(row); check && key.section(QLatin1Char('\n'), 1) ==
                                                                             itemKeys_.value(id).section(QLatin1Char('\n'), 1)) {
                    check->setDone(ticked);
                } else {
                    todo_->replace(id, make(id));
                }
                itemKeys_.insert(id, key);
            });
        } else {
            drop(todo_);
            itemKeys_.clear();
        }
        filled_ = true;
    }
    // The row of a meeting or a to-do, for the scroll to it.
    QWidget* rowOf(const QString& id) const {
        if (focal_ && focal_->event() && focal_->event()->id == id) return focal_;
        if (later_)
            if (QWidget* r = later_->row(id)) return r;
        if (todo_)
            if (QWidget* r = todo_->row(id)) return r;
        return nullptr;
    }
    TileScroll* scroll() const { return scroll_; }
    FocalCard* focal() const { return focal_; }

private:
    static QString itemKey(const DayItem& item, bool ticked) {
        return QString::number(int(ticked)) + QLatin1Char('\n') + item.title + QLatin1Char('\n') + item.note +
               QLatin1Char('\n') + item.sourceLabel + QLatin1Char('\n') + rawValue(item.writeBack);
    }
    // Where a part goes: after every part that comes before it in the list's order.
    enum Rank { noticeRank, allDayRank, focalRank, laterRank, todoRank };
    int slot(Rank rank) const {
        const QWidget* parts[] = {notice_, allDay_, focal_ ? static_cast<QWidget*>(focal_) : nothing_, later_, todo_};
        int at = 0;
        for (int r = 0; r < rank; ++r)
            if (parts[r]) ++at;
        return at;
    }
    template <class W>
    QWidget* place(W* w, int at) {
        scroll_->insertRow(at, w);
        w->show();
        if (filled_) popIn(w);
        return w;
    }
    void dropFocal() {
        focalGlow_ = nullptr;
        drop(focal_);
    }
    template <class W>
    void drop(W*& w) {
        if (!w) return;
        scroll_->removeRow(w);
        popOut(w);
        w = nullptr;
    }

    TodayState& state_;
    QPointer<TileContext> ctx_;
    TileScroll* scroll_;
    QString noticeKey_, allDayKey_;
    QWidget* notice_ = nullptr;
    QWidget* allDay_ = nullptr;
    FocalCard* focal_ = nullptr;
    SpotGlow* focalGlow_ = nullptr;
    QWidget* nothing_ = nullptr;
    KeyedBlock* later_ = nullptr;
    KeyedBlock* todo_ = nullptr;
    QMap<QString, QString> itemKeys_;
    bool filled_ = false;
};

// The sample behind the calendar preview: the demo day's next meeting and two later ones.
QWidget* demoSample(TodayState& state, TileContext& ctx, double now, QPointer<FocalCard>* focalOut) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    const QList<DayEvent> demo = DemoDay::meetings(now);
    auto* focal = new FocalCard(state, ctx, w);
    focal->set(demo[0], Agenda::EventState::next, now);
    col->addWidget(focal);
    *focalOut = focal;
    auto* later = new QVBoxLayout;
    later->setSpacing(10);
    later->addWidget(new DayLabel(QStringLiteral("Later today"), QStringLiteral("calendar"), {}, w));
    for (qsizetype i = 1; i < demo.size(); ++i) {
        auto* row = new EventRowView(state, ctx, w);
        row->set(demo[i]);
        later->addWidget(row);
    }
    col->addLayout(later);
    // Only to look at: the preview takes no clicks.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

class TodayBody : public QWidget {
public:
    TodayBody(TodayState& state, TileContext& ctx, QWidget* parent) : QWidget(parent), state_(state), ctx_(&ctx) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(12);
        quickAdd_ = todayParts::makeQuickAdd(state_, ctx, this);
        column_->addWidget(quickAdd_);
        setMinimumHeight(220);
        QObject::connect(&state_.day(), &DayService::viewChanged, this, [this] { rebuild(); });
        QObject::connect(&state_, &TodayState::stateChanged, this, [this] { rebuild(); });
        QObject::connect(&state_, &TodayState::justAddedChanged, this, [this] {
            revealAfter_ = state_.justAdded;
            rebuild();
        });
        QObject::connect(&RowSpot::shared(), &RowSpot::idChanged, this, [this] {
            if (!list_ || !RowSpot::shared().id()) return;
            if (QWidget* row = list_->rowOf(*RowSpot::shared().id())) list_->scroll()->reveal(row, TileScroll::RevealAt::center);
        });
        new DayTicking(this, ctx, [this] { return DayTicking::everyMinute(state_.now()); }, [this] { rebuild(); });
        rebuild();
    }
    TodayTile::Layout shown() const { return layout_; }

private:
    void swapIn(QWidget* content, int stretch) {
        if (content_) retireDayWidget(content_);
        content_ = content;
        list_ = nullptr;
        column_->insertWidget(0, content, stretch);
        content->show();
        kitSwapIn(content);
    }
    void rebuild() {
        if (!ctx_) return;
        const DayView& view = state_.day().view();
        const double now = state_.now();
        const TodayTile::Layout layout = TodayTile::layout(view, now);
        const bool changed = layout != layout_ || !content_;
        layout_ = layout;
        quickAdd_->setVisible(layout != TodayTile::Layout::loading);
        column_->setSpacing(layout == TodayTile::Layout::clear ? 16 : 12);
        switch (layout) {
        case TodayTile::Layout::loading:
            if (changed) {
                swapIn(DaySkeleton::filling(3, false, this), 1);
            }
            return;
        case TodayTile::Layout::preview: {
            // Made again each minute: the demo day starts at the next quarter hour.
            const auto status = view.source(DaySourceId::calendar);
            QString text = status ? status->detail : QString();
            if (text.isEmpty() || text == EdsEventMap::authState(0).detail)
                text = QStringLiteral("Every calendar's meetings, with Join one click away.");
            const auto notice = TodayTile::calendarNotice(view);
            std::optional<PreviewEmpty::Action> action;
            if (notice && notice->allow) {
                QPointer<TileContext> c(ctx_);
                TodayState* st = &state_;
                action = PreviewEmpty::Action{QStringLiteral("Allow Calendar"), QStringLiteral("calendar"), false, [st, c] {
                                                  if (c) st->allow(EdsEventReader::events, *c);
                                              }};
            }
            // The quarter hour as a whole number: printed as a double it keeps six digits, and
            // ten quarters in a row would read the same.
            const QString key = text + QString::number(int(action.has_value())) +
                                QString::number(qint64(std::ceil(now / 900000.0)));
            if (changed || key != previewKey_) {
                previewKey_ = key;
                swapIn(new PreviewEmpty(QStringLiteral("Your day, at a glance"), text, action,
                                        demoSample(state_, *ctx_, now, &previewFocal_), this),
                       1);
            } else if (previewFocal_) {
                // The same quarter's sample: only its "In N min" moves on with the minute.
                previewFocal_->set(DemoDay::meetings(now)[0], Agenda::EventState::next, now);
            }
            return;
        }
        case TodayTile::Layout::list: {
            if (changed || !list_) {
                auto* list = new DayList(state_, *ctx_, this);
                swapIn(list, 1);
                list_ = list;
            }
            list_->refresh(dayFacts(view, now, state_.justAdded), now);
            if (revealAfter_)
                if (QWidget* row = list_->rowOf(*revealAfter_)) {
                    list_->scroll()->reveal(row, TileScroll::RevealAt::bottom);
                    revealAfter_.reset();
                }
            return;
        }
        case TodayTile::Layout::clear:
            if (changed) {
                const bool mascot = ThemeController::shared().mascot() == MascotMode::vetra;
                auto* box = new QWidget(this);
                auto* l = new QVBoxLayout(box);
                l->setContentsMargins(0, 0, 0, 0);
                l->addStretch(1);
                l->addWidget(new EmptyState(QStringLiteral("A clear day so far."), QStringLiteral("happy"), mascot, std::nullopt,
                                            TileEnvironment::glyph(this), box));
                swapIn(box, 1);
            }
            return;
        }
    }

    TodayState& state_;
    QPointer<TileContext> ctx_;
    QVBoxLayout* column_;
    QWidget* quickAdd_;
    QWidget* content_ = nullptr;
    DayList* list_ = nullptr;
    TodayTile::Layout layout_ = TodayTile::Layout::loading;
    QString previewKey_;
    QPointer<FocalCard> previewFocal_;
    std::optional<QString> revealAfter_;
};

} // namespace todayTileDetail

using namespace todayTileDetail;

// ---- state ----

TodayState::TodayState(Deps deps) : deps_(std::move(deps)) {
    Q_ASSERT(deps_.day);
    if (!deps_.addReminder)
        deps_.addReminder = [](ReminderDraft) -> QCoro::Task<RemindersService::Result> {
            co_return RemindersService::Result{};
        };
    if (!deps_.now) deps_.now = [] { return Clock::now(); };
}

void TodayState::tick(const DayItem& item, TileContext& ctx) {
    if (ticked.contains(item.id)) return;
    ticked.insert(item.id);
    emit stateChanged();
    [](QPointer<TodayState> self, QPointer<TileContext> c, QString id) -> QCoro::Task<> {
        if (!self) co_return;
        DayService& day = self->day();
        const DayCompleteResult result = co_await day.complete(id);
        if (c) toast(*c, result.message);
        if (!self) co_return;
        self->ticked.remove(id);
        emit self->stateChanged();
    }(this, &ctx, item.id);
}

void TodayState::setDraft(const QString& text) {
    if (text == draft) return;
    draft = text;
    emit draftChanged();
}

void TodayState::addTodo(TileContext& ctx) {
    const double at = now();
    const LocalCal cal = LocalCal::current();
    const std::optional<ReminderDraft> todo = TodayAdd::todo(draft, at, cal);
    if (!todo) return;
    const QString hint = RemindersRules::hint(draft, at, cal).value_or(QStringLiteral("Today"));
    [](QPointer<TodayState> self, QPointer<TileContext> c, ReminderDraft todo, QString hint, double at) -> QCoro::Task<> {
        if (!self) co_return;
        const auto save = self->deps_.addReminder;
        const RemindersService::Result result = co_await save(todo);
        if (!self) co_return;
        if (!result.ok || !result.id) {
            if (result.message && c) toast(*c, *result.message);
            co_return;
        }
        self->setDraft(QString());
        const LocalCal cal = LocalCal::current();
        const TodayAdd::Landing landing = TodayAdd::landing(todo, at, cal);
        if (!landing.today) {
            if (c) toast(*c, result.message.value_or(QStringLiteral("Added")) + QStringLiteral(": ") + hint);
            co_return;
        }
        const DayItem item = TodayAdd::item(todo, *result.id, result.list.value_or(QString()), at, cal);
        self->justAdded = item.id;
        self->day().added(item, *result.id);
        emit self->justAddedChanged();
    }(this, &ctx, *todo, hint, at);
}

void TodayState::allow(int kind, TileContext& ctx) {
    [](QPointer<TodayState> self, QPointer<TileContext> c, int kind) -> QCoro::Task<> {
        if (!self) co_return;
        DayService& day = self->day();
        const std::pair<bool, QString> answer = co_await day.grant(kind);
        if (c) toast(*c, answer.second);
    }(this, &ctx, kind);
}

void TodayState::openEvent() {
    if (form) return;
    const double at = now();
    form = EventDraft{QString(), TodayAdd::firstStart(at, LocalCal::current()), 30};
    emit stateChanged();
}

void TodayState::closeEvent() {
    if (!form) return;
    form.reset();
    emit stateChanged();
}

void TodayState::saveEvent(TileContext& ctx) {
    if (!form) return;
    [](QPointer<TodayState> self, QPointer<TileContext> c, EventDraft draft) -> QCoro::Task<> {
        if (!self) co_return;
        DayService& day = self->day();
        const std::pair<bool, QString> answer = co_await day.addEvent(draft);
        if (!self) co_return;
        if (answer.first && self->form) {
            self->form.reset();
            emit self->stateChanged();
        }
        if (c) toast(*c, answer.second);
    }(this, &ctx, *form);
}

void TodayState::setFormTitle(const QString& title) {
    if (!form) return;
    const QString kept = title.left(200);
    if (kept == form->title) return;
    form->title = kept;
    emit formEdited();
}

void TodayState::stepStart(int quarters) {
    if (!form) return;
    const double next = TodayAdd::step(form->start, quarters, now(), LocalCal::current());
    if (next == form->start) return;
    form->start = next;
    emit formEdited();
}

void TodayState::setStartHour(int hour12) {
    if (!form) return;
    const LocalCal cal = LocalCal::current();
    const LocalCal::Parts p = cal.parts(form->start);
    const qint64 hour = (hour12 % 12) + (p.hour >= 12 ? 12 : 0);
    const double at = cal.make(p.year, p.month, p.day, hour, p.minute, 0);
    const double next = TodayAdd::step(at, 0, now(), cal);
    if (next == form->start) return;
    form->start = next;
    emit formEdited();
}

void TodayState::setMinutes(qint64 minutes) {
    if (!form || form->minutes == minutes) return;
    form->minutes = minutes;
    emit formEdited();
}

// ---- tile ----

TodayTile::TodayTile(TodayState::Deps deps) : state_(std::make_unique<TodayState>(std::move(deps))) {
    spec_ = TileCatalog::builtInSpec(QStringLiteral("today"))
                .value_or(TileSpec{QStringLiteral("today"), QStringLiteral("Today"), QStringLiteral("Today"), 320,
                                   QStringLiteral("tone-mint"), 10, true});
}

std::shared_ptr<Tile> TodayTile::make(DayService& day, RemindersService& reminders) {
    TodayState::Deps deps;
    deps.day = &day;
    QPointer<RemindersService> to(&reminders);
    deps.addReminder = [to](ReminderDraft draft) {
        return RemindersService::addThrough(to, std::move(draft));
    };
    return std::make_shared<TodayTile>(std::move(deps));
}

QString TodayTile::metaText(const QList<DayEvent>& events, double now) {
    qint64 n = 0;
    for (const auto& e : events) {
        if (e.allDay || e.isFree()) continue;
        const auto end = Clock::parseISO(e.end);
        if (end && *end > now) ++n;
    }
    if (n == 0) return {};
    return n == 1 ? QStringLiteral("1 meeting") : QString::number(n) + QStringLiteral(" meetings");
}

QString TodayTile::focalDetail(const DayEvent& e) {
    QStringList parts{todayTileDetail::placeOrCalendar(e)};
    if (e.attendees && *e.attendees > 1) parts << QString::number(*e.attendees) + QStringLiteral(" people");
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString TodayTile::eventSub(const DayEvent& e) {
    const double minutes = (e.endMs() - e.startMs()) / 60000.0;
    const qint64 m = std::isfinite(minutes) ? std::max<qint64>(1, qint64(std::floor(minutes + 0.5))) : 1;
    QStringList parts{Agenda::durationLabel(m), todayTileDetail::placeOrCalendar(e)};
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

std::optional<TodayTile::CalendarNotice> TodayTile::calendarNotice(const DayView& view) {
    const auto status = view.source(DaySourceId::calendar);
    if (!status || status->state == DaySourceState::ok) return std::nullopt;
    // No calendar service on this desktop: nothing the user could allow.
    if (status->state == DaySourceState::unavailable)
        return CalendarNotice{status->detail.isEmpty() ? QStringLiteral("There is no calendar service on this desktop.")
                                                       : status->detail,
                              false};
    return CalendarNotice{status->detail, status->retryable};
}

TodayTile::Layout TodayTile::layout(const DayView& view, double now) {
    if (view.fetchedAt == 0) return Layout::loading;
    const DayFacts f = dayFacts(view, now, std::nullopt);
    if (f.blocked && f.rows.isEmpty() && f.items.isEmpty()) return Layout::preview;
    if (!f.rows.isEmpty() || !f.allDay.isEmpty() || !f.items.isEmpty()) return Layout::list;
    return Layout::clear;
}

QString TodayTile::meta() const { return metaText(state_->day().view().events, state_->now()); }

QWidget* TodayTile::body(TileContext& ctx) { return makeTodayBody(*state_, ctx); }

void TodayTile::panelOpened(TileContext&) { state_->day().panelOpened(); }

void TodayTile::panelClosed(TileContext&) { state_->day().panelClosed(); }

bool TodayTile::escape(TileContext&) {
    if (!state_->form) return false;
    state_->closeEvent();
    return true;
}

QWidget* makeTodayBody(TodayState& state, TileContext& ctx, QWidget* parent) { return new TodayBody(state, ctx, parent); }

} // namespace vetra
