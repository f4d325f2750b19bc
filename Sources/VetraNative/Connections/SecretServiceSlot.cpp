#include "VetraNative/Connections/SecretServiceSlot.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
// The item-path search below belongs to libsecret's lower-level API.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <gio/gio.h>
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "VetraCore/Support/Env.h"
#include "VetraNative/Platform/GioCalls.h"
#include "VetraNative/Platform/GioLib.h"
#include "VetraNative/Platform/SecretServiceLook.h"
#include "VetraNative/Support/SharedLibrary.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>

// Every function of libsecret the slot calls (the error domain and the service's type behind
// SECRET_ERROR and SECRET_TYPE_SERVICE too), reached through the library opened on the first
// read or write.
#define VETRA_SECRET_CALLS(X)                                                                                \
    X(secret_attributes_build)                                                                               \
    X(secret_collection_create_sync)                                                                         \
    X(secret_collection_get_locked)                                                                          \
    X(secret_error_get_quark)                                                                                \
    X(secret_password_clear_sync)                                                                            \
    X(secret_password_lookup_binary_sync)                                                                    \
    X(secret_password_store_binary_sync)                                                                     \
    X(secret_service_get_collections)                                                                        \
    X(secret_service_get_sync)                                                                               \
    X(secret_service_get_type)                                                                               \
    X(secret_service_open_sync)                                                                              \
    X(secret_service_read_alias_dbus_path_sync)                                                              \
    X(secret_service_search_for_dbus_paths_sync)                                                             \
    X(secret_service_set_alias_sync)                                                                         \
    X(secret_service_unlock_dbus_paths_sync)                                                                 \
    X(secret_value_get)                                                                                      \
    X(secret_value_new)                                                                                      \
    X(secret_value_unref)

namespace vetra {
namespace {

struct SecretCalls {
    VETRA_SECRET_CALLS(VETRA_LIBRARY_SLOT)
};

// Opened once for the process, on the keyring queue's first call; nothing when the library or
// one of its functions is missing.
const SecretCalls* secretCalls() {
    static const std::optional<SecretCalls> loaded = []() -> std::optional<SecretCalls> {
        // libsecret brings GIO, whose first work is done once for the process first.
        if (!GioLib::load()) return std::nullopt;
        SharedLibrary library(SecretServiceSlot::installedLibrary);
        SecretCalls calls;
        VETRA_SECRET_CALLS(VETRA_LIBRARY_BIND)
        if (!library.whole()) {
            VLOG(QStringLiteral("vault: the keyring library is not installed: ") + library.problem());
            return std::nullopt;
        }
        return calls;
    }();
    return loaded ? &*loaded : nullptr;
}

// The library's functions; a read or write without the library has thrown before it calls.
const SecretCalls& secret() { return *secretCalls(); }

// Every read and write starts here: without the library the keyring reads as locked, as
// when no Secret Service answers, so the vault falls back to its memory slot.
void needLibrary() {
    if (!secretCalls()) throw VaultError::locked();
}

const SecretSchema* schema() {
    static const SecretSchema generic = {"org.freedesktop.Secret.Generic",
                                         SECRET_SCHEMA_DONT_MATCH_NAME,
                                         {
                                             {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &generic;
}

// A locked or refused keyring, or no Secret Service at all, is "locked"; everything else
// carries the service's own message.
VaultError mapped(GError* error) {
    const bool locked =
        (error->domain == secret().secret_error_get_quark() && error->code == SECRET_ERROR_IS_LOCKED) ||
        (error->domain == gio().g_io_error_quark() && error->code == G_IO_ERROR_CANCELLED) ||
        (error->domain == gio().g_dbus_error_quark() &&
         (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_ACCESS_DENIED ||
          error->code == G_DBUS_ERROR_AUTH_FAILED));
    QString message = error->message ? QString::fromUtf8(error->message) : QString();
    if (message.isEmpty()) message = QStringLiteral("keyring error %1").arg(error->code);
    g_error_free(error);
    if (locked) return VaultError::locked();
    return VaultError::saveFailed(message);
}

// Cancelled once, when the application quits: reads still waiting on the Secret Service end
// then instead of holding the quit up (the keyring queue is drained before the process
// ends). Never freed, as reads on the queue may still hold it while the process winds down.
GCancellable* readsCancel() {
    static GCancellable* cancel = gio().g_cancellable_new();
    return cancel;
}

// Whether an item with these attributes exists, locked or not. Asks for no unlocking and
// only lists the items' object paths, so no item is loaded.
bool itemExists(const QByteArray& service, const QByteArray& account) {
    GError* error = nullptr;
    SecretService* secrets = secret().secret_service_get_sync(SECRET_SERVICE_NONE, readsCancel(), &error);
    if (error) throw mapped(error);
    GHashTable* attributes = secret().secret_attributes_build(schema(), "service", service.constData(),
                                                              "account", account.constData(), nullptr);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    secret().secret_service_search_for_dbus_paths_sync(secrets, schema(), attributes, readsCancel(),
                                                       &unlocked, &locked, &error);
    g_hash_table_unref(attributes);
    gio().g_object_unref(secrets);
    const bool found = (unlocked && *unlocked) || (locked && *locked);
    g_strfreev(unlocked);
    g_strfreev(locked);
    if (error) throw mapped(error);
    return found;
}

// Unlocks the items with these attributes that are locked, the keyring asking the user as it
// must; throws `locked` when the user declines. The library's clear removes unlocked items only
// and ends without a word on a locked one, which would leave the keys where an erase said they
// were gone.
void unlockFound(const QByteArray& service, const QByteArray& account) {
    GError* error = nullptr;
    SecretService* secrets = secret().secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) throw mapped(error);
    GHashTable* attributes = secret().secret_attributes_build(schema(), "service", service.constData(),
                                                              "account", account.constData(), nullptr);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    secret().secret_service_search_for_dbus_paths_sync(secrets, schema(), attributes, nullptr, &unlocked, &locked,
                                                       &error);
    g_hash_table_unref(attributes);
    g_strfreev(unlocked);
    const gint asked = locked ? gint(g_strv_length(locked)) : 0;
    gint opened = asked;
    if (!error && asked > 0) {
        gchar** now = nullptr;
        opened = secret().secret_service_unlock_dbus_paths_sync(secrets, const_cast<const gchar**>(locked), nullptr,
                                                                &now, &error);
        g_strfreev(now);
    }
    g_strfreev(locked);
    gio().g_object_unref(secrets);
    if (error) throw mapped(error);
    if (opened < asked) throw VaultError::locked();
}

const char* const kDefaultAlias = "/org/freedesktop/secrets/aliases/default";
const char* const kSessionCollection = "/org/freedesktop/secrets/collection/session";

std::atomic<bool> nowhere{false};

// Set at quit, for good: every read from then on ends at once (`giveUpReads`).
std::atomic<bool> givenUp{false};

// What the last look at the default alias found, for the views on the main thread; written on
// the keyring queue.
std::mutex defaultLock;
SecretServiceSlot::DefaultKeyring defaultSeen;

void noteDefault(SecretServiceSlot::DefaultKeyring seen) {
    std::lock_guard hold(defaultLock);
    defaultSeen = std::move(seen);
}

// The collection the default alias names now ("/" when it names none, as the service says).
// A failure to ask leaves what was seen before.
void lookAtDefault(SecretService* secrets, GCancellable* cancel) {
    GError* error = nullptr;
    gchar* aliased = secret().secret_service_read_alias_dbus_path_sync(secrets, "default", cancel, &error);
    if (error) {
        g_clear_error(&error);
        return;
    }
    const QString path = aliased ? QString::fromUtf8(aliased) : QString();
    g_free(aliased);
    noteDefault({true, path == QLatin1String("/") ? QString() : path});
}

// Where new items go: the default alias. When it names no collection (a keyring without the
// "login" collection the alias falls back to), a collection the service already keeps (never
// the session one, gone at logout) is made the default; with none, a new default collection,
// where the service allows making one (it may ask the user for its password). False when
// there is nowhere to keep an item.
bool ensureDefaultCollection(SecretService* secrets) {
    GError* error = nullptr;
    gchar* aliased = secret().secret_service_read_alias_dbus_path_sync(secrets, "default", nullptr, &error);
    if (error) throw mapped(error);
    const bool named = aliased != nullptr;
    g_free(aliased);
    if (named) return true;
    // A proxy of its own, so the collections are the service's now, not those of a cached
    // proxy that has not heard of a change yet.
    SecretService* fresh = secret().secret_service_open_sync(
        secret().secret_service_get_type(), nullptr, SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (error) throw mapped(error);
    GList* all = secret().secret_service_get_collections(fresh);
    SecretCollection* chosen = nullptr;
    for (GList* it = all; it; it = it->next) {
        auto* c = static_cast<SecretCollection*>(it->data);
        if (g_strcmp0(gio().g_dbus_proxy_get_object_path(static_cast<GDBusProxy*>(static_cast<gpointer>(c))), kSessionCollection) == 0) continue;
        if (!chosen ||
            (secret().secret_collection_get_locked(chosen) && !secret().secret_collection_get_locked(c)))
            chosen = c;
    }
    bool ok = false;
    if (chosen) {
        ok = secret().secret_service_set_alias_sync(fresh, "default", chosen, nullptr, &error);
        if (error) g_clear_error(&error);
    }
    g_list_free_full(all, gio().g_object_unref);
    if (ok || chosen) {
        gio().g_object_unref(fresh);
        return ok; // false: a collection the service would not make the default
    }
    SecretCollection* made = secret().secret_collection_create_sync(
        fresh, "Login", "default", SECRET_COLLECTION_CREATE_NONE, nullptr, &error);
    gio().g_object_unref(fresh);
    if (error) g_clear_error(&error);
    if (!made) return false;
    gio().g_object_unref(made);
    return true;
}

} // namespace

bool SecretServiceSlot::nowhereToStore() { return nowhere.load(); }

SecretServiceSlot::DefaultKeyring SecretServiceSlot::defaultKeyring() {
    std::lock_guard hold(defaultLock);
    return defaultSeen;
}

QString SecretServiceSlot::keyringFile(const QString& collection, const QString& dataHome) {
    const QString prefix = QStringLiteral("/org/freedesktop/secrets/collection/");
    if (!collection.startsWith(prefix)) return {};
    // GNOME Keyring names a collection's object after its file, bytes outside [A-Za-z0-9]
    // written as _ and two hex digits.
    const QByteArray escaped = collection.mid(prefix.size()).toLatin1();
    QByteArray name;
    const auto hexAt = [&escaped](qsizetype i) { return std::isxdigit(static_cast<unsigned char>(escaped[i])) != 0; };
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '_' && i + 2 < escaped.size() && hexAt(i + 1) && hexAt(i + 2)) {
            name += char(escaped.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            name += escaped[i];
        }
    }
    if (name.isEmpty() || name.contains('/')) return {};
    return dataHome + QStringLiteral("/keyrings/") + QString::fromUtf8(name) + QStringLiteral(".keyring");
}

SecretServiceSlot::SecretServiceSlot(QString service, QString account, QString label)
    : service_(std::move(service)), account_(std::move(account)), label_(std::move(label)) {}

std::optional<QByteArray> SecretServiceSlot::read() {
    if (givenUp.load()) throw VaultError::locked();
    // Nothing kept under the item's attributes, locked or not: the keyring library, its
    // session and the key exchange that opens one wait for the first save.
    if (const auto seen = SecretServiceLook::look(
            {{QStringLiteral("service"), service_}, {QStringLiteral("account"), account_}}, &givenUp);
        seen && !seen->kept) {
        if (seen->defaultRead) noteDefault({true, seen->defaultCollection});
        return std::nullopt;
    }
    if (givenUp.load()) throw VaultError::locked();
    needLibrary();
    const QByteArray service = service_.toUtf8();
    const QByteArray account = account_.toUtf8();
    GError* error = nullptr;
    SecretValue* value = secret().secret_password_lookup_binary_sync(schema(), readsCancel(), &error,
                                                                     "service", service.constData(),
                                                                     "account", account.constData(), nullptr);
    if (error) throw mapped(error);
    // Where a first save would go, for the views that say whether it makes a new keyring.
    if (SecretService* secrets = secret().secret_service_get_sync(SECRET_SERVICE_NONE, readsCancel(), nullptr)) {
        lookAtDefault(secrets, readsCancel());
        gio().g_object_unref(secrets);
    }
    if (!value) {
        // The lookup also gives nothing, without an error, when the item is there but its keyring
        // stayed locked (the unlock prompt was dismissed or could not be shown). Taken for an
        // empty slot, that would let the next save replace the item and every credential in it.
        if (itemExists(service, account)) throw VaultError::locked();
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret().secret_value_get(value, &length);
    QByteArray blob(bytes ? bytes : "", static_cast<qsizetype>(length));
    secret().secret_value_unref(value);
    return blob;
}

void SecretServiceSlot::giveUpReads() {
    givenUp.store(true);
    // A read can wait in the library only once it is open; opening it here would cost the
    // quit what the run never needed.
    if (GioLib::loaded()) gio().g_cancellable_cancel(readsCancel());
}

void SecretServiceSlot::write(const std::optional<QByteArray>& blob) {
    needLibrary();
    const QByteArray service = service_.toUtf8();
    const QByteArray account = account_.toUtf8();
    GError* error = nullptr;
    if (!blob) {
        // Removing an item that is not there is no error.
        unlockFound(service, account);
        secret().secret_password_clear_sync(schema(), nullptr, &error, "service", service.constData(),
                                            "account", account.constData(), nullptr);
        if (error) throw mapped(error);
        return;
    }
    SecretService* secrets = secret().secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) throw mapped(error);
    bool place = false;
    try {
        place = ensureDefaultCollection(secrets);
    } catch (...) {
        gio().g_object_unref(secrets);
        throw;
    }
    if (place) lookAtDefault(secrets, nullptr);
    gio().g_object_unref(secrets);
    nowhere.store(!place);
    if (!place) throw VaultError::saveFailed(nowhereSentence());
    const QByteArray label = label_.toUtf8();
    SecretValue* value = secret().secret_value_new(blob->constData(), blob->size(), "text/plain");
    secret().secret_password_store_binary_sync(schema(), kDefaultAlias, label.constData(), value, nullptr,
                                               &error, "service", service.constData(), "account",
                                               account.constData(), nullptr);
    secret().secret_value_unref(value);
    if (error) throw mapped(error);
}

} // namespace vetra

#undef VETRA_SECRET_CALLS
