#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vetra {

class VetraStore;

// Brings a store file written by an older version of the app up to the current layout.
// Each migration is a pure function from the whole object to a patch; all pending ones are
// folded into one patch and written with one store write.
namespace StoreMigrations {

struct Migration {
    qint64 version = 0;
    // What the migration guarantees once it has run.
    QString name;
    std::function<JSONObject(const JSONObject&)> patch;
};

// "storeVersion": the version of the last migration applied; missing means 0.
QString versionKey();
// The fixed table, in ascending version order.
const QList<Migration>& all();
qint64 latest();

// The stored version: the number under versionKey() with its fraction dropped; 0 when
// missing or not a number. Numbers beyond the 64-bit range are held at its ends.
qint64 version(const JSONObject& object);
// The migrations newer than the stored version, in ascending order.
QList<Migration> pending(const JSONObject& object);
// All pending patches merged (later ones see and win over earlier ones) plus the new
// version; absent when nothing is pending.
std::optional<JSONObject> plan(const JSONObject& object);
// Applies the plan to the store in one write; returns the names applied, in order.
QStringList run(VetraStore& store);

// The migrations themselves, exposed for tests.
JSONObject themeAndLoginItem(const JSONObject& object);
JSONObject welcomeStep(const JSONObject& object);
JSONObject shortcutDefaults(const JSONObject& object);

} // namespace StoreMigrations
} // namespace vetra
