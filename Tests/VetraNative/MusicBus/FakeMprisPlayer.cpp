#include "FakeMprisPlayer.h"

#include <QDBusConnectionInterface>

namespace vetra::test {

FakeMprisRoot::FakeMprisRoot(FakeMprisPlayer* player) : QDBusAbstractAdaptor(player), player_(player) {}
QString FakeMprisRoot::identity() const { return player_->name; }
QString FakeMprisRoot::desktopEntry() const { return player_->desktopEntry; }

FakeMprisControls::FakeMprisControls(FakeMprisPlayer* player) : QDBusAbstractAdaptor(player), player_(player) {}
QVariantMap FakeMprisControls::metadata() const { return player_->metadata; }
QString FakeMprisControls::status() const { return player_->status; }
qlonglong FakeMprisControls::position() const { return player_->positionUs; }
bool FakeMprisControls::canPlay() const { return player_->can.value("CanPlay").toBool(); }
bool FakeMprisControls::canPause() const { return player_->can.value("CanPause").toBool(); }
bool FakeMprisControls::canGoNext() const { return player_->can.value("CanGoNext").toBool(); }
bool FakeMprisControls::canGoPrevious() const { return player_->can.value("CanGoPrevious").toBool(); }
bool FakeMprisControls::canSeek() const { return player_->can.value("CanSeek").toBool(); }
void FakeMprisControls::PlayPause() { player_->calls << QStringLiteral("PlayPause"); }
void FakeMprisControls::Play() { player_->calls << QStringLiteral("Play"); }
void FakeMprisControls::Pause() { player_->calls << QStringLiteral("Pause"); }
void FakeMprisControls::Next() { player_->calls << QStringLiteral("Next"); }
void FakeMprisControls::Previous() { player_->calls << QStringLiteral("Previous"); }
void FakeMprisControls::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    player_->calls << QStringLiteral("SetPosition %1 %2").arg(track.path()).arg(position);
}
void FakeMprisControls::Seek(qlonglong offset) { player_->calls << QStringLiteral("Seek %1").arg(offset); }

FakeMprisPlayer::FakeMprisPlayer(const QString& suffix, const QString& entry)
    : name(QStringLiteral("org.mpris.MediaPlayer2.") + suffix), desktopEntry(entry),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-player-") + suffix)) {
    new FakeMprisRoot(this);
    new FakeMprisControls(this);
    bus_.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this, QDBusConnection::ExportAdaptors);
}

FakeMprisPlayer::~FakeMprisPlayer() {
    vanish();
    QDBusConnection::disconnectFromBus(bus_.name());
}

bool FakeMprisPlayer::appear() { return bus_.registerService(name); }
void FakeMprisPlayer::vanish() { bus_.unregisterService(name); }

void FakeMprisPlayer::play(const QString& title, const QString& artist, double length, double position) {
    ++track;
    metadata = {{"xesam:title", title},
                {"xesam:artist", QStringList{artist}},
                {"mpris:length", qlonglong(length * 1e6)},
                {"mpris:trackid", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/fake/track/%1").arg(track)))}};
    status = QStringLiteral("Playing");
    positionUs = qlonglong(position * 1e6);
    tell({{"Metadata", metadata}, {"PlaybackStatus", status}});
}

void FakeMprisPlayer::setStatus(const QString& s) {
    status = s;
    tell({{"PlaybackStatus", status}});
}

void FakeMprisPlayer::setCan(const QString& property, bool value) {
    can[property] = value;
    tell({{property, value}});
}

void FakeMprisPlayer::seeked(double seconds) {
    positionUs = qlonglong(seconds * 1e6);
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                     QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seeked"));
    signal << positionUs;
    bus_.send(signal);
}

void FakeMprisPlayer::tell(const QVariantMap& changed) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    bus_.send(signal);
}

} // namespace vetra::test
