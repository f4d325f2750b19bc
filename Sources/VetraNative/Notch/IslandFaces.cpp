#include "VetraNative/Notch/IslandFaces.h"

#include "VetraCore/Presence/PresenceWords.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Mascot/PlainPet.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Sessions/NotchHideStore.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>

namespace vetra {

namespace {

// The wing shows at most this many sessions, whatever the number of running agents.
constexpr int maxCandidates = 5;
constexpr double petGap = 4;

QString petSet(const LiveSession& session) {
    return QStringLiteral("sibling-") + SessionColors::name(session.color) + QStringLiteral("-pill");
}

QFont moreFont() { return Theme::font(Theme::Face::text, 13, 500); }

} // namespace

IslandFaces::IslandFaces(const LayerPtr& pets) : host_(pets) {
    moreLabel_ = TextLayer::create();
    moreLabel_->setName("more");
    moreLabel_->setOpacity(0);
    host_->addSublayer(moreLabel_);
}

double IslandFaces::petSize() { return IslandPlace::faceSize(); }

Mood IslandFaces::petMood(const LiveSession& session) {
    switch (session.activity) {
    case LiveActivity::idle:
    case LiveActivity::asleep:
        return Mood::sleepy;
    case LiveActivity::thinking:
        return Mood::thinking;
    case LiveActivity::tool: {
        static const QStringList writers{"Edit", "Write", "MultiEdit", "NotebookEdit"};
        const QString tool = session.tool.value_or(QString());
        return tool.isEmpty() || writers.contains(tool) ? Mood::working : Mood::tool;
    }
    case LiveActivity::waiting:
        return Mood::waiting;
    case LiveActivity::finished:
        return Mood::done;
    }
    return Mood::idle;
}

IslandFaces::Shown IslandFaces::show(const QList<LiveSession>& sessions, const Room& room) {
    Shown out;
    // A session raises the agents when it turns waiting or finished since the last call.
    for (const LiveSession& s : sessions) {
        const auto was = lastActivity_.constFind(s.id);
        if (was != lastActivity_.constEnd() && *was != s.activity &&
            (s.activity == LiveActivity::waiting || s.activity == LiveActivity::finished)) {
            out.raising = true;
            break;
        }
    }
    QHash<QString, LiveActivity> activity;
    for (const LiveSession& s : sessions)
        if (!activity.contains(s.id)) activity.insert(s.id, s.activity);
    lastActivity_ = activity;
    sessions_ = sessions;

    const QList<LiveSession> candidates = PresenceWords::pillSessions(sessions).mid(0, maxCandidates);
    waiting_.clear();
    QStringList waiting, rest;
    for (const LiveSession& s : candidates) {
        const bool waits = s.activity == LiveActivity::waiting;
        if (waits) waiting_.insert(s.id);
        (waits ? waiting : rest) << s.id;
    }
    rank_ = waiting + rest;

    int seats = room.wide ? room.faceSlots : std::max(int(candidates.size()), 1);
    if (candidates.size() > seats) seats -= 1;
    QSet<QString> chosen;
    for (int i = 0; i < rank_.size() && i < seats; ++i)
        chosen.insert(rank_[i]);
    QList<LiveSession> shown;
    for (const LiveSession& s : candidates)
        if (chosen.contains(s.id)) shown << s;

    QSet<QString> shownIds;
    for (const LiveSession& s : shown)
        shownIds.insert(s.id);
    for (auto it = pets_.begin(); it != pets_.end();) {
        if (shownIds.contains(it.key())) {
            ++it;
            continue;
        }
        retire(it.value(), room);
        it = pets_.erase(it);
    }
    more_ = int(candidates.size() - shown.size());

    for (const LiveSession& s : shown) {
        LayerPtr pet = pets_.value(s.id);
        if (auto face = std::dynamic_pointer_cast<MascotLayer>(pet); face && face->setName() != petSet(s)) {
            // A new colour redraws the same layer from the other set, without an entry.
            face->use(petSet(s));
        }
        if (!pet) {
            if (room.mascots) {
                pet = MascotLayer::create(petSet(s), petSize(), room.atlas);
            } else {
                pet = PlainPet::create(petSize());
            }
            pet->setName(s.id);
            host_->addSublayer(pet);
            pets_.insert(s.id, pet);
            enter(pet);
        }
        if (auto face = std::dynamic_pointer_cast<MascotLayer>(pet)) {
            face->show(petMood(s), true, 0.14);
        } else if (auto plain = std::dynamic_pointer_cast<PlainPet>(pet)) {
            plain->show(s);
        }
    }

    out.hadFaces = !order_.isEmpty();
    order_.clear();
    for (const LiveSession& s : shown)
        order_ << s.id;
    return out;
}

void IslandFaces::clear() {
    for (const LayerPtr& pet : std::as_const(pets_))
        pet->removeFromSuperlayer();
    pets_.clear();
}

void IslandFaces::paintMore(int count) {
    if (count < 1) {
        moreLabel_->setOpacity(0);
        return;
    }
    moreLabel_->setFont(moreFont());
    moreLabel_->setForegroundColor(Theme::pillMuted());
    moreLabel_->setString(QStringLiteral("+") + QString::number(count));
    moreLabel_->setOpacity(1);
}

double IslandFaces::moreWidth(double empty) const {
    if (moreLabel_->string().isEmpty()) return empty;
    return std::ceil(QFontMetricsF(moreLabel_->font()).horizontalAdvance(moreLabel_->string()));
}

bool IslandFaces::moreShown() const { return moreLabel_->opacity() > 0; }

bool IslandFaces::moreHit(const QPointF& point) const {
    return moreLabel_->opacity() > 0 && moreLabel_->superlayer() == host_.get() &&
           moreLabel_->frame().adjusted(-4, -6, 4, 6).contains(point);
}

void IslandFaces::retire(const LayerPtr& pet, const Room& room) {
    Transaction::Scope scope;
    Transaction::setCompletion([weak = std::weak_ptr<Layer>(pet)] {
        if (auto layer = weak.lock()) layer->removeFromSuperlayer();
    });
    const double shown = pet->animation("arrive") || pet->animation("leave") ? IslandMoves::presented(pet, "opacity")
                                                                              : pet->opacity();
    BasicAnimation leave("opacity", shown, 0.0, 0.26);
    pet->addAnimation(leave, "leave");
    pet->setOpacity(0);
    // Sessions the user hid from the notch fly into it.
    if (hides_ && hides_->hides().isHidden(pet->name()) && pet->superlayer() == host_.get() && !IslandMoves::reduced()) {
        const double m = room.middle, c = room.cutout;
        const double x = pet->position().x();
        AnimationGroup absorb;
        absorb.animations = {std::make_shared<BasicAnimation>("position.x", x, x < m ? m - c / 2 : m + c / 2, 0.3),
                             std::make_shared<BasicAnimation>("transform.scale", 1.0, 0.3, 0.3)};
        absorb.duration = 0.3;
        absorb.timingFunction = MediaTimingFunction(0.4, 0, 0.8, 0.6);
        absorb.fillMode = FillMode::Forwards;
        absorb.removedOnCompletion = false;
        pet->addAnimation(absorb, "absorb");
    }
}

void IslandFaces::enter(const LayerPtr& pet) {
    BasicAnimation arrive("opacity", 0.0, 1.0, 0.16);
    arrive.timingFunction = MediaTimingFunction(0.23, 1, 0.32, 1);
    pet->addAnimation(arrive, "arrive");
    if (IslandMoves::reduced()) return;
    SpringAnimation grow("transform.scale", 0.4, 1.0, 0.7, 260, 14);
    pet->addAnimation(grow, "enter");
}

void IslandFaces::placePet(const LayerPtr& pet, double x, const IslandPlace& place) {
    const double g = petSize(), P = NotchLayout::pillHeight(), s = place.scale;
    const double y = place.top() - NotchLayout::snap((P - g) / 2, s) - g;
    const double grow = 0.075 * g;
    pet->setFrame({NotchLayout::snap(x, s) - grow, y - grow, g + 2 * grow, g + 2 * grow});
}

void IslandFaces::layout(const IslandPlace& place) {
    if (place.wide()) {
        layoutWide(place);
    } else {
        layoutCapped(place);
    }
}

void IslandFaces::layoutWide(const IslandPlace& place) {
    const double g = petSize(), P = NotchLayout::pillHeight();
    const int n = int(order_.size());
    const bool label = more_ >= 1;
    const double L = label ? moreWidth(28) + 2 : 0;
    const double W = n * g + std::max(n - 1, 0) * petGap + (label ? L + petGap : 0);
    const double left = place.wideSlots.facesLeft(W);
    const bool facesLeft = !place.facesRight();
    const double x0 = facesLeft && label ? left + L + petGap : left;
    const double labelX = facesLeft ? left : left + n * (g + petGap);
    for (int i = 0; i < n; ++i)
        if (const LayerPtr pet = pets_.value(order_[i])) placePet(pet, x0 + i * (g + petGap), place);
    if (label) moreLabel_->setFrame({labelX, place.top() - (P - 18) / 2 - 18, L, 18});
}

void IslandFaces::layoutCapped(const IslandPlace& place) {
    const double g = petSize(), P = NotchLayout::pillHeight();
    const PillFit& fit = place.fit;
    const QStringList keep = rank_.mid(0, fit.faces);
    QStringList visible;
    if (fit.agents)
        for (const QString& id : order_)
            if (keep.contains(id)) visible << id;
    // A face out in the bubble is the bubble's to show.
    for (auto it = pets_.constBegin(); it != pets_.constEnd(); ++it)
        if (it.value()->superlayer() == host_.get()) it.value()->setHidden(!visible.contains(it.key()));
    if (!fit.agents) {
        moreLabel_->setOpacity(0);
        return;
    }
    paintMore(fit.more);
    const double L = fit.more >= 1 ? moreWidth(16) : 0;
    const int n = int(visible.size());
    const double W = n == 0 ? 0 : n * g + (n - 1) * petGap + (L > 0 ? L + petGap : 0);
    const Shape& pill = place.geometry.pill;
    const double e = NotchLayout::endInset(pill.height);
    double x0, labelX;
    if (*fit.agents == PillPlacement::Side::right) {
        const double start = pill.right - e - W;
        x0 = start;
        labelX = start + n * (g + petGap);
    } else {
        const double start = pill.left + e;
        x0 = L > 0 ? start + L + petGap : start;
        labelX = start;
    }
    for (int i = 0; i < n; ++i)
        placePet(pets_.value(visible[i]), x0 + i * (g + petGap), place);
    if (L > 0) moreLabel_->setFrame({labelX, place.top() - (P - 18) / 2 - 18, L, 18});
}

QList<WingIconSpan> IslandFaces::spans() const {
    QList<WingIconSpan> spans;
    for (const QString& id : order_) {
        const LayerPtr pet = pets_.value(id);
        // A face carried into the bubble is not in the wing.
        if (!pet || pet->superlayer() != host_.get() || pet->hidden()) continue;
        const QRectF f = pet->frame();
        spans << WingIconSpan{WingIcon::agent(id), {f.left() - WingIcons::slop, f.right() + WingIcons::slop}};
    }
    return spans;
}

void IslandFaces::home(const LayerPtr& face, bool unhide) {
    if (unhide) face->setHidden(false);
    if (face->superlayer() != host_.get()) host_->addSublayer(face);
}

void IslandFaces::homeAll() {
    for (const LayerPtr& face : std::as_const(pets_))
        home(face, true);
}

QList<LayerPtr> IslandFaces::wingGlyphs() const {
    QList<LayerPtr> glyphs;
    for (const QString& id : order_)
        if (const LayerPtr face = pets_.value(id); face && face->superlayer() == host_.get() && !face->hidden())
            glyphs << face;
    if (moreLabel_->opacity() > 0) glyphs << moreLabel_;
    return glyphs;
}

QList<LayerPtr> IslandFaces::glyphs() const {
    QList<LayerPtr> glyphs{moreLabel_};
    for (const LayerPtr& face : std::as_const(pets_))
        glyphs << face;
    return glyphs;
}

} // namespace vetra
