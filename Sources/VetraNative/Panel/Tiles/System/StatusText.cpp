#include "VetraNative/Panel/Tiles/System/StatusText.h"

#include "VetraNative/Panel/Tiles/TileKitFrame.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace vetra {

StatusText::StatusText(const QString& text, Theme::Face face, double size, double weight, const QString& token,
                       QWidget* parent, Qt::TextElideMode elide)
    : QWidget(parent), text_(text), font_(Theme::font(face, size, weight)), token_(token), elide_(elide) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void StatusText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StatusText::setMaxLines(int lines) {
    lines_ = std::max(1, lines);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(lines_ > 1);
    // A fixed height would hold the widget to one line whatever the width asks for.
    p.setVerticalPolicy(lines_ > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(p);
    updateGeometry();
}

QSize StatusText::sizeHint() const {
    const QFontMetricsF m(font_);
    return QSize(int(std::ceil(m.horizontalAdvance(text_))) + 1, int(std::ceil(m.height())));
}

QSize StatusText::minimumSizeHint() const {
    const QFontMetricsF m(font_);
    return QSize(24, int(std::ceil(m.height())));
}

int StatusText::heightForWidth(int width) const {
    const QFontMetricsF m(font_);
    if (lines_ <= 1 || m.horizontalAdvance(text_) <= width) return int(std::ceil(m.height()));
    // As many lines as the words take at this width, at most `lines_`.
    const QRectF wrapped = m.boundingRect(QRectF(0, 0, std::max(width, 1), 1e6), Qt::TextWordWrap, text_);
    const int lines = std::clamp(int(std::lround(wrapped.height() / m.lineSpacing())), 1, lines_);
    return int(std::ceil(m.height() + m.lineSpacing() * (lines - 1)));
}

void StatusText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(TokenStyle::resolved(token_, tileScheme(this)));
    const QFontMetricsF m(font_);
    if (lines_ > 1 && m.horizontalAdvance(text_) > width()) {
        p.drawText(QRectF(rect()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text_);
        return;
    }
    const QString shown = m.elidedText(text_, elide_, width());
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace vetra
