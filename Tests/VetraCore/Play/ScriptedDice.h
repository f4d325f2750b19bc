#pragma once

#include "VetraCore/Play/GameDice.h"

#include <memory>
#include <vector>

namespace vetra::test {

// A random source that plays back fixed numbers, the last one again once they run out, and
// counts its calls.
struct ScriptedDice {
    std::shared_ptr<std::vector<double>> values;
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    explicit ScriptedDice(std::vector<double> v) : values(std::make_shared<std::vector<double>>(std::move(v))) {}
    static ScriptedDice always(double v) { return ScriptedDice({v}); }

    GameRand rand() const {
        auto vs = values;
        auto n = calls;
        return [vs, n] {
            const size_t i = size_t(*n);
            ++*n;
            if (vs->empty()) return 0.0;
            return i < vs->size() ? (*vs)[i] : vs->back();
        };
    }
    int count() const { return *calls; }
};

} // namespace vetra::test
