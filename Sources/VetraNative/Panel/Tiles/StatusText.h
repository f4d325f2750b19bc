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
    // What a width makes of the text: the lines shown (the last one elided when words are
    // left over). Shaping text is the dearest part of drawing it, so the last answer is kept
    // until the text or the width changes.
    const QStringList& linesFor(int width) const;
    double advance() const;

    QString text_;
    QFont font_;
    QString token_;
    Qt::TextElideMode elide_;
    int lines_ = 1;
    mutable double advance_ = -1;
    mutable int laidWidth_ = -1;
    mutable QStringList laid_;
};

} // namespace vetra
