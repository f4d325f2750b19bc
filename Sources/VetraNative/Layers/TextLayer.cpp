#include "VetraNative/Layers/TextLayer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace vetra {

void TextLayer::setString(const QString& s) {
    m_string = s;
    changed();
}

void TextLayer::setFont(const QFont& f) {
    m_font = f;
    changed();
}

void TextLayer::setForegroundColor(const QColor& c) {
    m_color = c;
    changed();
}

void TextLayer::setAlignment(Alignment a) {
    m_alignment = a;
    changed();
}

void TextLayer::setWrapped(bool w) {
    m_wrapped = w;
    changed();
}

void TextLayer::setTruncation(Truncation t) {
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
    p.setFont(m_font);
    p.setPen(m_color);
    const Qt::Alignment align = horizontal(m_alignment, m_string) | Qt::AlignTop;
    if (m_wrapped) {
        p.drawText(b, int(align) | Qt::TextWordWrap, m_string);
    } else {
        QString line = m_string;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (m_truncation != Truncation::None) {
            const Qt::TextElideMode mode = m_truncation == Truncation::Start    ? Qt::ElideLeft
                                           : m_truncation == Truncation::Middle ? Qt::ElideMiddle
                                                                                : Qt::ElideRight;
            line = QFontMetricsF(m_font).elidedText(line, mode, b.width());
        }
        p.drawText(b, int(align) | Qt::TextSingleLine | Qt::TextDontClip, line);
    }
    p.restore();
}

} // namespace vetra
