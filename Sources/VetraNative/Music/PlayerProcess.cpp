#include "VetraNative/Music/PlayerProcess.h"

#include "VetraCore/Support/Env.h"
#include "VetraNative/Shell/Installation.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace vetra {

namespace {
constexpr const char* kProgramName = "pindle-player";
}

PlayerProcess::PlayerProcess(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

PlayerProcess::~PlayerProcess() {
    // At the app's end the program goes at once (QProcess kills what still runs).
    if (process_) process_->disconnect(this);
}

QString PlayerProcess::besideApp() {
    const QString folder = Installation::current().folder;
    if (folder.isEmpty()) return {};
    const QFileInfo program(QDir(folder).filePath(QString::fromLatin1(kProgramName)));
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

qint64 PlayerProcess::pid() const { return process_ ? process_->processId() : 0; }

void PlayerProcess::mount() {
    if (process_) return;
    lines_ = {};
    ready_ = false;
    if (options_.program.isEmpty()) {
        VLOG(QStringLiteral("music: no player program beside the app"));
        if (callbacks.offline) callbacks.offline();
        return;
    }
    process_ = new QProcess(this);
    process_->setProgram(options_.program);
    process_->setArguments(options_.arguments);
    process_->setProcessChannelMode(Env::log() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    if (!Env::log()) process_->setStandardErrorFile(QProcess::nullDevice());
    connect(process_, &QProcess::readyReadStandardOutput, this, &PlayerProcess::read);
    connect(process_, &QProcess::finished, this, &PlayerProcess::ended);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) ended();
    });
    process_->start(QIODevice::ReadWrite);
    VLOG(QStringLiteral("music: player program started"));
}

void PlayerProcess::unmount() {
    QProcess* p = process_;
    if (!p) return;
    process_ = nullptr;
    ready_ = false;
    p->disconnect(this);
    connect(p, &QProcess::finished, p, &QObject::deleteLater);
    connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) p->deleteLater();
    });
    if (p->state() == QProcess::NotRunning) {
        p->deleteLater();
        return;
    }
    p->write(PlayerWire::line(PlayerCommand{PlayerCommand::Kind::quit}));
    p->closeWriteChannel();
    QTimer::singleShot(options_.quitMs, p, [p] { p->terminate(); });
    QTimer::singleShot(options_.killMs, p, [p] { p->kill(); });
    VLOG(QStringLiteral("music: player program let go"));
}

void PlayerProcess::send(const PlayerCommand& c) {
    if (process_) process_->write(PlayerWire::line(c));
}

void PlayerProcess::load(const QString& id, double start) { send({PlayerCommand::Kind::load, id, start}); }
void PlayerProcess::cue(const QString& id) { send({PlayerCommand::Kind::cue, id, 0}); }
void PlayerProcess::play() { send({PlayerCommand::Kind::play}); }
void PlayerProcess::pause() { send({PlayerCommand::Kind::pause}); }
void PlayerProcess::seek(double seconds) { send({PlayerCommand::Kind::seek, {}, seconds}); }
void PlayerProcess::setVolume(int volume) { send({PlayerCommand::Kind::volume, {}, double(volume)}); }

void PlayerProcess::showVideo(bool on) { send({on ? PlayerCommand::Kind::showVideo : PlayerCommand::Kind::hideVideo}); }

void PlayerProcess::read() {
    if (!process_) return;
    QProcess* reading = process_;
    for (const QByteArray& line : lines_.take(process_->readAllStandardOutput())) {
        if (const auto e = PlayerWire::event(line)) dispatch(*e);
        // A callback may have let this program go (and started the next).
        if (process_ != reading) return;
    }
}

void PlayerProcess::dispatch(const PlayerEvent& e) {
    switch (e.kind) {
    case PlayerEvent::Kind::ready:
        ready_ = true;
        if (callbacks.ready) callbacks.ready();
        return;
    case PlayerEvent::Kind::state:
        if (callbacks.state) callbacks.state(e.report);
        return;
    case PlayerEvent::Kind::error:
        if (callbacks.error) callbacks.error(e.code);
        return;
    case PlayerEvent::Kind::duration:
        if (callbacks.duration) callbacks.duration(e.seconds);
        return;
    case PlayerEvent::Kind::offline:
        if (callbacks.offline) callbacks.offline();
        return;
    case PlayerEvent::Kind::gone:
        if (callbacks.gone) callbacks.gone();
        return;
    case PlayerEvent::Kind::frame:
        if (callbacks.frame) callbacks.frame(e.window);
        return;
    }
}

void PlayerProcess::ended() {
    QProcess* p = process_;
    if (!p) return;
    process_ = nullptr;
    p->disconnect(this);
    p->deleteLater();
    VLOG(QStringLiteral("music: player program ended by itself (%1)").arg(p->exitCode()));
    if (ready_) {
        ready_ = false;
        if (callbacks.gone) callbacks.gone();
    } else if (callbacks.offline) {
        callbacks.offline();
    }
}

} // namespace vetra
