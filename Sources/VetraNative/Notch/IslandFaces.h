#pragma once

#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Panel/Mood.h"
#include "VetraCore/Sessions/LiveSession.h"
#include "VetraNative/Layers/TextLayer.h"
#include "VetraNative/Notch/IslandPlace.h"
#include "VetraNative/Sessions/NotchHideStore.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace vetra {

class Atlas;

// The wing's faces: one face layer per shown session in the pets layer, keyed and named by
// session id (a mascot on the session colour's "sibling-<colour>-pill" set in the mood of its
// activity, or a plain pet under the professional look), and the "+N" label of the
// candidates that found no place. Faces are reused across lists (a new colour redraws the
// same layer), arrive with a fade and a scale spring, and leave with a fade after which the
// layer drops out of the tree; a session the user hid flies into the housing.
//
// A face may ride in the bubble: there it is the bubble's to place, and `home` takes it back.
class IslandFaces {
public:
    explicit IslandFaces(const LayerPtr& pets);
    // The sessions the user hid from the notch, whose faces fly into the housing as they
    // leave; without a store none does.
    void setHides(NotchHideStore* hides) { hides_ = hides; }
    NotchHideStore* hides() const { return hides_.data(); }

    // Where the wing has room for faces now, and how they look.
    struct Room {
        bool wide = true;
        int faceSlots = 0;      // the wide pill's face slots
        bool mascots = true;    // mascot faces (else plain pets)
        Atlas* atlas = nullptr; // the sets the mascots draw from (the app's when none)
        double middle = 0;      // the pill's middle, where a hidden session flies
        double cutout = 0;      // the housing's width around it
    };
    struct Shown {
        bool raising = false;   // a session turned waiting or finished since the last list
        bool hadFaces = false;  // faces showed before this list
    };
    // Keeps the busy sessions (at most five), ranks the waiting ones first and gives each
    // shown one its face.
    Shown show(const QList<LiveSession>& sessions, const Room& room);
    // Every face goes at once (the look changed: the faces are drawn anew).
    void clear();
    // Lays the faces and the label out: the wide pill's face slots, or the capped fit's wing
    // (which also says what the label counts).
    void layout(const IslandPlace& place);
    // The label counts `count` faces that found no place (none below 1).
    void paintMore(int count);

    // The shown sessions, the shown ids in pill order, the candidate ids with the waiting
    // ones first, the waiting ids and the candidates that found no place.
    const QList<LiveSession>& sessions() const { return sessions_; }
    const QHash<QString, LayerPtr>& pets() const { return pets_; }
    const QStringList& order() const { return order_; }
    const QStringList& rank() const { return rank_; }
    const QSet<QString>& waiting() const { return waiting_; }
    int more() const { return more_; }
    const std::shared_ptr<TextLayer>& moreLabel() const { return moreLabel_; }
    // The "+N" label shows in the wing.
    bool moreShown() const;
    // A point (view space) on the "+N" label, with a little slack around it.
    bool moreHit(const QPointF& point) const;
    // The faces showing in the wing as wing icons.
    QList<WingIconSpan> spans() const;

    LayerPtr face(const QString& id) const { return pets_.value(id); }
    // A face back from the bubble (`unhide`: shown again, as the wide width wants them).
    void home(const LayerPtr& face, bool unhide = false);
    void homeAll();
    // The faces and label showing in the wing, and every glyph a swap may have faded.
    QList<LayerPtr> wingGlyphs() const;
    QList<LayerPtr> glyphs() const;

    // A face's side in points for the current pill depth.
    static double petSize();
    // The face mood that tells a session's activity.
    static Mood petMood(const LiveSession& session);

private:
    void retire(const LayerPtr& pet, const Room& room);
    void enter(const LayerPtr& pet);
    void layoutWide(const IslandPlace& place);
    void layoutCapped(const IslandPlace& place);
    void placePet(const LayerPtr& pet, double x, const IslandPlace& place);
    double moreWidth(double empty) const;

    LayerPtr host_;
    QPointer<NotchHideStore> hides_;
    std::shared_ptr<TextLayer> moreLabel_;
    QHash<QString, LayerPtr> pets_;
    QStringList order_, rank_;
    QSet<QString> waiting_;
    int more_ = 0;
    QHash<QString, LiveActivity> lastActivity_;
    QList<LiveSession> sessions_;
};

} // namespace vetra
