#include "VetraNative/Approve/ApprovalPresenter.h"

#include "VetraCore/Support/Text.h"

#include <QImage>

namespace vetra::ApprovalPresenter {

namespace {

QString agentName(const ApproveWire::Request& r) { return QString::fromUtf8(ApproveWire::displayName(r.agent)); }

// What the agent asks to run, kept apart from our words and read left to right.
QString thing(const ApproveWire::Request& r) {
    return r.tool.empty() ? QStringLiteral("this") : Text::quotedName(QString::fromStdString(r.tool));
}

// The folder a title names: the session's when the app knows it, else the request's own.
QString folderOf(const ApproveWire::Request& r, const QString& session) {
    return session.isEmpty() ? Text::basename(QString::fromStdString(r.cwd)) : session;
}

// A request's text on a card: revealed, head and tail, read left to right in its own isolate.
QString shownSummary(const std::string& summary) { return Text::shownCommand(QString::fromStdString(summary)); }

QString waitTitle(const ApproveWire::Request& r, const QString& sessionFolder) {
    const QString folder = folderOf(r, sessionFolder);
    QString title = agentName(r) + QStringLiteral(" needs you");
    if (!folder.isEmpty()) title += QStringLiteral(" in ") + Text::quotedName(folder);
    return title;
}

// The app the agent runs in, as the sentences about it name it.
QString terminalWords(const QString& terminal) { return terminal.isEmpty() ? QStringLiteral("its terminal") : terminal; }

// The lines of what a plan or questions request carries, blank ones left out; none when it
// carries only the tool's name (a hook tool that knew no better).
QStringList carried(const ApproveWire::Request& r) {
    if (r.summary.empty() || r.summary == r.tool) return {};
    QStringList lines;
    for (const QString& line : QString::fromStdString(r.summary).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines;
}

// A plan's first line without its heading marks: what the plan is about.
QString planHeading(const ApproveWire::Request& r) {
    const QStringList lines = carried(r);
    if (lines.isEmpty()) return {};
    QString line = lines.first();
    qsizetype marks = 0;
    while (marks < line.size() && line[marks] == QLatin1Char('#'))
        ++marks;
    return line.mid(marks).trimmed();
}

} // namespace

Asks asks(const ApproveWire::Request& r) {
    if (r.agent != ApproveWire::Agent::claude) return Asks::run;
    if (r.tool == "ExitPlanMode") return Asks::plan;
    if (r.tool == "AskUserQuestion") return Asks::questions;
    return Asks::run;
}

QString color() { return QStringLiteral("#F27BB5"); }

QString blockInk() { return QStringLiteral("ink-pink"); }

PeekAsk card(const ApproveWire::Request& r, const QString& cardId, double ms, const Answers& answers,
             std::shared_ptr<const QImage> image, const QString& terminal, const QString& sessionFolder) {
    const QString folder = folderOf(r, sessionFolder);
    const QString summary = shownSummary(r.summary);
    // Where the ask is stays in view however long the tool's name: the card shortens the
    // name before the folder.
    const QString end = (folder.isEmpty() ? QString() : QStringLiteral(" in ") + Text::quotedName(folder)) + QLatin1Char('?');

    PeekAsk ask;
    ask.ms = ms;
    const auto decide = answers.decide;
    const auto deny = [decide] {
        if (decide) decide(false);
    };
    switch (asks(r)) {
    case Asks::run:
        ask.title = agentName(r) + QStringLiteral(": allow ") + thing(r) + end;
        ask.titleEnd = end;
        ask.sub = summary + QStringLiteral(" · click for ") + terminalWords(terminal);
        ask.yes = QStringLiteral("Approve");
        ask.no = QStringLiteral("Deny");
        ask.approve = [decide] {
            if (decide) decide(true);
        };
        ask.deny = deny;
        break;
    case Asks::plan: {
        // The card cannot hold the plan: it says what the plan is about and leads to its page.
        const QString heading = planHeading(r);
        const QString placeEnd = folder.isEmpty() ? QString() : QStringLiteral(" in ") + Text::quotedName(folder);
        ask.title = agentName(r) + QStringLiteral(" has a plan") + placeEnd;
        ask.titleEnd = placeEnd;
        ask.sub = heading.isEmpty() ? QStringLiteral("Read it before approving")
                                    : Text::shownCommand(heading) +
                                          QStringLiteral(" · read it before approving");
        ask.yes = QStringLiteral("Read plan");
        ask.no = QStringLiteral("Deny");
        ask.approve = answers.read;
        ask.deny = deny;
        break;
    }
    case Asks::questions: {
        const QStringList questions = carried(r);
        const QString placeEnd = folder.isEmpty() ? QString() : QStringLiteral(" in ") + Text::quotedName(folder);
        ask.title = agentName(r) + QStringLiteral(" asks you") + placeEnd;
        ask.titleEnd = placeEnd;
        QString sub = questions.isEmpty() ? QStringLiteral("It waits for your answer")
                                          : Text::shownCommand(questions.first());
        if (questions.size() > 1) sub += QStringLiteral(" · %1 more").arg(questions.size() - 1);
        ask.sub = sub;
        // Its options are on its page; the answer is given in the terminal, which the agent
        // asks in once the hook lets go.
        ask.yes = QStringLiteral("Answer in ") + terminalWords(terminal);
        ask.no = QStringLiteral("Options");
        ask.approve = answers.terminal;
        ask.deny = answers.read;
        break;
    }
    }
    ask.id = cardId;
    ask.other = answers.terminal;
    ask.tone = NoticeGlow::Tone::needsYou();
    ask.dropped = answers.dropped;
    ask.color = color();
    ask.image = std::move(image);
    return ask;
}

PeekAsk waitCard(const ApproveWire::Request& r, const std::function<void()>& terminal,
                 std::shared_ptr<const QImage> image, const QString& terminalName, const QString& folder) {
    PeekAsk ask;
    ask.title = waitTitle(r, folder);
    ask.sub = r.summary.empty() ? QStringLiteral("Answer it in ") + terminalWords(terminalName) : shownSummary(r.summary);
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

QString waitToast(const ApproveWire::Request& r, const QString& terminal, const QString& folder) {
    return waitTitle(r, folder) + QStringLiteral(". Answer it in ") + terminalWords(terminal) + QLatin1Char('.');
}

QString busyToast(const ApproveWire::Request& r, const QString& terminal) {
    switch (asks(r)) {
    case Asks::plan:
        return agentName(r) + QStringLiteral(" has a plan to approve. Read it on its page in Agents, or in ") +
               terminalWords(terminal) + QLatin1Char('.');
    case Asks::questions:
        return agentName(r) + QStringLiteral(" asks you something. Its question is on its page in Agents; answer in ") +
               terminalWords(terminal) + QLatin1Char('.');
    case Asks::run: break;
    }
    return agentName(r) + QStringLiteral(" asks to run ") + thing(r) +
           QStringLiteral(". Answer on the pill once the panel shuts, or in ") + terminalWords(terminal) + QLatin1Char('.');
}

QString blockTitle(AgentsLayout::Ask kind, const std::optional<QString>& tool) {
    switch (kind) {
    case AgentsLayout::Ask::questions: return QStringLiteral("Asks you");
    case AgentsLayout::Ask::plan: return QStringLiteral("Plan to approve");
    case AgentsLayout::Ask::approval:
        return tool ? QStringLiteral("Wants to run ") + Text::quotedName(*tool) : QStringLiteral("Needs your yes");
    case AgentsLayout::Ask::none: break;
    }
    return {};
}

QString blockCall(const std::optional<std::string>& asked, const std::optional<QString>& call) {
    const QString text = asked && !asked->empty() ? QString::fromStdString(*asked) : call.value_or(QString());
    return text.isEmpty() ? QString() : Text::leftToRight(text);
}

QString holdTitle(AgentsLayout::Ask kind) {
    return kind == AgentsLayout::Ask::plan ? QStringLiteral("Hold to approve the plan") : QStringLiteral("Hold to approve");
}

QString goneTitle() { return QStringLiteral("Already answered"); }

QString answeredToast(bool allow) { return allow ? QStringLiteral("Approved") : QStringLiteral("Denied"); }

} // namespace vetra::ApprovalPresenter
