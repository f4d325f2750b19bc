#include "VetraNative/Panel/Kit/FocusRing.h"

#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <algorithm>

namespace vetra {

namespace {

const char* const kRadiusProperty = "vetraFocusRadius";

// Between the control's edge and the ring, then the ring's own width.
constexpr double ringGap = 2;
constexpr double ringWidth = 2;

// Inputs that take typing show the caret and their own field's focus: no ring over them.
bool takesTyping(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(w)) return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    return false;
}

bool takesRing(const QWidget* w) {
    return w && !w->isWindow() && (w->focusPolicy() & Qt::TabFocus) && !takesTyping(w) && w->parentWidget();
}

bool isScrollViewport(const QWidget* w) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

// The ring itself: a stroke round the control, in a widget beside it that takes no input.
class RingView : public QWidget {
public:
    RingView() {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("vetraFocusRing"));
    }

    QWidget* target() const { return target_; }

    void attach(QWidget* target) {
        if (target == target_) {
            place();
            return;
        }
        detach();
        target_ = target;
        // The ring lies in the nearest ancestor with room for it, so it is not cut at the edge
        // of a row that holds the control tightly; never past a scroller's view, which clips
        // what it shows.
        QWidget* host = target->parentWidget();
        while (!host->isWindow() && host->parentWidget() && !isScrollViewport(host)) {
            const QRect around(target->mapTo(host, QPoint()), target->size());
            if (host->rect().contains(around.adjusted(-FocusRing::reach, -FocusRing::reach, FocusRing::reach, FocusRing::reach)))
                break;
            host = host->parentWidget();
        }
        setParent(host);
        for (QWidget* w = target; w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            chain_.append(w);
        }
        gone_ = connect(target, &QObject::destroyed, this, [this] { detach(); });
        place();
    }

    void detach() {
        for (const QPointer<QWidget>& w : std::as_const(chain_))
            if (w) w->removeEventFilter(this);
        chain_.clear();
        disconnect(gone_);
        target_ = nullptr;
        hide();
    }

    void place() {
        if (!target_ || !parentWidget()) {
            hide();
            return;
        }
        const QRect at(target_->mapTo(parentWidget(), QPoint()), target_->size());
        setGeometry(at.adjusted(-FocusRing::reach, -FocusRing::reach, FocusRing::reach, FocusRing::reach));
        setVisible(target_->isVisible());
        raise();
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The pointer took over: the ring goes until the keys move the focus again.
            if (watched == target_) detach();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        case QEvent::ParentChange:
            if (QWidget* t = target_) {
                detach();
                if (t->hasFocus()) attach(t);
            }
            break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (!target_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF control = QRectF(rect()).adjusted(FocusRing::reach, FocusRing::reach, -FocusRing::reach, -FocusRing::reach);
        const QVariant named = target_->property(kRadiusProperty);
        // Unnamed, a control of a row's height is taken as a capsule (a round button is one
        // too); a larger one (a list, a reply) as a card's rounded rectangle.
        const double side = std::min(control.width(), control.height());
        const double radius = named.isValid() ? named.toDouble() : side <= 40 ? side / 2 : 10;
        const double out = ringGap + ringWidth / 2;
        QPainterPath ring;
        ring.addRoundedRect(control.adjusted(-out, -out, out, out), radius + out, radius + out);
        QColor ink = TileEnvironment::ink(target_).resolve(ThemeController::shared().current());
        ink.setAlphaF(ink.alphaF() * 0.7f);
        p.setPen(QPen(ink, ringWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(ring);
    }

private:
    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> chain_;
    QMetaObject::Connection gone_;
};

// Follows the application's focus and moves the one ring.
class RingWatch : public QObject {
public:
    explicit RingWatch(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { moved(old, now); });
        connect(&ThemeController::shared(), &ThemeController::currentChanged, this, [this] {
            if (ring_) ring_->update();
        });
    }

    RingView* ring() const { return ring_; }

private:
    void moved(QWidget* old, QWidget* now) {
        // The toolkit marks a window whose focus the keys moved (Tab, Backtab, a shortcut) and
        // never clears the mark; it is read and cleared at each change, so the next change made
        // by a click or by the code counts as what it is.
        bool byKeys = false;
        if (now) {
            QWidget* window = now->window();
            byKeys = window->testAttribute(Qt::WA_KeyboardFocusChange);
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        }
        // The app lost the keyboard: the ring, which shows where the keys act, goes while they
        // act in another window, and comes back when they come back to the control it left.
        if (!now) {
            if (ring_) ring_->hide();
            return;
        }
        if (!old && ring_ && ring_->target() == now) {
            ring_->place();
            return;
        }
        if (byKeys && takesRing(now)) {
            if (!ring_) ring_ = new RingView;
            ring_->attach(now);
        } else if (ring_) {
            ring_->detach();
        }
    }

    // Lives in whatever widget hosts it, and goes with it.
    QPointer<RingView> ring_;
};

// Made once, with the application as its parent: it goes with the application.
QPointer<RingWatch>& watch() {
    static QPointer<RingWatch> one;
    return one;
}

} // namespace

namespace FocusRing {

void follow() {
    if (watch() || !qApp) return;
    watch() = new RingWatch(qApp);
}

void setRadius(QWidget* control, double radius) {
    if (control) control->setProperty(kRadiusProperty, radius);
}

QWidget* ringed() {
    RingView* ring = watch() ? watch()->ring() : nullptr;
    return ring && ring->isVisible() ? ring->target() : nullptr;
}

} // namespace FocusRing

} // namespace vetra
