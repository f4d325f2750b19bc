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
    advance_ = -1;
    laidWidth_ = -1;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StatusText::setMaxLines(int lines) {
    lines_ = std::max(1, lines);
    laidWidth_ = -1;
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(lines_ > 1);
    // A fixed height would hold the widget to one line whatever the width asks for.
    p.setVerticalPolicy(lines_ > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(p);
    updateGeometry();
}

double StatusText::advance() const {
    if (advance_ < 0) advance_ = QFontMetricsF(font_).horizontalAdvance(text_);
    return advance_;
}

const QStringList& StatusText::linesFor(int width) const {
    if (width == laidWidth_) return laid_;
    laidWidth_ = width;
    laid_.clear();
    const QFontMetricsF m(font_);
    if (lines_ <= 1 || advance() <= width) {
        laid_ << (advance() <= width ? text_ : m.elidedText(text_, elide_, width));
        return laid_;
    }
    // Word-wrapped, at most `lines_` lines; the last ends in an ellipsis when words are left over.
    QTextLayout layout(text_, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (laid_.size() + 1 == lines_) {
            laid_ << m.elidedText(text_.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        laid_ << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (laid_.isEmpty()) laid_ << QString();
    return laid_;
}

QSize StatusText::sizeHint() const {
    const QFontMetricsF m(font_);
    return QSize(int(std::ceil(advance())) + 1, int(std::ceil(m.height())));
}

QSize StatusText::minimumSizeHint() const {
    const QFontMetricsF m(font_);
    // Room for an ellipsis, but never more than the text itself needs ("0" of a count).
    return QSize(std::min(24, sizeHint().width()), int(std::ceil(m.height())));
}

int StatusText::heightForWidth(int width) const {
    const QFontMetricsF m(font_);
    const qsizetype lines = linesFor(std::max(width, 1)).size();
    return int(std::ceil(m.height() + m.lineSpacing() * double(lines - 1)));
}

void StatusText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font_);
    p.setPen(TokenStyle::resolved(token_, tileScheme(this)));
    const QFontMetricsF m(font_);
    const QStringList& lines = linesFor(width());
    if (lines.size() == 1) {
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, lines.first());
        return;
    }
    // As many lines as the height holds, the block centred in it.
    const qsizetype shown =
        std::clamp<qsizetype>(qsizetype((height() - m.height()) / m.lineSpacing() + 1.01), 1, lines.size());
    const double top = (height() - (m.height() + m.lineSpacing() * double(shown - 1))) / 2.0;
    for (qsizetype i = 0; i < shown; ++i) {
        const QString piece = i + 1 == shown && shown < lines.size()
                                  ? m.elidedText(lines[i] + QStringLiteral(" ") + lines[i + 1], Qt::ElideRight, width())
                                  : lines[i];
        p.drawText(QRectF(0, top + double(i) * m.lineSpacing(), width(), m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   piece);
    }
}

} // namespace vetra
