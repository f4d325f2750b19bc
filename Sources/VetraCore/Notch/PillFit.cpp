#include "VetraCore/Notch/PillFit.h"

#include "VetraCore/Support/EnumQText.h"

#include <algorithm>

namespace vetra {

using Bubble = PillFit::Bubble;
using Side = PillPlacement::Side;

PillLive PillLive::make(int agents, bool asking, bool music, std::optional<double> timerText,
                        bool timerRingOnly, bool shelf, std::optional<double> clock) {
    return {agents, agents > 0 && asking, music, timerText, timerRingOnly, shelf, clock};
}

namespace {
constexpr EnumRow<Bubble> kBubbles[] = {
    {Bubble::agents, "agents"}, {Bubble::music, "music"}, {Bubble::timer, "timer"}};
} // namespace

QString rawValue(Bubble kind) {
    const QString text = rawText(kBubbles, kind);
    return text.isEmpty() ? QStringLiteral("agents") : text;
}

std::optional<Bubble> parseBubble(const QString& raw) { return parseText(kBubbles, raw); }

QList<Bubble> PillFit::order(bool asking, std::optional<Bubble> pinned) {
    QList<Bubble> o = asking ? QList<Bubble>{Bubble::agents, Bubble::music, Bubble::timer}
                             : QList<Bubble>{Bubble::music, Bubble::timer, Bubble::agents};
    if (pinned) {
        o.removeAll(*pinned);
        o.prepend(*pinned);
    }
    return o;
}

Side PillFit::side(Bubble kind, const PillPlacement& placement) {
    switch (kind) {
    case Bubble::agents:
        return placement.faces;
    case Bubble::music:
        return placement.bars;
    case Bubble::timer:
        return placement.vetra();
    }
    return placement.faces;
}

PillFit PillFit::fit(const PillLive& live, double wing, const PillPlacement& placement, double moreWidth,
                     double ends, std::optional<QList<Bubble>> givenOrder, std::optional<Bubble> front,
                     double faceSize, std::optional<Side> slot) {
    const double room = wing - ends;
    bool freeLeft = true, freeRight = true;
    const auto isFree = [&](Side s) { return s == Side::left ? freeLeft : freeRight; };
    const auto take = [&](Side s) {
        if (!isFree(s)) return false;
        (s == Side::left ? freeLeft : freeRight) = false;
        return true;
    };
    const QList<Bubble> order = givenOrder.value_or(PillFit::order(live.asking, std::nullopt));
    const auto first = [&](Bubble kind) { return !order.isEmpty() && order.first() == kind; };

    PillFit f;
    for (Bubble kind : order) {
        switch (kind) {
        case Bubble::agents: {
            if (live.agents < 1) break;
            const Side s = first(Bubble::agents) && slot ? *slot : placement.faces;
            const int n = live.agents;
            if (!take(s)) {
                f.stack.append(Bubble::agents);
                f.faces = 1;
                f.bubbleAgents = n;
                break;
            }
            f.agents = s;
            const auto row = [&](int k) { return k * faceSize + (k - 1) * 4; };
            if (row(n) <= room) {
                f.faces = n;
                break;
            }
            const double label = moreWidth > 0 ? moreWidth + 4 : 0;
            int k = 1;
            bool fits = false;
            for (int j = n - 1; j >= 1; --j) {
                if (row(j) + label <= room) {
                    k = j;
                    fits = true;
                    break;
                }
            }
            f.faces = k;
            if (fits) {
                f.more = n - k;
            } else {
                f.stack.append(Bubble::agents);
                f.restInBubble = true;
                f.bubbleAgents = n - k;
            }
            break;
        }
        case Bubble::music: {
            if (!live.music) break;
            const Side s = first(Bubble::music) && slot ? *slot : placement.bars;
            if (take(s))
                f.music = s;
            else
                f.stack.append(Bubble::music);
            break;
        }
        case Bubble::timer: {
            if (!live.timerText) break;
            const bool pinnedHere = first(Bubble::timer) && slot;
            if (live.timerRingOnly || pinnedHere) {
                const Side s = pinnedHere ? *slot : placement.vetra();
                if (room >= 16 && take(s)) {
                    f.timer = Timer::ring;
                    f.ringSide = s;
                } else {
                    f.stack.append(Bubble::timer);
                }
            } else if (freeLeft && freeRight && room >= 16 && *live.timerText <= room) {
                f.timer = Timer::span;
                freeLeft = freeRight = false;
            } else {
                f.stack.append(Bubble::timer);
            }
            break;
        }
        }
    }

    if (!f.stack.isEmpty()) {
        if (live.asking && f.stack.contains(Bubble::agents))
            f.bubble = Bubble::agents;
        else if (front && f.stack.contains(*front))
            f.bubble = *front;
        else
            f.bubble = f.stack.first();
        f.bubbleSide = side(f.stack.first(), placement);
        if (f.bubble == Bubble::timer) f.timer = Timer::bubble;
    }
    if (live.shelf && room >= 32 && take(placement.faces)) f.shelf = true;
    if (live.clock && *live.clock <= room && take(placement.faces)) f.clock = true;
    f.vetra = isFree(placement.vetra());
    return f;
}

bool PillFit::inWing(Bubble kind) const {
    switch (kind) {
    case Bubble::agents:
        return agents.has_value();
    case Bubble::music:
        return music.has_value();
    case Bubble::timer:
        return timer == Timer::span || timer == Timer::ring;
    }
    return false;
}

QSet<Bubble> PillFit::visible() const {
    QSet<Bubble> v(stack.begin(), stack.end());
    if (agents) v.insert(Bubble::agents);
    if (music) v.insert(Bubble::music);
    if (timer) v.insert(Bubble::timer);
    return v;
}

int PillFit::agentsShown() const { return (agents ? faces + more : 0) + bubbleAgents; }

std::optional<QString> PillFit::bubbleTab() const {
    if (bubble == Bubble::music) return QStringLiteral("music");
    if (bubble == Bubble::timer) return QStringLiteral("time");
    return std::nullopt;
}

PillPins PillPins::make(std::optional<Bubble> pinned, std::optional<Bubble> front, std::optional<Side> slot) {
    return {pinned, front, pinned ? slot : std::nullopt};
}

void PillPins::keep(const QSet<Bubble>& live) {
    if (pinned && !live.contains(*pinned)) {
        pinned.reset();
        slot.reset();
    }
    if (front && !live.contains(*front)) front.reset();
}

void PillPins::swapIn(Bubble kind, Side s, std::optional<Bubble> displacing) {
    pinned = kind;
    slot = s;
    front = displacing;
}

void PillPins::scroll(const QList<Bubble>& shown, std::optional<Bubble> showing, int by) {
    const qsizetype n = shown.size();
    if (n < 2) return;
    qsizetype at = showing ? shown.indexOf(*showing) : -1;
    if (at < 0) at = 0;
    const qsizetype i = ((at + by) % n + n) % n;
    front = shown[i];
}

std::optional<Bubble> PillPins::displaced(const PillFit& old, const PillFit& fresh) {
    for (Bubble b : fresh.stack)
        if (!old.stack.contains(b)) return b;
    return std::nullopt;
}

QList<Bubble> PillPins::drawn(const PillFit& fit) {
    if (!fit.bubble) return fit.stack;
    QList<Bubble> d{*fit.bubble};
    for (Bubble b : fit.stack)
        if (b != *fit.bubble) d.append(b);
    return d;
}

QList<PillFit::Coin> PillPins::coins(const PillFit& fit) {
    QList<PillFit::Coin> c;
    for (Bubble b : drawn(fit)) {
        if (b == Bubble::agents) {
            for (int i = 0; i < std::max(fit.bubbleAgents, 1); ++i)
                c.append({Bubble::agents, i});
        } else {
            c.append({b, 0});
        }
    }
    return c;
}

bool BubbleDragGate::allows(const std::optional<IslandHover>& hover) {
    switch (state) {
    case State::open:
        return true;
    case State::holding:
        return false;
    case State::waitingForLeave:
        if (!hover || hover->kind == IslandHover::Kind::bubble) {
            state = State::open;
            return true;
        }
        return false;
    }
    return true;
}

QList<BubbleStack::Rim> BubbleStack::rimsFor(int count, double centre, double radius, double dir) {
    QList<Rim> r;
    if (count < 2) return r;
    for (int k = 1; k <= std::min(count - 1, rims); ++k)
        r.append({centre + dir * rimStep * k, radius * (1 - rimScale * k)});
    return r;
}

QList<double> BubbleStack::scatter(int count, double centre, double diameter, double dir) {
    QList<double> x;
    for (int i = 0; i < count; ++i)
        x.append(centre + dir * i * (diameter + scatterGap));
    return x;
}

BubbleDrop::Target BubbleDrop::target(double x, double y, const Shape& pill, double radius) {
    const double h = radius / 2;
    const bool hit = pill.left - h <= x && x <= pill.right + h && -h <= y && y <= pill.height + h;
    if (!hit) return {};
    return {x < (pill.left + pill.right) / 2 ? Side::left : Side::right};
}

std::optional<PillPins> BubbleDrop::pins(const Target& target, Bubble item, const PillPins& current,
                                         const PillFit& before,
                                         const std::function<PillFit(const PillPins&)>& refit) {
    if (!target.wing || !before.stack.contains(item)) return current;
    const PillFit after = refit(PillPins::make(item, std::nullopt, target.wing));
    if (!after.inWing(item)) return std::nullopt;
    return PillPins::make(item, PillPins::displaced(before, after), target.wing);
}

} // namespace vetra
