#include "VetraCore/Panel/BarFit.h"

namespace vetra::BarFit {

int compactLevel(double room, double content, int level, const QList<std::optional<double>>& savings) {
    // There is no level beyond the last saving: a level past it stands for the last one.
    if (level > savings.size()) return int(savings.size());
    if (room < content + notchAir && level < savings.size()) return level + 1;
    if (level <= 0) return level;
    const auto& s = savings[level - 1];
    if (!s) return level;
    return room >= content + *s + notchAir ? level - 1 : level;
}

int settle(double room, double full, const QList<double>& savings) {
    QList<std::optional<double>> present;
    for (double s : savings)
        present.append(s);
    int level = 0;
    const int limit = 2 * int(savings.size()) + 2;
    for (int step = 0; step < limit; ++step) {
        double content = full;
        for (int i = 0; i < level; ++i)
            content -= savings[i];
        const int next = compactLevel(room, content, level, present);
        if (next == level) return level;
        level = next;
    }
    return level;
}

} // namespace vetra::BarFit
