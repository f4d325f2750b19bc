#pragma once

#include "VetraCore/Music/MprisRead.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace vetra {

// The desktop's media players as the now-playing service sees them: what each one says,
// a change notice, and the commands it can be sent. Main thread only.
class MediaPlayers {
public:
    virtual ~MediaPlayers() = default;
    virtual void start() = 0;
    // Every player that answered, in the order they appeared.
    virtual QList<MprisState> players() const = 0;
    // Sends one call to a player; nothing waits for it.
    virtual void call(const QString& busName, const MprisCall& call) = 0;
    // After every change of any player, its arrival and its leaving.
    std::function<void()> onChange;
};

// The MPRIS players on the session bus (org.mpris.MediaPlayer2.*): it follows the bus
// daemon's NameOwnerChanged for their names, each player's PropertiesChanged and Seeked,
// and reads Position whenever something else changed (MPRIS never signals it), stamping it
// with `now`. Every call is asynchronous; nothing waits on the bus.
class MprisPlayers : public QObject, public MediaPlayers {
    Q_OBJECT
public:
    explicit MprisPlayers(QDBusConnection bus, std::function<double()> now, QObject* parent = nullptr);
    ~MprisPlayers() override;
    // The players of the user's session bus.
    static std::unique_ptr<MprisPlayers> onSessionBus(std::function<double()> now);

    void start() override;
    QList<MprisState> players() const override;
    void call(const QString& busName, const MprisCall& call) override;
    bool connected() const { return bus_.isConnected(); }

private slots:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void propertiesChanged(const QDBusMessage& message);
    void seeked(const QDBusMessage& message);

private:
    struct Player {
        MprisState state;
        QString owner; // the unique name that speaks for it
        bool ready = false;
        quint64 generation = 0; // a newer owner makes older answers stale
    };
    void add(const QString& name, const QString& owner);
    void remove(const QString& name);
    void readAll(const QString& name);
    void readPosition(const QString& name);
    void apply(MprisState& state, const QVariantMap& properties);
    QString nameOf(const QString& owner) const;
    void changed();

    QDBusConnection bus_;
    std::function<double()> now_;
    QHash<QString, Player> players_;
    QList<QString> order_;
    quint64 generations_ = 0;
    bool started_ = false;
};

} // namespace vetra
