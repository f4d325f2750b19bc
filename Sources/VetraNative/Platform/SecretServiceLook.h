#pragma once

#include <QMap>
#include <QString>

#include <atomic>
#include <optional>

namespace vetra {

// What the desktop's Secret Service keeps, asked over the session bus (Qt's connection) with
// no session opened, no key exchanged and nothing unlocked: its items are listed by their
// object paths only, so no keyring asks the user for its password. Any thread; each call waits
// for its answer (`BusWait`), and ends at once, unanswered, once `givenUp` is set.
namespace SecretServiceLook {

struct Look {
    bool kept = false;         // an item with the attributes asked for, locked or not
    bool defaultRead = false;  // whether the default alias was read
    QString defaultCollection; // the collection it names; empty when it names none
};

// The items under `attributes` (matched as the service matches them: each one asked for, any
// others), and where the default alias points. Nothing when the service gave no answer as its
// interface says (none there, an error, a time-out, given up).
std::optional<Look> look(const QMap<QString, QString>& attributes, const std::atomic<bool>* givenUp = nullptr,
                         int timeoutMs = 10000);

} // namespace SecretServiceLook

} // namespace vetra
