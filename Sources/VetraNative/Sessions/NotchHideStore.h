#pragma once

#include "VetraCore/Notch/NotchHides.h"

#include <QObject>

namespace vetra {

class VetraStore;

// The app's set of sessions hidden from the pill, loaded from the store once and saved
// there on every change. The start-up owns one per launch and hands it to the notch, the
// island's faces, the agent cards and the notices. Main thread only.
class NotchHideStore : public QObject {
    Q_OBJECT
public:
    explicit NotchHideStore(VetraStore& store, QObject* parent = nullptr);

    const NotchHides& hides() const { return hides_; }

    void hide(const QString& id);
    void show(const QString& id);
    // The sessions the pill shows; a hidden session that now asks is unhidden and saved,
    // without signalling `hiddenChanged` (the caller is already refreshing).
    QList<LiveSession> pill(const QList<LiveSession>& sessions);

signals:
    // After every change of the set.
    void changed();
    // After hide() and show() change the set (the notch refreshes the pill).
    void hiddenChanged();

private:
    void adopt(const NotchHides& next, bool tell);

    VetraStore& store_;
    NotchHides hides_;
};

} // namespace vetra
