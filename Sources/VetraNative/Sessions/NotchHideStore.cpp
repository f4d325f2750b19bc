#include "VetraNative/Sessions/NotchHideStore.h"

#include "VetraCore/Store/VetraStore.h"

namespace vetra {

NotchHideStore::NotchHideStore(VetraStore& store, QObject* parent)
    : QObject(parent), store_(store), hides_(NotchHides::load(store)) {}

void NotchHideStore::adopt(const NotchHides& next, bool tell) {
    if (next == hides_) return;
    hides_ = next;
    hides_.save(store_);
    emit changed();
    if (tell) emit hiddenChanged();
}

void NotchHideStore::hide(const QString& id) {
    NotchHides next = hides_;
    next.hide(id);
    adopt(next, true);
}

void NotchHideStore::show(const QString& id) {
    NotchHides next = hides_;
    next.show(id);
    adopt(next, true);
}

QList<LiveSession> NotchHideStore::pill(const QList<LiveSession>& sessions) {
    NotchHides next = hides_;
    const QList<LiveSession> shown = next.pill(sessions);
    adopt(next, false);
    return shown;
}

} // namespace vetra
