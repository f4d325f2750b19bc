#pragma once

#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraCore/Setup/SetupFlow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace vetra {

class ApproveSetup;
class AudioAccess;
class FlowPermissions;
class FlowState;
class SetupMascot;
class SetupModel;

// The welcome flow's window content: one step at a time on a card with the mascot perched
// on its top edge. The card waits invisible and 10 points low until the flow arrives, eases
// in, fades each new step in from 12 points below, and at the finale fades out while the
// mascot shrinks and flies up towards the notch. It keeps no state of its own: everything
// comes from the flow, the setup model and the permissions model, and it is rebuilt when
// they change.
class SetupFlow : public QWidget {
    Q_OBJECT
public:
    SetupFlow(FlowState& flow, SetupModel& m, ApproveSetup& approve, QWidget* parent = nullptr);

    // The ready step's heading and lede for the number of live entries (before "Music bars").
    static QString readyHeading(const Setup::FlowStep& step, qsizetype live);
    // `tested`: rows whose test answered; `added`: what was only added (an approval hook
    // written, a permission allowed).
    static QString readyLede(const Setup::FlowStep& step, qsizetype tested, qsizetype added);
    // The live entries of the ready step's recap, "Music bars" added when system audio works.
    // The ready step's privacy line: where keys are kept on this run.
    static QString readyPrivacyLine(bool keyring);
    static QString readyPrivacyLine(Setup::KeyPlace place);
    // What the last page lists as live: the rows that work, the music bars, and each agent
    // whose approvals now come to the notch (`approvals`, named as the user reads them).
    static QStringList readyLive(const Setup::Recap& recap, bool musicBars, const QStringList& approvals = {});

    QWidget* card() const { return card_; }
    SetupMascot* mascot() const { return mascot_; }
    // What the flow draws now, in its own coordinates, for a window cut to it: the card's
    // ground and, unless it perches in a window of its own, the mascot's outline; each pixel
    // covered by at least `coverage` of 255; with `shadow`, the room round the card its own
    // shadow takes (for a see-through window, where that shadow blends with what lies below).
    QRegion drawn(int coverage, bool shadow = false) const;
    // Told each time what it draws moves or changes.
    std::function<void()> onDrawn;
    // A window of its own for the mascot, where it stands out above the card (null: the
    // mascot is the flow's own child again). With a compositor the flow's window is only as
    // large as the card, so the compositor's shadow falls around the card and not around the
    // clear room beside the mascot; the perch, cut to the mascot, takes it instead.
    void setPerch(QWidget* perch);
    // Places the mascot's perch again after the flow's window moved.
    void followWindow();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    void refreshFooter();
    void place();
    QWidget* screen(const Setup::FlowStep& step);
    QWidget* hello(const Setup::FlowStep& step);
    QWidget* connect(const Setup::FlowStep& step);
    QWidget* ready(const Setup::FlowStep& step);
    QWidget* rows(const Setup::FlowStep& step);
    void fillFooter();

    FlowState& flow_;
    SetupModel& m_;
    ApproveSetup& approve_;
    AudioAccess* audio_ = nullptr; // follows the flow's permissions model
    QWidget* card_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> footer_;
    // The permissions step's lede and rows, which say where keys go as the keyring last told.
    QPointer<QLabel> keysLede_;
    QPointer<FlowPermissions> permissionRows_;
    void sayWhereKeysGo();
    SetupMascot* mascot_ = nullptr;
    QPointer<QWidget> perch_;
    // Where the mascot stands now, in the flow's coordinates, and whether it shows.
    QPoint mascotAt_;
    bool mascotShown_ = false;
    void placeMascot();
    QGraphicsOpacityEffect* fade_ = nullptr;
    double cardShown_ = 0; // how far the card has faded in
    QGraphicsOpacityEffect* contentFade_ = nullptr;
    QVariantAnimation* enter_ = nullptr;  // arrival and finale: 0 waiting, 1 arrived, 2 gone
    QVariantAnimation* stepIn_ = nullptr; // the new step's rise, 0 to 1
    double phase_ = 0;
    double rise_ = 1;
    // The card's top room kept for the mascot, above the scrolled part.
    double reserve_ = 0;
    // The card's top now, and where a new step's card glides from.
    double top_ = 80;
    double topFrom_ = 80;
    // How far the tall mascot stands above the card's top edge.
    static constexpr double mascotAbove = 58;
    Setup::FlowStepId shown_;
    bool builtOnce_ = false;
};

} // namespace vetra
