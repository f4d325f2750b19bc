#pragma once

#include "VetraCore/Presence/Notice.h"
#include "VetraCore/Sessions/LiveSession.h"

#include <QList>
#include <QSet>
#include <QString>

namespace vetra {

class VetraStore;

// The sessions the user hid from the pill: their faces leave it and their notices go quiet
// until the session needs the user (an approval, an answer, a plan), when it comes back for
// good. Kept in the store under "notchHidden" as a sorted array of session ids.
struct NotchHides {
    QSet<QString> ids;

    static inline const QString storeKey = QStringLiteral("notchHidden");

    bool isHidden(const QString& id) const { return ids.contains(id); }
    void hide(const QString& id) { ids.insert(id); }
    void show(const QString& id) { ids.remove(id); }

    // Only a wait that the user must answer brings a session back; a reply does not.
    static bool asks(std::optional<WaitReason> reason);
    static bool asks(const LiveSession& session);

    // Unhides every hidden session that asks, then keeps the sessions not hidden, in order.
    QList<LiveSession> pill(const QList<LiveSession>& sessions);
    // A notice of a hidden session is dropped, unless it is a wait the user must answer.
    bool quiets(const Notice& notice) const;

    // The stored ids; text elements of an array only, anything else reads as none hidden.
    static NotchHides load(VetraStore& store);
    void save(VetraStore& store) const;
    QStringList sorted() const;

    bool operator==(const NotchHides&) const = default;
};

} // namespace vetra
