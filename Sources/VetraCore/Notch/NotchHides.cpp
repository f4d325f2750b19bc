#include "VetraCore/Notch/NotchHides.h"

#include "VetraCore/Store/VetraStore.h"

#include <algorithm>

namespace vetra {

bool NotchHides::asks(std::optional<WaitReason> reason) {
    return reason && (*reason == WaitReason::approval || *reason == WaitReason::answer || *reason == WaitReason::plan);
}

bool NotchHides::asks(const LiveSession& session) {
    return session.activity == LiveActivity::waiting && asks(session.waitingFor);
}

QList<LiveSession> NotchHides::pill(const QList<LiveSession>& sessions) {
    for (const LiveSession& s : sessions)
        if (isHidden(s.id) && asks(s)) show(s.id);
    QList<LiveSession> out;
    for (const LiveSession& s : sessions)
        if (!isHidden(s.id)) out.append(s);
    return out;
}

bool NotchHides::quiets(const Notice& notice) const {
    if (!isHidden(notice.id)) return false;
    if (notice.kind == Notice::Kind::waiting) return !asks(notice.waitingFor);
    return true;
}

NotchHides NotchHides::load(VetraStore& store) {
    NotchHides hides;
    const std::optional<JSONValue> stored = store[storeKey];
    if (!stored) return hides;
    for (const JSONValue& item : stored->items())
        if (const std::optional<QString> id = item.string()) hides.ids.insert(*id);
    return hides;
}

QStringList NotchHides::sorted() const {
    QStringList out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

void NotchHides::save(VetraStore& store) const { store.encode(storeKey, sorted()); }

} // namespace vetra
