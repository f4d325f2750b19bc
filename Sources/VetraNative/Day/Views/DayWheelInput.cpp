#include "VetraNative/Day/Views/DayWheelInput.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {
constexpr double kDragStep = 14;  // points of vertical drag a step
constexpr double kPixelStep = 10; // points of precise scroll a step
constexpr double kNotch = 120;    // eighths of a degree a wheel notch
constexpr double kDragStart = 3;  // points before a press becomes a drag
} // namespace

DayWheelInput::DayWheelInput(QWidget* content, const QString& label, int low, int high, std::function<void(int)> step,
                       std::function<void(int)> set, double padding, const TileContext& ctx, QWidget* parent)
    : QWidget(parent), content_(content), low_(low), high_(high), step_(std::move(step)), set_(std::move(set)),
      ctx_(ctx), hoverTween_(new KitTween(this, 0)), focusTween_(new KitTween(this, 0)) {
    auto* row = new QHBoxLayout(this);
    const int pad = int(std::lround(padding));
    row->setContentsMargins(pad, 0, pad, 0);
    row->setSpacing(0);
    content->setParent(this);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(content);
    setAttribute(Qt::WA_Hover);
    // A Tab stop of its card, where the arrows step it and the digits set it.
    setFocusPolicy(Qt::StrongFocus);
    KitKeyboard::watch(this);
    setCursor(Qt::SizeVerCursor);
    setToolTip(QStringLiteral("Scroll, drag or type"));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DayWheelInput::setValue(const QString& value) { setAccessibleDescription(value); }

void DayWheelInput::setFocusToken(int token) {
    if (token == token_) return;
    token_ = token;
    KitKeyboard::take(this);
    setFocus(Qt::OtherFocusReason);
}

std::optional<DayWheelInput::Typing> DayWheelInput::type(const QString& typed, QChar c, int low, int high) {
    if (!c.isDigit()) return std::nullopt;
    const int width = int(QString::number(high).size());
    const QString candidate = typed.right(width) + c;
    bool ok = false;
    const int value = candidate.toInt(&ok);
    // The digits so far read one number with this one, while there is room for it.
    if (ok && value >= low && value <= high && typed.size() < width) return Typing{candidate, value};
    // Otherwise this digit starts a new number.
    const int single = QString(c).toInt(&ok);
    if (!ok) return std::nullopt;
    if (single >= low && single <= high) return Typing{QString(c), single};
    return Typing{QString(c), std::nullopt};
}

QList<int> DayWheelInput::wheelSteps(double& pixelAcc, double& angleAcc, double pixelY, double angleY, bool inverted) {
    const double sign = inverted ? -1 : 1;
    QList<int> steps;
    const auto drain = [&steps](double& acc, double per) {
        while (std::abs(acc) >= per) {
            const int s = acc > 0 ? 1 : -1;
            steps.append(s);
            acc -= s * per;
        }
    };
    if (pixelY != 0) {
        pixelAcc += sign * pixelY;
        drain(pixelAcc, kPixelStep);
    } else if (angleY != 0) {
        angleAcc += sign * angleY;
        drain(angleAcc, kNotch);
    }
    return steps;
}

bool DayWheelInput::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        const bool inside = e->type() == QEvent::HoverEnter && ctx_.panelOpen();
        if (inside != hover_) {
            hover_ = inside;
            hoverTween_->animate(hover_ ? 1 : 0, kitMotion(Motion::snappy()));
            if (!hover_) {
                acc_ = 0;
                angleAcc_ = 0;
            }
        }
    }
    return QWidget::event(e);
}

void DayWheelInput::wheelEvent(QWheelEvent* e) {
    // Every scroll over the input is its own, so no list scrolls underneath it.
    e->accept();
    for (int s : wheelSteps(acc_, angleAcc_, e->pixelDelta().y(), e->angleDelta().y(), e->inverted()))
        if (step_) step_(s);
}

void DayWheelInput::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressY_ = e->position().y();
    dragging_ = false;
    dragged_ = 0;
    setFocus(Qt::MouseFocusReason);
    e->accept();
}

void DayWheelInput::mouseMoveEvent(QMouseEvent* e) {
    if (!pressY_) return QWidget::mouseMoveEvent(e);
    const double dy = e->position().y() - *pressY_;
    if (!dragging_ && std::abs(dy) < kDragStart) return;
    dragging_ = true;
    const int n = int(dy / -kDragStep);
    if (n != dragged_) {
        const int by = n - dragged_;
        dragged_ = n;
        if (step_) step_(by);
    }
    e->accept();
}

void DayWheelInput::mouseReleaseEvent(QMouseEvent* e) {
    pressY_.reset();
    dragging_ = false;
    dragged_ = 0;
    e->accept();
}

void DayWheelInput::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
        if (step_) step_(1);
        return e->accept();
    case Qt::Key_Down:
        if (step_) step_(-1);
        return e->accept();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        clearFocus();
        return e->accept();
    default:
        break;
    }
    QString text = e->text();
    if (text.isEmpty() && e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) text = QChar(u'0' + (e->key() - Qt::Key_0));
    if (!text.isEmpty() && text.back().isDigit()) {
        if (const auto t = type(typed_, text.back(), low_, high_)) {
            typed_ = t->typed;
            if (t->set && set_) set_(*t->set);
        }
        return e->accept();
    }
    QWidget::keyPressEvent(e);
}

void DayWheelInput::focusInEvent(QFocusEvent* e) {
    typed_.clear();
    focusTween_->animate(1, kitMotion(Motion::snappy()));
    QWidget::focusInEvent(e);
}

void DayWheelInput::focusOutEvent(QFocusEvent* e) {
    typed_.clear();
    focusTween_->animate(0, kitMotion(Motion::snappy()));
    QWidget::focusOutEvent(e);
}

void DayWheelInput::paintEvent(QPaintEvent*) {
    const double focus = std::clamp(focusTween_->value(), 0.0, 1.0);
    const double hover = std::clamp(hoverTween_->value(), 0.0, 1.0);
    const double fill = std::max(0.16 * focus, 0.09 * hover);
    if (fill <= 0 && focus <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = TokenStyle::resolved(TileEnvironment::ink(this).token, tileScheme(this));
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath face;
    face.addRoundedRect(r, 14, 14);
    QColor f = ink;
    f.setAlphaF(float(f.alphaF() * fill));
    p.fillPath(face, f);
    if (focus > 0) {
        QColor ring = ink;
        ring.setAlphaF(float(ring.alphaF() * 0.35 * focus));
        p.setPen(QPen(ring, 2));
        p.drawRoundedRect(r, 14, 14);
    }
}

} // namespace vetra
