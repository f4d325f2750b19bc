#include "VetraNative/Panel/Face.h"

#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Panel/PlainFaces.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QHash>
#include <QPainter>

namespace vetra {

QImage mascotStill(const QString& set, const QString& state) {
    // The atlas cuts a still afresh on every call; faces repaint often, so keep each one.
    static QHash<QString, QImage> cache;
    const bool grey = Atlas::monochrome();
    const QString key = set + QLatin1Char('|') + state + (grey ? QStringLiteral("|mono") : QString());
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const std::optional<QImage> still = Atlas::shared().still(set, state, grey);
    if (!still) return {}; // not remembered: the atlas may load later
    if (cache.size() > 256) cache.clear();
    cache.insert(key, *still);
    return *still;
}

bool paintPlainFace(QPainter& painter, const QRectF& rect) {
    PlainFace::paint(painter, rect);
    return true;
}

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
