#pragma once

#include "VetraCore/Calls/CallShow.h"
#include "VetraCore/Music/MediaShow.h"
#include "VetraCore/Notch/Desktops.h"
#include "VetraCore/Notch/MotionSettings.h"
#include "VetraCore/Notch/PillPlacement.h"
#include "VetraNative/Setup/Services/SetupScheduler.h"
#include "VetraNative/Setup/SetupPageViews.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

#include <functional>

namespace vetra {

class AudioAccess;

class SetupModel;

// The settings of the "Pill and music" page, read once when the page is built.
struct NotchPageState {
    bool dances = true;
    MediaShow show;
    CallShow calls;
    bool peeks = true;
    bool clock = true;
    NotchStyle style = NotchStyle::alwaysOn;
    bool overFullscreen = true;
    bool whileSharing = true;
    PillPlacement placement;
    PillWidth width = PillWidth::standard;
    MotionSettings motion;
    DesktopChoice desktops;
    bool operator==(const NotchPageState&) const = default;

    static NotchPageState read();
    // Writes each setting that differs from `before` and tells the running notch, the clock,
    // the calls, or the now-playing service of the run that `setup` holds, about it at once;
    // the change's preview is asked through `setup`'s shell requests (none without `setup`).
    void apply(const NotchPageState& before, const SetupModel* setup = nullptr) const;
};

// The "Pill and music" page: each change is stored at once and reaches the running pill, and
// the run's services that `model` holds.
class NotchPage : public QWidget {
    Q_OBJECT
public:
    explicit NotchPage(SetupModel& model, QWidget* parent = nullptr);
    const NotchPageState& state() const { return state_; }
    // One edit of the page's settings, as a control makes it.
    void change(const std::function<void(NotchPageState&)>& edit);

private:
    using Edit = std::function<void(std::function<void(NotchPageState&)>)>;
    // The first screen's cards (`top`), or the ones below them.
    void build(QWidget* into, bool top);
    void buildRest(QWidget* into, QVBoxLayout* v, bool mascot, const Edit& edit);

    QPointer<SetupModel> model_;
    // The music bars' permission, as the model's permissions read it.
    QPointer<AudioAccess> audio_;
    NotchPageState state_;
    SetupPageViews::Rebuilt* top_;
    SetupPageViews::Rebuilt* rest_;
};

// How often the time-check peek comes and between which hours, as the run's scheduler that
// `model` holds keeps it. Disabled, with the defaults, without a scheduler.
class TimeCheckRow : public QWidget {
    Q_OBJECT
public:
    explicit TimeCheckRow(SetupModel& model, QWidget* parent = nullptr);
    const SetupTimeCheck& policy() const { return policy_; }
    void set(const SetupTimeCheck& policy);

private:
    void build();
    QPointer<SetupModel> model_;
    SetupTimeCheck policy_;
};

QWidget* motionCard(const MotionSettings& motion, std::function<void(const MotionSettings&)> set, QWidget* parent);
QWidget* desktopsCard(bool overFullscreen, const QList<Desktops::Display>& displays, const std::optional<QString>& notchDisplay,
                      const DesktopChoice& choice, std::function<void(const DesktopChoice&)> set, QWidget* parent);

} // namespace vetra
