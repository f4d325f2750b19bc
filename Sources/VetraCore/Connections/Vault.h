#pragma once

#include "VetraCore/Connections/SecretSlot.h"
#include "VetraCore/Support/JSONValue.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace vetra {

class VetraStore;

// Where a shown value comes from.
enum class ValueSource { vault, env, none };
QString rawValue(ValueSource source);
std::optional<ValueSource> parseValueSource(const QString& text);

// How secret values are shown.
namespace Secrets {
// The first four characters, bullets, the last four; eight bullets for up to ten characters.
QString mask(const QString& value);
} // namespace Secrets

// The credentials and connection settings of the application as named text values. A value
// is the vault's own (one JSON object in one secret slot; plain keys live in the store
// instead) or else the environment map fixed at creation. Reads never fail and are served
// from memory once the slot has been read; every operation is safe from any thread.
class Vault {
public:
    // `env` is trimmed, empties dropped; nothing is read yet. `plain`, when given, keeps the
    // plain keys and must outlive the vault.
    Vault(std::shared_ptr<SecretSlot> slot, const QMap<QString, QString>& env, VetraStore* plain = nullptr);

    // Keys kept in the store rather than in the slot.
    static const QSet<QString>& plainKeys();

    // The vault's own value (trimmed) when not blank, else the environment's; never empty.
    std::optional<QString> get(const QString& key);
    bool has(const QString& key) { return get(key).has_value(); }
    // "" when there is no value; masked when secret.
    QString display(const QString& key, bool secret);
    ValueSource source(const QString& key);
    // Whether the keyring has not answered yet (a read right now would be pending).
    bool waiting();
    // Whether the keyring's first read has gone on too long to be waited for (it may still end).
    bool silent();
    bool available() const { return slot_->available(); }
    // Whether the slot's last read was refused as locked (a keyring whose unlock the user
    // declined or that could not ask): what it holds cannot be known.
    bool locked();
    // The slot, for work that must reach the keyring off the asking thread (KeyringWork).
    const SecretSlot& slot() const { return *slot_; }
    // Blocks until the slot's content is known.
    void settle() { slot_->settle(); }

    // Writes (or, with an empty value, clears) keys in one step. Throws VaultError: `locked`
    // when the slot is unavailable, the slot's read or write error, `saveFailed` for anything
    // else. A failed write changes nothing.
    // With `storePatch`, the plain keys' patch is handed back there for the caller to write to
    // the store (`keepPlain`) on a thread of its choosing, instead of being written here.
    void set(const QString& key, const QString& value) { setMany({{key, value}}); }
    void setMany(const QMap<QString, QString>& values, JSONObject* storePatch = nullptr);
    // Writes a patch setMany handed back.
    void keepPlain(const JSONObject& storePatch);

    // Every key that has a value anywhere, sorted.
    QStringList keys();
    // Forgets the cached object; the next read asks the slot again.
    void reload();

    // The slot blob's format: compact JSON, members sorted, "/" written as "\/"; reading keeps
    // only string members that are not blank (untrimmed).
    static QMap<QString, QString> decode(const QByteArray& blob);
    static QByteArray encode(const QMap<QString, QString>& values);

private:
    QMap<QString, QString> ownValues();
    std::optional<QString> ownValue(const QString& key);

    const std::shared_ptr<SecretSlot> slot_;
    VetraStore* const plain_;
    QMap<QString, QString> base_;

    std::mutex values_; // guards cache_
    std::optional<QMap<QString, QString>> cache_;
    std::mutex writing_; // one write at a time; taken before values_
};

} // namespace vetra
