#include "VetraNative/Panel/Tiles/ControlBar.h"

#include "VetraCore/Panel/BuildServices.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Layers/TabularDigits.h"
#include "VetraNative/Panel/Kit/AquaGel.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Theme/ThemeController.h"

#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vetra {

namespace {

QLabel* textLabel(QWidget* parent, double pt, double weight) {
    auto* l = new QLabel(parent);
    QFont f = Theme::font(Theme::Face::text, pt, weight);
    l->setFont(f);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

void setColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

void setInk(QLabel* label, const QString& token) {
    setColour(label, TokenStyle::resolved(token, ThemeController::shared().current()));
}

// The clock's day part: it fades in from 4 points to the left and fades out in place, as
// far as `shown` says.
class DayPart : public QLabel {
public:
    DayPart(QWidget* parent, KitTween** tween) : QLabel(parent) {
        *tween = new KitTween(this, 1);
        tween_ = *tween;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double shown = std::clamp(tween_->value(), 0.0, 1.0);
        if (shown <= 0) return;
        QPainter p(this);
        p.setOpacity(shown);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRectF(rect()).translated(-4 * (1 - shown), 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    KitTween* tween_;
};

// A bar text whose changed digits roll (the clock's time, the paused focus countdown); in
// tabular figures (`TabularDigits`) when asked, as wide as the island's travelling copy of it.
class RollingLabel : public QLabel {
public:
    RollingLabel(QWidget* parent, bool tabular) : QLabel(parent), tabular_(tabular) { roll_ = new KitTween(this, 1); }
    // Shows `text`, rolling along `curve` (counting down when asked); a cut replaces it.
    void roll(const QString& text, const MotionCurve& curve, bool countingDown) {
        if (text == this->text()) return;
        if (curve.length() > 0 && !this->text().isEmpty()) {
            previous_ = roll_->value() >= 0.5 ? this->text() : previous_;
            moves_ = curve.kind == MotionCurve::Kind::spring;
            down_ = countingDown;
            roll_->set(0);
            roll_->animate(1, curve);
        } else {
            roll_->set(1);
        }
        setText(text);
    }
    double shown() const { return roll_->value(); }

    QSize sizeHint() const override {
        const QSize own = QLabel::sizeHint();
        if (!tabular_) return own;
        return {int(std::ceil(TabularDigits::width(QFontMetricsF(font()), text()))), own.height()};
    }
    QSize minimumSizeHint() const override { return tabular_ ? sizeHint() : QLabel::minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override {
        const bool rolling = roll_->moving() && previous_ != text();
        if (!rolling && !tabular_) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setRenderHint(QPainter::TextAntialiasing);
        paintRollingText(p, QRectF(rect()), font(), rolling ? previous_ : text(), text(), rolling ? roll_->value() : 1,
                         moves_, down_, tabular_);
    }

private:
    bool tabular_;
    KitTween* roll_;
    QString previous_;
    bool moves_ = false;
    bool down_ = false;
};

bool gelControls() { return spec(Theme::skin()).controls == SkinSpec::Controls::gel; }

} // namespace

double ControlBar::sideRoom(double panelWidth, double cutout) { return std::max(0.0, (panelWidth - 32 - cutout) / 2); }

double ControlBar::micRingScale(double level) {
    if (!(level >= 0)) return 0.8;
    return 0.8 + 0.4 * std::min(level, 1.0);
}

std::pair<QString, QString> ControlBar::splitClock(const QString& text) {
    const auto space = text.indexOf(u' ');
    if (space < 0) return {QString(), text};
    return {text.left(space), text.mid(space + 1)};
}

ControlBar::ControlBar(BarHooks& hooks, TileContext& ctx, Actions actions, QWidget* parent)
    : QWidget(parent), hooks_(hooks), ctx_(ctx), actions_(std::move(actions)) {
    left_ = new QWidget(this);
    right_ = new QWidget(this);
    leftRow_ = new QHBoxLayout(left_);
    rightRow_ = new QHBoxLayout(right_);
    for (auto* row : {leftRow_, rightRow_}) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
    }

    BarHooks* h = &hooks_;
    lights_ = new TrafficLights(false, [this] { if (actions_.onClose) actions_.onClose(); },
                                [this] { if (actions_.onTuck) actions_.onTuck(); },
                                [this] { if (actions_.onPin) actions_.onPin(); }, left_);
    mic_ = new RoundButton(PanelIcon::Kind::mic, talkWords(std::nullopt, true), RoundButton::Tint::rest, {},
                           [h] { emit h->micPressed(); }, [h] { emit h->micReleased(); }, left_);
    focus_ = new RoundButton(PanelIcon::Kind::focus, QStringLiteral("Start focus"), RoundButton::Tint::rest,
                             [h] { emit h->focusToggleAsked(); }, {}, {}, left_);
    focusClock_ = new RollingLabel(left_, false);
    focusClock_->setFont(Theme::font(Theme::Face::text, 13, 600));
    focusClock_->setAttribute(Qt::WA_TransparentForMouseEvents);
    toggle_ = new ScreenToggle([this](PanelScreen s) { if (actions_.onScreen) actions_.onScreen(s); }, left_);
    leftRow_->addWidget(lights_);
    leftRow_->addSpacing(6);
    leftRow_->addWidget(mic_);
    leftRow_->addWidget(focus_);
    leftRow_->addWidget(focusClock_);
    leftRow_->addSpacing(8);
    leftRow_->addWidget(toggle_);
    leftRow_->addStretch(1);

    clockDay_ = new DayPart(right_, &dayTween_);
    clockDay_->setFont(Theme::font(Theme::Face::text, 13, 600));
    clockDay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dayTween_->set(hooks_.dayIn() ? 1 : 0);
    ringTween_ = new KitTween(this, micRingScale(hooks_.micLevel()));
    clockTime_ = new RollingLabel(right_, true);
    clockTime_->setFont(Theme::font(Theme::Face::text, 13, 600));
    clockTime_->setAttribute(Qt::WA_TransparentForMouseEvents);
    nowPlaying_ = textLabel(right_, 13, 400);
    nowPlaying_->setMinimumWidth(72);
    nowPlaying_->setMaximumWidth(160);
    nowPlaying_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hint_ = textLabel(right_, 13, 400);
    hint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightSpacer_ = new QWidget(right_);
    rightSpacer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    music_ = new RoundButton(PanelIcon::Kind::play, QStringLiteral("Play music"), RoundButton::Tint::rest,
                             [h] { emit h->musicToggleAsked(); }, {}, {}, right_);
    theme_ = new RoundButton(PanelIcon::Kind::theme, QString(), RoundButton::Tint::rest, [] {
        auto& theme = ThemeController::shared();
        theme.choose(theme.current() == ThemeName::dark ? ThemePref::light : ThemePref::dark);
    }, {}, {}, right_);
    setup_ = new RoundButton(PanelIcon::Kind::setup, QStringLiteral("Setup and connections"), RoundButton::Tint::rest,
                             [this] { if (actions_.onSetup) actions_.onSetup(); }, {}, {}, right_);
    pin_ = new RoundButton(PanelIcon::Kind::pin, QStringLiteral("Keep open"), RoundButton::Tint::rest,
                           [this] { if (actions_.onPin) actions_.onPin(); }, {}, {}, right_);
    close_ = new RoundButton(PanelIcon::Kind::close, QStringLiteral("Close"), RoundButton::Tint::rest,
                             [this] { if (actions_.onClose) actions_.onClose(); }, {}, {}, right_);
    rightRow_->addSpacing(4);
    rightRow_->addWidget(clockDay_);
    rightRow_->addSpacing(-4);
    rightRow_->addWidget(clockTime_);
    rightRow_->addWidget(nowPlaying_);
    rightRow_->addWidget(hint_, 1);
    rightRow_->addWidget(rightSpacer_, 1);
    rightRow_->addSpacing(0);
    for (auto* b : {music_, theme_, setup_, pin_, close_})
        rightRow_->addWidget(b);

    connect(&hooks_, &BarHooks::changed, this, &ControlBar::refresh);
    connect(&ctx_, &TileContext::screenChanged, this, &ControlBar::refresh);
    connect(&ctx_, &TileContext::showBotsChanged, this, &ControlBar::refresh);
    connect(&ctx_, &TileContext::hearsChanged, this, &ControlBar::refresh);
    connect(&ThemeController::shared(), &ThemeController::currentChanged, this, &ControlBar::refresh);
    connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, &ControlBar::refresh);
    refresh();
}

void ControlBar::setGeometryInputs(double cutout, double height, double panelWidth) {
    cutout_ = cutout;
    height_ = height;
    panelWidth_ = panelWidth;
    refresh();
}

void ControlBar::setPinned(bool pinned) {
    pinned_ = pinned;
    refresh();
}

RoundButton* ControlBar::button(PanelIcon::Kind icon) const {
    for (auto* b : {mic_, focus_, music_, theme_, setup_, pin_, close_})
        if (b->iconKind() == icon) return b;
    if (icon == PanelIcon::Kind::pause) return music_;
    return nullptr;
}

bool ControlBar::showsTrafficLights() const { return !lights_->isHidden(); }

bool ControlBar::showsHint() const { return !hint_->isHidden(); }
QString ControlBar::hintText() const { return hint_->text(); }

QString ControlBar::talkWords(const std::optional<QString>& key, bool mic, bool hears) {
    // The key is pressed once to start and again to end; only the microphone button is held.
    const QString named = key && !key->isEmpty() ? *key : QStringLiteral("the talk key");
    if (!hears) return mic ? QStringLiteral("No microphone here. Press ") + named + QStringLiteral(" to type instead")
                           : named + QStringLiteral(" to type");
    if (mic) return QStringLiteral("Hold to dictate, or press ") + named;
    // Short, as the assistant tile's key and "to talk": it shares its side of the bar.
    return named + QStringLiteral(" to talk");
}
QString ControlBar::nowPlayingText() const { return nowPlaying_->isHidden() ? QString() : nowPlaying_->text(); }

double ControlBar::dayShown() const { return dayTween_->value(); }
double ControlBar::micRingShown() const { return ringTween_->value(); }
double ControlBar::clockRollShown() const { return static_cast<RollingLabel*>(clockTime_)->shown(); }
double ControlBar::focusRollShown() const { return static_cast<RollingLabel*>(focusClock_)->shown(); }

QSize ControlBar::sizeHint() const { return QSize(int(panelWidth_), int(barHeight(height_))); }

void ControlBar::refresh() {
    const bool gel = gelControls();
    const bool dark = ThemeController::shared().current() == ThemeName::dark;
    lights_->setVisible(gel);
    lights_->setPinned(pinned_);
    pin_->setVisible(!gel);
    close_->setVisible(!gel);

    // The controls of a service this build does not have are hidden, not dead.
    const bool voice = BuildServices::has(BuildService::voice);
    const bool focus = BuildServices::has(BuildService::focus);
    mic_->setVisible(voice);
    focus_->setVisible(focus);
    music_->setVisible(BuildServices::has(BuildService::music));
    mic_->setTint(hooks_.micLive() ? RoundButton::Tint::live : RoundButton::Tint::rest);
    focus_->setTint(hooks_.focusRunning() ? RoundButton::Tint::on : RoundButton::Tint::rest);
    focus_->setLabel(hooks_.focusRunning() ? QStringLiteral("Stop focus") : QStringLiteral("Start focus"));
    focusClock_->setVisible(focus && hooks_.focusClockShape().has_value());
    // Running, it ticks every second without a transition; paused, a change counts down.
    static_cast<RollingLabel*>(focusClock_)
        ->roll(hooks_.focusClock().value_or(QString()),
               hooks_.focusRunning() ? Motion::cut() : kitMotion(Motion::snappy()), true);
    setInk(focusClock_, hooks_.focusRunning() ? QStringLiteral("ink") : QStringLiteral("muted"));

    // The bots screen is offered only once the bots hub is part of the app.
    const auto shown = PanelScreens::shown(ctx_.showBots() && BuildServices::has(BuildService::bots));
    const int level = ScreenToggle::compactLevel(sideRoom(panelWidth_, cutout_), hooks_, shown);
    toggle_->setState(ctx_.screen().screen, shown, hooks_.agentsNeed(), hooks_.botsNeed(), level);

    const auto clock = hooks_.clock();
    const auto [day, time] = splitClock(clock.value_or(QString()));
    clockDay_->setVisible(clock && !day.isEmpty());
    clockDay_->setText(day);
    clockTime_->setVisible(clock.has_value());
    static_cast<RollingLabel*>(clockTime_)->roll(time, kitMotion(Motion::snappy()), false);
    const QColor ink = TokenStyle::resolved(QStringLiteral("ink"), ThemeController::shared().current());
    setColour(clockDay_, ink);
    // In after a short wait with an ease-out, out at once with a quicker ease-in.
    static const MotionCurve dayOut = MotionCurve::bezier(0.42, 0, 1, 1, 0.12);
    if (hooks_.dayIn()) dayTween_->animate(1, Motion::fade(), 0.15);
    else dayTween_->animate(0, dayOut);
    static const MotionCurve ringStep{MotionCurve::Kind::linear, 0, 1, 0.09};
    ringTween_->animate(micRingScale(hooks_.micLevel()), ringStep);
    // Held: the island draws the travelling copy; the text keeps its place, unseen.
    setColour(clockTime_, hooks_.clockHeld() ? QColor(Qt::transparent) : ink);
    clockTime_->setAccessibleName(QStringLiteral("The time, ") + clock.value_or(QString()));

    const bool playing = hooks_.nowPlaying() && !hooks_.nowPlaying()->isEmpty();
    nowPlaying_->setVisible(playing);
    if (playing) {
        const QFontMetrics fm(nowPlaying_->font());
        nowPlaying_->setText(fm.elidedText(*hooks_.nowPlaying(), Qt::ElideRight, 160));
        setInk(nowPlaying_, QStringLiteral("muted"));
    }
    setInk(hint_, QStringLiteral("muted"));
    hint_->setText(talkWords(hooks_.talkKey(), false, ctx_.hears()));
    mic_->setLabel(talkWords(hooks_.talkKey(), true, ctx_.hears()));
    hint_->setVisible(voice && !playing && hooks_.spaceHint() && !hooks_.musicPlaying());
    rightSpacer_->setVisible(nowPlaying_->isHidden() && hint_->isHidden());

    music_->setIcon(hooks_.musicPlaying() ? PanelIcon::Kind::pause : PanelIcon::Kind::play);
    music_->setLabel(hooks_.musicPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play music"));
    theme_->setLabel(dark ? QStringLiteral("Switch to light mode") : QStringLiteral("Switch to dark mode"));
    pin_->setTint(pinned_ ? RoundButton::Tint::on : RoundButton::Tint::rest);
    pin_->setLabel(pinned_ ? QStringLiteral("Stop keeping open") : QStringLiteral("Keep open"));
    place();
    update();
}

void ControlBar::place() {
    const double side = sideRoom(panelWidth_, cutout_);
    const int h = int(barHeight(height_));
    setMinimumHeight(h);
    left_->setGeometry(16, 0, int(side), height());
    right_->setGeometry(int(16 + side + cutout_), 0, int(side), height());
    // The hint shows only when it fits beside the rest of the right side.
    if (!hint_->isHidden()) {
        int others = 0;
        for (auto* w : right_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w != hint_ && w != rightSpacer_ && !w->isHidden()) others += w->sizeHint().width() + rightRow_->spacing();
        if (others + QFontMetrics(hint_->font()).horizontalAdvance(hint_->text()) + 8 > side) {
            hint_->setVisible(false);
            rightSpacer_->setVisible(true);
        }
    }
    publishClockFrame();
}

void ControlBar::resizeEvent(QResizeEvent*) { place(); }
void ControlBar::moveEvent(QMoveEvent*) { publishClockFrame(); }

void ControlBar::publishClockFrame() {
    if (!clockTime_->isVisibleTo(this)) return;
    right_->layout()->activate();
    // The bar spans the panel's top from its top-left corner.
    hooks_.clockTimeFrame = QRectF(QRectF(clockTime_->mapTo(this, QPoint(0, 0)), QSizeF(clockTime_->size())));
    hooks_.clockDayFrame.reset();
    if (clockDay_->isVisibleTo(this))
        hooks_.clockDayFrame = QRectF(QRectF(clockDay_->mapTo(this, QPoint(0, 0)), QSizeF(clockDay_->size())));
}

void ControlBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (gelControls()) {
        // The aqua look's brushed backdrop, with a dark hairline along the bottom.
        p.fillRect(rect(), TokenStyle::resolved(QStringLiteral("surface"), ThemeController::shared().current()));
        p.fillRect(QRectF(0, height() - 1, width(), 1), QColor(0, 0, 0, 77));
    }
    if (hooks_.micLive()) {
        const QRectF disc(mic_->mapTo(this, QPoint(0, 0)), QSizeF(mic_->size()));
        const double scale = ringTween_->value();
        const QRectF ring = disc.adjusted(-3, -3, 3, 3);
        p.save();
        p.translate(ring.center());
        p.scale(scale, scale);
        p.translate(-ring.center());
        QColor pink = TokenStyle::resolved(QStringLiteral("pink"), ThemeController::shared().current());
        pink.setAlphaF(pink.alphaF() * 0.7f);
        p.setPen(QPen(pink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring.adjusted(0.75, 0.75, -0.75, -0.75));
        p.restore();
    }
}

} // namespace vetra
