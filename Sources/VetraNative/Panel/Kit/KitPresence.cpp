#include "VetraNative/Panel/Kit/KitPresence.h"

#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace vetra {

namespace {

const char* const kPopProperty = "vetraPopIn";

// Moves one widget's pop effect and takes it off once the widget has landed.
class PopIn : public QObject {
public:
    PopIn(QWidget* widget, bool scales) : QObject(widget), widget_(widget), tween_(new KitTween(widget, 0)) {
        effect_ = new PopEffect(scales, widget);
        widget->setGraphicsEffect(effect_);
        tween_->onFrame = [this] { frame(); };
    }
    void run(const MotionCurve& curve, double delay) {
        tween_->animate(1, curve, delay);
        frame();
    }
    bool moving() const { return tween_->moving(); }

private:
    void frame() {
        if (!widget_) return;
        // Landed, or another effect took the widget over: it draws itself straight again.
        if (!effect_ || !tween_->moving()) {
            if (effect_ && widget_->graphicsEffect() == effect_) widget_->setGraphicsEffect(nullptr);
            widget_->setProperty(kPopProperty, QVariant());
            deleteLater();
            return;
        }
        effect_->setPresence(tween_->value());
    }
    QPointer<QWidget> widget_;
    QPointer<PopEffect> effect_;
    KitTween* tween_;
};

// The picture of a widget that has gone, shrinking and fading where it stood.
class PopGhost : public QWidget {
public:
    PopGhost(QWidget* parent, const QRect& at, QPixmap picture, bool scales)
        : QWidget(parent), picture_(std::move(picture)), scales_(scales), tween_(new KitTween(this, 1)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(at);
        tween_->onFrame = [this] {
            if (!tween_->moving()) deleteLater();
        };
    }
    void run(const MotionCurve& curve) {
        show();
        raise();
        tween_->animate(0, curve);
        if (!tween_->moving()) deleteLater();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double t = tween_->value();
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(std::clamp(t, 0.0, 1.0));
        if (scales_) {
            const double s = 0.9 + 0.1 * std::max(t, 0.0);
            const QPointF c = QRectF(rect()).center();
            p.translate(c);
            p.scale(s, s);
            p.translate(-c);
        }
        p.drawPixmap(QPointF(0, 0), picture_);
    }

private:
    QPixmap picture_;
    bool scales_;
    KitTween* tween_;
};

void retire(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

KitPop kitPop(const SkinSpec& spec, bool reduceMotion) {
    if (!spec.motion.animatesPanel) return KitPop::none;
    return reduceMotion ? KitPop::fade : KitPop::scaleFade;
}

KitPop kitPop() { return kitPop(spec(Theme::skin()), ThemeController::shared().reduceMotion()); }

PopEffect::PopEffect(bool scales, QObject* parent) : QGraphicsEffect(parent), scales_(scales) {}

void PopEffect::setPresence(double presence) {
    if (presence == presence_) return;
    presence_ = presence;
    update();
}

void PopEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * std::clamp(presence_, 0.0, 1.0));
    if (scales_) {
        const double s = 0.9 + 0.1 * std::max(presence_, 0.0);
        const QPointF c = QRectF(QPointF(offset), picture.deviceIndependentSize()).center();
        painter->translate(c);
        painter->scale(s, s);
        painter->translate(-c);
    }
    painter->drawPixmap(offset, picture);
    painter->restore();
}

void popIn(QWidget* widget, const MotionCurve& curve, double delay) {
    if (!widget) return;
    const KitPop pop = kitPop();
    if (pop == KitPop::none) return;
    if (poppingIn(widget)) return;
    auto* in = new PopIn(widget, pop == KitPop::scaleFade);
    widget->setProperty(kPopProperty, true);
    in->run(kitMotion(curve), delay);
}

bool poppingIn(const QWidget* widget) { return widget && widget->property(kPopProperty).toBool(); }

void popOut(QWidget* widget, const MotionCurve& curve) {
    if (!widget) return;
    QWidget* parent = widget->parentWidget();
    const KitPop pop = kitPop();
    // A widget never shown (or already hidden) has no picture worth keeping.
    if (pop != KitPop::none && parent && widget->isVisible() && !widget->size().isEmpty()) {
        auto* ghost = new PopGhost(parent, widget->geometry(), widget->grab(), pop == KitPop::scaleFade);
        ghost->run(kitMotion(curve));
    }
    retire(widget);
}

void crossFade(QWidget* widget, const MotionCurve& curve) {
    if (!widget || !widget->isVisible() || widget->size().isEmpty()) return;
    const MotionCurve& motion = kitMotion(curve);
    if (!(motion.length() > 0)) return;
    // An earlier fade still on its way is part of the picture.
    auto* ghost = new PopGhost(widget, widget->rect(), widget->grab(), false);
    ghost->setObjectName(QStringLiteral("kitCrossFade"));
    ghost->run(motion);
}

void kitSwapIn(QWidget* content) {
    // Only content going onto a shown tile: a body being built for the first time just appears.
    if (!content || kitSwap() == KitSwap::instant) return;
    if (!content->parentWidget() || !content->parentWidget()->isVisible()) return;
    auto* fade = new QGraphicsOpacityEffect(content);
    fade->setOpacity(0);
    content->setGraphicsEffect(fade);
    auto* in = new QPropertyAnimation(fade, "opacity", content);
    in->setDuration(Motion::fade().lengthMs());
    in->setEasingCurve(Motion::fade().easing());
    in->setEndValue(1.0);
    QObject::connect(in, &QPropertyAnimation::finished, content, [content] { content->setGraphicsEffect(nullptr); });
    in->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace vetra
