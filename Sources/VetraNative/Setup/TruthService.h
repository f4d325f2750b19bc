#pragma once

#include "VetraNative/Setup/SetupModel.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vetra {

// What is real right now: the capability report as the setup screens and the settings tile
// show it. Main thread only; nothing is cached, every call reads its sources again.
namespace TruthService {

// One capability of the report as the report service rates it. Kinds and states are their
// text forms ("connection", "card", "url", "retry"; "live", "demo", "not_set_up").
struct Capability {
    struct Fix {
        QString label;
        QString kind;
        QString target;
        bool operator==(const Fix&) const = default;
    };
    QString id;
    QString name;
    QString state;
    QString detail;
    std::optional<QString> need;
    std::optional<Fix> fix;
    bool operator==(const Capability&) const = default;
};

struct Report {
    QList<Capability> rows;
    QString summary;
    double generatedAt = 0;
    QStringList degraded;
    bool operator==(const Report&) const = default;
};

// The number of live agent sessions; the application sets it at launch (0 until then).
extern std::function<qint64()> liveSessions;
// The report's own service (its inputs and ratings) is not in this build yet: the seam gives
// a report with no rows, which the screens show as "Could not read".
extern std::function<QCoro::Task<Report>()> reportSeam;

QCoro::Task<Report> report();
// The report as setup rows: states and fix kinds by their text, "retry" becoming "sync"; an
// unknown state reads "not_set_up" and an unknown fix kind "card". The report time is dropped.
SetupTruth toSetupTruth(const Report& report);
QCoro::Task<SetupTruth> setupTruth();

} // namespace TruthService
} // namespace vetra
