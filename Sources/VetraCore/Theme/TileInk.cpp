#include "VetraCore/Theme/TileInk.h"

#include <QHash>

namespace vetra::TileInk {

QString token(const QString& tone) {
    static const QHash<QString, QString> map{
        {QStringLiteral("tone-mint"), QStringLiteral("ink-green")},
        {QStringLiteral("tone-mist"), QStringLiteral("ink-teal")},
        {QStringLiteral("tone-sky"), QStringLiteral("ink-blue")},
        {QStringLiteral("tone-lilac"), QStringLiteral("ink-violet")},
        {QStringLiteral("tone-violet"), QStringLiteral("ink-violet")},
        {QStringLiteral("tone-blossom"), QStringLiteral("ink-pink")},
        {QStringLiteral("tone-mauve"), QStringLiteral("ink-pink")},
        {QStringLiteral("tone-apricot"), QStringLiteral("ink-pink")},
        {QStringLiteral("tone-butter"), QStringLiteral("ink-amber")},
        {QStringLiteral("tone-sand"), QStringLiteral("ink-amber")},
    };
    return map.value(tone, QStringLiteral("ink"));
}

} // namespace vetra::TileInk
