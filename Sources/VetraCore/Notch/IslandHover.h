#pragma once

#include <optional>
#include <QString>

namespace vetra {

// One icon in a wing: an agent's face (by session id), the live line, or the music bars.
struct WingIcon {
    enum class Kind { agent, live, music };
    Kind kind = Kind::live;
    QString agentId; // only for agent

    static WingIcon agent(const QString& id) { return {Kind::agent, id}; }
    static WingIcon live() { return {Kind::live, {}}; }
    static WingIcon music() { return {Kind::music, {}}; }
    bool operator==(const WingIcon&) const = default;
};

// The part of the island under the pointer; no part is an absent optional.
struct IslandHover {
    enum class Kind { icon, music, panel, shelf, bubble };
    Kind kind = Kind::panel;
    WingIcon icon; // only for icon

    static IslandHover over(const WingIcon& i) { return {Kind::icon, i}; }
    static IslandHover of(Kind k) { return {k, {}}; }
    bool operator==(const IslandHover&) const = default;
};

} // namespace vetra
