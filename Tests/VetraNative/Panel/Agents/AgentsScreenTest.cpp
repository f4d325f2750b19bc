// The agents screen over a real session store and a real approval service, with the real
// hook tool sending the requests.
#include "VetraNative/Panel/Agents/AgentsScreen.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/RailHooks.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Sessions/Ranking.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Approve/HostileRequests.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/PlainFaces.h"
#include "VetraNative/Panel/Agents/AgentAsk.h"
#include "VetraNative/Panel/Agents/AgentCard.h"
#include "VetraNative/Panel/Agents/AgentDetail.h"
#include "VetraNative/Panel/Agents/AgentMascot.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Agents/AgentTimeline.h"
#include "VetraNative/Panel/Agents/AgentsUsageCard.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/AnswerGuard.h"
#include "VetraNative/Panel/Kit/HoldToConfirm.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Tiles/PanelWheelRouter.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include "../Kit/Input.h"
#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/PooledThreads.h"
#include "Support/TempDir.h"
#include "Support/TestEnv.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHoverEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QWheelEvent>

using namespace vetra;
using vetra::test::waitFor;

namespace {

constexpr double now = 1'800'000'000'000;

// Spins the event loop for a while (holds are real presses of 0.9 s).
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One run of the real hook tool.
class Tool {
public:
    Tool(const std::string& input, const QString& socket) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PINDLE_APPROVE_SOCKET"), socket);
        p_.setProcessEnvironment(env);
        p_.start(test::builtProgram("PINDLE_APPROVE_BIN"), {QStringLiteral("claude")});
        p_.waitForStarted();
        p_.write(input.data(), qint64(input.size()));
        p_.closeWriteChannel();
    }
    ~Tool() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    bool running() const { return p_.state() != QProcess::NotRunning; }
    // The agent gives up on its question: the hook is ended and its connection drops.
    void withdraw() {
        p_.kill();
        p_.waitForFinished();
    }
    bool finish() {
        return waitFor([&] { return !running(); });
    }
    std::string out() { return p_.readAllStandardOutput().toStdString(); }

private:
    QProcess p_;
};

std::string hook(const std::string& session, const std::string& command) {
    return R"({"tool_name":"Bash","tool_input":{"command":")" + command +
           R"("},"cwd":"/w/pindle","session_id":")" + session + R"("})";
}

LiveSession waiting(const QString& id, AgentKind agent = AgentKind::claude) {
    LiveSession s;
    s.id = id;
    s.agent = agent;
    s.folder = QStringLiteral("pindle");
    s.cwd = QStringLiteral("/w/pindle");
    s.activity = LiveActivity::waiting;
    s.waitingFor = WaitReason::approval;
    s.tool = QStringLiteral("Bash");
    s.call = QStringLiteral("npm test");
    s.lastActivityAt = now - 30'000;
    s.startedAt = now - 600'000;
    s.pid = 4242;
    s.color = SessionColors::all()[1];
    return s;
}

// A session at work, waiting for nothing.
LiveSession atWork(const QString& id, LiveActivity activity) {
    LiveSession s = waiting(id);
    s.activity = activity;
    s.waitingFor.reset();
    return s;
}

struct Screen : ::testing::Test {
    test::TempDir dir;
    QString sock = dir.file(QStringLiteral("run/approve.sock"));
    TileContext ctx;
    test::RecordingPill pill{ctx}; // takes every card
    TileRegistry registry{ctx, {}};
    RailHooks rail;
    PanelModel model{ctx, registry, rail};
    SessionStore store;
    std::unique_ptr<ApprovalService> service;
    std::vector<QString> toasts;
    int terminals = 0;

    void SetUp() override {
        ApprovalService::Deps d;
        d.ctx = &ctx;
        d.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
        d.socketPath = [this] { return sock; };
        d.nextCardDelayMs = 20;
        d.showTerminal = [](qint32, const QString&) -> std::optional<QString> { return std::nullopt; };
        service = std::make_unique<ApprovalService>(d);
        connect();
        QObject::connect(&model, &PanelModel::terminalAsked, [this](const LiveSession&) { ++terminals; });
        store.agentsScreenShowing = [] { return true; };
    }

    void connect() {
        QObject::connect(&ctx, &TileContext::toastTextChanged, &ctx, [this] {
            if (ctx.toastText()) toasts.push_back(*ctx.toastText());
        });
    }

    // Shows the list through the store, as the watcher would.
    void publish(const QList<LiveSession>& list) {
        store.apply(list);
        store.show();
    }

    std::unique_ptr<AgentsScreen> screen(int width = 880, int height = 360) {
        auto s = std::make_unique<AgentsScreen>(model, &store, service.get(), ctx, [] { return now; });
        s->resize(width, height);
        s->show();
        return s;
    }

    void openPanelOnAgents() {
        ctx.setPanelOpen(true);
        model.request(PanelEntry::toggle, PanelScreen::agents);
    }

    static void hold(QWidget* control, int ms) {
        input::press(control);
        spin(ms);
        input::release(control);
    }
};

TEST_F(Screen, OverviewCardsEmptyStateAndOpeningADetail) {
    if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty()) GTEST_SKIP();
    openPanelOnAgents();
    auto view = screen();
    AgentsOverview* overview = view->overview();
    EXPECT_FALSE(overview->empty()->isHidden()) << "no sessions: the empty state";
    EXPECT_TRUE(overview->cards().isEmpty());

    publish({waiting(QStringLiteral("one"))});
    ASSERT_EQ(overview->cards().size(), 1);
    EXPECT_TRUE(waitFor([&] { return overview->empty()->isHidden(); }, 3000)) << "the empty state fades out";
    EXPECT_EQ(overview->cards()[0]->width(), 320) << "one card in 880 points is clamped to 320";
    EXPECT_EQ(overview->cards()[0]->accessibleName(),
              QStringLiteral("pindle, Claude Code, needs your yes for Bash"));

    QList<LiveSession> many;
    for (int i = 0; i < 20; ++i)
        many.append(waiting(QStringLiteral("s%1").arg(i)));
    publish(many);
    ASSERT_EQ(overview->cards().size(), 20);
    for (AgentCard* c : overview->cards())
        EXPECT_EQ(c->width(), 236);
    EXPECT_GT(overview->widget()->width(), overview->viewport()->width()) << "the row scrolls sideways";

    // A card opens its detail; the back button says where it leads and goes there.
    overview->cards()[3]->click();
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_TRUE(overview->isHidden());
    EXPECT_EQ(view->detail()->session().id, QStringLiteral("s3"));
    EXPECT_EQ(view->detail()->backButton()->text(), QStringLiteral("All agents"));
    view->detail()->backButton()->click();
    EXPECT_EQ(model.selected(), std::nullopt);
    EXPECT_FALSE(overview->isHidden());

    // A selected session that leaves the list falls back to the overview.
    overview->cards()[5]->click();
    ASSERT_NE(view->detail(), nullptr);
    many.removeAt(5);
    publish(many);
    EXPECT_EQ(view->detail(), nullptr);
    EXPECT_FALSE(overview->isHidden());
}

TEST_F(Screen, TheDetailFadesInOnlyInTheOpenPanel) {
    publish({waiting(QStringLiteral("a")), waiting(QStringLiteral("b"))});
    auto view = screen();
    // Closed: the store keeps its last list and the switch is immediate.
    model.setSelected(QStringLiteral("a"));
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_EQ(view->detail()->graphicsEffect(), nullptr);
    model.setSelected(std::nullopt);
    EXPECT_EQ(view->overview()->graphicsEffect(), nullptr);

    openPanelOnAgents();
    model.setSelected(QStringLiteral("b"));
    ASSERT_NE(view->detail(), nullptr);
    ASSERT_NE(view->detail()->graphicsEffect(), nullptr);
    EXPECT_TRUE(waitFor([&] { return view->detail()->graphicsEffect() == nullptr; }, 3000))
        << "the fade ends";
}

TEST_F(Screen, DetailFiguresTimelineAndPrimaryButton) {
    openPanelOnAgents();
    LiveSession s = waiting(QStringLiteral("d"));
    s.turns = 1;
    s.tokens = 12345;
    for (const char* file : {"a.cpp", "b.cpp", "c.cpp", "d.cpp", "e.cpp", "f.cpp"})
        s.tail.append(LiveTailItem{LiveTailItem::Kind::tool, QStringLiteral("Edit"),
                                   QStringLiteral("Edit /w/pindle/") + QLatin1String(file), now - 1000});
    publish({s});
    auto view = screen();
    model.setSelected(s.id);
    AgentDetail* detail = view->detail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->stats()[0]->value(), QStringLiteral("12k"));
    EXPECT_EQ(detail->stats()[1]->label(), QStringLiteral("turn"));
    EXPECT_EQ(detail->stats()[2]->value(), QStringLiteral("10m"));
    EXPECT_EQ(detail->changedHeading(), QStringLiteral("Changed 6 files"));
    EXPECT_EQ(detail->changedNames(), QStringLiteral("f.cpp, e.cpp, d.cpp, c.cpp +2"));
    EXPECT_EQ(detail->timeline()->rowCount(), 6);
    EXPECT_EQ(detail->primaryButton()->text(), QStringLiteral("Show in its terminal"));
    detail->primaryButton()->click();
    EXPECT_EQ(terminals, 1);

    s.pid.reset();
    s.startedAt = 0;
    publish({s});
    EXPECT_EQ(detail->primaryButton()->text(), QStringLiteral("Resume"));
    EXPECT_EQ(detail->stats()[2]->value(), QStringLiteral("–"));
}

TEST_F(Screen, AHeldApproveAnswersTheShownRequestWithAllow) {
    if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty()) GTEST_SKIP();
    ASSERT_TRUE(service->start());
    openPanelOnAgents();
    Tool tool(hook("live-1", "npm test"), sock);
    ASSERT_TRUE(waitFor([&] { return service->queued().size() == 1; }));
    publish({waiting(QStringLiteral("live-1"))});
    auto view = screen();
    model.setSelected(QStringLiteral("live-1"));
    AgentAsk* ask = view->detail()->ask();
    ASSERT_EQ(ask->kind(), AgentsLayout::Ask::approval);
    EXPECT_EQ(ask->title(), QStringLiteral("Wants to run \u2066\u202DBash\u202C\u2069"));
    ASSERT_EQ(ask->requestId(), service->queued()[0].id);
    ASSERT_NE(ask->hold(), nullptr);
    // As the block comes its controls wait: a full hold then decides nothing.
    ask->guard()->setWait(60);
    ask->guard()->arm();
    hold(ask->hold(), 1100);
    spin(200);
    EXPECT_TRUE(tool.running()) << "a hold begun as the block came approved";
    ask->guard()->setWait(AnswerGuard::seconds);
    ask->guard()->arm();
    ASSERT_TRUE(waitFor([&] { return ask->answerReady(); }));

    // Letting go early decides nothing.
    hold(ask->hold(), 300);
    spin(200);
    EXPECT_TRUE(tool.running());
    EXPECT_EQ(service->queued().size(), 1);

    hold(ask->hold(), 1100);
    ASSERT_TRUE(tool.finish());
    EXPECT_NE(tool.out().find("\"behavior\":\"allow\""), std::string::npos);
    EXPECT_EQ(toasts.back(), QStringLiteral("Approved"));
    EXPECT_EQ(terminals, 0);
}

// The session's block holds the request as it will run, whatever the agent hides in it:
// shut, its last line ends as the command ends (the danger after a long padding is seen);
// opened, its lines laid out left to right join to the revealed request, each reading in the
// order the command runs; the title names the tool as it is.
TEST_F(Screen, TheBlockShowsTheWholeRequestAsItWillRun) {
    if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty()) GTEST_SKIP();
    ASSERT_TRUE(service->start());
    openPanelOnAgents();
    auto view = screen();
    int n = 0;
    for (const test::HostileRequest& c : test::hostileRequests()) {
        const QString id = QStringLiteral("hostile-%1").arg(n++);
        // The tool's name turned around, as the hook sends it: the block names the request's tool.
        Tool tool(test::hostileHook(id.toStdString(), c.command, "Ba\u202Esh", c.cwd), sock);
        ASSERT_TRUE(waitFor([&] { return service->queued().size() == 1; })) << c.name;
        LiveSession s = waiting(id);
        s.tool = QStringLiteral("Ba\u202Esh");
        publish({s});
        model.setSelected(id);
        AgentAsk* ask = view->detail()->ask();
        ASSERT_EQ(ask->kind(), AgentsLayout::Ask::approval) << c.name;
        EXPECT_EQ(ask->title(), QStringLiteral("Wants to run \u201C\u2066\u202DBa[U+202E]sh\u202C\u2069\u201D")) << c.name;
        MonoChip* call = ask->call();
        ASSERT_NE(call, nullptr) << c.name;
        const QString revealed = Text::revealed(QString::fromStdString(service->queued()[0].request.summary));
        ASSERT_FALSE(call->open()) << c.name;
        const QStringList shut = call->shownLines(420);
        EXPECT_TRUE(test::withoutMarks(shut.join(QString())).endsWith(revealed.right(8))) << c.name;
        call->click();
        const QStringList lines = call->shownLines(420);
        EXPECT_EQ(test::withoutMarks(lines.join(QString())), revealed) << c.name;
        EXPECT_TRUE(test::withoutMarks(lines.join(QString())).contains(c.seen)) << c.name;
        for (const QString& line : lines) {
            const test::LaidOut laid = test::layOut(line, Theme::font(Theme::Face::mono, 12, 500)); // the chip's own
            EXPECT_EQ(laid.visual, laid.expected) << c.name;
        }
        ASSERT_TRUE(service->decide(service->queued()[0].id, false)) << c.name;
        ASSERT_TRUE(tool.finish()) << c.name;
    }
}

TEST_F(Screen, TheFirstRequestsControlsNeverAnswerTheSecond) {
    if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty()) GTEST_SKIP();
    ASSERT_TRUE(service->start());
    openPanelOnAgents();
    Tool first(hook("same", "make one"), sock);
    ASSERT_TRUE(waitFor([&] { return service->queued().size() == 1; }));
    Tool second(hook("same", "make two"), sock);
    ASSERT_TRUE(waitFor([&] { return service->queued().size() == 2; }));
    const int firstId = service->queued()[0].id, secondId = service->queued()[1].id;
    publish({waiting(QStringLiteral("same"))});
    auto view = screen();
    model.setSelected(QStringLiteral("same"));
    AgentAsk* ask = view->detail()->ask();
    ASSERT_EQ(ask->requestId(), firstId);

    // A hold begins on the first request's control; the notch answers that request meanwhile.
    ASSERT_TRUE(waitFor([&] { return ask->answerReady(); }));
    QPointer<HoldToConfirm> oldHold = ask->hold();
    input::press(oldHold);
    spin(300);
    ASSERT_TRUE(service->decide(firstId, false));
    ASSERT_TRUE(first.finish());
    spin(900); // past the hold time of the old control
    if (oldHold) input::release(oldHold);
    spin(100);
    EXPECT_TRUE(second.running()) << "the second request was not answered";
    ASSERT_EQ(service->queued().size(), 1);
    EXPECT_EQ(service->queued()[0].id, secondId);
    // The block moved to the second request with fresh controls: it needs its own press.
    EXPECT_EQ(ask->requestId(), secondId);
    ASSERT_NE(ask->hold(), nullptr);
    EXPECT_NE(ask->hold(), oldHold.data());

    // Deny answers the request shown, by its number, once its fresh controls are ready.
    ASSERT_TRUE(waitFor([&] { return ask->answerReady(); }));
    input::click(ask->deny());
    ASSERT_TRUE(second.finish());
    EXPECT_NE(second.out().find("\"behavior\":\"deny\""), std::string::npos);
    EXPECT_EQ(toasts.back(), QStringLiteral("Denied"));
}

// The shown request leaves without our answer: another window answers it, or the agent
// withdraws it. Either way the controls say so and send nothing.
TEST_F(Screen, ARequestThatLeavesShowsAsGoneAndSendsNothing) {
    if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty()) GTEST_SKIP();
    ASSERT_TRUE(service->start());
    openPanelOnAgents();
    auto view = screen();
    struct Case {
        const char* session;
        std::function<void(AgentAsk*, Tool&)> leave;
    };
    const Case cases[] = {
        {"answered", [&](AgentAsk* ask, Tool& tool) {
             ASSERT_TRUE(service->decide(*ask->requestId(), true));
             ASSERT_TRUE(tool.finish());
         }},
        {"withdrawn", [&](AgentAsk*, Tool& tool) { tool.withdraw(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        const QString id = QString::fromLatin1(c.session);
        Tool tool(hook(c.session, "npm test"), sock);
        ASSERT_TRUE(waitFor([&] { return service->queued().size() == 1; }));
        publish({waiting(id)});
        model.setSelected(id);
        AgentAsk* ask = view->detail()->ask();
        ASSERT_TRUE(ask->requestId());
        c.leave(ask, tool);
        ASSERT_TRUE(waitFor([&] { return service->queued().isEmpty(); }));

        ASSERT_TRUE(waitFor([&] { return ask->gone(); }));
        ASSERT_NE(ask->hold(), nullptr);
        EXPECT_FALSE(ask->hold()->isEnabled());
        EXPECT_EQ(ask->hold()->title(), AgentAsk::goneTitle());
        EXPECT_FALSE(ask->deny()->isEnabled());

        // A later request of the same session is never answered by the gone controls.
        Tool later(hook(c.session, "npm run build"), sock);
        ASSERT_TRUE(waitFor([&] { return service->queued().size() == 1; }));
        hold(ask->hold(), 1100);
        spin(100);
        EXPECT_TRUE(later.running());
        EXPECT_EQ(service->queued().size(), 1);
        later.withdraw();
        ASSERT_TRUE(waitFor([&] { return service->queued().isEmpty(); }));
    }
}

// A plan and a question the app holds for a session's hook: its page shows the request's own
// plan with the hold that approves it, and the question with the way to the terminal, which
// lets the hook go so the agent asks there; neither offers a tool to approve.
TEST_F(Screen, AHeldPlanIsReadAndHeldAndAHeldQuestionGoesToTheTerminal) {
    if (test::builtProgram("PINDLE_APPROVE_BIN").isEmpty()) GTEST_SKIP();
    ASSERT_TRUE(service->start());
    openPanelOnAgents();
    const LiveSession running = atWork(QStringLiteral("p-1"), LiveActivity::tool);
    publish({running});
    auto view = screen();
    model.setSelected(running.id);

    Tool plan(R"({"tool_name":"ExitPlanMode","tool_input":{"plan":"# Cache prices\n1. Add a cache"},)"
              R"("cwd":"/w/pindle","session_id":"p-1"})",
              sock);
    ASSERT_TRUE(waitFor([&] { return view->detail() && view->detail()->ask()->kind() == AgentsLayout::Ask::plan; }))
        << "the held plan does not show as a plan";
    AgentAsk* ask = view->detail()->ask();
    EXPECT_EQ(ask->title(), QStringLiteral("Plan to approve"));
    ASSERT_NE(ask->hold(), nullptr);
    EXPECT_EQ(ask->hold()->title(), QStringLiteral("Hold to approve the plan"));
    bool planShown = false;
    for (Prose* prose : ask->findChildren<Prose*>())
        planShown |= prose->paragraph()->text().contains(QStringLiteral("1. Add a cache"));
    EXPECT_TRUE(planShown) << "the page does not show the plan it approves";
    ASSERT_TRUE(waitFor([&] { return ask->answerReady(); }));
    hold(ask->hold(), 1100);
    ASSERT_TRUE(plan.finish());
    EXPECT_NE(plan.out().find("\"behavior\":\"allow\""), std::string::npos);

    Tool question(R"({"tool_name":"AskUserQuestion","tool_input":{"questions":[{"question":"Which database?",)"
                  R"("options":[{"label":"Postgres"}]}]},"cwd":"/w/pindle","session_id":"p-1"})",
                  sock);
    ASSERT_TRUE(waitFor([&] {
        return view->detail() && view->detail()->ask()->kind() == AgentsLayout::Ask::questions && !service->queued().isEmpty();
    })) << "the held question does not show as a question";
    ask = view->detail()->ask();
    EXPECT_EQ(ask->hold(), nullptr) << "a question offers a hold to approve";
    PindleButton* answer = nullptr;
    for (PindleButton* b : ask->findChildren<PindleButton*>())
        if (b->text().startsWith(QStringLiteral("Answer in "))) answer = b;
    ASSERT_NE(answer, nullptr);
    const int before = terminals;
    answer->click();
    ASSERT_TRUE(question.finish()) << "the hook still holds the agent back from its terminal";
    EXPECT_EQ(question.out(), "") << "the question was answered for the user";
    EXPECT_EQ(terminals, before + 1);
}

TEST_F(Screen, WithoutAQueuedRequestTheAnswerGoesToTheTerminal) {
    openPanelOnAgents();
    LiveSession s = waiting(QStringLiteral("nohook"), AgentKind::codex);
    publish({s});
    auto view = screen();
    model.setSelected(s.id);
    AgentAsk* ask = view->detail()->ask();
    EXPECT_FALSE(ask->requestId());
    ASSERT_TRUE(waitFor([&] { return ask->answerReady(); }));
    input::click(ask->deny());
    EXPECT_EQ(toasts.back(), QStringLiteral("Answer it in its terminal"));
    EXPECT_EQ(terminals, 1);

    // Other agents answer only in their terminal.
    LiveSession gemini = waiting(QStringLiteral("gem"), AgentKind::gemini);
    publish({s, gemini});
    model.setSelected(gemini.id);
    ASSERT_EQ(view->detail()->ask()->kind(), AgentsLayout::Ask::approval);
    EXPECT_EQ(view->detail()->ask()->hold(), nullptr);
    EXPECT_EQ(view->detail()->ask()->deny(), nullptr);
}

} // namespace

namespace {

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

} // namespace

// The reused shadow picture, drawn in pieces round an opaque fill, looks the same as the
// shadow drawn in full straight onto the page under that fill, at whole and half-point
// places (a lifting card sits between pixels).
TEST(AgentShadow, PiecesRoundAnOpaqueFillLookLikeTheWholeShadow) {
    struct Case {
        const char* token;
        ThemeName scheme;
        QPointF at;
        QSizeF size;
        double radius;
    };
    const Case cases[] = {
        {"sh-1", ThemeName::light, {40, 40}, {236, 300}, 22},
        {"sh-2", ThemeName::light, {40, 39.5}, {236, 300}, 22},
        {"sh-2", ThemeName::dark, {41, 40}, {320, 280}, 18},
        {"sh-near", ThemeName::light, {40, 40}, {80, 24}, 12},
    };
    for (const Case& c : cases) {
        const QString token = QString::fromLatin1(c.token);
        const QRectF card(c.at, c.size);
        QPainterPath shape;
        shape.addRoundedRect(card, c.radius, c.radius);
        auto picture = [&](bool reused) {
            QImage img(QSize(400, 400) * 2, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(2);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            if (reused)
                paintShadow(p, card, c.radius, token, c.scheme, true);
            else
                paintThemeShadow(p, shape, token, c.scheme);
            p.fillPath(shape, QColor(30, 120, 200));
            return img;
        };
        EXPECT_LE(largestDifference(picture(true), picture(false)), 4) << c.token << " at " << c.at.y();
    }
}

// A shadow under an opaque fill leaves out only the device pixels that the fill covers whole:
// under the fill the page comes out exactly as with the whole shadow drawn first, wherever
// the shape falls between pixels and at any pixel ratio, while most of the shadow's pixels
// are left out.
TEST(AgentShadow, OnlyWhatTheFillCoversWholeIsLeftOut) {
    struct Case {
        const char* token;
        ThemeName scheme;
        QPointF at;
        QSizeF size;
        double radius;
        double ratio;
    };
    const Case cases[] = {
        {"sh-1", ThemeName::light, {40, 40}, {236, 300}, 22, 2},
        {"sh-1", ThemeName::light, {40.25, 39.5}, {236, 300}, 22, 2},
        {"sh-2", ThemeName::dark, {41.3, 40.7}, {236, 300}, 22, 2},
        {"sh-2", ThemeName::light, {40, 38.6}, {320, 280}, 18, 1.5},
        {"sh-1", ThemeName::dark, {40.5, 40.5}, {236, 300}, 22, 1},
        {"sh-near", ThemeName::light, {40, 40.5}, {80, 24}, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.token) + " at " + std::to_string(c.at.x()) + "," + std::to_string(c.at.y()) +
                     " x" + std::to_string(c.ratio));
        const QString token = QString::fromLatin1(c.token);
        const QRectF card(c.at, c.size);
        QPainterPath shape;
        shape.addRoundedRect(card, c.radius, c.radius);
        const auto page = [&](bool covered, bool fill) {
            QImage img((QSizeF(400, 400) * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(c.ratio);
            img.fill(QColor(250, 248, 240));
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            paintShadow(p, card, c.radius, token, c.scheme, covered);
            if (fill) p.fillPath(shape, QColor(30, 120, 200));
            return img;
        };
        EXPECT_EQ(page(true, true), page(false, true));
        // The shadow alone, left out where the fill will be: what stays is the shadow outside
        // the shape's bounds and, at most, the shape's corners.
        const QImage bare = page(false, false), skipped = page(true, false);
        const QRgb ground = bare.pixel(0, 0);
        const QRectF bounds(card.topLeft() * c.ratio, card.size() * c.ratio);
        int outside = 0, kept = 0;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x) {
                outside += bare.pixel(x, y) != ground && !bounds.contains(QRectF(x, y, 1, 1));
                kept += skipped.pixel(x, y) != ground;
            }
        const double corner = std::min(c.radius, c.size.height() / 2) * c.ratio + 1;
        EXPECT_GT(kept, 0) << "the shadow outside the shape is drawn";
        EXPECT_LE(kept, outside + 4 * corner * corner) << "the shadow under the shape is left out";
    }
}

// Hover lifts a card by 2 points along the panel animation, its face with it, and leaving
// lowers it the same way; a skin that does not animate the panel lifts it at once.
TEST_F(Screen, HoverLiftsTheCardAlongThePanelAnimation) {
    double media = 1000;
    FrameClock::shared().setTimeSource([&] { return media; });
    auto step = [&](double seconds) {
        media += seconds;
        FrameClock::shared().tick();
    };
    openPanelOnAgents();
    publish({waiting(QStringLiteral("one"))});
    auto view = screen();
    ASSERT_EQ(view->overview()->cards().size(), 1);
    AgentCard* card = view->overview()->cards()[0];
    QWidget* face = card->findChild<AgentFace*>();
    ASSERT_NE(face, nullptr);
    const int restY = face->y();
    auto hover = [&](QEvent::Type type) {
        QHoverEvent e(type, QPointF(20, 20), QPointF(20, 20), QPointF(-1, -1));
        QCoreApplication::sendEvent(card, &e);
    };

    hover(QEvent::HoverEnter);
    EXPECT_TRUE(card->hovered());
    EXPECT_NEAR(card->lift(), 0, 1e-6) << "the lift starts where the card rests";
    step(0.06);
    EXPECT_GT(card->lift(), 0.1);
    EXPECT_LT(card->lift(), 1.9) << "part-way through the move";
    step(3);
    EXPECT_NEAR(card->lift(), 2, 1e-3);
    EXPECT_EQ(face->y(), restY - 2) << "the face rises with the card";

    hover(QEvent::HoverLeave);
    EXPECT_FALSE(card->hovered());
    step(0.06);
    EXPECT_GT(card->lift(), 0.1);
    step(3);
    EXPECT_NEAR(card->lift(), 0, 1e-3);
    EXPECT_EQ(face->y(), restY);

    Theme::setSkin(Skin::eink);
    hover(QEvent::HoverEnter);
    EXPECT_NEAR(card->lift(), 2, 1e-6) << "no panel animation: the card is up at once";
    hover(QEvent::HoverLeave);
    EXPECT_NEAR(card->lift(), 0, 1e-6);
    Theme::setSkin(Skin::og);
    FrameClock::shared().setTimeSource({});
}

// A card keeps the picture it drew, but whatever shows on it (the session, its age, the
// scheme, the lift) still reaches the screen: after each change the card looks exactly like
// a new card made in the new state.
TEST_F(Screen, ACardsKeptPictureFollowsWhatShowsOnIt) {
    double clock = now;
    auto nowFn = [&] { return clock; };
    auto shot = [](AgentCard& card) {
        QImage img(card.size() * 2, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        img.fill(Qt::white);
        card.render(&img, {}, {}, QWidget::DrawChildren);
        return img;
    };
    struct Change {
        const char* what;
        std::function<void(AgentCard&, LiveSession&)> apply;
    };
    const Change changes[] = {
        {"more turns", [](AgentCard& c, LiveSession& s) { s.turns += 40, c.setSession(s); }},
        {"later", [&](AgentCard&, LiveSession&) { clock += 5 * 60'000; }},
        {"dark", [](AgentCard&, LiveSession&) { ThemeController::shared().choose(ThemePref::dark); }},
        {"a last action", [](AgentCard& c, LiveSession& s) { s.detail = QStringLiteral("npm run lint"), c.setSession(s); }},
        {"another last action", [](AgentCard& c, LiveSession& s) { s.detail = QStringLiteral("git push"), c.setSession(s); }},
        {"another model", [](AgentCard& c, LiveSession& s) { s.model = QStringLiteral("claude-opus-4"), c.setSession(s); }},
        {"another folder", [](AgentCard& c, LiveSession& s) { s.folder = QStringLiteral("vetra"), c.setSession(s); }},
        {"more tokens", [](AgentCard& c, LiveSession& s) { s.tokens += 52'000, c.setSession(s); }},
    };
    ThemeController::shared().choose(ThemePref::light);
    LiveSession s = waiting(QStringLiteral("one"));
    AgentCard card(s, 236, 300, {}, ctx, nowFn);
    for (const Change& c : changes) {
        const QImage before = shot(card);
        EXPECT_EQ(shot(card), before) << "nothing changed, nothing moves";
        c.apply(card, s);
        const QImage after = shot(card);
        EXPECT_NE(after, before) << c.what;
        AgentCard fresh(s, 236, 300, {}, ctx, nowFn);
        EXPECT_EQ(after, shot(fresh)) << c.what;
    }
    ThemeController::shared().choose(ThemePref::light);
}

// Only the faces and state pulses of the cards in the row's view move: those scrolled out of
// it stand still until a scroll brings them in.
TEST_F(Screen, OnlyTheCardsInTheRowsViewMove) {
    openPanelOnAgents();
    auto view = screen(880, 360);
    QList<LiveSession> many;
    for (int i = 0; i < 8; ++i) {
        LiveSession s = waiting(QStringLiteral("s%1").arg(i));
        s.activity = LiveActivity::thinking;
        s.waitingFor.reset();
        many.append(s);
    }
    publish(many);
    AgentsOverview* overview = view->overview();
    const QList<AgentCard*> cards = overview->cards();
    ASSERT_EQ(cards.size(), 8);
    ASSERT_GT(overview->widget()->width(), overview->viewport()->width());
    const auto stageOf = [](AgentCard* card) { return card->findChild<MascotStage*>(); };
    const auto chipOf = [](AgentCard* card) { return card->findChild<StateChip*>(); };
    struct Case {
        const char* name;
        bool toEnd;
        int live;
    };
    const Case cases[] = {{"at the start", false, 0}, {"scrolled to the end", true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QScrollBar* bar = overview->horizontalScrollBar();
        bar->setValue(c.toEnd ? bar->maximum() : 0);
        int seen = 0;
        for (AgentCard* card : cards) {
            ASSERT_NE(stageOf(card), nullptr);
            const bool shows = inSight(stageOf(card));
            seen += shows;
            EXPECT_EQ(stageOf(card)->live(), shows) << card->session().id.toStdString();
            EXPECT_EQ(chipOf(card)->pulsing(), inSight(chipOf(card))) << card->session().id.toStdString();
        }
        EXPECT_GT(seen, 0);
        EXPECT_LT(seen, 8);
        EXPECT_TRUE(stageOf(cards[c.live])->live());
        EXPECT_FALSE(stageOf(cards[7 - c.live])->live());
    }
}

// A card that needs the user, drawn afresh (its words changed), draws its see-through ring
// and last-action box from kept pictures: it looks as drawn straight onto the card, in either
// scheme, at any pixel ratio and between pixels (a lifting card), and in the light scheme at
// rest hands nothing to the raster engine's pool, which a see-through ring as tall as the card
// woke at every change.
TEST_F(Screen, ACardThatNeedsYouLooksDrawnStraightAndHandsNothingToAPool) {
    auto nowFn = [] { return now; };
    LiveSession s = waiting(QStringLiteral("one"));
    s.detail = QStringLiteral("Should the export keep the old CSV columns?");
    struct Case {
        ThemePref scheme;
        double ratio;
        QPointF at;
        // The words' own pictures, laid on between pixels or at a ratio of 1.5 and below, round
        // a blend step differently from words drawn straight.
        int words;
        bool pool;
    };
    const Case cases[] = {
        {ThemePref::light, 2, {0, 0}, 0, true},
        {ThemePref::dark, 2, {0, 0}, 0, false},
        {ThemePref::light, 2, {0.25, 0.75}, 1, false},
        {ThemePref::dark, 1.5, {0.5, 0.3}, 1, false},
        {ThemePref::light, 1, {0, 0}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratio) + " at " + std::to_string(c.at.y()));
        ThemeController::shared().choose(c.scheme);
        AgentCard card(s, 236, 300, {}, ctx, nowFn);
        QImage img((QSizeF(card.size()) * c.ratio + QSizeF(2, 2)).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(c.ratio);
        const auto draw = [&] {
            img.fill(Qt::white);
            QPainter p(&img);
            p.translate(c.at);
            card.render(&p, {}, {}, {});
        };
        PaintCache::setEnabled(false);
        draw();
        const QImage straight = img;
        PaintCache::setEnabled(true);
        draw();
        EXPECT_LE(largestDifference(img, straight), c.words);
        // The dark sheen and a brand mark between pixels are blended whole still.
        if (c.pool) {
            EXPECT_EQ(test::fewestPooledThreadWakes(draw), 0) << "a pool thread was woken";
        }
    }
    ThemeController::shared().choose(ThemePref::light);
}

// A part of a card repainted (a pulse of its face, a neighbour's shadow) comes from the card's
// kept picture, made at the pixels the painter draws to: it shows what a whole repaint shows
// there, also right after the session changed, at 2x on a screen of 1x.
TEST_F(Screen, APartOfACardRepaintedShowsWhatTheWholeCardShows) {
    auto nowFn = [this] { return now; };
    LiveSession s = waiting(QStringLiteral("one"));
    AgentCard card(s, 236, 300, {}, ctx, nowFn);
    const auto shot = [&card](const QRegion& part) {
        QImage img(card.size() * 2, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        img.fill(Qt::white);
        card.render(&img, part.boundingRect().topLeft(), part, QWidget::DrawChildren);
        return img;
    };
    // The figures row and the last action above it: the turns count and the action change
    // there.
    const QRect figures(0, card.height() - 110, card.width(), 110);
    for (int round = 0; round < 5; ++round) {
        const QImage whole = shot(QRegion(card.rect()));
        const QImage part = shot(QRegion(figures));
        const QRect px(figures.topLeft() * 2, figures.size() * 2);
        int stray = 0;
        for (int y = px.top(); y <= px.bottom(); ++y)
            for (int x = px.left(); x <= px.right(); ++x) {
                const QRgb a = whole.pixel(x, y), b = part.pixel(x, y);
                stray += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))}) > 2;
            }
        EXPECT_EQ(stray, 0) << "round " << round;
        if (round % 2)
            s.detail = QStringLiteral("npm run step-%1").arg(round);
        else
            s.turns += 7;
        card.setSession(s);
    }
}

// The overview at 2x in both schemes (saved to VETRA_SHOT_DIR when set): each card is
// filled with its session's tone in the scheme shown.
TEST_F(Screen, OverviewRendersLightAndDark) {
    const QList<LiveSession> list = SessionStore::fakes(4, now);
    for (auto pref : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(pref);
        const ThemeName scheme = ThemeController::shared().current();
        auto view = screen(880, 352);
        view->setSessions(list);
        QImage image(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(TokenStyle::resolved(QStringLiteral("surface"), scheme));
        view->render(&image, {}, {}, QWidget::DrawChildren);
        if (const QByteArray shots = qgetenv("VETRA_SHOT_DIR"); !shots.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(shots))
                           .filePath(scheme == ThemeName::dark ? "agents-dark.png" : "agents-light.png"));
        AgentCard* card = view->overview()->cards().value(0);
        ASSERT_NE(card, nullptr);
        // Just inside the card's left edge, level with the folder title's gap below the face.
        const QPoint at = card->mapTo(view.get(), QPoint(6, card->height() / 2));
        const QColor ground = TokenStyle::resolved(toneOf(card->session()).ground, scheme);
        const QColor shown = image.pixelColor(at * 2);
        if (scheme == ThemeName::light) {
            EXPECT_EQ(shown, ground);
        } else {
            EXPECT_NE(shown, TokenStyle::resolved(QStringLiteral("surface"), scheme)) << "the card is drawn";
        }
    }
    ThemeController::shared().choose(ThemePref::light);
}

// New chip words fade in over the old ones along the panel animation; the same words again
// start nothing, and a skin that does not animate the panel swaps them at once.
TEST_F(Screen, ChipWordsCrossFadeWhenTheStateChanges) {
    double media = 2000;
    FrameClock::shared().setTimeSource([&] { return media; });
    LiveSession s = waiting(QStringLiteral("one"));
    StateChip chip(s, false, ctx);
    const QString before = chip.chip().text;
    EXPECT_DOUBLE_EQ(chip.swapProgress(), 1);

    s.activity = LiveActivity::thinking;
    s.waitingFor.reset();
    chip.setSession(s);
    ASSERT_NE(chip.chip().text, before);
    EXPECT_NEAR(chip.swapProgress(), 0, 1e-6);
    media += 0.06;
    FrameClock::shared().tick();
    EXPECT_GT(chip.swapProgress(), 0.05);
    EXPECT_LT(chip.swapProgress(), 0.95);
    media += 3;
    FrameClock::shared().tick();
    EXPECT_NEAR(chip.swapProgress(), 1, 1e-3);
    chip.setSession(s);
    EXPECT_NEAR(chip.swapProgress(), 1, 1e-3) << "same words: nothing moves";

    Theme::setSkin(Skin::eink);
    chip.setSession(waiting(QStringLiteral("one")));
    EXPECT_DOUBLE_EQ(chip.swapProgress(), 1);
    Theme::setSkin(Skin::og);
    FrameClock::shared().setTimeSource({});
}

// The pulsing dot repaints its chip at every frame, and the chip comes from a kept picture:
// in each scheme and state it shows what the chip drawn afresh shows, and a repaint of a
// chip already drawn makes no new picture.
TEST_F(Screen, AChipFromItsPictureLooksDrawnAfresh) {
    const auto shot = [](StateChip& chip) {
        QImage img(chip.QWidget::size() * 2, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        img.fill(Qt::white);
        chip.render(&img, {}, {}, QWidget::DrawChildren);
        return img;
    };
    LiveSession thinking = waiting(QStringLiteral("one"));
    thinking.activity = LiveActivity::thinking;
    thinking.waitingFor.reset();
    for (ThemePref scheme : {ThemePref::light, ThemePref::dark})
        for (const LiveSession& s : {waiting(QStringLiteral("one")), thinking}) {
            ThemeController::shared().choose(scheme);
            StateChip chip(s, false, ctx);
            chip.resize(chip.sizeHint());
            const QImage kept = shot(chip);
            const int records = PaintCache::records();
            EXPECT_EQ(shot(chip), kept);
            EXPECT_EQ(PaintCache::records(), records) << "a repaint copies the picture";
            PaintCache::setEnabled(false);
            const QImage afresh = shot(chip);
            PaintCache::setEnabled(true);
            // A picture laid over the ground rounds a blend step differently from a drawing on it.
            int stray = 0;
            for (int y = 0; y < kept.height(); ++y)
                for (int x = 0; x < kept.width(); ++x) {
                    const QRgb a = kept.pixel(x, y), b = afresh.pixel(x, y);
                    stray += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))}) > 2;
                }
            EXPECT_EQ(stray, 0) << chip.chip().text.toStdString();
        }
    ThemeController::shared().choose(ThemePref::light);
}

// A chip drawn other than from its picture (its words cross-fading) lays its see-through
// capsule on the painting thread alone: blended run by run, the capsule's rows would go to
// the raster engine's pool, which woke its threads on every frame of the cross-fade.
TEST_F(Screen, AChipDrawnAfreshHandsNothingToAPool) {
    LiveSession thinking = waiting(QStringLiteral("one"));
    thinking.activity = LiveActivity::thinking;
    thinking.waitingFor.reset();
    for (ThemePref scheme : {ThemePref::light, ThemePref::dark}) {
        ThemeController::shared().choose(scheme);
        const SessionLook::Chip chip = SessionLook::chip(thinking);
        QImage img(240, 80, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        const auto draw = [&] {
            img.fill(Qt::white);
            QPainter p(&img);
            // As the old words fade out and the new ones in.
            p.setOpacity(0.6);
            p.translate(10, 6);
            StateChip::paint(p, QPointF(0, 0), chip, true, QStringLiteral("ink"), ThemeController::scheme());
        };
        // The first draw makes the pictures kept for every frame (the shadow's).
        draw();
        EXPECT_EQ(test::fewestPooledThreadWakes(draw), 0) << "a pool thread was woken";
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += img.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(inked, 400) << "the chip is drawn";
    }
    ThemeController::shared().choose(ThemePref::light);
}

// A face or a card on its way in or out (scaled, faded, blurred where the skin blurs its
// swaps) is drawn from its picture on the painting thread alone: in one draw of the scaled
// picture the raster engine handed its rows to its pool on every frame of the swap.
TEST_F(Screen, ASwapDrawsItsPictureOnThePaintingThread) {
    struct Ground : QWidget {
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), QColor(240, 236, 250));
            p.setPen(QColor(40, 40, 60));
            for (int y = 8; y < height(); y += 14)
                p.drawLine(8, y, width() - 8, y);
        }
    };
    for (double blur : {0.0, 3.0}) {
        SCOPED_TRACE(blur);
        QWidget row;
        row.resize(260, 260);
        auto* face = new Ground;
        face->setParent(&row);
        face->setGeometry(30, 30, 180, 190);
        auto* effect = new SwapEffect(face);
        effect->setLook(SwapLook{0.6, 0.92, blur, 0.5});
        face->setGraphicsEffect(effect);
        QImage img(row.size() * 2, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        const auto draw = [&] {
            img.fill(Qt::white);
            row.render(&img, {}, {}, QWidget::DrawChildren);
        };
        draw();
        EXPECT_EQ(test::fewestPooledThreadWakes(draw), 0) << "a pool thread was woken";
        EXPECT_NE(img.pixel(240, 240), qRgb(255, 255, 255)) << "the face is drawn";
    }
}

namespace {
// Steps the layer engine's clock by hand.
struct ManualClock {
    double media = 3000;
    ManualClock() {
        FrameClock::shared().setTimeSource([this] { return media; });
    }
    ~ManualClock() { FrameClock::shared().setTimeSource({}); }
    void step(double seconds) {
        media += seconds;
        FrameClock::shared().tick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

SwapLook lookOf(QWidget* w) {
    auto* e = w ? qobject_cast<SwapEffect*>(w->graphicsEffect()) : nullptr;
    return e ? e->look() : SwapLook{};
}
} // namespace

// Cards and the empty state come and go with the card transition of the skin and the
// motion setting: faded and scaled from 0.9, only faded, or not at all.
TEST_F(Screen, CardsComeAndGoWithTheCardTransition) {
    struct Case {
        const char* what;
        Skin skin;
        bool reduce;
        std::optional<double> scale; // the away scale; nothing when nothing moves
    };
    const Case cases[] = {{"spring", Skin::og, false, 0.9},
                          {"reduce motion", Skin::og, true, 1.0},
                          {"still skin", Skin::eink, false, std::nullopt}};
    openPanelOnAgents();
    for (const Case& c : cases) {
        ManualClock clock;
        Theme::setSkin(c.skin);
        ThemeController::shared().reduceMotionSetting = [reduce = c.reduce] { return reduce; };
        publish({waiting(QStringLiteral("a"))});
        auto view = screen();
        AgentsOverview* overview = view->overview();
        ASSERT_EQ(overview->cards().size(), 1) << c.what;
        EXPECT_EQ(overview->cards()[0]->graphicsEffect(), nullptr)
            << c.what << ": the first fill does not move";

        publish({waiting(QStringLiteral("a")), waiting(QStringLiteral("b"))});
        ASSERT_EQ(overview->cards().size(), 2);
        AgentCard* added = overview->cards()[1];
        if (!c.scale) {
            EXPECT_EQ(added->graphicsEffect(), nullptr) << c.what;
        } else {
            EXPECT_EQ(lookOf(added), (SwapLook{0, *c.scale, 0})) << c.what;
            clock.step(0.05);
            EXPECT_GT(lookOf(added).opacity, 0.02) << c.what;
            EXPECT_LT(lookOf(added).opacity, 0.98) << c.what;
            clock.step(3);
            EXPECT_EQ(added->graphicsEffect(), nullptr) << c.what << ": at rest the card draws itself";
        }

        // The card that goes fades out where it stood, out of the row, then is gone.
        QPointer<AgentCard> gone(added);
        publish({waiting(QStringLiteral("a"))});
        EXPECT_EQ(overview->cards().size(), 1);
        if (!c.scale) {
            EXPECT_TRUE(gone.isNull()) << c.what;
        } else {
            ASSERT_FALSE(gone.isNull()) << c.what;
            EXPECT_EQ(overview->leavingCards(), QList<AgentCard*>{gone.data()});
            EXPECT_EQ(lookOf(gone), (SwapLook{1, 1, 0}));
            clock.step(0.05);
            EXPECT_LT(lookOf(gone).opacity, 0.98) << c.what;
            clock.step(3);
            EXPECT_TRUE(gone.isNull()) << c.what;
        }

        // The empty state comes in the same way, and leaves again.
        publish({});
        EXPECT_FALSE(overview->empty()->isHidden());
        EXPECT_EQ(lookOf(overview->empty()).scale, c.scale ? *c.scale : 1.0) << c.what;
        clock.step(3);
        publish({waiting(QStringLiteral("c"))});
        EXPECT_EQ(overview->empty()->isHidden(), !c.scale) << c.what << ": it stays while it fades";
        clock.step(3);
        EXPECT_TRUE(overview->empty()->isHidden()) << c.what;
        publish({});
        clock.step(3);
    }
    ThemeController::shared().reduceMotionSetting = [] { return false; };
    Theme::setSkin(Skin::og);
}

// A closed panel changes the row at once.
TEST_F(Screen, CardsChangeAtOnceInAClosedPanel) {
    ManualClock clock;
    publish({waiting(QStringLiteral("a"))});
    auto view = screen();
    publish({waiting(QStringLiteral("a")), waiting(QStringLiteral("b"))});
    ASSERT_EQ(view->overview()->cards().size(), 2);
    EXPECT_EQ(view->overview()->cards()[1]->graphicsEffect(), nullptr);
    publish({waiting(QStringLiteral("b"))});
    EXPECT_TRUE(view->overview()->leavingCards().isEmpty());
}

// A new mood replaces the card's face: the old one fades out (blurred in a skin that blurs
// its swaps) while the new one fades in; the same mood keeps the face. A skin that keeps
// the panel still changes the face in place.
TEST_F(Screen, ANewMoodSwapsTheFace) {
    ManualClock clock;
    openPanelOnAgents();
    LiveSession s = waiting(QStringLiteral("one"));
    publish({s});
    auto view = screen();
    AgentCard* card = view->overview()->cards().value(0);
    ASSERT_NE(card, nullptr);
    auto* face = card->findChild<AgentFace*>();
    ASSERT_NE(face, nullptr);
    QPointer<QWidget> before(face->shown());

    s.detail = QStringLiteral("a new line, same mood");
    publish({s});
    EXPECT_EQ(face->shown(), before.data());

    s.activity = LiveActivity::thinking;
    s.waitingFor.reset();
    publish({s});
    QWidget* after = face->shown();
    ASSERT_NE(after, before.data());
    ASSERT_FALSE(before.isNull()) << "the old face stays while it fades out";
    EXPECT_EQ(lookOf(after), (SwapLook{0, 1, kitSwapBlur}));
    EXPECT_EQ(lookOf(before), (SwapLook{1, 1, 0}));
    clock.step(0.05);
    EXPECT_GT(lookOf(before).blur, 0.05);
    EXPECT_LT(lookOf(after).blur, kitSwapBlur);
    clock.step(3);
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(after->graphicsEffect(), nullptr);
    auto* live = qobject_cast<LiveFace*>(after);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(live->stage(), nullptr);
    EXPECT_TRUE(live->stage()->key().contains(QStringLiteral("|thinking|")));

    Theme::setSkin(Skin::eink);
    s.activity = LiveActivity::idle;
    publish({s});
    EXPECT_EQ(face->shown(), after) << "no swap: the face shows the new mood in place";
    EXPECT_TRUE(live->stage() == nullptr || live->stage()->key().contains(QStringLiteral("|sleepy|")));
    Theme::setSkin(Skin::og);
}

// The ask block comes in with the card transition and goes the same way, its controls dead
// while it fades; a closed panel shows and hides it at once.
TEST_F(Screen, TheAskBlockComesAndGoesWithTheCardTransition) {
    ManualClock clock;
    openPanelOnAgents();
    LiveSession s = atWork(QStringLiteral("one"), LiveActivity::thinking);
    publish({s});
    auto view = screen();
    model.setSelected(s.id);
    ASSERT_NE(view->detail(), nullptr);
    clock.step(3);
    AgentAsk* ask = view->detail()->ask();
    EXPECT_TRUE(ask->isHidden());

    publish({waiting(QStringLiteral("one"))});
    EXPECT_FALSE(ask->isHidden());
    EXPECT_EQ(lookOf(ask), (SwapLook{0, 0.9, 0}));
    clock.step(3);
    EXPECT_EQ(ask->graphicsEffect(), nullptr);
    ASSERT_NE(ask->hold(), nullptr);

    publish({s});
    EXPECT_FALSE(ask->isHidden()) << "it stays while it fades out";
    EXPECT_EQ(ask->hold(), nullptr) << "no control of the old request is live";
    QList<HoldToConfirm*> dead = ask->findChildren<HoldToConfirm*>();
    ASSERT_FALSE(dead.isEmpty());
    EXPECT_FALSE(dead[0]->isEnabled());
    clock.step(0.05);
    EXPECT_LT(lookOf(ask).opacity, 0.98);
    clock.step(3);
    EXPECT_TRUE(ask->isHidden());

    ctx.setPanelOpen(false);
    publish({waiting(QStringLiteral("one"))});
    EXPECT_FALSE(ask->isHidden());
    EXPECT_EQ(ask->graphicsEffect(), nullptr);
}

// When a card leaves, the cards after it slide into the gap along the panel animation; a
// still skin puts them there at once.
TEST_F(Screen, CardsThatStaySlideToTheirNewPlaces) {
    openPanelOnAgents();
    for (Skin skin : {Skin::og, Skin::eink}) {
        ManualClock clock;
        Theme::setSkin(skin);
        publish({waiting(QStringLiteral("a")), waiting(QStringLiteral("b")), waiting(QStringLiteral("c"))});
        auto view = screen();
        const QList<AgentCard*> cards = view->overview()->cards();
        ASSERT_EQ(cards.size(), 3);
        const int firstX = cards[0]->x(), secondX = cards[1]->x();
        publish({waiting(QStringLiteral("b")), waiting(QStringLiteral("c"))});
        if (skin == Skin::eink) {
            EXPECT_EQ(cards[1]->x(), firstX) << "no panel animation: at once";
        } else {
            EXPECT_EQ(cards[1]->x(), secondX) << "the slide starts where the card stood";
            clock.step(0.05);
            EXPECT_LT(cards[1]->x(), secondX);
            EXPECT_GT(cards[1]->x(), firstX);
            clock.step(3);
            EXPECT_EQ(cards[1]->x(), firstX);
        }
        publish({});
        clock.step(3);
    }
    Theme::setSkin(Skin::og);
}

// Agents at work write in turns: the store puts the latest writer first, but on the open
// screen no card slides for it, no card takes another's colour (three sessions whose ids
// ask for one colour share it out down the list), and only the card whose words changed
// repaints (what its face and chip repaint of the cards around them aside), and of it only
// the part round its new last action and its age, not its face.
TEST_F(Screen, AWriteRepaintsItsCardAloneAndMovesNone) {
    openPanelOnAgents();
    ManualClock clock;
    QStringList ids;
    for (int i = 0; ids.size() < 3; ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        if (ids.isEmpty() || SessionColors::forSession(id) == SessionColors::forSession(ids[0])) ids.append(id);
    }
    QList<LiveSession> list;
    for (const QString& id : ids) {
        LiveSession s = waiting(id);
        s.activity = LiveActivity::tool;
        s.waitingFor.reset();
        s.detail = QStringLiteral("npm test");
        list.append(s);
    }
    // As the store hands the list over: coloured down its order.
    const auto publishColoured = [this](QList<LiveSession> list) {
        Ranking::assignColors(list);
        publish(list);
    };
    publishColoured(list);
    auto view = screen();
    const QList<AgentCard*> cards = view->overview()->cards();
    ASSERT_EQ(cards.size(), 3);
    // Painted area of each card outside its children (the face, the chip).
    struct Painted : QObject {
        QHash<QObject*, qint64> area;
        QHash<QObject*, QRegion> region;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                auto* card = static_cast<QWidget*>(watched);
                region[watched] += static_cast<QPaintEvent*>(e)->region();
                QRegion own = static_cast<QPaintEvent*>(e)->region();
                for (auto* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (child->isVisible()) own -= child->geometry();
                for (const QRect& r : own)
                    area[watched] += qint64(r.width()) * r.height();
            }
            return false;
        }
    } painted;
    for (AgentCard* card : cards)
        card->installEventFilter(&painted);
    ASSERT_TRUE(waitFor([&] { return painted.area.size() == 3; })) << "the row is on screen";
    const QList<int> xs{cards[0]->x(), cards[1]->x(), cards[2]->x()};
    const QStringList colours{cards[0]->session().color, cards[1]->session().color, cards[2]->session().color};
    ASSERT_EQ(QSet<QString>(colours.begin(), colours.end()).size(), 3);

    for (int write = 0; write < 3; ++write) {
        SCOPED_TRACE(write);
        // The last of the row writes: it has the latest activity and a new last action.
        LiveSession latest = list.takeLast();
        latest.lastActivityAt += 1000 * (write + 1);
        latest.detail = QStringLiteral("npm run step-%1").arg(write);
        list.prepend(latest);
        painted.area.clear();
        painted.region.clear();
        publishColoured(list);
        ASSERT_TRUE(waitFor([&] { return painted.area.value(cards[2]) > 0; }));
        clock.step(0.05);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->overview()->cards(), cards) << "the row keeps its order";
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(cards[i]->x(), xs[i]) << "no card slides";
            EXPECT_EQ(cards[i]->session().color, colours[i]) << "no card changes colour";
        }
        EXPECT_EQ(painted.area.value(cards[0]), 0);
        EXPECT_EQ(painted.area.value(cards[1]), 0);
        // The last action's box stands just above the figures row at the card's foot.
        const QRegion repainted = painted.region.value(cards[2]);
        EXPECT_TRUE(repainted.contains(QPoint(cards[2]->width() / 2, cards[2]->height() - 50)))
            << "the new last action was not repainted";
        EXPECT_FALSE(repainted.intersects(cards[2]->findChild<AgentFace*>()->geometry())) << "the face was repainted";
        EXPECT_LE(painted.area.value(cards[2]), qint64(cards[2]->width()) * cards[2]->height() / 2);
        list.removeFirst();
        list.append(latest);
    }
}

namespace {

// The open panel routes every wheel event of its window: the row of cards must be one of the
// scrollers it moves, or the sessions past the screen's edge cannot be reached.
TEST_F(Screen, TheRowOfCardsScrollsByWheelAndSidewaysSwipe) {
    openPanelOnAgents();
    auto view = screen(880, 360);
    QList<LiveSession> many;
    for (int i = 0; i < 8; ++i)
        many.append(waiting(QStringLiteral("s%1").arg(i)));
    publish(many);
    AgentsOverview* overview = view->overview();
    ASSERT_EQ(overview->cards().size(), 8);
    ASSERT_GT(overview->widget()->width(), overview->viewport()->width());
    PanelWheelRouter router{ctx};
    double clock = 0;
    router.clockMs = [&clock] { return clock; };
    router.write = [](const WheelTrace::Write&) {};
    struct Case {
        const char* name;
        QPoint pixel, angle;
    };
    const Case cases[] = {
        {"a wheel notch down", {0, 0}, {0, -120}},
        {"a sideways touchpad swipe", {-40, 0}, {-480, 0}},
    };
    for (const Case& c : cases) {
        overview->horizontalScrollBar()->setValue(0);
        clock += 1000;
        const QPointF at(300, 180);
        QWheelEvent e(at, view->mapToGlobal(at), c.pixel, c.angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        EXPECT_TRUE(router.handle(e, view.get())) << c.name;
        EXPECT_GT(overview->horizontalScrollBar()->value(), 0) << c.name << ": the row moved towards the later cards";
    }
}

// A usage card as the agents screen sees one: a width in the row, a shadow margin, and
// the height it is given.
class FakeUsageCard : public QWidget, public AgentsUsageCard {
public:
    static constexpr double width = 150;
    static constexpr double margin = 6;
    explicit FakeUsageCard(QWidget* parent) : QWidget(parent) {}
    QWidget* widget() override { return this; }
    double widthInRow() const override { return width; }
    double shadowMargin() const override { return margin; }
    void setCardHeight(double h) override {
        height = h;
        setFixedSize(int(width + 2 * margin), int(h + 2 * margin));
    }
    double height = -1;
};

// The screen places the card its maker gives, first in the row, and leaves room for it only
// while it shows; with no maker, or a maker that gives none, the row has no usage card.
TEST_F(Screen, TheRowPlacesTheUsageCardItIsGiven) {
    enum class Given { noMaker, noCard, card, hiddenCard };
    struct Case {
        const char* name;
        Given given;
        bool room;
    };
    const Case cases[] = {
        {"no maker", Given::noMaker, false},
        {"a maker that gives none", Given::noCard, false},
        {"a card", Given::card, true},
        {"a hidden card", Given::hiddenCard, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUsageCard* made = nullptr;
        AgentsUsageCardMaker maker;
        if (c.given != Given::noMaker)
            maker = [&](QWidget* parent) -> AgentsUsageCard* {
                if (c.given == Given::noCard) return nullptr;
                return made = new FakeUsageCard(parent);
            };
        publish({});
        AgentsScreen view(model, &store, service.get(), ctx, [] { return now; }, nullptr, maker);
        view.resize(880, 360);
        view.show();
        if (c.given == Given::hiddenCard) made->hide();
        AgentsOverview* overview = view.overview();
        ASSERT_EQ(overview->usageCard(), made);
        EXPECT_EQ(overview->usageShown(), c.room);
        const int G = overview->viewport()->width();
        const int H = overview->viewport()->height();
        const int room = c.room ? int(FakeUsageCard::width) + 12 : 0;

        // The empty state, then the card at the row's far end.
        EXPECT_EQ(overview->empty()->geometry(), QRect(16, 4, G - 32 - room, H - 4));
        if (c.room) {
            EXPECT_EQ(made->parentWidget(), overview->widget()) << "the row holds the card";
            EXPECT_EQ(made->height, H - 4) << "the card has the row's height";
            EXPECT_EQ(made->pos(), QPoint(G - 16 - int(FakeUsageCard::width) - int(FakeUsageCard::margin),
                                          4 - int(FakeUsageCard::margin)))
                << "the card's corner, not its shadow's, is where the row puts it";
        }

        // Sessions: the card first, the sessions' cards after it.
        publish({waiting(QStringLiteral("one")), waiting(QStringLiteral("two"))});
        ASSERT_EQ(overview->cards().size(), 2);
        EXPECT_EQ(overview->cards()[0]->x(), 16 + room);
        if (c.room) {
            EXPECT_EQ(made->pos(), QPoint(16 - int(FakeUsageCard::margin), 4 - int(FakeUsageCard::margin)));
        }
    }
}

} // namespace
