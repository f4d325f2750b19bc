#pragma once

#include "VetraCore/Notch/IslandHover.h"
#include "VetraCore/Notch/IslandLive.h"
#include "VetraCore/Notch/PillFit.h"
#include "VetraCore/Sessions/LiveSession.h"

#include <optional>
#include <utility>

namespace vetra {

struct WingIconSpan {
    WingIcon icon;
    Span span;
    bool operator==(const WingIconSpan&) const = default;
};

// What a hover or click on the pill's wings does, and the words and layout of an icon's label.
namespace WingIcons {

inline constexpr double slop = 3;
inline constexpr double labelPad = 18;
inline constexpr double labelGap = 12;
inline constexpr double labelButtonGap = 14;

struct Hover {
    enum class Kind { show, keep, close, none };
    Kind kind = Kind::none;
    WingIcon icon; // show only
    bool operator==(const Hover&) const = default;
};

struct Click {
    enum class Kind { agent, meeting, music, time, call, panel };
    Kind kind = Kind::panel;
    QString id;  // agent: session id; meeting: event id
    QString tab; // meeting only
    bool operator==(const Click&) const = default;
};

struct Label {
    double body = 0;
    double left = 0;
    double text = 0;
    bool operator==(const Label&) const = default;
};

struct LiveRef {
    IslandLive::Kind kind;
    std::optional<QString> id;
};

Hover hover(const std::optional<IslandHover>& part, bool free, bool shown, bool opensOnHover);
Click click(const std::optional<IslandHover>& part, const std::optional<LiveRef>& live, bool todayShown);
std::optional<WingIcon> icon(PillFit::Bubble kind, const std::optional<QString>& agent);
QString buttonWord(const WingIcon& icon, std::optional<IslandLive::Kind> live);
Label label(double mark, double text, double button, double minBody, double maxBody);
// The tool words are the agents list's own, in their running ("Running a command") or
// asking ("run a command") form.
QString agentState(const LiveSession& session, double now);
std::pair<QString, QString> agentWords(const LiveSession& session, double now);
std::pair<QString, QString> liveWords(IslandLive::Kind kind, const QString& text,
                                      const std::optional<QString>& title);

} // namespace WingIcons

} // namespace vetra
