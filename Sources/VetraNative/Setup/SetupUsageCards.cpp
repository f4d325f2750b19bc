#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"

#include <QPointer>
#include <QVBoxLayout>

namespace vetra {

namespace {

QWidget* problemLine(const QString& problem, QWidget* parent) {
    auto* line = new ResultLine({false, problem, false}, parent);
    line->setContentsMargins(20, 0, 20, 14);
    return line;
}

void claudeCard(UsageService& service, QWidget* into) {
    auto* v = new QVBoxLayout(into);
    v->setContentsMargins(0, 0, 0, 0);
    auto* card = new SetupCard(QStringLiteral("Claude usage"),
                               QStringLiteral("The 5-hour window and the week, like /usage in Claude Code. Estimated from "
                                              "the sessions on this computer unless exact limits are connected."),
                               into);
    card->setObjectName(QStringLiteral("claudeUsage"));
    UsageService* s = &service;
    auto* plan = new SetupSelect(segmentOptions(SetupPageWords::planOptions(service.latest())), service.planChoice(),
                                 [s](const QString& value) { s->setPlan(value); });
    plan->setFixedWidth(190);
    plan->setObjectName(QStringLiteral("plan"));
    card->addRow(new ToggleRow(QStringLiteral("Plan"),
                               QStringLiteral("Used only until Claude says where your limit is: a limit you hit, or "
                                              "Claude\u2019s own reading, makes the estimate yours."),
                               QStringLiteral("gauge.with.dots.needle.67percent"), plan));
    // Read on every build: the card is built again after each connect or disconnect.
    QAbstractButton* line = service.lineOn()
                                ? SetupKit::button(QStringLiteral("Disconnect"), SetupKit::ButtonKind::ghost, false,
                                                   [s] { s->disconnectLine(); })
                                : SetupKit::button(QStringLiteral("Connect"), SetupKit::ButtonKind::secondary, false,
                                                   [s] { s->connectLine(); });
    line->setObjectName(QStringLiteral("lineButton"));
    card->addRow(new ToggleRow(QStringLiteral("Live limits from Claude Code"),
                               QStringLiteral("Claude Code hands its status line the same numbers /usage shows after every "
                                              "reply. Connect, and Pindle\u2019s status line saves them for the pill (yours, "
                                              "if you have one, still runs). No password."),
                               QStringLiteral("bolt.fill"), line));
    QAbstractButton* exact = service.exactOn()
                                 ? SetupKit::button(QStringLiteral("Disconnect"), SetupKit::ButtonKind::ghost, false,
                                                    [s] { s->disconnectExact(); })
                                 : SetupKit::button(QStringLiteral("Connect exact limits"), SetupKit::ButtonKind::secondary,
                                                    false, [s] { s->connectExact(); });
    exact->setObjectName(QStringLiteral("exactButton"));
    auto* exactRow = new ToggleRow(QStringLiteral("Exact limits"),
                                   SetupPageWords::exactNote(service.exactOn(), service.exactAt(), service.exactProblem(),
                                                             Clock::now()),
                                   QStringLiteral("checkmark.seal.fill"), exact);
    exactRow->setObjectName(QStringLiteral("exactRow"));
    card->addRow(exactRow);
    if (service.exactProblem() && service.exactOn()) card->addRow(problemLine(*service.exactProblem(), nullptr));
    v->addWidget(card);
}

void codexCard(CodexUsageService& service, QWidget* into) {
    auto* v = new QVBoxLayout(into);
    v->setContentsMargins(0, 0, 0, 0);
    auto* card = new SetupCard(QStringLiteral("Codex usage"),
                               QStringLiteral("The 5-hour window and the week, as Codex reports them. Codex CLI saves them on "
                                              "this computer with each reply; the Codex app keeps them online, so it needs "
                                              "live limits."),
                               into);
    card->setObjectName(QStringLiteral("codexUsage"));
    const double now = Clock::now();
    auto* reading = new ToggleRow(QStringLiteral("Last reading"),
                                  SetupPageWords::codexReadingNote(service.snapshot(), service.installed(), now),
                                  QStringLiteral("gauge.with.dots.needle.67percent"), nullptr);
    reading->setObjectName(QStringLiteral("codexReading"));
    card->addRow(reading);
    CodexUsageService* s = &service;
    QAbstractButton* live = service.liveOn()
                                ? SetupKit::button(QStringLiteral("Disconnect"), SetupKit::ButtonKind::ghost, false,
                                                   [s] { s->disconnectLive(); })
                                : SetupKit::button(QStringLiteral("Connect"), SetupKit::ButtonKind::secondary, false,
                                                   [s] { s->connectLive(); });
    live->setObjectName(QStringLiteral("liveButton"));
    auto* liveRow = new ToggleRow(QStringLiteral("Live limits from Codex"),
                                  SetupPageWords::codexLiveNote(service.liveOn(), service.liveAt(), service.liveProblem(), now),
                                  QStringLiteral("bolt.fill"), live);
    liveRow->setObjectName(QStringLiteral("liveRow"));
    card->addRow(liveRow);
    if (service.liveProblem() && service.liveOn()) card->addRow(problemLine(*service.liveProblem(), nullptr));
    v->addWidget(card);
}

} // namespace

QWidget* SetupPageViews::usage(UsageService& claude, CodexUsageService& codex, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("usageCards"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    UsageService* c = &claude;
    CodexUsageService* x = &codex;
    auto* claudePart = new Rebuilt([c](QWidget* into) { claudeCard(*c, into); }, w);
    for (auto change : {&UsageService::planChoiceChanged, &UsageService::exactChanged, &UsageService::lineChangedSignal,
                        &UsageService::reportChanged})
        QObject::connect(&claude, change, claudePart, &Rebuilt::refresh);
    auto* codexPart = new Rebuilt([x](QWidget* into) { codexCard(*x, into); }, w);
    QObject::connect(&codex, &CodexUsageService::changed, codexPart, &Rebuilt::refresh);
    v->addWidget(claudePart);
    v->addWidget(codexPart);
    return w;
}

} // namespace vetra
