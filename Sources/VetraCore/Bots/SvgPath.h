#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace vetra {

// The small SVG path reader of the bot faces: absolute M, L, C, Q and Z (or z) draw; every
// other command and its numbers are skipped one token at a time. Numbers are read by
// position: a missing or unreadable one is 0. A letter of any script is a command, "-"
// always starts a number, a second "." starts the next one, and every other character
// separates (so "+5" reads 5 and "1e5" reads 1, e, 5). Never fails.
namespace SvgPath {

struct Op {
    enum class Kind { move, line, cubic, quad, close };
    Kind kind = Kind::move;
    QList<QPointF> points; // control points first, the end point last
    bool operator==(const Op&) const = default;
};

QStringList tokens(const QString& text);
QList<Op> parse(const QString& text);

} // namespace SvgPath

} // namespace vetra
