// The alarm mode of the Time tile: the list of alarms with hover and swipe to remove, the
// editor with its clock wheels, quick times and weekday chips, and the footer row.
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/HourCycle.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Day/Views/DayParts.h"
#include "VetraNative/Day/Views/TimePanes.h"
#include "VetraNative/Day/Views/TimeTile.h"
#include "VetraNative/Day/Views/DayWheelInput.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Panel/Tiles/TileScrollRows.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Time/TimeEngine.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace timeAlarmsDetail {

using timePanes::Pane;

QColor alarmInk(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

// A swipe starts after 12 points; past 90 it removes; the row is gone from sight at 144.
constexpr double kSwipeStart = 12;
constexpr double kSwipeRemove = 90;
constexpr double kSwipeGone = 144;

QString alarmDetail(const Alarm& a) {
    QString out = a.label.isEmpty() ? QString() : a.label + QStringLiteral(" \u00B7 ");
    if (!a.snoozeAt) return out + (a.on ? TimeTool::repeatWords(a.days) : QStringLiteral("Off"));
    const auto p = LocalCal::current().parts(*a.snoozeAt);
    return out + QStringLiteral("snoozed to ") + TimeTool::alarmClock(p.hour, p.minute);
}

// One alarm: its time, the label and when it repeats, a remove button while the pointer is
// over it (with the panel open), and its switch. A click opens the editor on it; a swipe to
// the left past 90 points removes it, a shorter one springs back.
class AlarmRowView : public QWidget {
public:
    AlarmRowView(TimeEngine& engine, AlarmDraft& draft, const Alarm& alarm, bool first, const TileContext& ctx,
                 QWidget* parent)
        : QWidget(parent), engine_(&engine), draft_(draft), ctx_(ctx), alarm_(alarm), first_(first), face_(new QWidget(this)),
          dragTween_(new KitTween(this, 0)) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Click to change, swipe left to remove"));
        auto* line = new QHBoxLayout(face_);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(10);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        clock_ = new DayClockText(TimeTool::alarmClock(alarm.hour, alarm.minute), 26, QStringLiteral("ink"), face_);
        detail_ = new DayFitText(QString(), Theme::font(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), 1, face_);
        text->addWidget(clock_);
        text->addWidget(detail_);
        line->addLayout(text, 1);
        removeSlot_ = new QHBoxLayout;
        removeSlot_->setContentsMargins(0, 0, 0, 0);
        line->addLayout(removeSlot_);
        toggle_ = new PindleToggle(
            QString(), [this] { return alarm_.on; },
            [this](bool on) {
                if (engine_) engine_->act(TimeAction::alarmToggle(alarm_.id, on));
            },
            face_);
        line->addWidget(toggle_);
        dragTween_->onFrame = [this] { place(); };
        set(alarm, first);
    }
    void set(const Alarm& alarm, bool first) {
        alarm_ = alarm;
        first_ = first;
        const QString clock = TimeTool::alarmClock(alarm.hour, alarm.minute);
        clock_->setText(clock);
        clock_->setInk(alarm.on ? QStringLiteral("ink") : QStringLiteral("muted-deep"));
        detail_->setText(alarmDetail(alarm));
        toggle_->setAccessibleName(QStringLiteral("Alarm ") + clock);
        toggle_->update();
        setAccessibleName(clock + QStringLiteral(", ") + alarmDetail(alarm));
        updateGeometry();
        update();
    }
    const Alarm& alarm() const { return alarm_; }
    double drag() const { return dragTween_->value(); }
    bool hovered() const { return hover_; }
    DayRowButton* removeButton() const { return remove_; }
    QSize sizeHint() const override { return face_->sizeHint() + QSize(0, separator()); }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    int separator() const { return first_ ? 0 : 1; }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            setHover(e->type() == QEvent::HoverEnter && ctx_.panelOpen());
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
        press_ = e->position();
        swiping_ = false;
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!press_) return;
        const QPointF d = e->position() - *press_;
        if (!swiping_ && std::hypot(d.x(), d.y()) < kSwipeStart) return;
        swiping_ = true;
        // Only a sideways drag moves the row, and only to the left.
        if (std::abs(d.x()) > std::abs(d.y())) {
            dragTween_->set(std::min(d.x(), 0.0));
            place();
        }
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!press_) return;
        press_.reset();
        e->accept();
        if (!swiping_) {
            // A plain click: the editor, on this alarm.
            draft_.begin(alarm_);
            return;
        }
        swiping_ = false;
        if (drag() < -kSwipeRemove) {
            if (engine_) engine_->act(TimeAction::alarmRemove(alarm_.id));
            return;
        }
        dragTween_->animate(0, kitMotion(Motion::snappy()));
        place();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!first_) p.fillRect(QRectF(0, 0, width(), 1), alarmInk(QStringLiteral("hairline"), this));
        const double d = drag();
        if (d < -8) {
            p.setOpacity(std::min(d / -kSwipeRemove, 1.0));
            const double s = 13;
            SymbolIcons::paint(p, QRectF(width() - 6 - s, separator() + (height() - separator() - s) / 2.0, s, s),
                               QStringLiteral("trash.fill"), alarmInk(QStringLiteral("ink-pink"), this));
        }
    }

private:
    void setHover(bool on) {
        if (on == hover_) return;
        hover_ = on;
        if (on && !remove_) {
            remove_ = new DayRowButton(QStringLiteral("xmark"), QStringLiteral("Remove alarm"), [this] {
                if (engine_) engine_->act(TimeAction::alarmRemove(alarm_.id));
            }, face_);
            removeSlot_->addWidget(remove_);
            remove_->show();
            popIn(remove_, Motion::snappy());
        } else if (!on && remove_) {
            popOut(remove_, Motion::snappy());
            remove_ = nullptr;
        }
    }
    // The face follows the drag and fades as it goes.
    void place() {
        const double d = drag();
        face_->setGeometry(int(std::lround(d)), separator(), width(), height() - separator());
        const double opacity = 1 - std::min(d / -kSwipeGone, 1.0);
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(face_->graphicsEffect());
        if (opacity >= 1) {
            if (fade) face_->setGraphicsEffect(nullptr);
        } else {
            if (!fade) {
                fade = new QGraphicsOpacityEffect(face_);
                face_->setGraphicsEffect(fade);
            }
            fade->setOpacity(opacity);
        }
        update();
    }

    QPointer<TimeEngine> engine_;
    AlarmDraft& draft_;
    const TileContext& ctx_;
    Alarm alarm_;
    bool first_;
    QWidget* face_;
    DayClockText* clock_;
    DayFitText* detail_;
    QHBoxLayout* removeSlot_;
    PindleToggle* toggle_;
    DayRowButton* remove_ = nullptr;
    KitTween* dragTween_;
    bool hover_ = false;
    std::optional<QPointF> press_;
    bool swiping_ = false;
};

// No alarms yet: a line of encouragement beside an empty ring with the alarm symbol.
QWidget* alarmsEmpty(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    text->addStretch(1);
    QFont titleFont = Theme::font(Theme::Face::display, 24, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.72 * spec(Theme::skin()).fonts.tracking);
    auto* title = dayLabel(QStringLiteral("No alarms"), 24, 600, QStringLiteral("ink"), w, Theme::Face::display);
    title->setFont(titleFont);
    text->addWidget(title);
    auto* sub = dayLabel(QStringLiteral("One for the morning, or a nudge for later today."), 13, 400,
                         QStringLiteral("muted-deep"), w);
    sub->setWordWrap(true);
    text->addWidget(sub);
    text->addStretch(1);
    row->addLayout(text, 1);
    auto* ring = new DayRing(w);
    ring->setSymbol(QStringLiteral("alarm"));
    ring->set(0);
    row->addWidget(ring, 0, Qt::AlignVCenter);
    return w;
}

class AlarmsPaneView : public Pane {
public:
    AlarmsPaneView(TimeEngine& engine, AlarmDraft& draft, TileContext& ctx, QWidget* parent)
        : Pane(parent), engine_(engine), draft_(draft), ctx_(ctx), column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
    }
    void refresh(const TimeState& s, double) override {
        if (s.alarms.isEmpty()) {
            if (scroll_) {
                retireDayWidget(scroll_);
                scroll_ = nullptr;
                rows_.clear();
            }
            if (!empty_) {
                empty_ = alarmsEmpty(this);
                column_->addWidget(empty_);
                empty_->show();
                if (shown_) kitSwapIn(empty_);
            }
            shown_ = true;
            return;
        }
        if (empty_) {
            retireDayWidget(empty_);
            empty_ = nullptr;
        }
        if (!scroll_) {
            scroll_ = new TileScroll(0, this);
            column_->addWidget(scroll_);
            scroll_->show();
            if (shown_) kitSwapIn(scroll_);
        }
        QStringList ids;
        for (const Alarm& a : s.alarms) ids << a.id;
        syncTileRows<AlarmRowView>(
            scroll_, rows_, ids, shown_,
            [&](qsizetype i) { return new AlarmRowView(engine_, draft_, s.alarms[i], i == 0, ctx_, scroll_); },
            [&](qsizetype i, AlarmRowView* row) { row->set(s.alarms[i], i == 0); });
        shown_ = true;
    }

private:
    TimeEngine& engine_;
    AlarmDraft& draft_;
    TileContext& ctx_;
    QVBoxLayout* column_;
    QWidget* empty_ = nullptr;
    TileScroll* scroll_ = nullptr;
    QMap<QString, AlarmRowView*> rows_;
    bool shown_ = false;
};

// Digits of the editor's clock: 44-point mono figures that roll when they change.
class ClockDigits : public QWidget {
public:
    ClockDigits(std::optional<double> width, QWidget* parent) : QWidget(parent), roll_(new RollingDigits(this, QString())) {
        setFixedHeight(58);
        if (width) setFixedWidth(int(*width));
        width_ = width;
    }
    void setText(const QString& text) {
        if (text == roll_->text()) return;
        roll_->set(text, isVisible() && !roll_->text().isEmpty() ? kitMotion(Motion::snappy()) : Motion::cut());
        if (!width_) setFixedWidth(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + 2);
        update();
    }
    const QString& text() const { return roll_->text(); }
    QFont font() const {
        QFont f = Theme::font(Theme::Face::mono, 44, 600);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
        return f;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = font();
        const double w = QFontMetricsF(f).horizontalAdvance(roll_->text());
        roll_->paint(p, QRectF((width() - w) / 2, 0, w + 1, height()), f, alarmInk(QStringLiteral("ink"), this));
    }

private:
    RollingDigits* roll_;
    std::optional<double> width_;
};

// A chip of the editor: a quick time ("+15m", "7:00") on a capsule, or a weekday's letter on
// a 28-point circle; filled with the tile's ink when chosen, "veil" otherwise. The draft owns
// the choice: a click only asks for the change.
class PickChip : public QAbstractButton {
public:
    enum class Shape { capsule, circle };
    PickChip(Shape shape, const QString& title, const QString& name, std::function<void()> pick, QWidget* parent)
        : QAbstractButton(parent), shape_(shape), press_(new PressStyle(this)), look_(new KitTween(this, 0)) {
        setText(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
        if (shape == Shape::circle) setFixedSize(28, 28);
        else setFixedSize(int(std::ceil(QFontMetricsF(Theme::font(Theme::Face::text, 12, 600)).horizontalAdvance(title))) + 16, 24);
        connect(this, &QAbstractButton::clicked, this, [this, pick = std::move(pick)] {
            setChecked(selected_);
            pick();
        });
    }
    void setSelected(bool on) {
        setChecked(on);
        if (on == selected_) return;
        selected_ = on;
        look_->animate(on ? 1 : 0, kitMotion(Motion::snappy()));
    }
    bool selected() const { return selected_; }

protected:
    bool hitButton(const QPoint& pos) const override {
        if (shape_ == Shape::capsule) return rect().contains(pos);
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= 14;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        press_->apply(p, QRectF(rect()));
        const double t = std::clamp(look_->value(), 0.0, 1.0);
        const ThemeName scheme = tileScheme(this);
        const auto ink = [scheme](const QString& token) { return TokenStyle::resolved(token, scheme); };
        const QColor fill = mixColour(ink(QStringLiteral("veil")), ink(TileEnvironment::ink(this).token), t);
        const QColor letters = mixColour(ink(QStringLiteral("ink")), ink(QStringLiteral("on-accent")), t);
        const QRectF r(rect());
        const QString title = text();
        const QString key = QStringLiteral("pickchip|") + QString::number(int(shape_)) + u'|' + title + u'|' +
                            fill.name(QColor::HexArgb) + u'|' + letters.name(QColor::HexArgb) + u'|' +
                            QString::number(width()) + u'x' + QString::number(height());
        const Shape shape = shape_;
        PaintCache::paint(p, r, key, [r, shape, fill, letters, title](QPainter& q) {
            QPainterPath outline;
            if (shape == Shape::circle) outline.addEllipse(r);
            else outline.addRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
            q.fillPath(outline, fill);
            q.setFont(Theme::font(Theme::Face::text, 12, 600));
            q.setPen(letters);
            q.drawText(r, Qt::AlignCenter, title);
        });
    }

private:
    Shape shape_;
    PressStyle* press_;
    KitTween* look_;
    bool selected_ = false;
};

// The editor: hour and minute wheels and quick times, the weekdays, a label. The hours follow
// the app's one hour cycle, as the alarm list, the pill and the clocks write them: 0 to 23, or
// 1 to 12 with AM and PM.
class AlarmEditorView : public Pane {
public:
    AlarmEditorView(AlarmDraft& draft, TileContext& ctx, QWidget* parent)
        : Pane(parent), draft_(draft), ctx_(ctx), h24_(HourCycle::use24()) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(14);
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        auto* clock = new QHBoxLayout;
        clock->setSpacing(0);
        hour_ = new ClockDigits(std::nullopt, this);
        hourWheel_ = new DayWheelInput(
            hour_, QStringLiteral("Hour"), h24_ ? 0 : 1, h24_ ? 23 : 12, [this](int d) { draft_.stepHour(d); },
            [this](int v) {
                if (h24_) draft_.setHour(v);
                else draft_.setHour12(v);
            },
            4, ctx_, this);
        // Drawn through the cache: text this large is drawn as outlines otherwise.
        auto* colon = new DayFitText(QStringLiteral(":"), Theme::font(Theme::Face::mono, 44, 600), QStringLiteral("muted-deep"), 1, this);
        colon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        colon->setFixedSize(colon->sizeHint().width(), 52);
        minute_ = new ClockDigits(58, this);
        minuteWheel_ = new DayWheelInput(
            minute_, QStringLiteral("Minute"), 0, 59, [this](int d) { draft_.stepMinute(d); },
            [this](int v) { draft_.setMinute(v); }, 4, ctx_, this);
        clock->addWidget(hourWheel_, 0, Qt::AlignVCenter);
        clock->addWidget(colon, 0, Qt::AlignVCenter);
        clock->addWidget(minuteWheel_, 0, Qt::AlignVCenter);
        top->addLayout(clock);
        top->addStretch(1);
        auto* side = new QVBoxLayout;
        side->setSpacing(8);
        meridiem_ = new SegmentedPills({{QStringLiteral("am"), QStringLiteral("AM")}, {QStringLiteral("pm"), QStringLiteral("PM")}},
                                       std::nullopt, true,
                                       [this](const QString& v) { draft_.setPM(v == QLatin1String("pm")); }, this);
        meridiem_->setObjectName(QStringLiteral("meridiem"));
        // A 24-hour day has no halves to choose between.
        meridiem_->setVisible(!h24_);
        side->addWidget(meridiem_, 0, Qt::AlignRight);
        auto* quick = new QHBoxLayout;
        quick->setSpacing(4);
        quick->addWidget(new PickChip(PickChip::Shape::capsule, QStringLiteral("+15m"), QStringLiteral("In 15 minutes"), [this] {
            const auto p = LocalCal::current().parts(Clock::now() + 900000);
            draft_.set(p.hour, p.minute);
        }, this));
        for (const auto& [h, m] : {std::pair<qint64, qint64>{6, 30}, {7, 0}, {8, 0}}) {
            // The morning's quick times read the same in both cycles, and fit beside four digits.
            const QString time = QString::asprintf("%lld:%02lld", h, m);
            auto* chip = new PickChip(PickChip::Shape::capsule, time, time, [this, h = h, m = m] { draft_.set(h, m); }, this);
            presets_.append({chip, {h, m}});
            quick->addWidget(chip);
        }
        side->addLayout(quick);
        top->addLayout(side);
        col->addLayout(top);
        auto* days = new QHBoxLayout;
        days->setSpacing(5);
        static const char* letters[] = {"S", "M", "T", "W", "T", "F", "S"};
        static const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        for (int d = 0; d < 7; ++d) {
            auto* chip = new PickChip(PickChip::Shape::circle, QString::fromLatin1(letters[d]), QString::fromLatin1(names[d]),
                                      [this, d] { draft_.toggle(d); }, this);
            dayChips_.append(chip);
            days->addWidget(chip);
        }
        days->addSpacing(6);
        repeat_ = new DayFitText(QString(), Theme::font(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), 0.8, this);
        days->addWidget(repeat_, 1);
        col->addLayout(days);
        field_ = new PindleField(QStringLiteral("Label"), QStringLiteral("tag"), {}, this);
        field_->input()->setMaxLength(int(TimeTool::labelMax));
        field_->input()->setText(draft_.label);
        QObject::connect(field_->input(), &QLineEdit::textChanged, this, [this](const QString& t) { draft_.setLabel(t); });
        col->addWidget(field_);
        col->addStretch(1);
        QObject::connect(&draft_, &AlarmDraft::edited, this, [this] { show(); });
        show();
    }
    void refresh(const TimeState&, double) override { show(); }

private:
    void show() {
        const qint64 h12 = draft_.hour % 12 == 0 ? 12 : draft_.hour % 12;
        const QString hour = h24_ ? QString::asprintf("%02lld", draft_.hour) : QString::number(h12);
        hour_->setText(hour);
        minute_->setText(QString::asprintf("%02lld", draft_.minute));
        hourWheel_->setValue(hour);
        minuteWheel_->setValue(QString::asprintf("%02lld", draft_.minute));
        meridiem_->setSelection(draft_.hour > 11 ? QStringLiteral("pm") : QStringLiteral("am"));
        for (const auto& [chip, time] : presets_) chip->setSelected(draft_.hour == time.first && draft_.minute == time.second);
        for (qsizetype d = 0; d < dayChips_.size(); ++d) dayChips_[d]->setSelected(draft_.days.contains(d));
        repeat_->setText(TimeTool::repeatWords(draft_.days));
        if (field_->input()->text() != draft_.label) field_->input()->setText(draft_.label);
    }

    AlarmDraft& draft_;
    TileContext& ctx_;
    const bool h24_;
    ClockDigits* hour_;
    ClockDigits* minute_;
    DayWheelInput* hourWheel_;
    DayWheelInput* minuteWheel_;
    SegmentedPills* meridiem_;
    QList<std::pair<PickChip*, std::pair<qint64, qint64>>> presets_;
    QList<PickChip*> dayChips_;
    DayFitText* repeat_;
    PindleField* field_;
};

// When the next alarm rings, or "All off".
class NextAlarmLine : public QWidget {
public:
    explicit NextAlarmLine(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    void set(const TimeState& s, double now) {
        const auto a = TimeTool::nextAlarm(s);
        const std::optional<double> at = a ? (a->snoozeAt ? a->snoozeAt : a->nextAt) : std::nullopt;
        QString symbol = QStringLiteral("moon.zzz.fill"), text = QStringLiteral("All off"), token = QStringLiteral("muted-deep");
        if (at) {
            symbol = QStringLiteral("alarm.fill");
            text = QStringLiteral("Next ") + TimeTool::untilText(*at - now);
            token = TileEnvironment::ink(this).token;
        }
        if (symbol == symbol_ && text == text_ && token == token_) return;
        symbol_ = symbol;
        text_ = text;
        token_ = token;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetrics m(Theme::font(Theme::Face::text, 13, 600));
        return {11 + 6 + m.horizontalAdvance(text_) + 1, m.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = alarmInk(token_, this);
        SymbolIcons::paint(p, QRectF(0, (height() - 11) / 2.0, 11, 11), symbol_, ink);
        PaintCache::text(p, QRectF(17, 0, width() - 17, height()), Qt::AlignLeft | Qt::AlignVCenter, text_,
                         Theme::font(Theme::Face::text, 13, 600), ink);
    }

private:
    QString symbol_, text_, token_;
};

class AlarmFootRow : public QWidget {
public:
    AlarmFootRow(TimeEngine& engine, AlarmDraft& draft, TileContext& ctx, QWidget* parent)
        : QWidget(parent), engine_(&engine), draft_(draft), ctx_(ctx), row_(new QHBoxLayout(this)) {
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(8);
        QObject::connect(engine_, &TimeEngine::stateChanged, this, [this] { sync(); });
        QObject::connect(&draft_, &AlarmDraft::edited, this, [this] { sync(); });
        new DayTicking(this, ctx_, [] { return DayTicking::everyMinute(Clock::now()); }, [this] { sync(); });
        build();
    }

private:
    void build() {
        editing_ = draft_.editing;
        if (editing_) {
            rings_ = new DayFitText(QString(), Theme::font(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), 0.85, this);
            row_->addWidget(rings_, 1);
            row_->addWidget(new PindleButton(QStringLiteral("Cancel"), {}, PindleButton::Kind::ghost, false,
                                             [this] { draft_.cancel(); }, this));
            row_->addWidget(new PindleButton(draft_.id ? QStringLiteral("Save") : QStringLiteral("Set alarm"),
                                             QStringLiteral("checkmark"), PindleButton::Kind::primary, false, [this] {
                                                 if (engine_) draft_.save(*engine_);
                                             }, this));
        } else {
            next_ = new NextAlarmLine(this);
            row_->addWidget(next_);
            row_->addStretch(1);
            add_ = new PindleButton(QStringLiteral("New alarm"), QStringLiteral("plus"), PindleButton::Kind::primary, false,
                                    [this] { draft_.begin(std::nullopt); }, this);
            row_->addWidget(add_);
        }
        sync();
    }
    void sync() {
        if (!engine_) return;
        const TimeState& s = engine_->state();
        const double now = Clock::now();
        if (editing_) {
            const double at = TimeTool::nextAlarmAt(draft_.hour, draft_.minute, draft_.days, now, LocalCal::current());
            rings_->setText(QStringLiteral("Rings ") + TimeTool::untilText(at - now));
            return;
        }
        next_->setVisible(!s.alarms.isEmpty());
        next_->set(s, now);
        add_->setEnabled(s.alarms.size() < TimeTool::maxAlarms);
    }

    QPointer<TimeEngine> engine_;
    AlarmDraft& draft_;
    TileContext& ctx_;
    QHBoxLayout* row_;
    bool editing_ = false;
    DayFitText* rings_ = nullptr;
    NextAlarmLine* next_ = nullptr;
    PindleButton* add_ = nullptr;
};

} // namespace timeAlarmsDetail

namespace timePanes {

Pane* makeAlarmsPane(TimeEngine& engine, AlarmDraft& draft, TileContext& ctx, QWidget* parent) {
    return new timeAlarmsDetail::AlarmsPaneView(engine, draft, ctx, parent);
}

Pane* makeAlarmEditor(AlarmDraft& draft, TileContext& ctx, QWidget* parent) {
    return new timeAlarmsDetail::AlarmEditorView(draft, ctx, parent);
}

QWidget* makeAlarmFoot(TimeEngine& engine, AlarmDraft& draft, TileContext& ctx, QWidget* parent) {
    return new timeAlarmsDetail::AlarmFootRow(engine, draft, ctx, parent);
}

} // namespace timePanes

} // namespace vetra
