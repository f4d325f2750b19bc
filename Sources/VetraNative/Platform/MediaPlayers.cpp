#include "VetraNative/Platform/MediaPlayers.h"

#include "VetraCore/Support/Env.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace vetra {

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDaemon = QStringLiteral("org.freedesktop.DBus");

// D-Bus values as plain ones: variants unwrapped, object paths as text, nested
// dictionaries and arrays read into maps and lists.
QVariant plain(const QVariant& value) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) return plain(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = value.value<QDBusArgument>();
        switch (arg.currentType()) {
        case QDBusArgument::MapType: {
            QVariantMap out;
            const QVariantMap raw = qdbus_cast<QVariantMap>(arg);
            for (auto it = raw.cbegin(); it != raw.cend(); ++it) out.insert(it.key(), plain(it.value()));
            return out;
        }
        case QDBusArgument::ArrayType: {
            // Arrays of text come as string lists; other arrays are not used.
            QStringList list;
            arg.beginArray();
            while (!arg.atEnd()) {
                QVariant item;
                arg >> item;
                list << plain(item).toString();
            }
            arg.endArray();
            return list;
        }
        default:
            return {};
        }
    }
    return value;
}

QVariantMap plainMap(const QVariantMap& raw) {
    QVariantMap out;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) out.insert(it.key(), plain(it.value()));
    return out;
}

} // namespace

MprisPlayers::MprisPlayers(QDBusConnection bus, std::function<double()> now, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), now_(std::move(now)) {}

MprisPlayers::~MprisPlayers() = default;

std::unique_ptr<MprisPlayers> MprisPlayers::onSessionBus(std::function<double()> now) {
    return std::make_unique<MprisPlayers>(QDBusConnection::sessionBus(), std::move(now));
}

void MprisPlayers::start() {
    if (started_) return;
    started_ = true;
    if (!bus_.isConnected()) {
        VLOG(QStringLiteral("nowplaying: no session bus, no players followed"));
        return;
    }
    bus_.connect(kDaemon, QStringLiteral("/org/freedesktop/DBus"), kDaemon, QStringLiteral("NameOwnerChanged"), this,
                 SLOT(nameOwnerChanged(QString, QString, QString)));
    // Signals of every sender on the players' path; the sender's unique name tells which one.
    bus_.connect(QString(), kMprisPath, kProps, QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QDBusMessage)));
    bus_.connect(QString(), kMprisPath, kPlayer, QStringLiteral("Seeked"), this, SLOT(seeked(QDBusMessage)));
    auto* watch = new QDBusPendingCallWatcher(
        bus_.asyncCall(QDBusMessage::createMethodCall(kDaemon, QStringLiteral("/org/freedesktop/DBus"), kDaemon,
                                                      QStringLiteral("ListNames"))),
        this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) return;
        for (const QString& name : reply.value()) {
            if (!name.startsWith(kPrefix)) continue;
            auto* owner = new QDBusPendingCallWatcher(
                bus_.asyncCall(QDBusMessage::createMethodCall(kDaemon, QStringLiteral("/org/freedesktop/DBus"), kDaemon,
                                                              QStringLiteral("GetNameOwner"))
                                   << name),
                this);
            connect(owner, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* o) {
                o->deleteLater();
                const QDBusPendingReply<QString> unique = *o;
                if (!unique.isError() && !players_.contains(name)) add(name, unique.value());
            });
        }
    });
}

QList<MprisState> MprisPlayers::players() const {
    QList<MprisState> out;
    for (const QString& name : order_) {
        const auto it = players_.constFind(name);
        if (it != players_.constEnd() && it->ready) out << it->state;
    }
    return out;
}

void MprisPlayers::call(const QString& busName, const MprisCall& c) {
    if (!players_.contains(busName)) return;
    QDBusMessage message = QDBusMessage::createMethodCall(busName, kMprisPath, kPlayer, c.method);
    if (c.method == QLatin1String("SetPosition"))
        message << QVariant::fromValue(QDBusObjectPath(c.trackPath)) << qlonglong(c.micros);
    else if (c.method == QLatin1String("Seek"))
        message << qlonglong(c.micros);
    bus_.asyncCall(message);
}

void MprisPlayers::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (!name.startsWith(kPrefix)) return;
    if (newOwner.isEmpty()) return remove(name);
    add(name, newOwner);
}

void MprisPlayers::add(const QString& name, const QString& owner) {
    Player& p = players_[name];
    if (!order_.contains(name)) order_ << name;
    p.owner = owner;
    p.ready = false;
    p.generation = ++generations_;
    p.state = MprisState{};
    p.state.busName = name;
    readAll(name);
}

void MprisPlayers::remove(const QString& name) {
    const bool was = players_.remove(name) > 0;
    order_.removeOne(name);
    if (was) changed();
}

void MprisPlayers::readAll(const QString& name) {
    const quint64 generation = players_.value(name).generation;
    struct Pending {
        QVariantMap root, player;
        int left = 2;
        bool failed = false;
    };
    auto pending = std::make_shared<Pending>();
    for (const QString& iface : {kRoot, kPlayer}) {
        auto* watch = new QDBusPendingCallWatcher(
            bus_.asyncCall(QDBusMessage::createMethodCall(name, kMprisPath, kProps, QStringLiteral("GetAll")) << iface), this);
        connect(watch, &QDBusPendingCallWatcher::finished, this,
                [this, name, generation, iface, pending](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<QVariantMap> reply = *w;
                    if (reply.isError()) pending->failed = iface == kPlayer;
                    else (iface == kRoot ? pending->root : pending->player) = reply.value();
                    if (--pending->left > 0) return;
                    auto it = players_.find(name);
                    if (it == players_.end() || it->generation != generation || pending->failed) return;
                    it->state.desktopEntry = pending->root.value(QStringLiteral("DesktopEntry")).toString();
                    it->state.identity = pending->root.value(QStringLiteral("Identity")).toString();
                    apply(it->state, plainMap(pending->player));
                    it->state.at = now_();
                    it->ready = true;
                    changed();
                });
    }
}

void MprisPlayers::readPosition(const QString& name) {
    const quint64 generation = players_.value(name).generation;
    auto* watch = new QDBusPendingCallWatcher(
        bus_.asyncCall(QDBusMessage::createMethodCall(name, kMprisPath, kProps, QStringLiteral("Get")) << kPlayer
                                                                                                   << QStringLiteral("Position")),
        this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, name, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        auto it = players_.find(name);
        if (it == players_.end() || it->generation != generation) return;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError()) {
            if (const auto us = NowPlayingParse::number(plain(reply.value().variant()))) it->state.positionUs = *us;
        }
        // A player that cannot tell its position keeps the last one, now stamped afresh.
        it->state.at = now_();
        if (it->ready) changed();
    });
}

void MprisPlayers::apply(MprisState& s, const QVariantMap& p) {
    const auto flag = [&p](const char* key, bool& out) {
        const auto it = p.constFind(QString::fromLatin1(key));
        if (it != p.constEnd()) out = it->toBool();
    };
    if (const auto it = p.constFind(QStringLiteral("Metadata")); it != p.constEnd()) s.metadata = it->toMap();
    if (const auto it = p.constFind(QStringLiteral("PlaybackStatus")); it != p.constEnd()) s.status = it->toString();
    if (const auto it = p.constFind(QStringLiteral("Position")); it != p.constEnd())
        s.positionUs = NowPlayingParse::number(*it).value_or(s.positionUs);
    if (const auto it = p.constFind(QStringLiteral("Rate")); it != p.constEnd()) s.rate = NowPlayingParse::number(*it).value_or(1);
    flag("CanControl", s.canControl);
    flag("CanPlay", s.canPlay);
    flag("CanPause", s.canPause);
    flag("CanGoNext", s.canGoNext);
    flag("CanGoPrevious", s.canGoPrevious);
    flag("CanSeek", s.canSeek);
}

QString MprisPlayers::nameOf(const QString& owner) const {
    for (const QString& name : order_)
        if (players_.value(name).owner == owner) return name;
    return {};
}

void MprisPlayers::propertiesChanged(const QDBusMessage& message) {
    const QString name = nameOf(message.service());
    const QList<QVariant> args = message.arguments();
    if (name.isEmpty() || args.size() < 2) return;
    auto it = players_.find(name);
    if (!it->ready) return;
    const QString iface = args[0].toString();
    const QVariantMap changes = plainMap(qdbus_cast<QVariantMap>(args[1]));
    const QStringList invalidated = args.size() > 2 ? qdbus_cast<QStringList>(args[2]) : QStringList();
    if (iface == kRoot) {
        if (changes.contains(QStringLiteral("DesktopEntry"))) it->state.desktopEntry = changes.value(QStringLiteral("DesktopEntry")).toString();
        if (changes.contains(QStringLiteral("Identity"))) it->state.identity = changes.value(QStringLiteral("Identity")).toString();
        return changed();
    }
    if (iface != kPlayer) return;
    // A player that only says what changed, not its new value, is read whole again.
    if (!invalidated.isEmpty()) return readAll(name);
    apply(it->state, changes);
    readPosition(name);
}

void MprisPlayers::seeked(const QDBusMessage& message) {
    const QString name = nameOf(message.service());
    if (name.isEmpty() || message.arguments().isEmpty()) return;
    auto it = players_.find(name);
    if (!it->ready) return;
    it->state.positionUs = NowPlayingParse::number(message.arguments().first()).value_or(it->state.positionUs);
    it->state.at = now_();
    changed();
}

void MprisPlayers::changed() {
    if (onChange) onChange();
}

} // namespace vetra
