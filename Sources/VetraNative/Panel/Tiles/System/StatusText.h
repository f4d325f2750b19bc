#pragma once

#include "VetraNative/Theme/Theme.h"

#include <QWidget>

namespace vetra {

// One line of text in a theme face, coloured by a token resolved when it paints (so it
// follows the tile's scheme), elided at the end or in the middle.
class StatusText : public QWidget {
    Q_OBJECT
public:
    StatusText(const QString& text, Theme::Face face, double size, double weight, const QString& token,
               QWidget* parent = nullptr, Qt::TextElideMode elide = Qt::ElideRight);
    const QString& text() const { return text_; }
    const QFont& textFont() const { return font_; }
    void setText(const QString& text);
    // Up to `lines` lines, wrapped at word boundaries.
    void setMaxLines(int lines);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return lines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    QString token_;
    Qt::TextElideMode elide_;
    int lines_ = 1;
};

} // namespace vetra
