#include "VetraCore/Bots/SvgPath.h"

namespace vetra::SvgPath {

QStringList tokens(const QString& text) {
    QStringList out;
    QString number;
    bool dot = false;
    const auto flush = [&] {
        if (number.isEmpty()) return;
        out.append(number);
        number.clear();
        dot = false;
    };
    for (const QChar c : text) {
        if (c.isLetter()) {
            flush();
            out.append(QString(c));
        } else if (c == u'-') {
            flush();
            number = QStringLiteral("-");
        } else if (c == u'.') {
            if (dot) flush();
            number += c;
            dot = true;
        } else if (c.isNumber()) {
            number += c;
        } else {
            flush();
        }
    }
    flush();
    return out;
}

QList<Op> parse(const QString& text) {
    const QStringList t = tokens(text);
    const auto num = [&t](qsizetype k) {
        if (k >= t.size()) return 0.0;
        bool ok = false;
        const double v = t.at(k).toDouble(&ok);
        return ok ? v : 0.0;
    };
    const auto at = [&](qsizetype k) { return QPointF(num(k), num(k + 1)); };
    QList<Op> ops;
    QString command = QStringLiteral("M");
    qsizetype i = 0;
    while (i < t.size()) {
        if (!t.at(i).isEmpty() && t.at(i).at(0).isLetter()) {
            command = t.at(i);
            ++i;
        }
        if (command == QLatin1String("M")) {
            ops.append({Op::Kind::move, {at(i)}});
            i += 2;
            command = QStringLiteral("L");
        } else if (command == QLatin1String("L")) {
            ops.append({Op::Kind::line, {at(i)}});
            i += 2;
        } else if (command == QLatin1String("C")) {
            ops.append({Op::Kind::cubic, {at(i), at(i + 2), at(i + 4)}});
            i += 6;
        } else if (command == QLatin1String("Q")) {
            ops.append({Op::Kind::quad, {at(i), at(i + 2)}});
            i += 4;
        } else if (command == QLatin1String("Z") || command == QLatin1String("z")) {
            ops.append({Op::Kind::close, {}});
            command = QStringLiteral("?");
        } else {
            ++i;
        }
    }
    return ops;
}

} // namespace vetra::SvgPath
