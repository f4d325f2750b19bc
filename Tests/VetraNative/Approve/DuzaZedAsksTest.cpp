// The bot asks on the notch: each new question once as an ask card, Open and Dismiss.
#include "VetraNative/Approve/DuzaZedAsks.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"

#include "../../VetraCore/Bots/BotsFixtures.h"
#include "Support/ContextStandIns.h"
#include "Support/EventLoop.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vetra;

namespace {

const double kAsksNativeNow = *Clock::parseISO(QStringLiteral("2025-03-10T12:00:00.000Z"));

struct AsksRig {
    test::TempDir dir;
    QString home = QDir(dir.path()).canonicalPath();
    QString app = home + QStringLiteral("/.config/Grok Bot");
    TileContext ctx;
    test::RecordingPill pill{ctx};
    const QList<PeekAsk>& cards = pill.asks;
    bool notchTakes = true;
    QStringList opened;

    AsksRig() {
        pill.answer = [this](const PeekAsk&) { return notchTakes; };
    }
    std::unique_ptr<DuzaZedAsks> make() {
        DuzaZedAsks::Deps d;
        d.ctx = &ctx;
        d.home = home;
        d.dataHome = home + QStringLiteral("/.local/share");
        d.appFolder = [this] { return app; };
        d.open = [this](QString url) -> QCoro::Task<bool> {
            opened.append(url);
            co_return true;
        };
        d.watch = [](const QString&, std::function<void(const std::optional<QString>&)>,
                     std::function<void()>) -> std::optional<BotsLive::Cancel> { return [] {}; };
        d.now = [] { return kAsksNativeNow; };
        return std::make_unique<DuzaZedAsks>(std::move(d));
    }
};

BotsSnapshot asksSnapshot(const QList<BotRow>& bots) {
    BotsSnapshot s;
    s.bots = bots;
    return s;
}

BotRow asksBot(const char* id, const char* ask, double activeAgo) {
    BotRow r = BotRow::named(QLatin1String(id), QStringLiteral("Ada"));
    r.agentId = QStringLiteral("g-") + QLatin1String(id);
    r.status = BotStatus::waiting;
    r.ask = QLatin1String(ask);
    r.activityAt = JSDate::iso(kAsksNativeNow - activeAgo);
    return r;
}

// An unanswered question of the bot, `ago` ms before now.
JSONValue asksQuestion(const char* prompt, double ago) {
    return JSONValue(JSONObject{
        {QStringLiteral("kind"), JSONValue("send-message")},
        {QStringLiteral("timestampMs"), JSONValue(kAsksNativeNow - ago)},
        {QStringLiteral("message"),
         JSONValue(JSONObject{{QStringLiteral("type"), JSONValue("widget")},
                              {QStringLiteral("widget"),
                               JSONValue(JSONObject{{QStringLiteral("prompt"), JSONValue(prompt)}})}})}});
}

} // namespace

TEST(DuzaZedAsks, ANewQuestionShowsOnce) {
    AsksRig rig;
    // The companion app's store: two bots asking, one a minute ago, one twenty minutes ago.
    const QString store = rig.app + QStringLiteral("/sand-client-persistence");
    botsfixture::writeFile(store + u'/' + botsfixture::rosterName(),
                           botsfixture::json(botsfixture::rosterDoc(
                               {JSONValue(JSONObject{{QStringLiteral("id"), JSONValue("g1")},
                                                     {QStringLiteral("name"), JSONValue("Ada")}}),
                                JSONValue(JSONObject{{QStringLiteral("id"), JSONValue("g2")},
                                                     {QStringLiteral("name"), JSONValue("Max")}})})));
    botsfixture::writeFile(store + u'/' + botsfixture::transcriptName(QStringLiteral("g1")),
                           botsfixture::transcript({asksQuestion("Shall I merge the branch?", 60'000)}));
    botsfixture::writeFile(store + u'/' + botsfixture::transcriptName(QStringLiteral("g2")),
                           botsfixture::transcript({asksQuestion("Still there?", 20 * 60'000.0)}));
    auto asks = rig.make();
    asks->start();
    ASSERT_TRUE(asks->running());
    ASSERT_TRUE(test::waitFor([&] { return !rig.cards.isEmpty(); }));
    test::turnTheLoop();
    ASSERT_EQ(rig.cards.size(), 1); // the first snapshot shows only recent questions
    const PeekAsk& card = rig.cards[0];
    EXPECT_EQ(card.title, QStringLiteral("Ada in Grok Bot asks you"));
    EXPECT_EQ(card.sub, QStringLiteral("Shall I merge the branch?"));
    EXPECT_EQ(card.yes, QStringLiteral("Open"));
    EXPECT_EQ(card.no, QStringLiteral("Dismiss"));
    EXPECT_EQ(card.id, QStringLiteral("duzazed-g1"));
    EXPECT_EQ(card.ms, 20'000);
    EXPECT_EQ(card.color, QStringLiteral("#F27BB5"));
    EXPECT_EQ(card.tone, NoticeGlow::Tone::needsYou());
    EXPECT_FALSE(card.urgent);
    // The same questions again show nothing; a new question of a bot does.
    auto again = asks->service()->snapshot();
    const BotsSnapshot same = *QCoro::waitFor(std::move(again));
    asks->send(same);
    EXPECT_EQ(rig.cards.size(), 1);
    BotsSnapshot changed = same;
    for (BotRow& r : changed.bots)
        if (r.id == QStringLiteral("g2")) r.ask = QStringLiteral("Which branch?");
    asks->send(changed);
    ASSERT_EQ(rig.cards.size(), 2);
    EXPECT_EQ(rig.cards[1].id, QStringLiteral("duzazed-g2"));

    // Dismiss lets it go; Open (or a click on the card) opens the bot in the companion app.
    rig.cards[0].deny();
    test::turnTheLoop();
    EXPECT_TRUE(rig.opened.isEmpty());
    rig.cards[0].approve();
    ASSERT_TRUE(test::waitFor([&] { return rig.opened.size() == 1; }));
    EXPECT_EQ(rig.opened[0], QStringLiteral("duzazed://app/v1/sidebar?agent=g1"));
    rig.cards[1].other();
    ASSERT_TRUE(test::waitFor([&] { return rig.opened.size() == 2; }));

    // Stopping forgets what was seen: a start shows the recent question again.
    asks->stop();
    asks->start();
    ASSERT_TRUE(test::waitFor([&] { return rig.cards.size() == 3; }));
    EXPECT_EQ(rig.cards[2].id, QStringLiteral("duzazed-g1"));
}

TEST(DuzaZedAsks, WithoutTheNotchItIsAToast) {
    AsksRig rig;
    rig.notchTakes = false;
    QDir().mkpath(rig.app);
    auto asks = rig.make();
    asks->start();
    asks->send(asksSnapshot({asksBot("b1", "Ship it?", 1000)}));
    EXPECT_EQ(rig.ctx.toastText(), QStringLiteral("Ada in Grok Bot asks you: Ship it?"));
}

TEST(DuzaZedAsks, StartsOnlyWhenAllowed) {
    AsksRig rig;
    auto asks = rig.make();
    asks->start(); // the companion app is not here
    EXPECT_FALSE(asks->running());
    QDir().mkpath(rig.app);
    rig.ctx.setShowBots(false);
    asks->start(); // the bots are turned off
    EXPECT_FALSE(asks->running());
    rig.ctx.setShowBots(true);
    asks->start();
    EXPECT_TRUE(asks->running());
    asks->start(); // already running
    EXPECT_TRUE(asks->running());
}
