#include "VetraCore/Bots/BotsBridge.h"

#include "VetraCore/Support/Clock.h"

#include <QHash>
#include <QSet>

namespace vetra::BotsBridgeRules {

namespace {

// The id an item is paired by: a non-empty text "id" of an object.
std::optional<QString> mergeId(const JSONValue& item) {
    if (item.kind() != JSONValue::Kind::Object) return std::nullopt;
    const auto id = item.members().value(QStringLiteral("id"));
    if (id.kind() != JSONValue::Kind::String) return std::nullopt;
    auto text = id.string();
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

// Objects by id, the first of several with one id winning.
QHash<QString, qsizetype> mergeIndex(const JSONArray& items) {
    QHash<QString, qsizetype> index;
    index.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        if (const auto id = mergeId(items.at(i)); id && !index.contains(*id)) index.insert(*id, i);
    return index;
}

double mergeTime(const JSONObject& item) {
    const auto stamp = lookupMember(item, QStringLiteral("updatedAt"));
    if (!stamp) return 0;
    return Clock::parseISO(stamp->looseString()).value_or(0);
}

std::optional<JSONValue> mergeMember(const JSONObject& o, const QString& key) {
    const auto it = o.constFind(key);
    if (it != o.cend()) return *it;
    return lookupMember(o, key);
}

bool isDelivered(const std::optional<JSONObject>& item) {
    if (!item) return false;
    const auto d = lookupMember(*item, QStringLiteral("delivered"));
    return d && d->boolValue() == true;
}

JSONObject headerOf(const BotsBridge& doc) {
    JSONObject header = doc.raw;
    header.remove(QStringLiteral("bots"));
    header.remove(QStringLiteral("outbox"));
    return header;
}

} // namespace

JSONObject mergeItem(const std::optional<JSONObject>& base, const JSONObject& ours,
                     const JSONObject& theirs) {
    const double ourTime = mergeTime(ours), theirTime = mergeTime(theirs);
    const JSONObject empty;
    const JSONObject& b = base ? *base : empty;
    QSet<QString> keys;
    for (const auto* side : {&b, &ours, &theirs})
        for (auto it = side->cbegin(); it != side->cend(); ++it)
            keys.insert(it.key());
    JSONObject out = theirs;
    for (const QString& key : keys) {
        const auto was = mergeMember(b, key), mine = mergeMember(ours, key), other = mergeMember(theirs, key);
        if (mine == was) continue; // we left it alone: theirs stands
        // They left it alone, or both changed it and ours is strictly newer: ours.
        if (other == was || ourTime > theirTime) {
            if (mine)
                setMember(out, key, *mine);
            else
                out.remove(key);
        }
    }
    return out;
}

JSONArray mergeItems(const JSONArray& base, const JSONArray& ours, const JSONArray& theirs,
                     const ItemFix& fix) {
    const QHash<QString, qsizetype> baseIndex = mergeIndex(base), ourIndex = mergeIndex(ours);
    QSet<QString> seen;
    seen.reserve(theirs.size() + ours.size());
    JSONArray out;
    out.reserve(theirs.size() + ours.size());
    for (const JSONValue& item : theirs) {
        const auto id = mergeId(item);
        if (!id) {
            out.append(item);
            continue;
        }
        if (seen.contains(*id)) continue;
        seen.insert(*id);
        const JSONObject& their = item.members();
        const auto o = ourIndex.constFind(*id);
        const auto b = baseIndex.constFind(*id);
        const std::optional<JSONObject> mine =
            o != ourIndex.cend() ? std::optional<JSONObject>(ours.at(*o).members()) : std::nullopt;
        const std::optional<JSONObject> was =
            b != baseIndex.cend() ? std::optional<JSONObject>(base.at(*b).members()) : std::nullopt;
        JSONObject merged = !mine || mine == was ? their : mergeItem(was, *mine, their);
        if (fix) merged = fix(merged, was, mine, their);
        out.append(JSONValue(std::move(merged)));
    }
    for (const JSONValue& item : ours) {
        const auto id = mergeId(item);
        if (!id || seen.contains(*id) || baseIndex.contains(*id)) continue;
        seen.insert(*id);
        out.append(item);
    }
    return out;
}

JSONArray trimOutbox(const JSONArray& items) {
    const auto deliveredAt = [](const JSONValue& v) {
        if (v.kind() != JSONValue::Kind::Object || v.members().isEmpty()) return false;
        const auto d = lookupMember(v.members(), QStringLiteral("delivered"));
        return d && d->boolValue() == true;
    };
    qsizetype delivered = 0;
    for (const JSONValue& v : items)
        delivered += deliveredAt(v) ? 1 : 0;
    if (delivered <= outboxKeepDelivered) return items;
    qsizetype drop = delivered - outboxKeepDelivered;
    JSONArray out;
    out.reserve(items.size() - drop);
    for (const JSONValue& v : items) {
        if (drop > 0 && deliveredAt(v)) {
            --drop;
            continue;
        }
        out.append(v);
    }
    return out;
}

BotsBridge mergeBridge(const BotsBridge& base, const BotsBridge& ours, const BotsBridge& theirs) {
    BotsBridge out(mergeItem(headerOf(base), headerOf(ours), headerOf(theirs)));
    const ItemFix keepDelivered = [](const JSONObject& merged, const std::optional<JSONObject>& was,
                                     const std::optional<JSONObject>& mine, const JSONObject& their) {
        if (!isDelivered(merged) && !isDelivered(their) && !isDelivered(mine) && !isDelivered(was))
            return merged;
        JSONObject fixed = merged;
        setMember(fixed, QStringLiteral("delivered"), JSONValue(true));
        return fixed;
    };
    setMember(out.raw, QStringLiteral("version"), JSONValue(version));
    out.setBots(mergeItems(base.bots(), ours.bots(), theirs.bots()));
    out.setOutbox(trimOutbox(mergeItems(base.outbox(), ours.outbox(), theirs.outbox(), keepDelivered)));
    return out;
}

} // namespace vetra::BotsBridgeRules
