// vetra-root-shot OUT.png [X Y W H]: the screen of DISPLAY as a monitor shows it (the root
// window's framebuffer), for looking at what the app draws. Grabs made window by window
// (ImageMagick's import, Qt's own, and xwd wherever a window has another visual) miss what
// the server really shows.
#include "Support/RootScreen.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: vetra-root-shot OUT.png [X Y W H]\n");
        return 2;
    }
    QRect area;
    if (argc == 6) area = QRect(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    const QImage image = vetra::test::rootFramebuffer(area);
    if (image.isNull()) {
        std::fprintf(stderr, "vetra-root-shot: the screen of DISPLAY could not be read\n");
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "vetra-root-shot: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
