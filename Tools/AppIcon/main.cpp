#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Shell/AppIcon.h"
#include "VetraNative/Shell/Installation.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

// app-icon <mascot folder> <output folder>: writes the app icon at every hicolor size as
// <output>/hicolor/<n>x<n>/apps/<desktop id>.png and the scalable one as
// <output>/hicolor/scalable/apps/<desktop id>.svg, from the main mascot's panel sheet.
int main(int argc, char** argv) {
    // Only images are drawn, without text: no display or platform plugin is needed.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: app-icon <mascot folder> <output folder>\n");
        return 2;
    }
    vetra::Atlas atlas(args.at(1));
    const std::optional<vetra::AtlasSet> set = atlas.set(QStringLiteral("vetra-panel"), false);
    const QImage frame = set ? vetra::AppIcon::frameOf(set->image, set->cell, set->rest) : QImage();
    if (frame.isNull() || vetra::AppIcon::opaqueBounds(frame).isEmpty()) {
        std::fprintf(stderr, "app-icon: no resting frame of \"vetra-panel\" in %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString id = QString::fromLatin1(vetra::Installation::desktopId);
    for (int size : vetra::AppIcon::sizes) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(args.at(2)).arg(size);
        const QString path = dir + QLatin1Char('/') + id + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !vetra::AppIcon::draw(frame, size).save(path, "PNG")) {
            std::fprintf(stderr, "app-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString dir = args.at(2) + QStringLiteral("/hicolor/scalable/apps");
    QFile svg(dir + QLatin1Char('/') + id + QStringLiteral(".svg"));
    const QByteArray text = vetra::AppIcon::svg(frame);
    if (!QDir().mkpath(dir) || !svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(text) != text.size()) {
        std::fprintf(stderr, "app-icon: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    return 0;
}
