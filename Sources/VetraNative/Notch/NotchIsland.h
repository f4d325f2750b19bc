#pragma once

#include "VetraCore/Notch/Moments.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraNative/Notch/IslandView.h"

#include <functional>
#include <QPointer>

namespace vetra {

class NotchPanel;

// What the notch controller drives on the island: its mode, its peek chip and ask card, its
// mood and contents. The controller speaks only to this, so its rules run against a stand-in
// island in tests; the app uses IslandViewIsland below. Main thread only.
class NotchIsland {
public:
    virtual ~NotchIsland() = default;

    virtual IslandMode mode() const = 0;
    virtual void to(IslandMode mode, bool instant) = 0;
    virtual void setPeek(const IslandView::PeekLine& line) = 0;
    // An ask card's answer row is up.
    virtual bool asking() const = 0;
    // Stops a hold in progress and withdraws the answer row.
    virtual void clearAsk() = 0;
    // The card's buttons: the answer (true for the first button) and the third button.
    virtual void setAnswerHooks(std::function<void(bool)> answer, std::function<void()> more) = 0;
    virtual void setMood(Mood mood) = 0;
    virtual void setSessions(const QList<LiveSession>& sessions) = 0;
    // The collapsed pill rests as a bare strip.
    virtual bool restBare() const = 0;
    // The pill tucked out of the way (its rest drawn in the tucked shape); `armed` while a
    // hiding reason holds, so the island watches the pointer that may bring it back.
    virtual void setTucked(bool tucked, bool armed) = 0;
    // A picture of the open panel for the closing morph.
    virtual void takePanelShot() = 0;
    // A bubble drag holds the pill's hover effects.
    virtual bool bubbleDragging() const = 0;
    // The depth of the island's outline in a mode; 0 when unknown.
    virtual double outlineHeight(IslandMode) const { return 0; }

    // ---- wing icons, music and bubbles
    // The peek line of a wing icon; none when the item is gone.
    virtual std::optional<IslandView::PeekLine> iconLine(const WingIcon&) const { return std::nullopt; }
    // Shows the now-playing card in the chip.
    virtual void setMusicPeek(const MusicCard&) {}
    // The live line the pill shows now: its kind and id.
    virtual std::optional<WingIcons::LiveRef> liveRef() const { return std::nullopt; }
    // The bubble beside the capped pill, and the session its agents bubble shows in front.
    virtual std::optional<PillFit::Bubble> bubble() const { return std::nullopt; }
    virtual std::optional<QString> bubbleSession() const { return std::nullopt; }
    // The shown faces' session ids, waiting ones first.
    virtual QStringList petRank() const { return {}; }
    // The shelf: its card in the peek (a drop target or the held files), whether the peek
    // shows that card now, and the held count the pill's badge shows.
    virtual void setShelfPeek(const IslandShelfCard::Look&, const QList<ShelfPeekFile>&, std::optional<int>, bool) {}
    virtual bool shelfPeek() const { return false; }
    virtual void setShelfHeld(int) {}
    // ---- the wing mascot's moments player (nothing when the island has none)
    virtual void momentsMood(Mood) {}
    virtual void momentsEvent(MomentEvent) {}
    // Every live session, hidden ones too: the mascot reacts to all agents' turns.
    virtual void momentsAgents(const QList<LiveSession>&) {}
    // A settings preview's sample contents instead of the real ones; none shows the real ones.
    virtual void setDemo(const std::optional<PillPreview::Demo>&) {}
    // A bubble shows beside the collapsed pill.
    bool bubbleOn() const { return bubble().has_value(); }
};

// The app's island: the island view inside the notch window. In every frame the window's
// outline is the one the island draws in it, a morph's frames included, so beside the island
// the screen shows what lies beneath and clicks reach it; at rest it is the mode's shape. The
// same holds when the rest itself changes shape (a wing grows, the pill tucks away or comes
// back); the tucked rest has no depth, so the window keeps its place but shows nothing and
// takes no clicks.
class IslandViewIsland : public NotchIsland {
public:
    IslandViewIsland(IslandView* view, NotchPanel* panel);
    ~IslandViewIsland() override;
    IslandViewIsland(const IslandViewIsland&) = delete;
    IslandViewIsland& operator=(const IslandViewIsland&) = delete;

    IslandView* view() const { return view_; }

    IslandMode mode() const override;
    void to(IslandMode mode, bool instant) override;
    void setPeek(const IslandView::PeekLine& line) override;
    bool asking() const override;
    void clearAsk() override;
    void setAnswerHooks(std::function<void(bool)> answer, std::function<void()> more) override;
    void setMood(Mood mood) override;
    void setSessions(const QList<LiveSession>& sessions) override;
    bool restBare() const override;
    void setTucked(bool tucked, bool armed) override;
    void takePanelShot() override;
    bool bubbleDragging() const override;
    double outlineHeight(IslandMode mode) const override;
    std::optional<IslandView::PeekLine> iconLine(const WingIcon& icon) const override;
    void setMusicPeek(const MusicCard& card) override;
    std::optional<WingIcons::LiveRef> liveRef() const override;
    std::optional<PillFit::Bubble> bubble() const override;
    std::optional<QString> bubbleSession() const override;
    QStringList petRank() const override;
    void setShelfPeek(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files, std::optional<int> selected,
                      bool summoned) override;
    bool shelfPeek() const override;
    void setShelfHeld(int count) override;
    void momentsMood(Mood mood) override;
    void momentsEvent(MomentEvent event) override;
    void momentsAgents(const QList<LiveSession>& sessions) override;
    void setDemo(const std::optional<PillPreview::Demo>& demo) override;

private:
    void outline(IslandMode mode);

    QPointer<IslandView> view_;
    QPointer<NotchPanel> panel_;
};

} // namespace vetra
