#include "VetraNative/Approve/ApprovalPresenter.h"

#include "VetraCore/Support/Text.h"

#include <QImage>

namespace vetra::ApprovalPresenter {

namespace {

QString agentName(const ApproveWire::Request& r) { return QString::fromUtf8(ApproveWire::displayName(r.agent)); }

// What the agent asks to run, kept apart from our words and read left to right.
QString thing(const ApproveWire::Request& r) {
    return r.tool.empty() ? QStringLiteral("this") : Text::leftToRight(QString::fromStdString(r.tool));
}

// A request's text on a card: revealed, head and tail, left to right in its own isolate.
QString shownSummary(const std::string& summary) {
    return QChar(0x2066) + cardText(Text::revealed(QString::fromStdString(summary))) + QChar(0x2069);
}

QString waitTitle(const ApproveWire::Request& r) {
    const QString folder = Text::basename(QString::fromStdString(r.cwd));
    QString title = agentName(r) + QStringLiteral(" needs you");
    if (!folder.isEmpty()) title += QStringLiteral(" in ") + Text::leftToRight(folder);
    return title;
}

} // namespace

QString color() { return QStringLiteral("#F27BB5"); }

QString blockInk() { return QStringLiteral("ink-pink"); }

PeekAsk card(const ApproveWire::Request& r, const QString& cardId, double ms, const Answers& answers,
             std::shared_ptr<const QImage> image, const QString& terminal) {
    const QString folder = Text::basename(QString::fromStdString(r.cwd));
    const QString summary = shownSummary(r.summary);
    QString title = agentName(r) + QStringLiteral(": allow ") + thing(r);
    if (!folder.isEmpty()) title += QStringLiteral(" in ") + Text::leftToRight(folder);
    title += QLatin1Char('?');

    PeekAsk ask;
    ask.title = title;
    ask.sub = summary + QStringLiteral(" · click for ") + (terminal.isEmpty() ? QStringLiteral("its terminal") : terminal);
    ask.ms = ms;
    ask.yes = QStringLiteral("Approve");
    ask.no = QStringLiteral("Deny");
    const auto decide = answers.decide;
    ask.approve = [decide] {
        if (decide) decide(true);
    };
    ask.deny = [decide] {
        if (decide) decide(false);
    };
    ask.id = cardId;
    ask.other = answers.terminal;
    ask.tone = NoticeGlow::Tone::needsYou();
    ask.dropped = answers.dropped;
    ask.color = color();
    ask.image = std::move(image);
    return ask;
}

PeekAsk waitCard(const ApproveWire::Request& r, const std::function<void()>& terminal,
                 std::shared_ptr<const QImage> image) {
    PeekAsk ask;
    ask.title = waitTitle(r);
    ask.sub = r.summary.empty() ? QStringLiteral("Answer it in its terminal") : shownSummary(r.summary);
    ask.ms = 20000;
    ask.yes = QStringLiteral("Terminal");
    ask.no = QStringLiteral("Dismiss");
    ask.approve = terminal;
    ask.deny = [] {};
    ask.id = QStringLiteral("wait-") + QString::fromStdString(r.session);
    ask.other = terminal;
    ask.tone = NoticeGlow::Tone::needsYou();
    ask.color = color();
    ask.image = std::move(image);
    return ask;
}

QString waitToast(const ApproveWire::Request& r) { return waitTitle(r) + QStringLiteral(". Answer it in its terminal."); }

QString busyToast(const ApproveWire::Request& r) {
    return agentName(r) + QStringLiteral(" asks to run ") + thing(r) +
           QStringLiteral(". Answer on the pill once the panel shuts, or in its terminal.");
}

QString blockTitle(AgentsLayout::Ask kind, const std::optional<QString>& tool) {
    switch (kind) {
    case AgentsLayout::Ask::questions: return QStringLiteral("Asks you");
    case AgentsLayout::Ask::plan: return QStringLiteral("Plan to approve");
    case AgentsLayout::Ask::approval:
        return tool ? QStringLiteral("Wants to run ") + Text::leftToRight(*tool) : QStringLiteral("Needs your yes");
    case AgentsLayout::Ask::none: break;
    }
    return {};
}

QString blockCall(const std::optional<std::string>& asked, const std::optional<QString>& call) {
    if (asked && !asked->empty()) return Text::revealed(QString::fromStdString(*asked));
    return call ? Text::revealed(*call) : QString();
}

QString cardText(const QString& text) {
    // The cut stands apart, so it reads as one and the card can wrap at it.
    constexpr int most = 90, head = 46, tail = 32;
    const qsizetype count = Text::graphemeCount(text);
    if (count <= most) return text;
    return Text::graphemePrefix(text, head) + QStringLiteral(" … ") + Text::graphemeSuffix(text, tail);
}

QString holdTitle(AgentsLayout::Ask kind) {
    return kind == AgentsLayout::Ask::plan ? QStringLiteral("Hold to approve the plan") : QStringLiteral("Hold to approve");
}

QString goneTitle() { return QStringLiteral("Already answered"); }

QString answeredToast(bool allow) { return allow ? QStringLiteral("Approved") : QStringLiteral("Denied"); }

} // namespace vetra::ApprovalPresenter
