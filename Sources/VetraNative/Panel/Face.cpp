#include "VetraNative/Panel/Face.h"

#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>

namespace vetra {

QImage mascotStill(const QString&, const QString&) { return {}; }
bool paintPlainFace(QPainter&, const QRectF&) { return false; }

Face::Face(const QString& set, const QString& state, double size, QWidget* parent)
    : QWidget(parent), set_(set), state_(state), size_(size) {
    setFixedSize(sizeHint());
    connect(&ThemeController::shared(), &ThemeController::mascotChanged, this, qOverload<>(&QWidget::update));
}

void Face::setState(const QString& state) {
    if (state == state_) return;
    state_ = state;
    update();
}

QSize Face::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void Face::paint(QPainter& p, const QRectF& r, const QString& set, const QString& state) {
    if (ThemeController::shared().mascot() != MascotMode::vetra) {
        if (paintPlainFace(p, r)) return;
    } else if (const QImage still = mascotStill(set, state); !still.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, still);
        p.restore();
        return;
    }
    const double d = r.width() * 0.7;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(TokenStyle::resolved(QStringLiteral("raised"), ThemeController::shared().current()));
    p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    p.restore();
}

void Face::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, size_, size_), set_, state_);
}

} // namespace vetra
