#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Presence/PresenceWords.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/PlainPet.h"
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

// Sessions the user hid from the notch fly into it.
bool hiddenFromNotch(const QString& id) { return NotchHideStore::shared().hides().isHidden(id); }

QString petSet(const LiveSession& session) {
    return QStringLiteral("sibling-") + SessionColors::name(session.color) + QStringLiteral("-pill");
}

QFont labelFont() { return Theme::font(Theme::Face::text, 13, 500); }
QFont clockFont() { return Theme::font(Theme::Face::mono, 13, 500); }

} // namespace

double IslandView::petSize() { return std::min(NotchLayout::pillHeight() - 8, 20.0); }

Mood IslandView::petMood(const LiveSession& session) {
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

double IslandView::snapScale() const { return devicePixelRatioF() > 0 ? devicePixelRatioF() : 2; }

void IslandView::showPets(const QList<LiveSession>& sessions) {
    // A session raises the agents when it turns waiting or finished since the last call.
    bool raising = false;
    for (const LiveSession& s : sessions) {
        const auto was = lastActivity_.constFind(s.id);
        if (was != lastActivity_.constEnd() && *was != s.activity &&
            (s.activity == LiveActivity::waiting || s.activity == LiveActivity::finished)) {
            raising = true;
            break;
        }
    }
    QHash<QString, LiveActivity> activity;
    for (const LiveSession& s : sessions)
        if (!activity.contains(s.id)) activity.insert(s.id, s.activity);
    lastActivity_ = activity;
    lastSessions_ = sessions;

    const QList<LiveSession> candidates = PresenceWords::pillSessions(sessions).mid(0, maxCandidates);
    petWaiting_.clear();
    QStringList waiting, rest;
    for (const LiveSession& s : candidates) {
        const bool waits = s.activity == LiveActivity::waiting;
        if (waits) petWaiting_.insert(s.id);
        (waits ? waiting : rest) << s.id;
    }
    petRank_ = waiting + rest;

    const bool wide = widthCap_ == PillWidth::wide;
    int room = wide ? NotchLayout::petSlots(metrics_) : std::max(int(candidates.size()), 1);
    if (candidates.size() > room) room -= 1;
    QSet<QString> chosen;
    for (int i = 0; i < petRank_.size() && i < room; ++i)
        chosen.insert(petRank_[i]);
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
        retire(it.value());
        it = pets_.erase(it);
    }
    petMore_ = int(candidates.size() - shown.size());

    for (const LiveSession& s : shown) {
        LayerPtr pet = pets_.value(s.id);
        if (auto face = std::dynamic_pointer_cast<MascotLayer>(pet); face && face->setName() != petSet(s)) {
            // A new colour redraws the same layer from the other set, without an entry.
            face->use(petSet(s));
        }
        if (!pet) {
            if (mascotShown_) {
                pet = MascotLayer::create(petSet(s), petSize(), petAtlas_);
            } else {
                pet = PlainPet::create(petSize());
            }
            pet->setName(s.id);
            petsLayer_->addSublayer(pet);
            pets_.insert(s.id, pet);
            enter(pet);
        }
        if (auto face = std::dynamic_pointer_cast<MascotLayer>(pet)) {
            face->show(petMood(s), true, 0.14);
        } else if (auto plain = std::dynamic_pointer_cast<PlainPet>(pet)) {
            plain->show(s);
        }
    }

    const bool had = !petOrder_.isEmpty();
    petOrder_.clear();
    for (const LiveSession& s : shown)
        petOrder_ << s.id;
    if (!wide) refit();
    if (had != !petOrder_.isEmpty()) refreshRest();
    if (wide) {
        paintMoreLabel(petMore_);
        layoutPets();
        layoutClock();
    }
    if (raising) raiseItem(PillFit::Bubble::agents);
}

// A kind that asks for attention comes to the front of the bubble stack with a flip.
void IslandView::raiseItem(PillFit::Bubble kind) {
    if (widthCap_ == PillWidth::wide || demo_ || fit_.stack.size() < 2 || !fit_.stack.contains(kind) ||
        fit_.bubble == kind)
        return;
    gather();
    pins_.raise(kind);
    flipStep_ = 1;
    refit();
    flipStep_ = 0;
}

void IslandView::paintMoreLabel(int count) {
    if (count < 1) {
        moreLabel_->setOpacity(0);
        return;
    }
    moreLabel_->setFont(labelFont());
    moreLabel_->setForegroundColor(Theme::pillMuted());
    moreLabel_->setString(QStringLiteral("+") + QString::number(count));
    moreLabel_->setOpacity(1);
}

double IslandView::moreWidth(double empty) const {
    if (moreLabel_->string().isEmpty()) return empty;
    return std::ceil(QFontMetricsF(moreLabel_->font()).horizontalAdvance(moreLabel_->string()));
}

void IslandView::retire(const LayerPtr& pet) {
    Transaction::Scope scope;
    Transaction::setCompletion([weak = std::weak_ptr<Layer>(pet)] {
        if (auto layer = weak.lock()) layer->removeFromSuperlayer();
    });
    const double shown = pet->animation("arrive") || pet->animation("leave") ? presented(pet, "opacity") : pet->opacity();
    BasicAnimation leave("opacity", shown, 0.0, 0.26);
    pet->addAnimation(leave, "leave");
    pet->setOpacity(0);
    if (hiddenFromNotch(pet->name()) && pet->superlayer() == petsLayer_.get() && !reduceMotion()) {
        const double m = (geometry_.pill.left + geometry_.pill.right) / 2, c = metrics_.cutoutWidth;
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

void IslandView::enter(const LayerPtr& pet) {
    BasicAnimation arrive("opacity", 0.0, 1.0, 0.16);
    arrive.timingFunction = MediaTimingFunction(0.23, 1, 0.32, 1);
    pet->addAnimation(arrive, "arrive");
    if (reduceMotion()) return;
    SpringAnimation grow("transform.scale", 0.4, 1.0, 0.7, 260, 14);
    pet->addAnimation(grow, "enter");
}

void IslandView::placePet(const LayerPtr& pet, double x) {
    const double g = petSize(), P = NotchLayout::pillHeight(), s = snapScale();
    const double y = geometry_.height - NotchLayout::snap((P - g) / 2, s) - g;
    const double grow = 0.075 * g;
    pet->setFrame({NotchLayout::snap(x, s) - grow, y - grow, g + 2 * grow, g + 2 * grow});
}

void IslandView::layoutPets() {
    if (widthCap_ != PillWidth::wide) {
        layoutCappedPets();
        return;
    }
    const double g = petSize(), P = NotchLayout::pillHeight();
    const int n = int(petOrder_.size());
    const bool label = petMore_ >= 1;
    const double L = label ? moreWidth(28) + 2 : 0;
    const double W = n * g + std::max(n - 1, 0) * petGap + (label ? L + petGap : 0);
    const double left = wideSlots().facesLeft(W);
    const bool facesLeft = placement_.faces == PillPlacement::Side::left;
    const double x0 = facesLeft && label ? left + L + petGap : left;
    const double labelX = facesLeft ? left : left + n * (g + petGap);
    for (int i = 0; i < n; ++i)
        if (const LayerPtr pet = pets_.value(petOrder_[i])) placePet(pet, x0 + i * (g + petGap));
    if (label) moreLabel_->setFrame({labelX, geometry_.height - (P - 18) / 2 - 18, L, 18});
}

void IslandView::layoutCappedPets() {
    const double g = petSize(), P = NotchLayout::pillHeight();
    const QStringList keep = petRank_.mid(0, fit_.faces);
    QStringList visible;
    if (fit_.agents)
        for (const QString& id : petOrder_)
            if (keep.contains(id)) visible << id;
    // A face out in the bubble is the bubble's to show.
    for (auto it = pets_.constBegin(); it != pets_.constEnd(); ++it)
        if (it.value()->superlayer() == petsLayer_.get()) it.value()->setHidden(!visible.contains(it.key()));
    if (!fit_.agents) {
        moreLabel_->setOpacity(0);
        return;
    }
    paintMoreLabel(fit_.more);
    const double L = fit_.more >= 1 ? moreWidth(16) : 0;
    const int n = int(visible.size());
    const double W = n == 0 ? 0 : n * g + (n - 1) * petGap + (L > 0 ? L + petGap : 0);
    const double e = NotchLayout::endInset(geometry_.pill.height);
    const Shape& pill = geometry_.pill;
    double x0, labelX;
    if (*fit_.agents == PillPlacement::Side::right) {
        const double start = pill.right - e - W;
        x0 = start;
        labelX = start + n * (g + petGap);
    } else {
        const double start = pill.left + e;
        x0 = L > 0 ? start + L + petGap : start;
        labelX = start;
    }
    for (int i = 0; i < n; ++i)
        placePet(pets_.value(visible[i]), x0 + i * (g + petGap));
    if (L > 0) moreLabel_->setFrame({labelX, geometry_.height - (P - 18) / 2 - 18, L, 18});
}

bool IslandView::pillClockLaidOut() const {
    if (!clockText_) return false;
    if (widthCap_ != PillWidth::wide) return fit_.clock;
    return petOrder_.isEmpty() && moreLabel_->opacity() <= 0 && (!live_ || live_->clockBeside);
}

void IslandView::layoutClock() {
    const QFont font = clockFont();
    double w = 0;
    if (clockText_) {
        clockLayer_->setFont(font);
        clockLayer_->setForegroundColor(Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light)
                                                                    : QColor(Qt::white));
        clockLayer_->setString(*clockText_);
        w = std::ceil(QFontMetricsF(font).horizontalAdvance(*clockText_));
    }
    double from, to;
    if (widthCap_ == PillWidth::wide) {
        const Span faces = wideSlots().faces;
        from = faces.lower;
        to = faces.upper;
    } else {
        const double e = NotchLayout::endInset(geometry_.pill.height);
        const Shape& pill = geometry_.pill;
        from = placement_.faces == PillPlacement::Side::right ? pill.right - e - w : pill.left + e;
        to = from + w;
    }
    const QFontMetricsF fm(font);
    const double P = NotchLayout::pillHeight();
    const double y = geometry_.height - NotchLayout::snap(P / 2 - (fm.ascent() - fm.capHeight() / 2), snapScale()) - 18;
    clockLayer_->setFrame({from, y, std::max(to - from, 0.0), 18});
    const double target = pillClockLaidOut() ? 1 : 0;
    if (clockLayer_->opacity() == target) return;
    const double shown = clockLayer_->animation("fade") ? presented(clockLayer_, "opacity") : clockLayer_->opacity();
    BasicAnimation fade("opacity", shown, target, 0.2);
    clockLayer_->addAnimation(fade, "fade");
    clockLayer_->setOpacity(target);
}

std::optional<PillFit> IslandView::makeFit(const std::optional<PillPins>& given) {
    if (widthCap_ == PillWidth::wide) return std::nullopt;
    const double wing = widthCap_ == PillWidth::compact ? 44 : 52;
    const double P = NotchLayout::pillHeight();
    const QString more = QStringLiteral("+") + QString::number(std::max(int(petRank_.size()), 2) - 1);
    const double moreW = std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(more));
    std::optional<double> timer, clock;
    if (live_) timer = liveTextW_;
    const bool ringOnly = live_ && live_->ringOnly();
    if (clockText_ && !(ringOnly && !live_->clockBeside))
        clock = QFontMetricsF(clockFont()).horizontalAdvance(*clockText_);
    const PillLive live = PillLive::make(int(petRank_.size()), !petWaiting_.isEmpty() && !petRank_.isEmpty(),
                                         musicOn_ || musicPeek_, timer, ringOnly, shelfHeld_ > 0, clock);
    // Pins of kinds that are no longer live are dropped (and forgotten, for the view's own).
    QSet<PillFit::Bubble> kinds;
    if (!petRank_.isEmpty()) kinds << PillFit::Bubble::agents;
    if (live.music) kinds << PillFit::Bubble::music;
    if (live_) kinds << PillFit::Bubble::timer;
    PillPins pins = given.value_or(pins_);
    pins.keep(kinds);
    if (!given) pins_ = pins;
    const double e = NotchLayout::endInset(P) + (metrics_.hasNotch ? 2 : 0);
    return PillFit::fit(live, wing, placement_, moreW, e, PillFit::order(live.asking, pins.pinned), pins.front,
                        petSize(), pins.slot);
}

void IslandView::refit() {
    const std::optional<PillFit> proposal = makeFit(std::nullopt);
    if (!proposal) return;
    if (scattered_ && *proposal != fit_) gather();
    fit_ = *proposal;
    if (const double wing = widthCap_ == PillWidth::compact ? 44 : 52; wing != wingW_) {
        wingW_ = wing;
        relayoutGeometry();
    }
    layoutSlots();
    updateBubble();
    // A drag decides the mascot's look itself while it runs.
    if (!bubblePress_) showVetra(vetraWanted());
    updateMoments();
}

void IslandView::layoutSlots() {
    layoutVetra(true);
    layoutMusic();
    layoutBadge();
    if (widthCap_ == PillWidth::wide) {
        layoutPets();
    } else {
        layoutCappedPets();
    }
    layoutClock();
    if (live_ && widthCap_ != PillWidth::wide) placeCappedLive();
}

} // namespace vetra
