#include "VetraNative/Setup/SetupRowActions.h"

#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Setup/SetupRules.h"
#include "VetraNative/Connections/ConnectionsHub.h"

#include <QPointer>

namespace vetra::SetupRowActions {

std::optional<Primary> primary(Setup::RowId row, SetupModel& model) {
    std::optional<ConnectionId> id;
    if (row == Setup::RowId::claude_code) id = ConnectionId::claude_code;
    if (row == Setup::RowId::codex) id = ConnectionId::codex;
    if (row == Setup::RowId::grok_cli) id = ConnectionId::grok_cli;
    if (!id) return std::nullopt;
    QPointer<SetupModel> m(&model);
    const ConnectionId which = *id;
    return Primary{QStringLiteral("Find it"), QStringLiteral("Looking"),
                   [m, which]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                       const TestResult r = co_await ConnectionsHub::shared().test(which);
                       // A test alone is not announced by the hub; the row reads its new state here.
                       if (m) m->reloadConnections();
                       co_return SetupModel::Result{r.ok, r.message, false};
                   }};
}

void run(Setup::RowId row, const Primary& primary, SetupModel& model) {
    model.act(Setup::rawValue(row), primary.working, primary.run);
}

QString title(Setup::RowId row, const SetupModel& model) {
    return Setup::rowName(row, Setup::State{model.connections(), model.facts()});
}

} // namespace vetra::SetupRowActions
