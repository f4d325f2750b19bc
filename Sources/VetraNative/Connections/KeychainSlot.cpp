#include "VetraNative/Connections/KeychainSlot.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
// The item-path search below belongs to libsecret's lower-level API.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <gio/gio.h>
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace vetra {
namespace {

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
    const bool locked = (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) ||
                        (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) ||
                        (error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                                           error->code == G_DBUS_ERROR_ACCESS_DENIED ||
                                                           error->code == G_DBUS_ERROR_AUTH_FAILED));
    QString message = error->message ? QString::fromUtf8(error->message) : QString();
    if (message.isEmpty()) message = QStringLiteral("keyring error %1").arg(error->code);
    g_error_free(error);
    if (locked) return VaultError::locked();
    return VaultError::saveFailed(message);
}

// Cancelled once, when the application quits: reads still waiting on the Secret Service end
// then instead of holding the quit up (the keychain queue is drained before the process
// ends). Never freed, as reads on the queue may still hold it while the process winds down.
GCancellable* readsCancel() {
    static GCancellable* cancel = g_cancellable_new();
    return cancel;
}

// Whether an item with these attributes exists, locked or not. Asks for no unlocking and
// only lists the items' object paths, so no item is loaded.
bool itemExists(const QByteArray& service, const QByteArray& account) {
    GError* error = nullptr;
    SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, readsCancel(), &error);
    if (error) throw mapped(error);
    GHashTable* attributes = secret_attributes_build(schema(), "service", service.constData(), "account",
                                                     account.constData(), nullptr);
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    secret_service_search_for_dbus_paths_sync(secrets, schema(), attributes, readsCancel(), &unlocked, &locked,
                                              &error);
    g_hash_table_unref(attributes);
    g_object_unref(secrets);
    const bool found = (unlocked && *unlocked) || (locked && *locked);
    g_strfreev(unlocked);
    g_strfreev(locked);
    if (error) throw mapped(error);
    return found;
}

} // namespace

KeychainSlot::KeychainSlot(QString service, QString account, QString label)
    : service_(std::move(service)), account_(std::move(account)), label_(std::move(label)) {}

std::optional<QByteArray> KeychainSlot::read() {
    const QByteArray service = service_.toUtf8();
    const QByteArray account = account_.toUtf8();
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(
        schema(), readsCancel(), &error, "service", service.constData(), "account", account.constData(), nullptr);
    if (error) throw mapped(error);
    if (!value) {
        // The lookup also gives nothing, without an error, when the item is there but its keyring
        // stayed locked (the unlock prompt was dismissed or could not be shown). Taken for an
        // empty slot, that would let the next save replace the item and every credential in it.
        if (itemExists(service, account)) throw VaultError::locked();
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray blob(bytes ? bytes : "", static_cast<qsizetype>(length));
    secret_value_unref(value);
    return blob;
}

void KeychainSlot::giveUpReads() { g_cancellable_cancel(readsCancel()); }

void KeychainSlot::write(const std::optional<QByteArray>& blob) {
    const QByteArray service = service_.toUtf8();
    const QByteArray account = account_.toUtf8();
    GError* error = nullptr;
    if (!blob) {
        // Removing an item that is not there is no error.
        secret_password_clear_sync(schema(), nullptr, &error, "service", service.constData(), "account",
                                   account.constData(), nullptr);
        if (error) throw mapped(error);
        return;
    }
    const QByteArray label = label_.toUtf8();
    SecretValue* value = secret_value_new(blob->constData(), blob->size(), "text/plain");
    secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr,
                                      &error, "service", service.constData(), "account", account.constData(),
                                      nullptr);
    secret_value_unref(value);
    if (error) throw mapped(error);
}

} // namespace vetra
