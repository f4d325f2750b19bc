#include "VetraNative/Panel/Kit/RollingDigits.h"

#include "VetraCore/Notch/IslandLive.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/PaintCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace vetra {

RollingDigits::RollingDigits(QWidget* owner, const QString& text)
    : QObject(owner), tween_(new KitTween(owner, 1)), text_(text) {}

void RollingDigits::set(const QString& text, const MotionCurve& curve) {
    if (text == text_) return;
    previous_ = text_;
    text_ = text;
    if (!(curve.length() > 0)) {
        tween_->set(1);
        return;
    }
    tween_->set(0);
    tween_->animate(1, curve);
}

double RollingDigits::progress() const { return tween_->value(); }
bool RollingDigits::rolling() const { return tween_->moving(); }

void RollingDigits::paint(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& colour) const {
    paint(painter, rect, font, colour, previous_, text_, rolling() ? progress() : 1);
}

void RollingDigits::paint(QPainter& p, const QRectF& rect, const QFont& font, const QColor& colour,
                          const QString& old, const QString& fresh, double progress) {
    if (progress >= 1) {
        // At rest the figure comes from the cache (large figures are drawn as outlines).
        PaintCache::text(p, rect, Qt::AlignLeft | Qt::AlignVCenter, fresh, font, colour);
        return;
    }
    p.save();
    p.setFont(font);
    p.setPen(colour);
    const QFontMetricsF m(font);
    const double travel = m.height();
    const double t = std::clamp(progress, 0.0, 1.0);
    // The cells roll within the line: nothing shows above or below it.
    p.setClipRect(rect, Qt::IntersectClip);
    const QList<int> changed = DigitRoll::changed(old, fresh);
    const QList<uint> o = old.toUcs4();
    const QList<uint> n = fresh.toUcs4();
    auto text = [](uint c) { return QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1); };
    auto draw = [&](const QString& line, qsizetype index, const QList<uint>& chars, double dy, double opacity) {
        QString before;
        for (qsizetype k = 0; k < index; ++k)
            before += text(chars[k]);
        const double x = rect.left() + m.horizontalAdvance(before);
        p.setOpacity(opacity);
        p.drawText(QRectF(x, rect.top() + dy, rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
    };
    const double base = p.opacity();
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QString c = text(n[i]);
        if (!changed.contains(int(i))) {
            draw(c, i, n, 0, base);
            continue;
        }
        draw(c, i, n, (1 - t) * travel, base * t);
    }
    // What rolls out: every old character without a still twin, rising from its own place.
    const qsizetype shift = o.size() - n.size();
    for (qsizetype j = 0; j < o.size(); ++j) {
        const qsizetype i = j - shift;
        if (i >= 0 && i < n.size() && !changed.contains(int(i))) continue;
        draw(text(o[j]), j, o, -t * travel, base * (1 - t));
    }
    p.restore();
}

} // namespace vetra
