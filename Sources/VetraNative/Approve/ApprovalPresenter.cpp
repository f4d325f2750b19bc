#include "VetraNative/Approve/ApprovalPresenter.h"

#include "VetraCore/Support/Text.h"

#include <QImage>

namespace vetra::ApprovalPresenter {

namespace {

QString agentName(const ApproveWire::Request& r) { return QString::fromUtf8(ApproveWire::displayName(r.agent)); }

// What the agent asks to run, kept apart from our words.
QString thing(const ApproveWire::Request& r) {
    return r.tool.empty() ? QStringLiteral("this") : Text::isolated(QString::fromStdString(r.tool));
}

QString waitTitle(const ApproveWire::Request& r) {
    const QString folder = Text::basename(QString::fromStdString(r.cwd));
    QString title = agentName(r) + QStringLiteral(" needs you");
    if (!folder.isEmpty()) title += QStringLiteral(" in ") + Text::isolated(folder);
    return title;
}

} // namespace

QString color() { return QStringLiteral("#F27BB5"); }

QString blockInk() { return QStringLiteral("ink-pink"); }

PeekAsk card(const ApproveWire::Request& r, const QString& cardId, double ms, const Answers& answers,
             std::shared_ptr<const QImage> image) {
    const QString folder = Text::basename(QString::fromStdString(r.cwd));
    QString summary = Text::revealed(QString::fromStdString(r.summary));
    if (Text::graphemeCount(summary) > 90) summary = Text::graphemePrefix(summary, 89) + QStringLiteral("…");
    summary = QChar(0x2068) + summary + QChar(0x2069);
    QString title = agentName(r) + QStringLiteral(": allow ") + thing(r);
    if (!folder.isEmpty()) title += QStringLiteral(" in ") + Text::isolated(folder);
    title += QLatin1Char('?');

    PeekAsk ask;
    ask.title = title;
    ask.sub = summary + QStringLiteral(" · click for Terminal");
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
    const QString summary = QString::fromStdString(r.summary);
    PeekAsk ask;
    ask.title = waitTitle(r);
    ask.sub = summary.isEmpty() ? QStringLiteral("Answer it in its terminal") : Text::isolated(summary);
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
    case AgentsLayout::Ask::approval: return tool ? QStringLiteral("Wants to run ") + *tool : QStringLiteral("Needs your yes");
    case AgentsLayout::Ask::none: break;
    }
    return {};
}

QString holdTitle(AgentsLayout::Ask kind) {
    return kind == AgentsLayout::Ask::plan ? QStringLiteral("Hold to approve the plan") : QStringLiteral("Hold to approve");
}

QString goneTitle() { return QStringLiteral("Already answered"); }

QString answeredToast(bool allow) { return allow ? QStringLiteral("Approved") : QStringLiteral("Denied"); }

} // namespace vetra::ApprovalPresenter
