#include "Support/PulseServer.h"

#include "Support/EndsWithProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>


namespace vetra::test {

PulseServer::PulseServer() {
    socket_ = dir_.path() + QStringLiteral("/native");
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env_.insert(QStringLiteral("HOME"), dir_.path());
    env_.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket_);
    server_.setProcessEnvironment(env_);
    endsWithProgram(server_);
    // Its warnings (root, no cookie, no session bus) are the same every run.
    server_.setStandardOutputFile(QProcess::nullDevice());
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=false"),
                   QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=test"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket_)});
    up_ = server_.waitForStarted(5000);
    // The socket is there before the server serves it, and on a loaded machine a check made
    // then waits out its own time limit: the server is up once it answers a client.
    QDeadlineTimer deadline(60000);
    while (up_ && server_.state() == QProcess::Running && !deadline.hasExpired()) {
        if (QFile::exists(socket_) && runPactl({QStringLiteral("info")}).first == 0) break;
        QThread::msleep(20);
    }
    up_ = up_ && server_.state() == QProcess::Running && runPactl({QStringLiteral("info")}).first == 0;
    if (!up_)
        qWarning("test: the private PulseAudio server at %s did not answer within 60 s", qPrintable(socket_));
    qputenv("PULSE_SERVER", env_.value(QStringLiteral("PULSE_SERVER")).toUtf8());
}

PulseServer::~PulseServer() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        server_.waitForFinished(3000);
    }
    qunsetenv("PULSE_SERVER");
}

void PulseServer::kill() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.kill();
    server_.waitForFinished(3000);
}

std::pair<int, QByteArray> PulseServer::runPactl(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(1000);
        return {-1, {}};
    }
    return {p.exitCode(), p.readAllStandardOutput()};
}

int PulseServer::pactl(const QStringList& args) { return runPactl(args).first; }

QByteArray PulseServer::pactlOutput(const QStringList& args) { return runPactl(args).second; }

std::unique_ptr<QProcess> PulseServer::record(const QString& device) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env_);
    p->start(QStringLiteral("parecord"), {QStringLiteral("--device=") + device, QStringLiteral("/dev/null")});
    p->waitForStarted(5000);
    return p;
}

} // namespace vetra::test
