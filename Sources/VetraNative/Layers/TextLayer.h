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

    QString string() const { return m_string; }
    void setString(const QString& s);
    QFont font() const { return m_font; }
    void setFont(const QFont& f);
    QColor foregroundColor() const { return m_color; }
    void setForegroundColor(const QColor& c);
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment a);
    bool isWrapped() const { return m_wrapped; }
    void setWrapped(bool w);
    Truncation truncation() const { return m_truncation; }
    void setTruncation(Truncation t);

    // The size the text needs (one line, or wrapped at `width` when wrapping).
    QSizeF preferredSize(double width = 0) const;

    void drawContent(QPainter& painter, const LayerProperties& p,
                     const RenderContext& context) const override;

private:
    void drawText(QPainter& p, const QRectF& box) const;

    QString m_string;
    QFont m_font;
    QColor m_color = Qt::white;
    Alignment m_alignment = Alignment::Natural;
    bool m_wrapped = false;
    Truncation m_truncation = Truncation::None;
    mutable QImage m_cache;
    mutable QString m_cacheKey;
};

} // namespace vetra
