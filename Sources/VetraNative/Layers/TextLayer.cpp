#include "VetraNative/Layers/TextLayer.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace vetra {

void TextLayer::setString(const QString& s) {
    if (string_ == s) return;
    string_ = s;
    changed();
}

void TextLayer::setFont(const QFont& f) {
    if (font_ == f) return;
    font_ = f;
    changed();
}

void TextLayer::setForegroundColor(const QColor& c) {
    if (color_ == c) return;
    color_ = c;
    changed();
}

void TextLayer::setAlignment(Alignment a) {
    if (alignment_ == a) return;
    alignment_ = a;
    changed();
}

void TextLayer::setWrapped(bool w) {
    if (wrapped_ == w) return;
    wrapped_ = w;
    changed();
}

void TextLayer::setTruncation(Truncation t) {
    if (truncation_ == t) return;
    truncation_ = t;
    changed();
}

namespace {

Qt::Alignment horizontal(TextLayer::Alignment a, const QString& text) {
    switch (a) {
    case TextLayer::Alignment::Left:
        return Qt::AlignLeft;
    case TextLayer::Alignment::Right:
        return Qt::AlignRight;
    case TextLayer::Alignment::Center:
        return Qt::AlignHCenter;
    case TextLayer::Alignment::Justified:
        return Qt::AlignJustify;
    case TextLayer::Alignment::Natural:
        break;
    }
    return text.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
}

} // namespace

QSizeF TextLayer::preferredSize(double width) const {
    const QFontMetricsF fm(font_);
    if (!wrapped_ || width <= 0) {
        QString line = string_;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QSizeF(fm.horizontalAdvance(line), fm.height());
    }
    const QRectF r =
        fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, string_);
    return QSizeF(std::min(r.width(), width), r.height());
}

void TextLayer::drawText(QPainter& p, const QRectF& box) const {
    p.setFont(font_);
    p.setPen(color_);
    const Qt::Alignment align = horizontal(alignment_, string_) | Qt::AlignTop;
    if (wrapped_) {
        p.drawText(box, int(align) | Qt::TextWordWrap, string_);
        return;
    }
    QString line = string_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (truncation_ != Truncation::None) {
        const Qt::TextElideMode mode = truncation_ == Truncation::Start    ? Qt::ElideLeft
                                       : truncation_ == Truncation::Middle ? Qt::ElideMiddle
                                                                            : Qt::ElideRight;
        line = QFontMetricsF(font_).elidedText(line, mode, box.width());
    }
    p.drawText(box, int(align) | Qt::TextSingleLine | Qt::TextDontClip, line);
}

void TextLayer::drawContent(QPainter& p, const LayerProperties& P, const RenderContext& context) const {
    if (string_.isEmpty() || P.bounds.isEmpty() || !color_.isValid()) return;
    const QRectF b = P.bounds;
    p.save();
    if (context.yUp) {
        // Text reads upright from the visual top of the bounds.
        p.translate(0, b.top() + b.bottom());
        p.scale(1, -1);
    }
    p.setClipRect(b, Qt::IntersectClip);
    const QTransform device = p.deviceTransform();
    if (device.type() > QTransform::TxScale) {
        // Turned or skewed: draw the glyphs as shapes.
        drawText(p, b);
        p.restore();
        return;
    }
    // Like a layer's backing picture: the text is laid out and drawn once per look and
    // size at the device's resolution, then reused on every frame.
    // The resolution is rounded up to half steps, so a layer that scales a little (a
    // spring, a breath) keeps its picture instead of laying the text out every frame.
    auto step = [](double v) { return std::max(0.5, std::ceil(std::abs(v) * 2 - 1e-6) / 2); };
    const double sx = step(device.m11()), sy = step(device.m22());
    const QString key = string_ + QChar(0) + font_.key() + QChar(0) + QString::number(color_.rgba()) +
                        QChar(0) +
                        QString::number(int(alignment_) * 16 + int(truncation_) * 2 + int(wrapped_)) +
                        QChar(0) + QString::number(b.width()) + 'x' + QString::number(b.height()) + '@' +
                        QString::number(sx) + 'x' + QString::number(sy);
    if (key != cacheKey_) {
        cacheKey_ = key;
        const QSize px(int(std::ceil(b.width() * sx)), int(std::ceil(b.height() * sy)));
        cache_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
        cache_.fill(Qt::transparent);
        QPainter q(&cache_);
        q.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        q.scale(sx, sy);
        drawText(q, QRectF(0, 0, b.width(), b.height()));
    }
    const QSizeF shown(cache_.width() / sx, cache_.height() / sy);
    p.drawImage(QRectF(b.topLeft(), shown), cache_);
    p.restore();
}

} // namespace vetra
