#include "VetraCore/Summary/SummaryEntries.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Time/TimeReducer.h"

#include <QSet>

namespace vetra {

namespace {
constexpr EnumRow<SummaryEntry::Section> kSections[] = {
    {SummaryEntry::Section::needs, "needs"}, {SummaryEntry::Section::going, "going"}, {SummaryEntry::Section::done, "done"}};
} // namespace

QString rawValue(SummaryEntry::Section section) { return rawText(kSections, section); }

QString SummaryEntry::id() const {
    switch (kind) {
    case Kind::label: return QStringLiteral("label:") + rawValue(section);
    case Kind::row: return item.subject();
    case Kind::more: return QStringLiteral("more");
    case Kind::calm: return QStringLiteral("calm");
    }
    return {};
}

QList<SummaryEntry> SummaryEntry::list(const Summary::Board& board, bool open) {
    QList<SummaryEntry> all;
    const auto label = [&](Section s, qsizetype n) { all.append({Kind::label, s, n, false, {}}); };
    const auto rows = [&](Section s, const QList<Summary::Item>& items) {
        for (const auto& i : items) all.append({Kind::row, s, 0, false, i});
    };
    label(Section::needs, board.needs.size());
    if (board.needs.isEmpty())
        all.append({Kind::calm, Section::needs, 0, false, {}});
    else
        rows(Section::needs, board.needs);
    if (!board.going.isEmpty()) {
        label(Section::going, board.going.size());
        rows(Section::going, board.going);
    }
    if (!board.done.isEmpty()) {
        label(Section::done, board.done.size() + board.doneMore);
        rows(Section::done, board.done);
        if (open) rows(Section::done, board.doneRest);
        if (board.doneMore >= 1) all.append({Kind::more, Section::done, board.doneMore, open, {}});
    }
    QList<SummaryEntry> out;
    QSet<QString> seen;
    for (const auto& e : all) {
        const QString id = e.id();
        if (seen.contains(id)) continue;
        seen.insert(id);
        out.append(e);
    }
    return out;
}

namespace Summary {

Input demo(double now, const LocalCal& cal) {
    Input in(now);
    const auto session = [&](const char* id, const char* folder, double ago, LiveActivity activity, const char* detail,
                             const char* tool) {
        LiveSession s;
        s.id = QString::fromUtf8(id);
        s.agent = AgentKind::claude;
        s.folder = QString::fromUtf8(folder);
        s.model = QStringLiteral("Opus");
        s.lastActivityAt = now - ago;
        s.turns = 6;
        s.activity = activity;
        s.detail = QString::fromUtf8(detail);
        s.tool = QString::fromUtf8(tool);
        s.color = SessionColors::all()[0];
        s.source = LiveSession::Source::both;
        return s;
    };
    LiveSession waiting = session("s1", "checkout-api", 180'000, LiveActivity::waiting, "Bash pnpm db:migrate", "Bash");
    waiting.waitingFor = WaitReason::approval;
    in.sessions = {waiting, session("s3", "pindle", 4'000, LiveActivity::tool, "Edit Sources/Summary", "Edit")};
    in.time = TimeTool::reduce(TimeTool::defaultState(now, cal), TimeAction::plain(TimeAction::Kind::focusStart), now - 420'000, cal);
    in.music = Music{QStringLiteral("Night Drive"), QStringLiteral("The Lanterns"), QStringLiteral("rhythmbox")};
    if (const auto zoom = Calls::app(QStringLiteral("zoom"))) in.call = CallState{*zoom, true, false, now - 720'000};
    in.downloads = DownloadRules::active({PartialFile{QStringLiteral("Q4-board-deck.pdf.download"), 31'000'000, 48'000'000}});
    return in;
}

} // namespace Summary

} // namespace vetra
