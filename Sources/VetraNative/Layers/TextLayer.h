#pragma once

#include "VetraNative/Layers/Layer.h"

#include <QFont>

namespace vetra {

// A layer that draws text from the top of its bounds: one line (cut at the bounds, or
// truncated with "…" at the start, middle or end) or wrapped at word boundaries.
class TextLayer : public Layer {
public:
    enum class Alignment { Natural, Left, Right, Center, Justified };
    enum class Truncation { None, Start, Middle, End };

    static std::shared_ptr<TextLayer> create() { return std::make_shared<TextLayer>(); }

    QString string() const { return string_; }
    void setString(const QString& s);
    QFont font() const { return font_; }
    void setFont(const QFont& f);
    QColor foregroundColor() const { return color_; }
    void setForegroundColor(const QColor& c);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);
    bool isWrapped() const { return wrapped_; }
    void setWrapped(bool w);
    Truncation truncation() const { return truncation_; }
    void setTruncation(Truncation t);
    // Extra space after every character, in points (may be negative).
    double kerning() const { return kerning_; }
    void setKerning(double kerning);
    // The distance from one line to the next, in points; 0 is the font's own. A single
    // line sits centred in a box of this height.
    double lineHeight() const { return lineHeight_; }
    void setLineHeight(double height);
    // Every digit takes the width of the widest, so counting numbers do not jitter.
    bool tabularDigits() const { return tabularDigits_; }
    void setTabularDigits(bool tabular);

    // The size the text needs (one line, or wrapped at `width` when wrapping).
    QSizeF preferredSize(double width = 0) const;

    void drawContent(QPainter& painter, const LayerProperties& p,
                     const RenderContext& context) const override;

private:
    void drawText(QPainter& p, const QRectF& box) const;
    QFont spacedFont() const;
    double lineAdvance() const;
    // The width of one line as drawn (digits in cells when tabular).
    double lineWidth(const QString& line) const;
    void drawLine(QPainter& p, const QString& line, double x, double top) const;

    QString string_;
    QFont font_;
    QColor color_ = Qt::white;
    Alignment alignment_ = Alignment::Natural;
    bool wrapped_ = false;
    Truncation truncation_ = Truncation::None;
    double kerning_ = 0;
    double lineHeight_ = 0;
    bool tabularDigits_ = false;
    mutable QImage cache_;
    mutable QString cacheKey_;
};

} // namespace vetra
