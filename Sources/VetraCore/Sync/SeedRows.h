#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// Rows that must never count as the user's own: the web dashboard's six demonstration rows
// and the rows end-to-end sync tests leave ("SYNC E2E ...").
namespace SeedRows {

struct Row {
    QString title;
    QString source;
    QString note;
};

const QList<Row>& webSeedRows();
bool isWebSeedRow(const std::optional<QString>& title, const std::optional<QString>& source,
                  const std::optional<QString>& note);
bool isSyncTestRow(const std::optional<QString>& title);
bool isLeakedRow(const std::optional<QString>& title, const std::optional<QString>& source,
                 const std::optional<QString>& note);
bool isLeakedRow(const JSONObject& record);

} // namespace SeedRows

} // namespace vetra
