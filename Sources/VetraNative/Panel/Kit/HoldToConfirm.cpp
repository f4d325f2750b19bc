#include "VetraNative/Panel/Kit/HoldToConfirm.h"

#include "VetraNative/Panel/Kit/AnswerGuard.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace vetra {

namespace {

HoldScheduler timerScheduler(QObject* owner) {
    return [owner](double seconds, std::function<void()> fire) -> std::function<void()> {
        auto* timer = new QTimer(owner);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, owner, [timer, fire = std::move(fire)] {
            timer->deleteLater();
            fire();
        });
        timer->start(int(std::lround(seconds * 1000)));
        QPointer<QTimer> guard(timer);
        return [guard] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        };
    };
}

// A button to assistive technology, but one with no press action: confirming takes the hold.
QAccessibleInterface* holdAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("vetra::HoldToConfirm") || !object || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Button);
}

} // namespace

HoldToConfirm::HoldToConfirm(const QString& title, double duration, std::function<void()> confirm, QWidget* parent,
                             HoldScheduler scheduler)
    : QWidget(parent), title_(title), duration_(duration), confirm_(std::move(confirm)),
      scheduler_(scheduler ? std::move(scheduler) : timerScheduler(this)) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title_);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(holdAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    fill_ = new QVariantAnimation(this);
    connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
}

HoldToConfirm::~HoldToConfirm() {
    // The timers belong to this object and die with it; the cancellers need not run.
    work_ = nullptr;
    resetWork_ = nullptr;
}

QSize HoldToConfirm::sizeHint() const {
    const QFontMetricsF fm(Theme::font(Theme::Face::text, 13, 600));
    return QSize(int(std::ceil(fm.horizontalAdvance(title_) + 12 + 6 + 32)), 32);
}

void HoldToConfirm::cancelWork() {
    if (work_) {
        auto cancel = std::move(work_);
        work_ = nullptr;
        cancel();
    }
}

void HoldToConfirm::animateTo(double target, bool linearOverHold) {
    fill_->stop();
    MotionCurve curve;
    if (linearOverHold) {
        curve.kind = MotionCurve::Kind::linear;
        curve.duration = duration_;
    } else {
        const SkinSpec& skin = spec(Theme::skin());
        if (!skin.motion.animatesPanel) curve = Motion::cut();
        else if (ThemeController::shared().reduceMotion()) curve = Motion::fade();
        else curve = Motion::snappy();
    }
    if (curve.lengthMs() <= 0) {
        shown_ = target;
        update();
        return;
    }
    fill_->setStartValue(shown_);
    fill_->setEndValue(target);
    fill_->setEasingCurve(curve.easing());
    fill_->setDuration(curve.lengthMs());
    fill_->start();
}

void HoldToConfirm::startHold() {
    holding_ = true;
    progress_ = 1;
    animateTo(1, true);
    work_ = scheduler_(duration_, [this] {
        work_ = nullptr;
        if (holding_) confirmNow();
    });
    update();
}

void HoldToConfirm::release() {
    holding_ = false;
    if (!done_) {
        cancelWork();
        progress_ = 0;
        animateTo(0, false);
    }
    update();
}

void HoldToConfirm::confirmNow() {
    if (done_) return;
    cancelWork();
    holding_ = false;
    done_ = true;
    progress_ = 1;
    fill_->stop();
    shown_ = 1;
    // The press that confirmed is spent: it cannot start another hold before its release.
    pressLive_ = false;
    update();
    if (confirm_) confirm_();
    resetWork_ = scheduler_(doneSeconds, [this] {
        resetWork_ = nullptr;
        done_ = false;
        progress_ = 0;
        animateTo(0, false);
    });
}

void HoldToConfirm::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    // A press during "Done" is ignored for its whole length, also after the reset.
    pressLive_ = isEnabled() && !holding_ && !done_;
    if (pressLive_) startHold();
}

void HoldToConfirm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    event->accept();
    pressLive_ = false;
    release();
}

void HoldToConfirm::letGo() {
    pressLive_ = false;
    if (holding_) release();
}

void HoldToConfirm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Disabled mid-hold: nothing confirms, and enabling again does not revive the press.
        pressLive_ = false;
        if (holding_) release();
    }
    QWidget::changeEvent(event);
}

void HoldToConfirm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(AnswerGuard::shownOpacity(this));
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = TileEnvironment::scheme(this);
    const TokenStyle ink = TileEnvironment::ink(this);
    const QColor inkColour = ink.resolve(scheme);
    const QRectF r = QRectF(rect());
    const QPainterPath track = SkinLooks::capsule(r);
    p.save();
    if (holding_ && !ThemeController::shared().reduceMotion()) {
        p.translate(r.center());
        p.scale(0.97, 0.97);
        p.translate(-r.center());
    }
    p.setClipPath(track);
    p.fillPath(track, TokenStyle::resolved(QStringLiteral("veil"), scheme));
    QColor wash = inkColour;
    wash.setAlphaF(wash.alphaF() * 0.15);
    p.fillPath(track, wash);
    if (shown_ > 0 || done_) {
        const double w = std::max(r.height(), r.width() * shown_);
        p.fillPath(SkinLooks::capsule(QRectF(r.left(), r.top(), w, r.height())), inkColour);
    }
    const bool onAccent = progress_ > 0.5 || done_;
    const QColor text = onAccent ? TokenStyle::resolved(QStringLiteral("on-accent"), scheme) : inkColour;
    const QString label = done_ ? QStringLiteral("Done") : title_;
    const QFont font = Theme::font(Theme::Face::text, 13, 600);
    const QFontMetricsF fm(font);
    const double iconSize = 12;
    const double textWidth = std::min(fm.horizontalAdvance(label), r.width() - 32 - iconSize - 6);
    const double rowWidth = iconSize + 6 + std::max(0.0, textWidth);
    double x = r.center().x() - rowWidth / 2;
    SymbolIcons::paint(p, QRectF(x, r.center().y() - iconSize / 2, iconSize, iconSize),
                       done_ ? QStringLiteral("checkmark") : QStringLiteral("touchid"), text);
    x += iconSize + 6;
    p.setFont(font);
    p.setPen(text);
    p.drawText(QRectF(x, r.top(), std::max(0.0, textWidth), r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(label, Qt::ElideRight, textWidth));
    p.restore();
}

} // namespace vetra
