#include "VetraNative/Panel/Tiles/System/StatusText.h"

#include "VetraNative/Panel/Tiles/TileKitFrame.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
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
    return int(std::ceil(m.height() * lines_));
}

void StatusText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(TokenStyle::resolved(token_, tileScheme(this)));
    const QFontMetricsF m(font_);
    if (lines_ > 1 && m.horizontalAdvance(text_) > width()) {
        p.drawText(QRectF(rect()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
        return;
    }
    const QString shown = m.elidedText(text_, elide_, width());
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace vetra
