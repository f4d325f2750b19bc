#include "VetraNative/Panel/Tiles/StatusText.h"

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
    advance_ = -1;
    laidWidth_ = -1;
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(lines_ > 1);
    // A fixed height would hold the widget to one line whatever the width asks for.
    p.setVerticalPolicy(lines_ > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(p);
    updateGeometry();
}

namespace {

// The text's hard line breaks ("\n", "\r\n", a Unicode line or paragraph separator) part it
// into paragraphs, each laid out on lines of its own.
QStringList paragraphsOf(const QString& text) {
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : plain)
        if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u'\n';
    return plain.split(u'\n');
}

} // namespace

double StatusText::advance() const {
    if (advance_ < 0) {
        // One line reads the breaks as spaces; more lines are as wide as the widest paragraph.
        const QFontMetricsF m(font_);
        const QStringList paragraphs = paragraphsOf(text_);
        advance_ = 0;
        if (lines_ <= 1)
            advance_ = m.horizontalAdvance(paragraphs.join(u' '));
        else
            for (const QString& paragraph : paragraphs)
                advance_ = std::max(advance_, m.horizontalAdvance(paragraph));
    }
    return advance_;
}

const QStringList& StatusText::linesFor(int width) const {
    if (width == laidWidth_) return laid_;
    laidWidth_ = width;
    laid_.clear();
    const QFontMetricsF m(font_);
    const QStringList paragraphs = paragraphsOf(text_);
    if (lines_ <= 1) {
        // One line: the breaks read as spaces, never as a second line squeezed into the box.
        const QString one = paragraphs.join(u' ');
        laid_ << (m.horizontalAdvance(one) <= width ? one : m.elidedText(one, elide_, width));
        return laid_;
    }
    // Word-wrapped paragraph by paragraph, at most `lines_` lines; the last ends in an
    // ellipsis when text is left over. A word wider than the box breaks where it must.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs[p];
        if (paragraph.trimmed().isEmpty()) {
            if (laid_.size() + 1 == lines_) {
                const QString rest = paragraphs.mid(p + 1).join(u' ').trimmed();
                laid_ << m.elidedText(rest, Qt::ElideRight, width);
                return laid_;
            }
            laid_ << QString();
            continue;
        }
        QTextLayout layout(paragraph, font_);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (laid_.size() + 1 == lines_) {
                QString rest = paragraph.mid(line.textStart()).trimmed();
                const QString after = paragraphs.mid(p + 1).join(u' ').trimmed();
                if (!after.isEmpty()) rest += u' ' + after;
                laid_ << m.elidedText(rest, Qt::ElideRight, width);
                layout.endLayout();
                return laid_;
            }
            laid_ << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    // A closing break leaves no line of its own.
    while (laid_.size() > 1 && laid_.last().isEmpty())
        laid_.removeLast();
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
