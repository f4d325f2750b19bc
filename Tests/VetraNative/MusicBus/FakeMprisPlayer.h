#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vetra::test {

class FakeMprisPlayer;

// The root interface of a scripted player.
class FakeMprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
public:
    explicit FakeMprisRoot(FakeMprisPlayer* player);
    QString identity() const;
    QString desktopEntry() const;

private:
    FakeMprisPlayer* player_;
};

// The player interface: properties from the script, and every method call written down.
class FakeMprisControls : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(QString PlaybackStatus READ status)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(bool CanControl READ canControl)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanSeek READ canSeek)
public:
    explicit FakeMprisControls(FakeMprisPlayer* player);
    QVariantMap metadata() const;
    QString status() const;
    qlonglong position() const;
    double rate() const { return 1; }
    bool canControl() const { return true; }
    bool canPlay() const;
    bool canPause() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canSeek() const;

public slots:
    void PlayPause();
    void Play();
    void Pause();
    void Next();
    void Previous();
    void SetPosition(const QDBusObjectPath& track, qlonglong position);
    void Seek(qlonglong offset);

private:
    FakeMprisPlayer* player_;
};

// A player on its own connection to the session bus, as a separate program would be.
// What it says is set field by field and told with `tell`; the calls it gets are in `calls`.
class FakeMprisPlayer : public QObject {
    Q_OBJECT
public:
    explicit FakeMprisPlayer(const QString& suffix, const QString& desktopEntry = QString());
    ~FakeMprisPlayer() override;

    bool appear();
    void vanish();
    // Changes the track and tells the listeners (PropertiesChanged with the new values).
    void play(const QString& title, const QString& artist, double lengthSeconds, double positionSeconds);
    void setStatus(const QString& status);
    void setCan(const QString& property, bool value);
    void seeked(double seconds);

    QString name;
    QString desktopEntry;
    QVariantMap metadata;
    QString status = QStringLiteral("Stopped");
    qlonglong positionUs = 0;
    QVariantMap can{{"CanPlay", true}, {"CanPause", true}, {"CanGoNext", true}, {"CanGoPrevious", true}, {"CanSeek", true}};
    QStringList calls;
    int track = 0;

private:
    void tell(const QVariantMap& changed);
    QDBusConnection bus_;
};

} // namespace vetra::test
