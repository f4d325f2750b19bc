// pindle-player: the app's own music player. The app starts it when a song needs the video
// site's player and lets it go when the player rests; it reads commands on its standard
// input and writes the page's events on its standard output, one JSON line each.
#include "VetraCore/Music/YouTube.h"
#include "VetraWebPlayer/PlayerProgram.h"

#include <QApplication>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // The player never outlives the app that started it.
    const pid_t parent = getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) return 0;
    ::signal(SIGPIPE, SIG_IGN);
    // Only the event lines go to the app: whatever else writes to standard output (the web
    // engine's own messages) goes to standard error.
    const int events = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (events < 0) return 1;
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);

    std::optional<QString> origin;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--origin") origin = QString::fromUtf8(argv[i + 1]);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pindle-player"));
    QApplication::setQuitOnLastWindowClosed(false);
    vetra::PlayerProgram program(vetra::YouTubeHosts::fromSetting(origin), STDIN_FILENO, events);
    program.start();
    return app.exec();
}
