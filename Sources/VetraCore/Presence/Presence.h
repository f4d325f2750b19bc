#pragma once

#include "VetraCore/Presence/Notice.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vetra {

// Turns successive session lists into notices: an agent started working, needs the user,
// or its session ended. At most one notice per session and list; every notice has a key,
// and a key is announced once (the most recent `maxKeys` keys are remembered). Nothing is
// announced for the first list seen. One thread.
class Presence {
public:
    explicit Presence(int maxKeys);

    QList<Notice> observe(const QList<LiveSession>& sessions);
    int size() const { return static_cast<int>(said_.size()); }

private:
    // True when the key was new (and is now remembered).
    bool remember(const QString& key);
    bool remembered(const QString& key) const { return saidSet_.contains(key); }

    int maxKeys_;
    bool baselined_ = false;
    QStringList said_;
    QSet<QString> saidSet_;
    QHash<QString, LiveActivity> last_;
    QSet<QString> working_;
    QHash<QString, QString> restedOn_;
};

} // namespace vetra
