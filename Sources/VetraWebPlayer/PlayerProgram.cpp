#include "VetraWebPlayer/PlayerProgram.h"

#include "VetraCore/Support/Env.h"
#include "VetraWebPlayer/PlayerWebPage.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cerrno>
#include <unistd.h>

namespace vetra {

PlayerProgram::PlayerProgram(YouTubeHosts hosts, int in, int out, QObject* parent)
    : QObject(parent), hosts_(std::move(hosts)), in_(in), out_(out), notifier_(in, QSocketNotifier::Read) {
    notifier_.setEnabled(false);
    connect(&notifier_, &QSocketNotifier::activated, this, &PlayerProgram::readInput);
}

PlayerProgram::~PlayerProgram() {
    // The view and the page go before the profile they run in.
    delete view_;
    delete page_;
    delete profile_;
}

void PlayerProgram::start() {
    profile_ = makePlayerProfile(this);
    page_ = new PlayerWebPage(profile_, hosts_, this);
    page_->onEvent = [this](const PlayerEvent& e) { send(e); };
    notifier_.setEnabled(true);
    page_->start();
}

void PlayerProgram::readInput() {
    char chunk[4096];
    const ssize_t n = ::read(in_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) return quit();
    for (const QByteArray& line : lines_.take(QByteArray(chunk, n))) {
        if (const auto c = PlayerWire::command(line)) handle(*c);
        if (quitting_) return;
    }
}

void PlayerProgram::handle(const PlayerCommand& c) {
    switch (c.kind) {
    case PlayerCommand::Kind::showVideo:
        return showVideo();
    case PlayerCommand::Kind::hideVideo:
        return hideVideo();
    case PlayerCommand::Kind::quit:
        return quit();
    default:
        if (page_) page_->run(c);
    }
}

void PlayerProgram::send(const PlayerEvent& e) {
    const QByteArray line = PlayerWire::line(e);
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(out_, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // The app stopped reading: nobody is left to play for.
        if (n <= 0) return quit();
        done += n;
    }
}

void PlayerProgram::showVideo() {
    if (!page_) return;
    if (!view_) {
        // A window of its own, off every screen, until the app takes it into its tile.
        view_ = new QWebEngineView;
        // It takes no input: the app's own transport drives the player.
        view_->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::X11BypassWindowManagerHint |
                              Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
        view_->setAttribute(Qt::WA_ShowWithoutActivating);
        view_->setPage(page_);
        view_->setGeometry(-10000, -10000, 240, 135);
        view_->show();
    }
    PlayerEvent e;
    e.kind = PlayerEvent::Kind::frame;
    e.window = quint32(view_->winId());
    send(e);
}

void PlayerProgram::hideVideo() {
    if (!view_) return;
    delete view_;
}

void PlayerProgram::quit() {
    if (quitting_) return;
    quitting_ = true;
    notifier_.setEnabled(false);
    delete view_;
    delete page_;
    page_ = nullptr;
    QCoreApplication::quit();
}

} // namespace vetra
