#include "VetraNative/Approve/ApprovalPresenter.h"

#include "VetraCore/Sessions/HeldAsks.h"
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

// What a plan or questions request carries, line by line (nothing from a hook tool that knew
// no better than the tool's name).
QStringList carried(const ApproveWire::Request& r) {
    return HeldAsks::carried(QString::fromStdString(r.summary), QString::fromStdString(r.tool));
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
    // name before the folder. A plan's or questions' title ends there too, without a tool.
    const QString placeEnd = folder.isEmpty() ? QString() : QStringLiteral(" in ") + Text::quotedName(folder);
    const QString end = placeEnd + QLatin1Char('?');

    const auto decide = answers.decide;
    const std::function<void()> deny = [decide] {
        if (decide) decide(false);
    };
    struct Face {
        QString title, end, sub, yes, no;
        std::function<void()> approve, deny;
    };
    const Face face = [&]() -> Face {
        switch (asks(r)) {
        case Asks::plan: {
            // The card cannot hold the plan: it says what the plan is about and leads to its page.
            const QString heading = planHeading(r);
            return {agentName(r) + QStringLiteral(" has a plan") + placeEnd, placeEnd,
                    heading.isEmpty() ? QStringLiteral("Read it before approving")
                                      : Text::shownCommand(heading) + QStringLiteral(" · read it before approving"),
                    QStringLiteral("Read plan"), QStringLiteral("Deny"), answers.read, deny};
        }
        case Asks::questions: {
            // Its options are on its page; the answer is given in the terminal, which the
            // agent asks in once the hook lets go.
            const QStringList questions = carried(r);
            QString sub = questions.isEmpty() ? QStringLiteral("It waits for your answer") : Text::shownCommand(questions.first());
            if (questions.size() > 1) sub += QStringLiteral(" · %1 more").arg(questions.size() - 1);
            return {agentName(r) + QStringLiteral(" asks you") + placeEnd, placeEnd, sub,
                    QStringLiteral("Answer in ") + terminalWords(terminal), QStringLiteral("Options"), answers.terminal,
                    answers.read};
        }
        case Asks::run: break;
        }
        return {agentName(r) + QStringLiteral(": allow ") + thing(r) + end, end,
                summary + QStringLiteral(" · click for ") + terminalWords(terminal), QStringLiteral("Approve"),
                QStringLiteral("Deny"),
                [decide] {
                    if (decide) decide(true);
                },
                deny};
    }();

    PeekAsk ask;
    ask.title = face.title;
    ask.titleEnd = face.end;
    ask.sub = face.sub;
    // A command's card keeps the command's end in sight however little room its words leave.
    ask.subKeepsEnd = asks(r) == Asks::run;
    ask.ms = ms;
    ask.yes = face.yes;
    ask.no = face.no;
    ask.approve = face.approve;
    ask.deny = face.deny;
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
    ask.subKeepsEnd = !r.summary.empty();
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
