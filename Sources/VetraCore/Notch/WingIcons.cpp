#include "VetraCore/Notch/WingIcons.h"

#include "VetraCore/AgentsScreen/AgentsModel.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace WingIcons {

using HK = IslandHover::Kind;

Hover hover(const std::optional<IslandHover>& part, bool free, bool shown, bool opensOnHover) {
    if (part && part->kind == HK::icon) return free ? Hover{Hover::Kind::show, part->icon} : Hover{};
    if (!shown) return {};
    if (!part) return {Hover::Kind::close, {}};
    switch (part->kind) {
    case HK::music:
        return {};
    case HK::panel:
        return {opensOnHover ? Hover::Kind::keep : Hover::Kind::close, {}};
    default:
        return {Hover::Kind::close, {}};
    }
}

Click click(const std::optional<IslandHover>& part, const std::optional<LiveRef>& live, bool todayShown) {
    if (!part) return {};
    switch (part->kind) {
    case HK::panel:
    case HK::shelf:
    case HK::bubble:
        return {};
    case HK::music:
        return {Click::Kind::music, {}, {}};
    case HK::icon:
        break;
    }
    const WingIcon& i = part->icon;
    switch (i.kind) {
    case WingIcon::Kind::music:
        return {Click::Kind::music, {}, {}};
    case WingIcon::Kind::agent:
        return {Click::Kind::agent, i.agentId, {}};
    case WingIcon::Kind::live:
        break;
    }
    if (!live) return {};
    switch (live->kind) {
    case IslandLive::Kind::call:
        return {Click::Kind::call, {}, {}};
    case IslandLive::Kind::meeting:
        if (!live->id) return {};
        return {Click::Kind::meeting, *live->id,
                todayShown ? QStringLiteral("today") : QStringLiteral("summary")};
    default:
        return {Click::Kind::time, {}, {}};
    }
}

std::optional<WingIcon> icon(PillFit::Bubble kind, const std::optional<QString>& agent) {
    switch (kind) {
    case PillFit::Bubble::agents:
        return agent ? std::optional(WingIcon::agent(*agent)) : std::nullopt;
    case PillFit::Bubble::music:
        return WingIcon::music();
    case PillFit::Bubble::timer:
        return WingIcon::live();
    }
    return std::nullopt;
}

QString buttonWord(const WingIcon& icon, std::optional<IslandLive::Kind> live) {
    return icon.kind == WingIcon::Kind::live && live == IslandLive::Kind::meeting ? QStringLiteral("Open")
                                                                                  : QStringLiteral("Details");
}

Label label(double mark, double text, double button, double minBody, double maxBody) {
    double fixed = mark + labelGap;
    if (button > 0) fixed += button + labelButtonGap;
    double body = std::ceil(fixed + text + 2 * labelPad);
    body = std::max(body, minBody);
    body = std::min(body, maxBody);
    const double shown = std::max(std::min(text, body - 2 * labelPad - fixed), 0.0);
    return {body, std::round((body - fixed - shown) / 2), shown};
}

QString agentState(const LiveSession& s, double now) {
    std::optional<QString> input;
    if (s.tool) {
        const QString prefix = *s.tool + QLatin1Char(' ');
        input = s.detail.startsWith(prefix) ? s.detail.mid(prefix.size()) : QString();
    }
    const auto words = [&](bool ask) {
        return AgentsModel::toolWords(s.tool, input, ask ? AgentsModel::Tense::ask : AgentsModel::Tense::now);
    };
    switch (s.activity) {
    case LiveActivity::thinking:
        return QStringLiteral("Thinking");
    case LiveActivity::tool:
        return words(false);
    case LiveActivity::waiting:
        switch (s.waitingFor.value_or(WaitReason::reply)) {
        case WaitReason::approval:
            return s.tool ? QStringLiteral("Needs your yes to ") + words(true)
                          : QStringLiteral("Needs your yes");
        case WaitReason::answer:
            return QStringLiteral("Has a question for you");
        case WaitReason::plan:
            return QStringLiteral("Has a plan for you");
        case WaitReason::reply:
            return QStringLiteral("Waiting for you");
        }
        return QStringLiteral("Waiting for you");
    case LiveActivity::finished: {
        const auto m = static_cast<qint64>(std::floor(std::max(now - s.lastActivityAt, 0.0) / 60000));
        if (s.lastActivityAt != 0 && m > 0) {
            if (m <= 59) return QStringLiteral("Done %1 min ago").arg(m);
            return QStringLiteral("Done %1 h ago").arg(m / 60);
        }
        return QStringLiteral("Done just now");
    }
    case LiveActivity::idle:
    case LiveActivity::asleep:
        return QStringLiteral("Idle");
    }
    return QStringLiteral("Idle");
}

std::pair<QString, QString> agentWords(const LiveSession& s, double now) {
    QString title = productName(s.agent);
    if (!s.folder.isEmpty()) title += QStringLiteral(" \u00B7 ") + s.folder;
    return {title, agentState(s, now)};
}

std::pair<QString, QString> liveWords(IslandLive::Kind kind, const QString& text,
                                      const std::optional<QString>& title) {
    using K = IslandLive::Kind;
    switch (kind) {
    case K::ringing:
        return {text.isEmpty() ? QStringLiteral("Time") : text, QStringLiteral("Ringing")};
    case K::call:
        return {QStringLiteral("Call"), text.isEmpty() ? QStringLiteral("On a call") : text};
    case K::meeting:
        return {title && !title->isEmpty() ? *title : QStringLiteral("Meeting"),
                text == QLatin1String("now") ? QStringLiteral("Starting now")
                                             : QStringLiteral("Starts ") + text};
    case K::focus:
        return {QStringLiteral("Focus"), text + QStringLiteral(" left")};
    case K::break_:
        return {QStringLiteral("Break"), text + QStringLiteral(" left")};
    case K::timer:
        return {QStringLiteral("Timer"), text + QStringLiteral(" left")};
    case K::stopwatch:
        return {QStringLiteral("Stopwatch"), text};
    }
    return {};
}

} // namespace WingIcons

} // namespace vetra
