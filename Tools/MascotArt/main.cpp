#include "MascotArt.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: mascot-art <folder>\n");
        return 2;
    }
    QString error;
    if (!MascotArt::writeAll(args.at(1), &error)) {
        std::fprintf(stderr, "mascot-art: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
