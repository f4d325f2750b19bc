#pragma once

#include "VetraCore/Setup/SetupRows.h"
#include "VetraCore/Shortcuts/ShortcutTypes.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vetra {

class AppShortcuts;
class ClipboardWatcher;
class CodexUsageService;
class Permissions;
class SetupModel;
class SetupNav;
class TileContext;
class TileRegistry;
class UsageService;
class WellbeingService;

// Records the next key combination typed into the app's own windows and saves it as a
// shortcut. While it records every global key of the app is let go, so the keys being typed
// reach it; a combination the desktop keeps for itself, one another shortcut holds or one
// another program has grabbed is refused with its sentence and the recording goes on.
// Recording ends on an accepted press, Escape, Backspace or Delete (switching the shortcut
// off), a second toggle, the page going, or 20 seconds after it began. Main thread.
class ShortcutRecorder : public QObject {
    Q_OBJECT
public:
    explicit ShortcutRecorder(AppShortcuts& keys, QObject* parent = nullptr);
    ~ShortcutRecorder() override;

    const std::optional<ShortcutId>& recording() const { return recording_; }
    const std::optional<QString>& problem() const { return problem_; }
    void toggle(ShortcutId id);
    void stop();

    // Whether the desktop would let Pindle grab the keys now (no other program holds them):
    // a trial grab on the X server by default; true where no X display can be asked.
    std::function<bool(const QString& accelerator)> grabbable;
    // How long a recording may last.
    int limitMs = 20000;
    bool limitArmed() const { return limit_.isActive(); }

    // One key press while recording; whether it was consumed.
    bool press(quint32 keysym, Qt::KeyboardModifiers modifiers);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save(ShortcutId id, const QString& accelerator);
    void setProblem(const std::optional<QString>& problem);

    AppShortcuts& keys_;
    std::optional<ShortcutId> recording_;
    std::optional<QString> problem_;
    QTimer limit_;
    bool filtering_ = false;
    QPointer<QWidget> grabber_;
};

// The bodies of the setup home's pages, each built afresh when its page is shown.
namespace SetupPageViews {

QWidget* general(SetupModel& model, QWidget* parent);
QWidget* permissions(Permissions& permissions, QWidget* parent);
QWidget* workspace(TileRegistry& registry, TileContext& ctx, QWidget* parent);
QWidget* notch(SetupModel& model, QWidget* parent);
QWidget* wellbeing(WellbeingService& service, QWidget* parent);
QWidget* shortcuts(AppShortcuts& keys, ShortcutRecorder& recorder, QWidget* parent);
// Shortcut rows for some of the shortcuts, as the Shortcuts page draws them (the same recorder
// and clash check), for the welcome's keys step; the recording stops when they go.
QWidget* shortcutRows(const QList<ShortcutId>& ids, AppShortcuts& keys, ShortcutRecorder& recorder, QWidget* parent);
QWidget* clipboard(std::function<void()> change, ClipboardWatcher& clip, QWidget* parent);
QWidget* truth(std::function<void(const QString&)> jump, SetupModel& model, QWidget* parent);
QWidget* group(Setup::GroupId group, SetupNav& nav, SetupModel& model, QWidget* parent);
// The Claude and Codex usage cards of the Agents page.
QWidget* usage(UsageService& claude, CodexUsageService& codex, QWidget* parent);

// A part of a page that is built from what it shows and built again, once per turn of the
// event loop, whenever one of its sources says it changed (a control never deletes itself
// while it is being pressed).
class Rebuilt : public QWidget {
    Q_OBJECT
public:
    // With `later`, the first build waits for the next turn too: a part below the first
    // screen of a page does not hold up the page's first frame.
    explicit Rebuilt(std::function<void(QWidget* into)> build, QWidget* parent = nullptr, bool later = false);
    // Builds again on the next turn; several calls in one turn build once.
    void refresh();
    // Builds again now.
    void rebuild();
    int builds() const { return builds_; }

private:
    std::function<void(QWidget*)> build_;
    QPointer<QWidget> content_;
    bool queued_ = false;
    int builds_ = 0;
};

} // namespace SetupPageViews
} // namespace vetra
