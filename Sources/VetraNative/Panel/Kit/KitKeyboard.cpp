#include "VetraNative/Panel/Kit/KitKeyboard.h"

#include "VetraNative/Panel/Kit/FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>

namespace vetra {

namespace {

class InputLease;
InputLease* leaseOf(const QWidget* input);

// Holds one input's lease; a child of the input, so it goes with it.
class InputLease : public QObject {
public:
    InputLease(QWidget* input, KeyboardLease lease) : QObject(input), lease_(std::move(lease)) {
        setObjectName(QStringLiteral("vetra-keyboard-lease"));
        input->installEventFilter(this);
    }
    bool held() const { return lease_.held(); }
    void renew(KeyboardLease lease) { lease_ = std::move(lease); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show) {
            // A window made active while its input was out of sight (a tile rebuilding, the
            // panel still opening, the screen it is on coming in) gives the focus to no one, or
            // to the window's first control: the input it was meant for takes it once it
            // shows, unless another input took the keys meanwhile.
            auto* input = static_cast<QWidget*>(parent());
            if (held() && input->isActiveWindow() && astray(input)) input->setFocus(Qt::ActiveWindowFocusReason);
        }
        if (watched == parent() && event->type() == QEvent::FocusOut) {
            // A menu of the input (its context menu) keeps the keys for it. A click into
            // another input moves the focus before that input hears the press, so the lease
            // ends on the next turn: the other input's lease is taken by then, and the keys
            // stay in the panel.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason) {
                QMetaObject::invokeMethod(this, [this, reason] {
                    auto* input = static_cast<QWidget*>(parent());
                    if (input->hasFocus()) return;
                    // The window made inactive while the keys it asked for are on their way
                    // back (the talk key pressed just as they left for another window): the
                    // input keeps its lease, and the toolkit gives it the focus again once
                    // they arrive.
                    if (reason == Qt::ActiveWindowFocusReason && lease_.held()) {
                        const KeyboardLeases* leases = KitKeyboard::leasesFor(input);
                        if (leases && leases->keysOnTheirWay()) return;
                        // Or they are back already. The toolkit gave them to whom it chose; the
                        // input takes them again, once it shows if it is out of sight (the
                        // panel still opening).
                        if (input->isActiveWindow() && input->isEnabled()) {
                            if (input->isVisible() && astray(input)) input->setFocus(Qt::ActiveWindowFocusReason);
                            return;
                        }
                    }
                    handOn(input);
                    lease_.end();
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    // Whether the window's focus is with no one, or with a control that holds no keys.
    static bool astray(QWidget* input) {
        QWidget* now = QApplication::focusWidget();
        return !now ? input->window()->focusWidget() == input : now != input && !(leaseOf(now) && leaseOf(now)->held());
    }

    // An input that turned off or went out of sight while the user typed into it leaves the
    // keys in its window, with the control the focus went to, or with the nearest part of the
    // view still showing when it went nowhere: the keys never fall through to the window
    // below because a field gave up under them.
    void handOn(QWidget* input) {
        if (!lease_.held() || (input->isEnabled() && input->isVisible())) return;
        QWidget* window = input->window();
        if (QApplication::activeWindow() != window) return;
        QWidget* to = QApplication::focusWidget();
        if (!to || to->window() != window) {
            to = nullptr;
            for (QWidget* w = input->parentWidget(); w && !to; w = w->parentWidget())
                if (w->isVisible() && w->isEnabled()) to = w;
            if (!to) return;
            to->setFocus(Qt::OtherFocusReason);
        }
        if (!KitKeyboard::holds(to)) KitKeyboard::take(to);
    }

    KeyboardLease lease_;
};

InputLease* leaseOf(const QWidget* input) {
    return input ? input->findChild<InputLease*>(QStringLiteral("vetra-keyboard-lease"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

// Takes the keyboard for its input on every press on it, or on its viewport (where a text
// editor's presses land).
class PressTakes : public QObject {
public:
    explicit PressTakes(QWidget* input) : QObject(input), input_(input) {
        input->installEventFilter(this);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(input)) area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            KitKeyboard::take(input_, static_cast<QInputEvent*>(event)->timestamp());
        return false;
    }

private:
    QWidget* input_;
};

} // namespace

KeyboardLeases* KitKeyboard::leasesFor(const QWidget* widget) {
    if (!widget) return nullptr;
    const auto* host = dynamic_cast<const KeyboardHost*>(widget->window());
    return host ? host->keyboardLeases() : nullptr;
}

void KitKeyboard::take(QWidget* input, unsigned long userTime) {
    // A disabled input types nothing: the keys stay where they are (a press on one still
    // reaches the watch on it).
    if (!input || !input->isEnabled()) return;
    KeyboardLeases* leases = leasesFor(input);
    if (!leases) return;
    InputLease* held = leaseOf(input);
    if (held && held->held() && leases->keyboardHeld()) {
        // Held already: only make sure the keys are here (the window may have lost them).
        held->renew(leases->takeKeyboard(input, userTime));
        return;
    }
    KeyboardLease lease = leases->takeKeyboard(input, userTime);
    if (held) held->renew(std::move(lease));
    else new InputLease(input, std::move(lease));
}

void KitKeyboard::watch(QWidget* input) {
    if (input) new PressTakes(input);
}

bool KitKeyboard::holds(const QWidget* input) {
    const InputLease* held = leaseOf(input);
    return held && held->held();
}

QString KitKeyboard::nearestName(const QWidget* control, const QWidget* owner) {
    for (const QWidget* w = control; w && w != owner; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w == control ? w->objectName()
                                : w->objectName() + u'/' + QString::fromLatin1(control->metaObject()->className());
    return QString();
}

KitKeyboard::Handover::Handover(QWidget* owner) : Handover(owner, Options{}) {}

KitKeyboard::Handover::Handover(QWidget* owner, Options options) : owner_(owner), options_(std::move(options)) {
    if (!options_.name) options_.name = nearestName;
}

void KitKeyboard::Handover::note() {
    held_.reset();
    heir_ = nullptr;
    QWidget* focus = keysNow();
    // The owner still holds them for a control that was off; once they moved on, it holds
    // nothing for it.
    if (focus == owner_ && waiting_) {
        held_ = waiting_;
        return;
    }
    waiting_.reset();
    if (!focus || focus == owner_ || !owner_->isAncestorOf(focus) || (options_.carried && options_.carried(focus))) return;
    const QString name = options_.name(focus, owner_);
    if (name.isEmpty()) return;
    held_ = Held{name, FocusRing::ringed() == focus, holds(focus)};
}

void KitKeyboard::Handover::give(QWidget* content) {
    if (!held_ || !content) return;
    if (owner_->isVisible()) content->show();
    if (!heir_) {
        QList<QWidget*> controls = content->findChildren<QWidget*>();
        controls.prepend(content);
        for (QWidget* w : std::as_const(controls))
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && options_.name(w, owner_) == held_->name) {
                heir_ = w;
                break;
            }
    }
    if (heir_) {
        waiting_.reset();
        if (heir_->hasFocus()) return;
        // A change of focus the hand-over makes counts as the keys' when theirs had brought them.
        if (held_->ringed) heir_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        heir_->setFocus(held_->ringed ? Qt::TabFocusReason : Qt::OtherFocusReason);
        if (held_->leased) take(heir_);
        return;
    }
    if (!options_.holdWhileOff) return;
    // The control is off (or not there) in this build: the keys stay in the owner, where Tab
    // goes on from, and no ring shows on a control that would not answer Space.
    waiting_ = held_;
    if (keysNow() == owner_) return;
    owner_->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
    owner_->setFocus(Qt::OtherFocusReason);
    if (held_->leased) take(owner_);
}

QWidget* KitKeyboard::Handover::keysNow() const {
    return options_.whileInactive ? owner_->window()->focusWidget() : QApplication::focusWidget();
}

} // namespace vetra
