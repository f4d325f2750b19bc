#pragma once

#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Setup/SetupRows.h"
#include "VetraCore/Shortcuts/ShortcutTypes.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Panel/Kit/SetupKit.h"

#include <QWidget>

class QLabel;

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
    // The lines an agent row draws of its sentence at its width now: whole words, two lines
    // at most, cut at the end only when even two do not hold it.
    QStringList shownDetail(Setup::RowId row) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    SetupModel& m_;
    ApproveSetup& approve_;
    QList<std::pair<Setup::RowId, QWidget*>> details_;
};

class AudioAccess;

// The music step's body: the bars badge, "System Audio Recording" with a sentence on what the
// permission state means, and the state as a pill. It reads the permission again each time
// it is shown and never asks for it (the step's button does that).
class FlowMusic : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString label;
        SetupKit::Tone tone;
        QString sentence;
        bool operator==(const Look&) const = default;
    };
    explicit FlowMusic(AudioAccess& audio, QWidget* parent = nullptr);
    static Look look(AudioPermissionState state);
    // The bars' colour: white in black and white (the mono style or a monochrome skin),
    // else the music bars' visor.
    static QColor barColour();
    static const QList<double>& barHeights();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    AudioAccess& audio_;
    QLabel* sentence_;
    TagPill* pill_;
};

// The keyboard-shortcut step's body: the four global shortcuts as the Shortcuts page's rows,
// whose keys a click records over the setup model's recorder, with the page's clash check.
// A recording ends when the step goes or is hidden.
class FlowKeys : public QWidget {
    Q_OBJECT
public:
    explicit FlowKeys(SetupModel& m, QWidget* parent = nullptr);
    static const QList<ShortcutId>& shown();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    SetupModel& m_;
};

} // namespace vetra
