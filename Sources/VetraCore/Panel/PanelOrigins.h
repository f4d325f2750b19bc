#pragma once

#include <functional>
#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// A place of the panel that back navigation can return to.
struct PanelPlace {
    enum class Kind { tab, session, pill, agents, bots };
    Kind kind = Kind::pill;
    QString id; // the tile id of a tab, the session id of a session; empty otherwise

    static PanelPlace tab(const QString& id) { return {Kind::tab, id}; }
    static PanelPlace session(const QString& id) { return {Kind::session, id}; }
    static PanelPlace pill() { return {Kind::pill, {}}; }
    static PanelPlace agents() { return {Kind::agents, {}}; }
    static PanelPlace bots() { return {Kind::bots, {}}; }

    bool operator==(const PanelPlace&) const = default;
};

// The bounded back stack of places, oldest first. Moves within one screen are not
// recorded; a move back to a place on the stack cuts the stack there.
struct PanelOrigins {
    static constexpr int depth = 8;

    QList<PanelPlace> stack;

    void jump(const PanelPlace& from, const PanelPlace& to);
    void reset() { stack.clear(); }
    // Where Escape would lead from `from`, without changing the stack.
    std::optional<PanelPlace> back(const PanelPlace& from) const;
    // Where the back button would lead; it never leads to the pill.
    std::optional<PanelPlace> button(const PanelPlace& from) const;
    // The place to go back to, taken off the stack when it is the top.
    std::optional<PanelPlace> pop(const PanelPlace& from, bool button);
    // The back button's text for a target; `tab` gives a tile's short label.
    static QString label(const PanelPlace& place, const std::function<std::optional<QString>(const QString&)>& tab);

    bool operator==(const PanelOrigins&) const = default;
};

} // namespace vetra
