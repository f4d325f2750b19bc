#include "VetraNative/Setup/TruthService.h"

namespace vetra::TruthService {

std::function<qint64()> liveSessions = [] { return qint64(0); };

std::function<QCoro::Task<Report>()> reportSeam = []() -> QCoro::Task<Report> { co_return Report{}; };

QCoro::Task<Report> report() {
    if (!reportSeam) co_return Report{};
    const auto seam = reportSeam; // the running report keeps its own copy of the hook
    Report r = co_await seam();
    co_return r;
}

namespace {

SetupTruth::Row::State stateOf(const QString& text) {
    if (text == u"live") return SetupTruth::Row::State::live;
    if (text == u"demo") return SetupTruth::Row::State::demo;
    return SetupTruth::Row::State::not_set_up;
}

SetupTruth::Row::FixKind fixKindOf(const QString& text) {
    if (text == u"connection") return SetupTruth::Row::FixKind::connection;
    if (text == u"url") return SetupTruth::Row::FixKind::url;
    if (text == u"retry") return SetupTruth::Row::FixKind::sync;
    return SetupTruth::Row::FixKind::card;
}

} // namespace

SetupTruth toSetupTruth(const Report& report) {
    SetupTruth truth;
    truth.summary = report.summary;
    truth.degraded = report.degraded;
    for (const auto& c : report.rows) {
        SetupTruth::Row row;
        row.id = c.id;
        row.name = c.name;
        row.state = stateOf(c.state);
        row.detail = c.detail;
        row.need = c.need;
        if (c.fix) row.fix = SetupTruth::Row::Fix{fixKindOf(c.fix->kind), c.fix->target, c.fix->label};
        truth.rows.append(row);
    }
    return truth;
}

QCoro::Task<SetupTruth> setupTruth() {
    const Report r = co_await report();
    co_return toSetupTruth(r);
}

} // namespace vetra::TruthService
