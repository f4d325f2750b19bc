#include "VetraNative/Voice/Views/VetraTile.h"

#include "VetraCore/Panel/BarHooks.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Voice/VoiceWords.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Day/RemindersService.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Face.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/FocusRing.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/SoftLight.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Voice/VoiceController.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vetra {

namespace vetratiledetail {

namespace Rules = AssistantTileRules;

// Text in a theme face and token, centred or leading, on up to `lines` lines.
class VetraText : public QWidget {
public:
    VetraText(const QString& text, Theme::Face face, double size, double weight, const QString& token, bool centred,
              int lines, double tracking, QWidget* parent)
        : QWidget(parent), text_(text), token_(token), centred_(centred), lines_(lines) {
        font_ = Theme::font(face, size, weight);
        if (tracking != 0) font_.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        // Text of several lines takes the height its width needs.
        QSizePolicy policy(QSizePolicy::Preferred, lines > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
        policy.setHeightForWidth(lines > 1);
        setSizePolicy(policy);
        setAccessibleName(text);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const QFontMetricsF fm(font_);
        const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(w, 1), 10000), flags(), text_);
        return int(std::ceil(std::min(r.height(), fm.lineSpacing() * lines_ + fm.descent())));
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font_);
        const int w = int(std::ceil(fm.horizontalAdvance(text_))) + 2;
        if (lines_ > 1 && width() > 0) return QSize(w, heightForWidth(width()));
        return QSize(w, int(std::ceil(fm.lineSpacing())));
    }
    QSize minimumSizeHint() const override {
        if (lines_ > 1 && width() > 0) return QSize(0, heightForWidth(width()));
        return QWidget::minimumSizeHint();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        // The least height follows the width the text has now: a width that came after a
        // first, narrower layout must not leave the text's old height behind it (a long
        // reply's list would run on in blank for all the lines it needed then).
        if (lines_ > 1 && e->oldSize().width() != e->size().width()) updateGeometry();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(TokenStyle::resolved(token_, tileScheme(this)));
        const QFontMetricsF fm(font_);
        QString shown = text_;
        // Cut at the last line that fits, ending in an ellipsis.
        const double most = fm.lineSpacing() * (lines_ + 0.5);
        const QRectF all = fm.boundingRect(QRectF(0, 0, width(), 10000), flags(), shown);
        if (all.height() > most) {
            while (shown.size() > 1 &&
                   fm.boundingRect(QRectF(0, 0, width(), 10000), flags(), shown + QStringLiteral("…")).height() > most)
                shown.chop(1);
            shown = shown.trimmed() + QStringLiteral("…");
        }
        p.drawText(QRectF(rect()), flags(), shown);
    }

private:
    int flags() const { return int(centred_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextWordWrap; }
    QString text_;
    QString token_;
    bool centred_;
    int lines_;
    QFont font_;
};

// One glance row: a badge, the title (with a thin bar under it), the value; a click acts.
class GlanceButton : public QAbstractButton {
public:
    GlanceButton(const Rules::GlanceRow& row, TileContext& ctx, std::function<void()> open, QWidget* parent)
        : QAbstractButton(parent), row_(row), ctx_(ctx), hover_(new KitTween(this, 0)),
          bar_(new KitTween(this, row.progress.value_or(0))), value_(new RollingDigits(this, row.value)) {
        setFixedHeight(row.progress ? 36 : 30);
        // Its ring follows the hover's rounded rectangle.
        FocusRing::setRadius(this, 10);
        setCursor(Qt::PointingHandCursor);
        setToolTip(row.help.value_or(row.text));
        setAccessibleName(row.value.isEmpty() ? row.text : row.text + QStringLiteral(", ") + row.value);
        connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
            if (open) open();
        });
    }

protected:
    void enterEvent(QEnterEvent*) override {
        // A closed panel never highlights.
        hover_->animate(ctx_.panelOpen() ? 1 : 0, kitMotion(Motion::snappy()));
    }
    void leaveEvent(QEvent*) override { hover_->animate(0, kitMotion(Motion::snappy())); }

public:
    const Rules::GlanceRow& row() const { return row_; }
    double barShown() const { return bar_->value(); }
    double valueRolled() const { return value_->progress(); }
    // Stands in for the row built before: the same row keeps its highlight, its bar moves from
    // where it stood with the panel's spring, and a changed value counts from the old one.
    void carry(const GlanceButton& old) {
        if (old.row_.text != row_.text) return;
        hover_->set(old.hover_->target());
        if (row_.progress && old.row_.progress && std::abs(old.barShown() - *row_.progress) > 1e-6) {
            bar_->set(old.barShown());
            bar_->animate(*row_.progress, AgentMotion::panelAnimation());
        }
        if (old.row_.value != row_.value && !old.row_.value.isEmpty() && !row_.value.isEmpty()) {
            value_->set(old.row_.value, Motion::cut());
            value_->set(row_.value, AgentMotion::panelAnimation());
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        if (const double hover = std::clamp(hover_->value(), 0.0, 1.0); hover > 0) {
            p.save();
            p.setOpacity(hover);
            p.setPen(Qt::NoPen);
            p.setBrush(TokenStyle::resolved(QStringLiteral("raised"), scheme));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
            p.restore();
        }
        const double cy = height() / 2.0;
        const QRectF badge(6, cy - 11, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(row_.fill, scheme));
        p.drawEllipse(badge);
        const QColor ink = TokenStyle::resolved(row_.ink, scheme);
        SymbolIcons::paint(p, badge.adjusted(6, 6, -6, -6), row_.symbol, ink);
        const QFont title = Theme::font(Theme::Face::text, 12, 600);
        // Geist's digits are of one width already.
        const QFont value = title;
        const QFontMetricsF vm(value);
        const double valueWidth = row_.value.isEmpty() ? 0 : vm.horizontalAdvance(row_.value);
        const double left = badge.right() + 8;
        const double right = width() - 6 - (valueWidth > 0 ? valueWidth + 8 : 0);
        const QFontMetricsF tm(title);
        const double titleTop = row_.progress ? cy - (tm.height() + 6) / 2 : cy - tm.height() / 2;
        p.setFont(title);
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(QRectF(left, titleTop, right - left, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(row_.text, Qt::ElideRight, right - left));
        if (row_.progress) {
            const QRectF track(left, titleTop + tm.height() + 3, right - left, 3);
            p.setBrush(TokenStyle::resolved(QStringLiteral("wash-2"), scheme));
            p.drawRoundedRect(track, 1.5, 1.5);
            const double fill = std::max(3.0, track.width() * std::min(std::max(bar_->value(), 0.0), 1.0));
            p.setBrush(ink);
            p.drawRoundedRect(QRectF(track.left(), track.top(), fill, 3), 1.5, 1.5);
        }
        if (valueWidth > 0)
            value_->paint(p, QRectF(width() - 6 - valueWidth, 0, valueWidth + 1, height()), value,
                          TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    }

private:
    Rules::GlanceRow row_;
    TileContext& ctx_;
    KitTween* hover_;
    KitTween* bar_;
    RollingDigits* value_;
};

// One step of a run: a dot (a check once done), the word, the detail.
class StepRow : public QWidget {
public:
    StepRow(const VoiceController::Step& step, QWidget* parent)
        : QWidget(parent), step_(step), done_(new KitTween(this, step.done ? 1 : 0)) {
        setFixedHeight(20);
        setAccessibleName(step.detail.isEmpty() ? step.word : step.word + QStringLiteral(", ") + step.detail);
    }
    const VoiceController::Step& step() const { return step_; }
    // How far the dot has turned into the check (0 to 1).
    double doneShown() const { return done_->value(); }
    // Stands in for a row that showed its step `wasDone` far: a step that became done replaces
    // its dot with the check with the panel animation.
    void carry(double wasDone) {
        const double target = step_.done ? 1 : 0;
        if (std::abs(wasDone - target) < 1e-3) return;
        done_->set(wasDone);
        done_->animate(target, AgentMotion::panelAnimation());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        const QRectF dot(0, 2, 16, 16);
        const double t = std::clamp(done_->value(), 0.0, 1.0);
        p.setPen(Qt::NoPen);
        p.setBrush(mixColour(TokenStyle::resolved(QStringLiteral("tint-blue"), scheme),
                             TokenStyle::resolved(QStringLiteral("tint-pink"), scheme), t));
        p.drawEllipse(dot);
        const QColor ink = mixColour(TokenStyle::resolved(QStringLiteral("ink-blue"), scheme),
                                     TokenStyle::resolved(QStringLiteral("ink-pink"), scheme), t);
        // Replaced: the dot shrinks away in the first half, the check grows in over the second.
        const bool check = t >= 0.5;
        const double s = check ? 8 * (2 * t - 1) : 5 * (1 - 2 * t);
        if (s > 0.2)
            SymbolIcons::paint(p, QRectF(dot.center().x() - s / 2, dot.center().y() - s / 2, s, s),
                               check ? QStringLiteral("checkmark") : QStringLiteral("circle.fill"), ink);
        const QFont wordFont = Theme::font(Theme::Face::text, 12, 600);
        const QFontMetricsF wm(wordFont);
        const double wordWidth = std::min(wm.horizontalAdvance(step_.word), width() - 24.0);
        p.setFont(wordFont);
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(QRectF(24, 0, wordWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   wm.elidedText(step_.word, Qt::ElideRight, wordWidth + 1));
        if (step_.detail.isEmpty()) return;
        const QFont detailFont = Theme::font(Theme::Face::text, 12, 500);
        const QFontMetricsF dm(detailFont);
        const double left = 24 + wordWidth + 8;
        p.setFont(detailFont);
        p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
        p.drawText(QRectF(left, 0, std::max(0.0, width() - left), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   dm.elidedText(step_.detail, Qt::ElideRight, std::max(0.0, width() - left)));
    }

private:
    VoiceController::Step step_;
    KitTween* done_;
};

// The rows of one kind under `view`, in order. These rows have no meta-object of their own,
// so findChildren would take every widget for one.
template <class Row> QList<Row*> rowsOf(const QWidget* view) {
    QList<Row*> rows;
    if (!view) return rows;
    for (QWidget* w : view->findChildren<QWidget*>())
        if (auto* row = dynamic_cast<Row*>(w)) rows.append(row);
    return rows;
}

// The face, centred, with the Clear button at its top-trailing corner while the box shows.
class FaceRow : public QWidget {
public:
    FaceRow(const QString& state, double size, QWidget* parent) : QWidget(parent) {
        setFixedHeight(int(size));
        face_ = new Face(QStringLiteral("vetra-panel"), state, size, this);
        // A new state cross-fades with the old.
        face_->setObjectName(QStringLiteral("vetra-fade:face:") + state + u':' + QString::number(size));
    }
    void setClear(QWidget* clear) { clear_ = clear; }

protected:
    void resizeEvent(QResizeEvent*) override {
        face_->move((width() - face_->width()) / 2, 0);
        if (clear_) clear_->move(width() - clear_->width(), 0);
    }

private:
    Face* face_;
    QWidget* clear_ = nullptr;
};

Rules::Bar barOf(const BarHooks& bar) {
    return {bar.focusRunning(), bar.focusMinutesLeft(), bar.musicPlaying(), bar.nowPlaying(), bar.botsNeed()};
}

// What names a control of the content from one build to the next: its name where it has one,
// a glance row its title (its value may have moved on), else its kind and what it tells
// assistive tools (Send).
QString controlKey(const QWidget* control) {
    if (const auto* row = dynamic_cast<const GlanceButton*>(control)) return QStringLiteral("glance:") + row->row().text;
    if (!control->objectName().isEmpty()) return control->objectName();
    return QString::fromLatin1(control->metaObject()->className()) + u':' + control->accessibleName();
}

} // namespace vetratiledetail

using namespace vetratiledetail;

// ---- tile ----

VetraTile::VetraTile(VoiceController& voice, BarHooks& bar, Sources sources)
    : spec_(*TileCatalog::builtInSpec(QStringLiteral("vetra"))), voice_(voice), bar_(bar), sources_(std::move(sources)) {}

std::shared_ptr<Tile> VetraTile::make(VoiceController& voice, WellbeingService& wellbeing, DayService& day,
                                      RemindersService& reminders, BarHooks& bar) {
    QPointer<WellbeingService> water(&wellbeing);
    QPointer<BarHooks> needs(&bar);
    QPointer<DayService> days(&day);
    QPointer<RemindersService> todos(&reminders);
    Sources s;
    s.glance = [water, days, todos, needs] {
        AssistantTileRules::GlanceInput in;
        const DayView& day = days ? days->view() : DayView::empty();
        in.events = day.events;
        if (const auto calendar = day.source(DaySourceId::calendar)) in.calendar = calendar->state;
        if (const auto& view = todos ? todos->view() : std::optional<RemindersView>()) {
            QStringList overdue, today;
            for (const ReminderItem& r : view->overdue) overdue.append(r.title);
            for (const ReminderItem& r : view->today) today.append(r.title);
            in.overdue = overdue;
            in.dueToday = today;
        }
        if (needs) {
            in.agentsNeed = needs->agentsNeed();
            in.agentsWorking = needs->agentsWorking();
        }
        if (water) {
            in.glasses = water->log().glasses;
            in.goal = water->settings().goal;
        }
        return in;
    };
    s.addGlass = [water] {
        if (water) water->addGlass(1);
    };
    s.now = [] { return Clock::now(); };
    s.cal = [] { return LocalCal::current(); };
    s.talkKey = [] { return AppShortcuts::shared().readableKey(ShortcutId::dictate); };
    auto tile = std::make_shared<VetraTile>(voice, bar, std::move(s));
    VetraTile* raw = tile.get();
    raw->wellbeing_ = &wellbeing;
    raw->day_ = &day;
    raw->reminders_ = &reminders;
    QObject::connect(&day, &DayService::viewChanged, raw, &VetraTile::refresh);
    QObject::connect(&reminders, &RemindersService::changed, raw, &VetraTile::refresh);
    QObject::connect(&wellbeing, &WellbeingService::changed, raw, &VetraTile::refresh);
    QObject::connect(&AppShortcuts::shared(), &AppShortcuts::viewsChanged, raw, &VetraTile::refresh);
    return tile;
}

WellbeingService* VetraTile::wellbeing() const { return wellbeing_.data(); }
DayService* VetraTile::day() const { return day_.data(); }
RemindersService* VetraTile::reminders() const { return reminders_.data(); }

QWidget* VetraTile::body(TileContext& ctx) { return new VetraBody(*this, ctx); }

QWidget* VetraTile::backdrop(TileContext&) { return new VetraGlow(voice_); }

bool VetraTile::escape(TileContext&) {
    if (voice_.heard().isEmpty() && voice_.steps().isEmpty() && voice_.reply().isEmpty() && voice_.question().isEmpty())
        return false;
    voice_.clear();
    return true;
}

// ---- body ----

VetraBody::VetraBody(VetraTile& tile, TileContext& ctx, QWidget* parent) : QWidget(parent), tile_(tile), ctx_(ctx) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    connect(&tile_.voice(), &VoiceController::changed, this, &VetraBody::rebuild);
    connect(&tile_.bar(), &BarHooks::changed, this, &VetraBody::rebuild);
    connect(&tile_, &VetraTile::changed, this, &VetraBody::rebuild);
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, [this] { update(); });
    // A talk key with no microphone to listen with hands the keys to the box instead.
    connect(&tile_.voice(), &VoiceController::typeWanted, this, [this] {
        if (!field_) return;
        KitKeyboard::take(field_->input());
        field_->input()->setFocus(Qt::ShortcutFocusReason);
    });
    rebuild();
}

bool VetraBody::sendEnabled() const { return send_ && send_->isEnabled(); }

QList<std::pair<double, double>> VetraBody::glanceShown() const {
    QList<std::pair<double, double>> out;
    for (const GlanceButton* row : rowsOf<GlanceButton>(content_)) out.append({row->barShown(), row->valueRolled()});
    return out;
}

QList<double> VetraBody::stepsDoneShown() const {
    QList<double> out;
    for (const StepRow* row : rowsOf<StepRow>(content_)) out.append(row->doneShown());
    return out;
}
bool VetraBody::sendOn() const { return send_ && send_->on(); }

bool VetraBody::eventFilter(QObject* watched, QEvent* event) {
    if (field_ && watched == field_->input() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            tile_.voice().clear();
            return true;
        }
        if (readKey(static_cast<QKeyEvent*>(event), true)) return true;
        // The page keys read the reply from the box, which keeps the keys for what comes next.
        if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && log_ && log_->isVisible()) {
            log_->verticalScrollBar()->triggerAction(key == Qt::Key_PageDown ? QAbstractSlider::SliderPageStepAdd
                                                                            : QAbstractSlider::SliderPageStepSub);
            return true;
        }
    }
    if (log_ && watched == log_ && event->type() == QEvent::KeyPress && readKey(static_cast<QKeyEvent*>(event), false))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool VetraBody::readKey(const QKeyEvent* key, bool inBox) {
    if (!log_ || !log_->isVisible()) return false;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // In the box, Home and End move the caret; with Control they go to the list's ends.
    if (mods != Qt::ControlModifier && (inBox || mods != Qt::NoModifier)) return false;
    if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End) return false;
    log_->verticalScrollBar()->triggerAction(key->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                       : QAbstractSlider::SliderToMaximum);
    return true;
}

void VetraBody::open(Rules::GlanceRow::Target target) {
    switch (target) {
    case Rules::GlanceRow::Target::today:
    case Rules::GlanceRow::Target::reminders:
        ctx_.selectTab(target == Rules::GlanceRow::Target::today ? QStringLiteral("today")
                                                                 : QStringLiteral("reminders"),
                       true, true, true);
        break;
    case Rules::GlanceRow::Target::agents:
        ctx_.setScreen({PanelScreen::agents, std::nullopt});
        break;
    case Rules::GlanceRow::Target::water:
        if (tile_.sources().addGlass) tile_.sources().addGlass();
        break;
    }
}

void VetraBody::rebuild() {
    VoiceController& voice = tile_.voice();
    // The field outlives the rebuild, so typing and its focus go on; so does the focus it was
    // given while its window was still on its way to being active (it holds the keyboard).
    const bool typing = field_ && (field_->input()->hasFocus() || KitKeyboard::holds(field_->input()));
    // The reply the keys read goes with the old list: the new list takes the keys, and the
    // ring when the keys had brought them there.
    const bool reading = log_ && log_->hasFocus();
    const bool ringed = reading && FocusRing::ringed() == log_;
    // Any other control with the keys (Send, Clear, a glance row) goes with the old content
    // too, and a widget deleted with the focus leaves the window with no holder of its keys:
    // Tab and the arrows would reach nothing until a click. Its counterpart in the new content
    // takes them instead, ringed when the keys had brought them there, so someone tabbing
    // through the card keeps their place while it redraws (a reminder falling due, the face
    // settling).
    KitKeyboard::Handover keys(this, {.name = [](const QWidget* control, const QWidget*) { return controlKey(control); },
                                       .carried = [this](const QWidget* control) {
                                           return control == log_ || (field_ && field_->isAncestorOf(control));
                                       }});
    keys.note();
    if (field_) field_->setParent(nullptr);
    send_ = nullptr;
    log_ = nullptr;
    QWidget* old = content_;
    content_ = new QWidget(this);
    auto* v = new QVBoxLayout(content_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    face_ = Rules::faceState(voice.listening(), voice.mood());
    const double faceSize = voice.boxShown() ? 64 : 60;
    auto* faceRow = new FaceRow(face_, faceSize, content_);
    if (voice.boxShown()) {
        auto* clear = new IconButton(QStringLiteral("xmark"), QStringLiteral("Clear"), false, 26, std::nullopt,
                                     [&voice] { voice.clear(); }, faceRow);
        clear->setObjectName(QStringLiteral("vetra-in:clear"));
        faceRow->setClear(clear);
    }
    v->addWidget(faceRow);

    const LocalCal cal = tile_.sources().cal ? tile_.sources().cal() : LocalCal::current();
    const double now = tile_.sources().now ? tile_.sources().now() : Clock::now();
    if (voice.listening()) heading_ = VoiceWords::listening;
    else if (voice.boxShown()) heading_ = voice.word();
    else heading_ = Rules::greeting(cal.parts(now).hour);
    auto* heading = new VetraText(heading_, Theme::Face::display, 18, 600,
                                  voice.listening() ? QStringLiteral("ink-pink") : QStringLiteral("ink"), true, 1, -0.36,
                                  content_);
    // Named by what they show, a changed heading or status line cross-fades.
    heading->setObjectName(QStringLiteral("vetra-fade:heading:") + (voice.listening() ? u'l' : u'-') + heading_);
    v->addWidget(heading);
    status_.clear();
    if (!voice.boxShown()) {
        status_ = Rules::status(barOf(tile_.bar()), voice.word());
        auto* status = new VetraText(status_, Theme::Face::text, 13, 400, QStringLiteral("muted-deep"), true, 2, 0, content_);
        status->setObjectName(QStringLiteral("vetra-fade:status:") + status_);
        v->addWidget(status);
        v->addSpacing(2);
        v->addWidget(glance());
        // Before the voice is used the glance stands alone, unless there is no microphone:
        // then typing is the only way to ask.
        if (voice.typingOffered()) v->addWidget(inputRow(content_));
        v->addStretch(1);
    } else {
        // The box takes what the face and heading leave; its steps and reply scroll inside it.
        v->addWidget(box(), 1);
    }
    column_->addWidget(content_);
    // Shown at once, so the field is in sight when it is given the focus back: a focus given to
    // an input out of sight waits for it to show, and a window made active meanwhile hands
    // the keys to its first control instead.
    if (isVisible()) content_->show();
    if (typing && field_) field_->input()->setFocus(Qt::OtherFocusReason);
    if (reading && log_) {
        // Taken before the old list goes, so the window never stands without a holder of its
        // keys; a change of focus the take makes counts as the keys' when theirs brought it.
        if (ringed) window()->setAttribute(Qt::WA_KeyboardFocusChange);
        KitKeyboard::take(log_);
    }
    // Taken before the old control goes, as the list's keys are.
    keys.give(content_);
    if (old) {
        // The glance and the box, the Clear button and each step come and go with the
        // insertion; the reply swaps in; the rest cross-fades.
        carryParts(old, content_, this, QStringLiteral("vetra-in:"), PartMotion::insertion);
        carryParts(old, content_, this, QStringLiteral("vetra-swap:"), PartMotion::swap);
        carryParts(old, content_, this, QStringLiteral("vetra-fade:"), PartMotion::fade);
        QHash<QUuid, const StepRow*> steps;
        for (const StepRow* row : rowsOf<StepRow>(old)) steps.insert(row->step().id, row);
        for (StepRow* row : rowsOf<StepRow>(content_))
            if (const StepRow* was = steps.value(row->step().id)) row->carry(was->doneShown());
        QHash<QString, const GlanceButton*> rows;
        for (const GlanceButton* row : rowsOf<GlanceButton>(old)) rows.insert(row->row().text, row);
        for (GlanceButton* row : rowsOf<GlanceButton>(content_))
            if (const GlanceButton* was = rows.value(row->row().text)) row->carry(*was);
        // A control with no counterpart (Send, off while a request runs; a glance row whose line
        // went) hides first: the card hands the keys of a widget that hides to its first field,
        // as it does for any other.
        if (QWidget* focus = QApplication::focusWidget(); focus && old->isAncestorOf(focus)) old->hide();
        delete old;
    }
    // Laid out now that the old content is gone, each layout after the one that sizes it: left
    // to the posted request, the new parts stand for a turn where they were made, sharing the
    // column with the old, the box a few lines below its place, and a frame drawn meanwhile
    // or a place read then shows it there.
    column_->activate();
    for (QLayout* layout : content_->findChildren<QLayout*>())
        layout->activate();
    // Given once the old list is gone, whose going would take the keys from the new one.
    if (reading && log_ && !log_->hasFocus()) {
        if (ringed) window()->setAttribute(Qt::WA_KeyboardFocusChange);
        log_->setFocus(ringed ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
    keys.give(content_);
}

QWidget* VetraBody::glance() {
    auto* wrap = new QWidget(content_);
    wrap->setObjectName(QStringLiteral("vetra-in:glance"));
    auto* outer = new QVBoxLayout(wrap);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    auto* rowsBox = new QWidget(wrap);
    rowsBox->setObjectName(QStringLiteral("vetraGlance"));
    rowsBox->setAttribute(Qt::WA_StyledBackground, false);
    auto* rv = new QVBoxLayout(rowsBox);
    rv->setContentsMargins(4, 4, 4, 4);
    rv->setSpacing(2);
    const LocalCal cal = tile_.sources().cal ? tile_.sources().cal() : LocalCal::current();
    const double now = tile_.sources().now ? tile_.sources().now() : Clock::now();
    const Rules::GlanceInput input = tile_.sources().glance ? tile_.sources().glance() : Rules::GlanceInput{};
    rows_ = Rules::glance(input, now, cal);
    for (const Rules::GlanceRow& row : rows_) {
        const auto target = row.target;
        rv->addWidget(new GlanceButton(row, ctx_, [this, target] { open(target); }, rowsBox));
    }
    // The rows sit on one veil.
    class Veil : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                auto* w = static_cast<QWidget*>(o);
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(TokenStyle::resolved(QStringLiteral("veil"), tileScheme(w)));
                p.drawRoundedRect(QRectF(w->rect()), 14, 14);
            }
            return false;
        }
    };
    rowsBox->installEventFilter(new Veil(rowsBox));
    outer->addWidget(rowsBox);

    if (tile_.bar().spaceHint()) {
        auto* hint = new QWidget(wrap);
        hint->setObjectName(QStringLiteral("vetra-fade:hint"));
        auto* h = new QHBoxLayout(hint);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        h->addStretch(1);
        const std::optional<QString> key = tile_.sources().talkKey ? tile_.sources().talkKey() : std::nullopt;
        // Without a microphone the talk key opens the typed box: the hint offers typing.
        const bool hears = tile_.voice().hears();
        const QString verb = hears ? QStringLiteral("to talk") : QStringLiteral("to type");
        const QString alone = hears ? QStringLiteral("Hold the mic to talk") : QStringLiteral("Type your request below");
        if (key) {
            h->addWidget(new Keycap(*key, hint));
            h->addWidget(new VetraText(verb, Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), false, 1, 0, hint));
        } else {
            h->addWidget(new VetraText(alone, Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), false, 1, 0, hint));
        }
        h->addStretch(1);
        hint->setAccessibleName(key ? QStringLiteral("Press ") + *key + u' ' + verb : alone);
        const QStringList examples = tile_.voice().examples();
        hint->setToolTip(VoiceWords::phrasesNote +
                         (examples.isEmpty() ? QString() : QStringLiteral("\n\n") + examples.join(u'\n')));
        outer->addWidget(hint);
    }
    return wrap;
}

QWidget* VetraBody::inputRow(QWidget* parent) {
    VoiceController& voice = tile_.voice();
    auto* input = new QWidget(parent);
    auto* h = new QHBoxLayout(input);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    // Without a microphone the box asks only for typing.
    const QString ask = voice.hears() ? QStringLiteral("Say it, or type it") : QStringLiteral("Type it");
    if (!field_) {
        field_ = new PindleField(ask, QString(), [&voice] { voice.send(); });
        field_->setAccessibleName(QStringLiteral("What you said"));
        field_->input()->installEventFilter(this);
        QObject::connect(field_->input(), &QLineEdit::textEdited, &voice, [&voice](const QString& t) { voice.setHeard(t); });
    }
    field_->input()->setPlaceholderText(ask);
    if (field_->input()->text() != voice.heard()) field_->input()->setText(voice.heard());
    field_->setParent(input);
    h->addWidget(field_, 1);
    // Only words the user can see are sent: a box out of sight sends nothing.
    send_ = new IconButton(QStringLiteral("arrow.up"), QStringLiteral("Send"), !voice.heard().isEmpty(), 30, std::nullopt,
                           [this] {
                               QLineEdit* in = field_ ? field_->input() : nullptr;
                               if (in && in->isVisible() && !in->visibleRegion().isEmpty()) tile_.voice().send();
                           },
                           input);
    send_->setEnabled(!voice.busy());
    h->addWidget(send_);
    field_->show();
    return input;
}

QWidget* VetraBody::box() {
    VoiceController& voice = tile_.voice();
    auto* wrap = new QWidget(content_);
    wrap->setObjectName(QStringLiteral("vetra-in:box"));
    auto* v = new QVBoxLayout(wrap);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    if (!voice.question().isEmpty()) {
        // The question the box waits to have answered stands over it.
        auto* question = new VetraText(voice.question(), Theme::Face::text, 15, 600, QStringLiteral("ink"), false, 3,
                                       -0.15, wrap);
        question->setObjectName(QStringLiteral("vetra-fade:question:") + voice.question());
        v->addWidget(question);
    }
    v->addWidget(inputRow(wrap));
    if (voice.steps().isEmpty() && voice.reply().isEmpty() && !voice.busy() && voice.question().isEmpty()) {
        const QString said = !voice.notice().isEmpty() ? voice.notice()
                             : voice.hears()  ? QStringLiteral("Say a listed phrase, or type anything.")
                                              : QStringLiteral("Type a listed phrase, or anything else.");
        auto* note = new VetraText(said, Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), false, 2, 0, wrap);
        const QStringList examples = voice.examples();
        note->setToolTip(VoiceWords::phrasesNote +
                         (examples.isEmpty() ? QString() : QStringLiteral("\n\n") + examples.join(u'\n')));
        note->setObjectName(QStringLiteral("vetra-fade:note"));
        v->addWidget(note);
    }
    if (voice.steps().isEmpty() && voice.reply().isEmpty()) {
        // A new exchange starts at the top of its list.
        readAt_.reset();
        v->addStretch(1);
        return wrap;
    }
    // The steps and the reply under the box, in a list of their own that scrolls when they
    // are more than the tile holds: the box stays where it is and nothing is drawn over it,
    // and a long reply is read whole by scrolling instead of being cut.
    auto* log = new QScrollArea(wrap);
    log->setObjectName(QStringLiteral("vetraLog"));
    log->setAccessibleName(QStringLiteral("The reply"));
    log->setFrameShape(QFrame::NoFrame);
    log->setWidgetResizable(true);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Reached with Tab, where the arrows and the page keys read it; a click leaves the keys
    // in the box (the page keys read it from there too).
    log->setFocusPolicy(Qt::TabFocus);
    log_ = log;
    log->setAutoFillBackground(false);
    log->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(8);
    for (const VoiceController::Step& step : voice.steps()) {
        auto* row = new StepRow(step, list);
        row->setObjectName(QStringLiteral("vetra-in:step:") + step.id.toString());
        lv->addWidget(row);
    }
    QPointer<QWidget> said;
    if (!voice.reply().isEmpty()) {
        auto* reply =
            new VetraText(voice.reply(), Theme::Face::text, 15, 600, QStringLiteral("ink"), false, 1000, -0.15, list);
        reply->setObjectName(QStringLiteral("vetra-swap:reply"));
        lv->addWidget(reply);
        said = reply;
    }
    // Every change draws the list anew; the reader's place holds from the first step on. A
    // reader at the end follows the steps that arrive. The reply is what the user waits for:
    // it comes into view from its first line as it arrives, the steps above it a scroll away;
    // a reply longer than the list scrolls on. Drawn again with the same reply (the face
    // settling, the words in the box changing), the list opens where the reader had it.
    // The place is kept while the list lays itself out, and only until the reader moves it.
    QScrollBar* bar = log->verticalScrollBar();
    struct Place {
        std::optional<int> kept;
        bool end = false;
        int set = -1;
        bool moved = false;
    };
    auto place = std::make_shared<Place>();
    const bool newReply = said && (!readAt_ || readAt_->reply != voice.reply());
    if (!newReply) {
        if (readAt_ && !readAt_->atEnd) place->kept = readAt_->value;
        else place->end = true;
    }
    QObject::connect(bar, &QScrollBar::rangeChanged, log, [bar, said, place](int, int max) {
        if (place->moved) return;
        place->set = place->end ? max : std::min(max, place->kept.value_or(said ? said->y() : 0));
        bar->setValue(place->set);
    });
    QObject::connect(bar, &QScrollBar::valueChanged, log, [this, bar, place, reply = voice.reply()](int value) {
        if (value != place->set) place->moved = true;
        readAt_ = ReadAt{reply, value, value >= bar->maximum()};
    });
    log->installEventFilter(this);
    lv->addStretch(1);
    log->setWidget(list);
    list->setAutoFillBackground(false); // the scroll area turns it on
    SetupKit::styleScrollBar(log->verticalScrollBar(), TokenStyle::resolved(QStringLiteral("ink"), tileScheme(this)),
                             {.width = 6, .endInset = 2, .sideInset = 0, .alpha = 70, .minHandle = 24});
    v->addWidget(log, 1);
    return wrap;
}

// ---- glow ----

VetraGlow::VetraGlow(VoiceController& voice, QWidget* parent)
    : QWidget(parent), voice_(voice), listening_(voice.listening()), lit_(new KitTween(this, listening_ ? 1 : 0)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    lit_->onFrame = [this] { look(); };
    connect(&voice_, &VoiceController::changed, this, [this] {
        if (voice_.listening() == listening_) return;
        listening_ = voice_.listening();
        lit_->animate(listening_ ? 1 : 0, AgentMotion::panelAnimation());
        look();
    });
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, [this] { place(); });
    place();
}

double VetraGlow::lit() const { return lit_->value(); }
double VetraGlow::pinkOpacity() const { return pinkLook_ ? pinkLook_->look().opacity : 0; }
double VetraGlow::pinkScale() const { return pinkLook_ ? pinkLook_->look().scale : 0; }

void VetraGlow::look() {
    if (!pinkLook_) return;
    // A spring may carry the growth past its mark; the brightness stays within its bounds.
    const double t = lit_->value();
    pinkLook_->setLook({std::clamp(0.8 + 0.2 * t, 0.0, 1.0), 1 + 0.15 * t, 0, 0.5});
}

void VetraGlow::resizeEvent(QResizeEvent*) { place(); }

void VetraGlow::place() {
    delete blue_;
    delete pink_;
    pinkLook_ = nullptr;
    const ThemeName scheme = tileScheme(this);
    const QPointF centre(width() / 2.0, height() / 2.0);
    auto* blue = new SoftLight(TokenStyle::resolved(QStringLiteral("tint-blue"), scheme), 200, 40, this);
    blue->placeFrame(centre + QPointF(-40 - 100, -40 - 100));
    // One blurred picture at rest size; its brightness and growth are the effect's, so the
    // change while listening moves without blurring a new picture each frame.
    const double d = 180;
    auto* pink = new SoftLight(TokenStyle::resolved(QStringLiteral("tint-pink"), scheme), d, 44, this);
    pink->placeFrame(centre + QPointF(50 - d / 2, 30 - d / 2));
    pinkLook_ = new SwapEffect(pink);
    pink->setGraphicsEffect(pinkLook_);
    look();
    blue->show();
    pink->show();
    blue_ = blue;
    pink_ = pink;
}

} // namespace vetra
