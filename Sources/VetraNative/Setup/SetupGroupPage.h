#pragma once

#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Connections/Connections.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Setup/SetupRows.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupPageViews.h"

#include <QAbstractButton>
#include <QMap>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vetra {

class ApproveSetup;
class PindleToggle;
class ResultLine;
class TagPill;
class VetraStore;

// The editable form of one connection: per field its label, a control by the field's kind
// and its help line. Typed text is a draft in the setup model's memory until the row is
// saved; a secret field starts empty and says only the masked value that is saved.
class Fields : public QWidget {
    Q_OBJECT
public:
    // `pick` names the fields with a "Choose" button and what the picker chooses for them.
    Fields(const ConnectionView& row, QMap<QString, QString> pick, SetupModel& model, QWidget* parent = nullptr);
    // The text a field shows: its draft, else the stored value (never a secret's).
    QString text(const ConnectionField& field) const;

private:
    QWidget* control(const ConnectionField& field, const QString& pick, QWidget* parent);
    QString draftKey(const QString& field) const;
    void save();

    ConnectionView row_;
    SetupModel& model_;
};

// One line of the calendar row: the desktop calendar service's answer for a kind
// ("calendar" or "reminders") and the one step that helps when it is not working.
class PermissionLine : public QWidget {
    Q_OBJECT
public:
    PermissionLine(const QString& kind, SetupModel& model, QWidget* parent = nullptr);
    bool allowed() const { return allowed_; }
    const QString& line() const { return line_; }
    QWidget* action() const { return action_; }

private:
    bool allowed_ = false;
    QString line_;
    QWidget* action_ = nullptr;
};

// The Alexa row's content: why Echo devices come through Home Assistant, and what was found
// or the steps to get there.
class AlexaSteps : public QWidget {
    Q_OBJECT
public:
    explicit AlexaSteps(SetupModel& model, QWidget* parent = nullptr);
};

// The demo inbox switch of the Google row: 25 sample mails in place of Gmail. It starts where
// the store's "mailDemoInbox" stands and writes each change of its own position there.
class DemoInboxSwitch : public QWidget {
    Q_OBJECT
public:
    DemoInboxSwitch(VetraStore& store, QWidget* parent = nullptr);
    bool on() const { return on_; }
    PindleToggle* toggle() const { return switch_; }

private:
    bool on_ = false;
    PindleToggle* switch_ = nullptr;
};
// The demo home switch of the Home Assistant row: sample devices in the Home card while no hub
// is set up, on or off at once, with or without a hub's address. Nothing outside a run, which
// has no home service.
QWidget* demoHomeSwitch(SetupModel& model, QWidget* parent);

// What an open row shows: its fields, help and links, and on the setup home its primary
// button and its last result.
class RowPanel : public QWidget {
    Q_OBJECT
public:
    RowPanel(Setup::RowId id, bool home, SetupModel& model, QWidget* parent = nullptr);
    QString primaryLabel() const;

private:
    void extras(QVBoxLayout* v, QWidget* body);
    void relabel();

    Setup::RowId id_;
    SetupModel& model_;
    QPointer<QAbstractButton> primary_;
};

// One connection row of a group page: mark, title and state, what it unlocks, Test and the
// button that opens its panel in place; under an open row its facts, panel and Disconnect.
// It keeps no state of its own: the model and the window's navigation say what it shows,
// and it is built again only when that changes (typing a draft does not).
class HomeRow : public QWidget {
    Q_OBJECT
public:
    HomeRow(Setup::RowId id, SetupNav& nav, SetupModel& model, QWidget* parent = nullptr);
    int builds() const { return builds_; }

    struct Shown {
        Setup::RowStatus status;
        bool open = false;
        bool busy = false;
        std::optional<SetupModel::Result> result;
        std::optional<ConnectionView> view;
        std::optional<Setup::Facts> facts;
        bool listening = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;

private:
    void refresh();
    void rebuild();

    Setup::RowId id_;
    SetupNav& nav_;
    SetupModel& model_;
    Shown last_;
    bool queued_ = false;
    int builds_ = 0;
    // The control the keys were on (a field typed in, the button pressed) goes with the old
    // content; its counterpart in the new one takes them, so they neither go nowhere nor to
    // the page's first control when a keyring's prompt over the window closes. A button
    // drawn off while what it pressed runs (Test, Save and test) leaves them with the row,
    // which hands them back to it once it is on again.
    KitKeyboard::Handover keys_;
};

// The approval-hook row of one agent tool: a switch that adds or removes the hook (read back
// from the agent's settings file), or "Settings unreadable" when that file cannot be edited
// safely, and the outcome of the last change.
class ApproveRow : public QWidget {
    Q_OBJECT
public:
    ApproveRow(ApproveWire::Agent agent, ApproveSetup& approve, QWidget* parent = nullptr);

private:
    void sync();

    ApproveWire::Agent agent_;
    ApproveSetup& approve_;
    PindleToggle* toggle_;
    TagPill* unreadable_;
    ResultLine* result_;
};

// An agent tool that is followed by reading its files only.
struct WatchedAgent {
    AgentKind agent;
    QString reads;
    QString binary;
    static const QList<WatchedAgent>& all();
    // Where the tool was found on this computer ("~" for the home folder), or nothing.
    std::optional<QString> found() const;
};

class WatchedRow : public QWidget {
    Q_OBJECT
public:
    explicit WatchedRow(const WatchedAgent& watched, QWidget* parent = nullptr);
};

} // namespace vetra
