#include "VetraCore/Panel/PanelOrigins.h"

namespace vetra {

namespace {

// Tabs share the workspace; a session and the agents list share the agents screen.
int group(const PanelPlace& p) {
    switch (p.kind) {
    case PanelPlace::Kind::tab:
        return 0;
    case PanelPlace::Kind::session:
    case PanelPlace::Kind::agents:
        return 1;
    case PanelPlace::Kind::bots:
        return 2;
    case PanelPlace::Kind::pill:
        return 3;
    }
    return 3;
}

std::optional<PanelPlace> agentsFrom(const PanelPlace& from) {
    if (from.kind == PanelPlace::Kind::session) return PanelPlace::agents();
    return std::nullopt;
}

} // namespace

void PanelOrigins::jump(const PanelPlace& from, const PanelPlace& to) {
    if (group(from) == group(to)) return;
    const auto at = stack.lastIndexOf(to);
    if (at >= 0) {
        stack.resize(at);
        return;
    }
    stack.append(from);
    while (stack.size() > depth)
        stack.removeFirst();
}

std::optional<PanelPlace> PanelOrigins::back(const PanelPlace& from) const {
    if (!stack.isEmpty()) return stack.last();
    return agentsFrom(from);
}

std::optional<PanelPlace> PanelOrigins::button(const PanelPlace& from) const {
    if (!stack.isEmpty() && stack.last().kind != PanelPlace::Kind::pill) return stack.last();
    return agentsFrom(from);
}

std::optional<PanelPlace> PanelOrigins::pop(const PanelPlace& from, bool viaButton) {
    auto target = viaButton ? button(from) : back(from);
    if (target && !stack.isEmpty() && stack.last() == *target) stack.removeLast();
    return target;
}

QString PanelOrigins::label(const PanelPlace& place, const std::function<std::optional<QString>(const QString&)>& tab) {
    switch (place.kind) {
    case PanelPlace::Kind::tab:
        if (tab) {
            if (auto text = tab(place.id)) return *text;
        }
        return QStringLiteral("Back");
    case PanelPlace::Kind::agents:
        return QStringLiteral("All agents");
    case PanelPlace::Kind::bots:
        return QStringLiteral("Bots");
    case PanelPlace::Kind::session:
    case PanelPlace::Kind::pill:
        return QStringLiteral("Back");
    }
    return QStringLiteral("Back");
}

} // namespace vetra
