#pragma once

#include "VetraCore/Shelf/ClipHistory.h"

#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QStringList>

class QPainter;
class QPainterPath;

namespace vetra {

// Drawing shared by the clipboard picker and the Clipboard tile: kind badges, rows, key caps.
namespace ClipPaint {
struct Row {
    ClipEntry entry;
    int number = 0; // 1-9: its place in the visible window; 0 draws no key cap
    bool on = false;
    bool wash = true; // the selected row's own wash (the picker glides one of its own)
    bool copied = false;
    double copiedShown = 1; // how far the copied mark has come in (0 to 1)
    QString appName;
    QIcon appIcon;
    QImage picture;
};
// The entry's badge: its picture, else the symbol of its kind.
void kindBadge(QPainter& p, const QRectF& square, const ClipEntry& entry, const QImage& picture);
void row(QPainter& p, const QRectF& rect, const Row& row, double now);
// The "Clipboard" capsule with its right edge at `rightCentre`.
void badge(QPainter& p, const QPointF& rightCentre, const QString& text);
void emptyState(QPainter& p, const QRectF& rect, const QString& text, const QString& action);
void copiedChip(QPainter& p, const QRectF& foot);
// A key hint starting at x; returns where it ends.
double hint(QPainter& p, double x, const QRectF& line, const QStringList& keys, const QString& label);
double keyCap(QPainter& p, const QPointF& leftCentre, const QString& text, bool on, bool key);
void shadow(QPainter& p, const QPainterPath& shape);
} // namespace ClipPaint

} // namespace vetra
