#pragma once

#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Setup/SetupRows.h"

#include <QWidget>

namespace vetra {

class ApproveSetup;
class SetupModel;

// The coding-agent step's body: one line per agent tool (claude_code, codex, grok_cli) with
// its state, then the notch approvals per agent (Claude Code, Codex) as switches that add or
// remove the approval hook through ApproveSetup. Redraws when the setup model or the hook
// states change.
class FlowAgents : public QWidget {
    Q_OBJECT
public:
    FlowAgents(SetupModel& m, ApproveSetup& approve, QWidget* parent = nullptr);

    static const QList<Setup::RowId>& agentRows();
    static const QList<ApproveWire::Agent>& approvalAgents();
    // The line under an agent row: the last action's sentence, else a hint for a tool not
    // found yet, else the status's sentence.
    static QString detailLine(Setup::RowId row, const SetupModel& m);

protected:
    void showEvent(QShowEvent* e) override;

private:
    SetupModel& m_;
    ApproveSetup& approve_;
};

// The keyboard-shortcut step's body: the four global shortcuts with their keys.
class FlowKeys : public QWidget {
    Q_OBJECT
public:
    explicit FlowKeys(QWidget* parent = nullptr);
};

} // namespace vetra
