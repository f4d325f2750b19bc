#pragma once

#include "VetraCore/Connections/SecretSlot.h"

#include <QString>

namespace vetra {

// One item of the user's keyring through the Secret Service (libsecret): a generic secret
// keyed by the attributes "service" and "account", created with a label in the collection of
// the default alias, which a write first points at a collection that exists (making one when
// there is none and the service allows it). Calls block while the Secret Service answers;
// run them off the main thread (BackgroundSlot does).
class SecretServiceSlot : public SecretSlot {
public:
    SecretServiceSlot(QString service, QString account, QString label);

    // libsecret, opened by the first write or the first read of an item that is kept (on the
    // keyring queue), never linked; a read where none is kept only asks the bus.
    static constexpr const char* installedLibrary = "libsecret-1.so.0";

    static QString service() { return QStringLiteral("app.pindle.mac"); }
    // The service under which an earlier version kept the same items; read, never written.
    static QString legacyService() { return QStringLiteral("com.vetra.native.connections"); }

    // True once a write found nowhere in the keyring to keep items, until one succeeds.
    static bool nowhereToStore();
    static QString nowhereSentence() {
        return QStringLiteral("the keyring has no place to keep keys. Make a default keyring in your desktop's "
                              "passwords app, then save again.");
    }

    // What the keyring's default alias named the last time a read or a save looked: nothing
    // before one did (`read` false), an empty `collection` when it names none, so the first
    // save makes a keyring and the desktop asks for its password.
    struct DefaultKeyring {
        bool read = false;
        QString collection; // the collection's object path
        bool operator==(const DefaultKeyring&) const = default;
    };
    static DefaultKeyring defaultKeyring();
    // The file GNOME Keyring keeps the collection at `collection` in, under the data home
    // `dataHome`; empty for a path that names no collection.
    static QString keyringFile(const QString& collection, const QString& dataHome);

    const QString& itemService() const { return service_; }
    const QString& account() const { return account_; }
    const QString& label() const { return label_; }

    // At quit: every read waiting on the Secret Service, and every later one, ends at once as
    // "locked". Writes are not touched (the app's writes are made while it runs, and wait).
    // A read given up loses nothing: what it would have filled goes with the process, and a
    // legacy copy not yet moved forward is moved at the next start.
    static void giveUpReads();

    bool available() const override { return true; }
    std::optional<QByteArray> read() override;
    void write(const std::optional<QByteArray>& blob) override;

private:
    QString service_;
    QString account_;
    QString label_;
};

} // namespace vetra
