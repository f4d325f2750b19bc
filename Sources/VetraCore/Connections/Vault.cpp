#include "VetraCore/Connections/Vault.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

#include <QTextBoundaryFinder>

#include <exception>

namespace vetra {

namespace {
constexpr EnumRow<ValueSource> kSources[] = {
    {ValueSource::vault, "vault"}, {ValueSource::env, "env"}, {ValueSource::none, "none"}};
std::optional<VaultError::Kind> kindOf(const SecretSlot::Outcome& outcome) {
    if (const auto* error = std::get_if<VaultError>(&outcome)) return error->kind();
    return std::nullopt;
}
} // namespace

QString rawValue(ValueSource source) { return rawText(kSources, source); }
std::optional<ValueSource> parseValueSource(const QString& text) { return parseText(kSources, text); }

QString Secrets::mask(const QString& value) {
    const QString text = jsTrimmed(value);
    QList<qsizetype> bounds; // start of every grapheme, then the end
    if (!text.isEmpty()) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        bounds.append(0);
        for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary())
            bounds.append(b);
    }
    const qsizetype n = bounds.isEmpty() ? 0 : bounds.size() - 1;
    const QString bullet = QString(QChar(0x2022));
    if (n == 0) return QString();
    if (n <= 10) return bullet.repeated(8);
    const qsizetype run = n == 11 ? 4 : std::min<qsizetype>(n - 8, 10);
    return text.left(bounds[4]) + bullet.repeated(run) + text.mid(bounds[n - 4]);
}

Vault::Vault(std::shared_ptr<SecretSlot> slot, const QMap<QString, QString>& env, VetraStore* plain)
    : slot_(std::move(slot)), plain_(plain) {
    for (auto it = env.cbegin(); it != env.cend(); ++it) {
        const QString value = jsTrimmed(it.value());
        if (!value.isEmpty()) base_.insert(it.key(), value);
    }
}

const QSet<QString>& Vault::plainKeys() {
    static const QSet<QString> keys = {QStringLiteral("OBSIDIAN_VAULT_PATH")};
    return keys;
}

QMap<QString, QString> Vault::decode(const QByteArray& blob) {
    QMap<QString, QString> out;
    const auto json = JSONValue::parse(blob);
    if (!json) return out;
    const auto object = json->object();
    if (!object) return out;
    for (auto it = object->cbegin(); it != object->cend(); ++it) {
        const auto text = it.value().string();
        if (text && !jsTrimmed(*text).isEmpty()) out.insert(it.key(), *text);
    }
    return out;
}

QByteArray Vault::encode(const QMap<QString, QString>& values) {
    JSONObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    JSONWriteOptions options;
    options.escapeSlashes = true;
    return JSONValue(object).write(options).value_or(QByteArray("{}"));
}

// Under values_ only: the cache, or one read of the slot (which never waits for the keyring).
QMap<QString, QString> Vault::ownValues() {
    std::lock_guard lock(values_);
    if (cache_) return *cache_;
    const SecretSlot::Outcome outcome = slot_->peek();
    const auto* blob = std::get_if<std::optional<QByteArray>>(&outcome);
    if (!blob) return {}; // not answered yet, or unreadable: ask again next time
    if (!*blob) return {};
    cache_ = decode(**blob);
    return *cache_;
}

std::optional<QString> Vault::ownValue(const QString& key) {
    const QMap<QString, QString> values = ownValues(); // values_ is released here
    const auto kept = values.constFind(key);
    if (plain_ && plainKeys().contains(key)) {
        const auto stored = plain_->value(key);
        const auto text = stored ? stored->string() : std::nullopt;
        if (text && !jsTrimmed(*text).isEmpty()) return jsTrimmed(*text);
        if (kept != values.constEnd()) {
            // A plain key an earlier version kept in the keyring moves to the store.
            plain_->write(JSONObject{{key, JSONValue(jsTrimmed(*kept))}});
            return *kept;
        }
        return std::nullopt;
    }
    if (kept == values.constEnd()) return std::nullopt;
    return *kept;
}

std::optional<QString> Vault::get(const QString& key) {
    if (const auto own = ownValue(key)) {
        const QString trimmed = jsTrimmed(*own);
        if (!trimmed.isEmpty()) return trimmed;
    }
    const auto env = base_.constFind(key);
    if (env != base_.constEnd() && !env->isEmpty()) return *env;
    return std::nullopt;
}

QString Vault::display(const QString& key, bool secret) {
    const auto value = get(key);
    if (!value) return QString();
    return secret ? Secrets::mask(*value) : *value;
}

ValueSource Vault::source(const QString& key) {
    const auto own = ownValue(key);
    if (own && !jsTrimmed(*own).isEmpty()) return ValueSource::vault;
    if (base_.contains(key)) return ValueSource::env;
    return ValueSource::none;
}

bool Vault::waiting() { return kindOf(slot_->peek()) == VaultError::Kind::pending; }

bool Vault::locked() { return kindOf(slot_->peek()) == VaultError::Kind::locked; }

bool Vault::silent() { return kindOf(slot_->peek()) == VaultError::Kind::silent; }

void Vault::setMany(const QMap<QString, QString>& values, JSONObject* handBack) {
    if (!slot_->available()) throw VaultError::locked();
    std::lock_guard writing(writing_);
    slot_->settle();

    QMap<QString, QString> before;
    {
        std::lock_guard lock(values_);
        if (cache_) {
            before = *cache_;
        } else {
            const auto blob = slot_->read(); // its error ends the write before anything changed
            if (blob) before = decode(*blob);
        }
    }

    QMap<QString, QString> after = before;
    JSONObject storePatch;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString value = jsTrimmed(it.value());
        if (plain_ && plainKeys().contains(it.key())) {
            storePatch.insert(it.key(), value.isEmpty() ? JSONValue() : JSONValue(value));
            after.remove(it.key());
            continue;
        }
        if (value.isEmpty())
            after.remove(it.key());
        else
            after.insert(it.key(), value);
    }

    if (after != before) {
        try {
            slot_->write(after.isEmpty() ? std::nullopt : std::optional<QByteArray>(encode(after)));
        } catch (const VaultError&) {
            throw;
        } catch (const std::exception& e) {
            throw VaultError::saveFailed(QString::fromUtf8(e.what()));
        } catch (...) {
            throw VaultError::saveFailed(QStringLiteral("unknown error"));
        }
    }

    {
        std::lock_guard lock(values_);
        cache_ = after;
    }
    if (handBack) *handBack = storePatch;
    else keepPlain(storePatch);
}

void Vault::keepPlain(const JSONObject& storePatch) {
    if (plain_ && !storePatch.isEmpty()) plain_->write(storePatch);
}

QStringList Vault::keys() {
    QSet<QString> all;
    const auto own = ownValues();
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        all.insert(it.key());
    for (auto it = base_.cbegin(); it != base_.cend(); ++it)
        all.insert(it.key());
    if (plain_) {
        for (const QString& key : plainKeys()) {
            const auto stored = plain_->value(key);
            const auto text = stored ? stored->string() : std::nullopt;
            if (text && !text->isEmpty()) all.insert(key);
        }
    }
    QStringList sorted(all.cbegin(), all.cend());
    sorted.sort();
    return sorted;
}

void Vault::reload() {
    std::lock_guard lock(values_);
    cache_.reset();
}

} // namespace vetra
