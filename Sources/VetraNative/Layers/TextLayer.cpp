#include "VetraNative/Layers/TextLayer.h"

#include "VetraNative/Layers/TabularDigits.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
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

void TextLayer::setKerning(double kerning) {
    if (kerning_ == kerning) return;
    kerning_ = kerning;
    changed();
}

void TextLayer::setLineHeight(double height) {
    if (lineHeight_ == height) return;
    lineHeight_ = std::max(height, 0.0);
    changed();
}

void TextLayer::setTabularDigits(bool tabular) {
    if (tabularDigits_ == tabular) return;
    tabularDigits_ = tabular;
    changed();
}

QFont TextLayer::spacedFont() const {
    QFont f = font_;
    if (kerning_ != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, kerning_);
    f.setKerning(true);
    return f;
}

double TextLayer::lineAdvance() const {
    return lineHeight_ > 0 ? lineHeight_ : QFontMetricsF(spacedFont()).height();
}

double TextLayer::lineWidth(const QString& line) const {
    const QFontMetricsF fm(spacedFont());
    if (!tabularDigits_) return fm.horizontalAdvance(line);
    return TabularDigits::width(fm, line, kerning_);
}

void TextLayer::drawLine(QPainter& p, const QString& line, double x, double top) const {
    const QFontMetricsF fm(spacedFont());
    // The line's glyphs sit centred in its line box.
    const double baseline = top + (lineAdvance() - fm.height()) / 2 + fm.ascent();
    if (!tabularDigits_) {
        p.drawText(QPointF(x, baseline), line);
        return;
    }
    const double cell = TabularDigits::cell(fm) + kerning_;
    TabularDigits::forRuns(line, [&](QStringView run, bool digits) {
        if (!digits) {
            const QString text = run.toString();
            p.drawText(QPointF(x, baseline), text);
            x += fm.horizontalAdvance(text);
            return;
        }
        for (QChar c : run) {
            const double own = fm.horizontalAdvance(c) + kerning_;
            p.drawText(QPointF(x + (cell - own) / 2, baseline), QString(c));
            x += cell;
        }
    });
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
    const QFont f = spacedFont();
    if (!wrapped_ || width <= 0) {
        QString line = string_;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QSizeF(lineWidth(line), lineAdvance());
    }
    double widest = 0;
    int lines = 0;
    // A line break in the text always starts a new line.
    QString text = string_;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        widest = std::max(widest, l.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    return QSizeF(std::min(widest, width), lines * lineAdvance());
}

void TextLayer::drawText(QPainter& p, const QRectF& box) const {
    p.setFont(spacedFont());
    p.setPen(color_);
    const Qt::Alignment align = horizontal(alignment_, string_);
    auto placed = [&](double w) {
        if (align & Qt::AlignRight) return box.right() - w;
        if (align & Qt::AlignHCenter) return box.left() + (box.width() - w) / 2;
        return box.left();
    };
    if (wrapped_) {
        // Lines one line height apart, each placed by the alignment.
        QString text = string_;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, spacedFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        double top = box.top();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(box.width());
            QString line = text.mid(l.textStart(), l.textLength());
            line.remove(QChar::LineSeparator);
            line = line.trimmed();
            const double w = align & Qt::AlignJustify ? 0 : lineWidth(line);
            drawLine(p, line, placed(w), top);
            top += lineAdvance();
        }
        layout.endLayout();
        return;
    }
    QString line = string_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (truncation_ != Truncation::None && lineWidth(line) > box.width()) {
        const Qt::TextElideMode mode = truncation_ == Truncation::Start    ? Qt::ElideLeft
                                       : truncation_ == Truncation::Middle ? Qt::ElideMiddle
                                                                           : Qt::ElideRight;
        // Elided on the font's widths, then narrowed further while tabular digits overflow.
        double room = box.width();
        QString cut = QFontMetricsF(spacedFont()).elidedText(line, mode, room);
        while (lineWidth(cut) > box.width() && room > 0) {
            room -= 1;
            cut = QFontMetricsF(spacedFont()).elidedText(line, mode, room);
        }
        line = cut;
    }
    drawLine(p, line, placed(lineWidth(line)), box.top());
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
                        QChar(0) + QString::number(kerning_) + ',' + QString::number(lineHeight_) + ',' +
                        QString::number(int(tabularDigits_)) +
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
