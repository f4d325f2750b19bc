#include "VetraNative/Layers/TextLayer.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace vetra {

void TextLayer::setString(const QString& s) {
    if (m_string == s) return;
    m_string = s;
    changed();
}

void TextLayer::setFont(const QFont& f) {
    if (m_font == f) return;
    m_font = f;
    changed();
}

void TextLayer::setForegroundColor(const QColor& c) {
    if (m_color == c) return;
    m_color = c;
    changed();
}

void TextLayer::setAlignment(Alignment a) {
    if (m_alignment == a) return;
    m_alignment = a;
    changed();
}

void TextLayer::setWrapped(bool w) {
    if (m_wrapped == w) return;
    m_wrapped = w;
    changed();
}

void TextLayer::setTruncation(Truncation t) {
    if (m_truncation == t) return;
    m_truncation = t;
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
    const QFontMetricsF fm(m_font);
    if (!m_wrapped || width <= 0) {
        QString line = m_string;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QSizeF(fm.horizontalAdvance(line), fm.height());
    }
    const QRectF r =
        fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_string);
    return QSizeF(std::min(r.width(), width), r.height());
}

void TextLayer::drawText(QPainter& p, const QRectF& box) const {
    p.setFont(m_font);
    p.setPen(m_color);
    const Qt::Alignment align = horizontal(m_alignment, m_string) | Qt::AlignTop;
    if (m_wrapped) {
        p.drawText(box, int(align) | Qt::TextWordWrap, m_string);
        return;
    }
    QString line = m_string;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (m_truncation != Truncation::None) {
        const Qt::TextElideMode mode = m_truncation == Truncation::Start    ? Qt::ElideLeft
                                       : m_truncation == Truncation::Middle ? Qt::ElideMiddle
                                                                            : Qt::ElideRight;
        line = QFontMetricsF(m_font).elidedText(line, mode, box.width());
    }
    p.drawText(box, int(align) | Qt::TextSingleLine | Qt::TextDontClip, line);
}

void TextLayer::drawContent(QPainter& p, const LayerProperties& P, const RenderContext& context) const {
    if (m_string.isEmpty() || P.bounds.isEmpty() || !m_color.isValid()) return;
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
    const QString key = m_string + QChar(0) + m_font.key() + QChar(0) + QString::number(m_color.rgba()) +
                        QChar(0) +
                        QString::number(int(m_alignment) * 16 + int(m_truncation) * 2 + int(m_wrapped)) +
                        QChar(0) + QString::number(b.width()) + 'x' + QString::number(b.height()) + '@' +
                        QString::number(sx) + 'x' + QString::number(sy);
    if (key != m_cacheKey) {
        m_cacheKey = key;
        const QSize px(int(std::ceil(b.width() * sx)), int(std::ceil(b.height() * sy)));
        m_cache = QImage(px, QImage::Format_ARGB32_Premultiplied);
        m_cache.fill(Qt::transparent);
        QPainter q(&m_cache);
        q.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        q.scale(sx, sy);
        drawText(q, QRectF(0, 0, b.width(), b.height()));
    }
    const QSizeF shown(m_cache.width() / sx, m_cache.height() / sy);
    p.drawImage(QRectF(b.topLeft(), shown), m_cache);
    p.restore();
}

} // namespace vetra
