#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace vetra::RefreshMorph {

// Turns a planned spring morph into the few hard steps of an e-paper refresh: the island
// jumps through `frames` shapes of the plan with the flash on, settles on the last shape
// with the content hidden, then reveals the final look. Works on any plan value with
// `duration`, `times`, `shapes`, `looks` and an optional `halfwayAt`, whose looks carry
// open, face, content, contentShift, contentScale, chip, pets, ground and flash.
template <class Plan> Plan resample(const Plan& plan, int frames, double durationMs, double stepMs) {
    if (plan.shapes.empty() || plan.looks.empty()) return plan;
    // A step that does not move time forward would never finish; keep the plan as it is.
    if (!(stepMs > 0) || !std::isfinite(stepMs)) return plan;

    const auto count = static_cast<long long>(plan.shapes.size());
    const auto& first = plan.looks.front();
    const auto& last = plan.looks.back();
    const auto settled = plan.shapes.back();

    const int n = frames > 1 ? frames : 1;
    decltype(plan.shapes) frameShapes;
    for (int i = 0; i < n; ++i) {
        auto index = static_cast<long long>(std::round(double(i) / n * double(count - 1)));
        index = std::clamp(index, 0LL, count - 1);
        frameShapes.push_back(plan.shapes[static_cast<decltype(plan.shapes.size())>(index)]);
    }

    const double a = std::max(durationMs, stepMs);
    const auto steps = static_cast<long long>(std::ceil(a / stepMs));
    const double morphEnd = 0.4 * a;
    const double frameLength = morphEnd / n;

    Plan out = plan;
    out.times = {};
    out.shapes = {};
    out.looks = {};
    for (long long i = 0; i <= steps; ++i) {
        const double t = std::min(double(i) * stepMs, a);
        out.times.push_back(t);
        auto look = last;
        if (t < morphEnd) {
            const auto frame = std::min<long long>(n - 1, static_cast<long long>(t / frameLength));
            out.shapes.push_back(frameShapes[static_cast<decltype(frameShapes.size())>(frame)]);
            look = first;
            look.contentShift = 0;
            look.contentScale = 1;
            look.flash = 1;
        } else if (t < 0.92 * a) {
            out.shapes.push_back(settled);
            look.face = last.ground <= 0.5 ? last.face : 0;
            look.content = 0;
            look.contentShift = 0;
            look.contentScale = 1;
            look.chip = 0;
        } else {
            out.shapes.push_back(settled);
            look.contentShift = 0;
            look.contentScale = 1;
        }
        out.looks.push_back(look);
    }
    out.shapes.back() = settled;
    out.looks.back() = last;
    out.duration = a;
    if (plan.halfwayAt) out.halfwayAt = morphEnd;
    else out.halfwayAt = std::nullopt;
    return out;
}

} // namespace vetra::RefreshMorph
