#include "HomeRig.h"
#include "VetraNative/Home/HomeCardModel.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

struct CardRig {
    FakeHub hub;
    ServiceRig rig;
    std::unique_ptr<HomeCardModel> card;
    QStringList toasts;
    int flashes = 0;
    // The card hears each new proposal, as the run's home wiring has it.
    QMetaObject::Connection toCard;

    explicit CardRig(std::optional<JSONValue> usage = std::nullopt) {
        alexaHomeOf(hub);
        if (usage) rig.store.write(JSONObject{{HomeCardModel::usageKey, *usage}});
        rig.over(hub);
        card = std::make_unique<HomeCardModel>(*rig.service, rig.store, HomeCardModel::View::devices);
        QObject::connect(card.get(), &HomeCardModel::toastAsked, [this](const QString& t) { toasts.append(t); });
        QObject::connect(card.get(), &HomeCardModel::happy, [this] { ++flashes; });
        toCard = QObject::connect(rig.service.get(), &HomeService::pendingGrew,
                                  [this](const Proposal&) { card->pendingChanged(); });
    }
    Device device(const QString& id) const {
        for (const Device& d : rig.service->devices())
            if (d.id == id) return d;
        return {};
    }
    EchoDevice echo(const QString& id) const {
        for (const EchoDevice& e : rig.service->alexa()->devices)
            if (e.id == id) return e;
        return {};
    }
    void toggle(const QString& id) { QCoro::waitFor(card->toggle(device(id))); }
};

QStringList cellIds(const HomeCardModel& card) {
    QStringList out;
    for (const Device& d : card.cells())
        out.append(d.id);
    return out;
}

} // namespace

TEST(HomeCardModel, ATapShowsTheSwitchAtOnceAndWaits) {
    CardRig c;
    const Device desk = c.device("light.desk");
    // A second tap while the first waits for approval is ignored.
    Started<int> first = start([&]() -> QCoro::Task<int> {
        co_await c.card->toggle(desk);
        co_return 1;
    }());
    QCoro::waitFor(c.card->toggle(desk));
    ASSERT_TRUE(first.wait());
    ASSERT_EQ(c.rig.service->pending().size(), 1);
    EXPECT_TRUE(c.card->isOnShown(desk));
    EXPECT_TRUE(c.card->isWaiting(desk));
    EXPECT_EQ(c.card->optimistic().value("light.desk"),
              (HomeCardModel::Shown{"on", "off", c.rig.service->pending()[0].proposalId}));
    EXPECT_TRUE(c.hub.calls.isEmpty()); // nothing reached the hub
    // A cover that is open proposes closing and shows off.
    c.toggle("cover.gate");
    EXPECT_EQ(c.rig.service->pending().last().command->action, CommandAction::close);
    EXPECT_FALSE(c.card->isOnShown(c.device("cover.gate")));
}

TEST(HomeCardModel, ApprovalCountsTheUseAndOrdersTheCells) {
    CardRig c;
    // No taps yet: rooms by name (Den, Desk, Gate, Kitchen); the Echos get no cell.
    EXPECT_EQ(cellIds(*c.card), QStringList({"light.desk", "cover.gate"}));
    c.toggle("cover.gate");
    const Proposal p = c.rig.service->pending().last();
    QCoro::waitFor(c.card->approve(p));
    EXPECT_EQ(c.flashes, 1);
    EXPECT_FALSE(c.card->isWaiting(c.device("cover.gate")));
    EXPECT_EQ(c.card->usage().value("cover.gate"), 1);
    EXPECT_EQ(c.rig.store.value(HomeCardModel::usageKey), JSONValue::object({{"cover.gate", 1}}));
    EXPECT_EQ(cellIds(*c.card), QStringList({"cover.gate", "light.desk"}));
    EXPECT_EQ(c.hub.calls.size(), 1);
    EXPECT_TRUE(c.toasts.isEmpty());
}

TEST(HomeCardModel, DenyingIsSilentAndFailuresSayWhy) {
    CardRig c;
    c.toggle("light.desk");
    c.card->deny(c.rig.service->pending().last());
    EXPECT_FALSE(c.card->isWaiting(c.device("light.desk")));
    EXPECT_TRUE(c.toasts.isEmpty());
    EXPECT_TRUE(c.card->usage().isEmpty());
    // The hub refuses the call when it runs.
    c.toggle("light.desk");
    const Proposal p = c.rig.service->pending().last();
    c.hub.silent = {"call_service"};
    Started<int> approving = start([&]() -> QCoro::Task<int> {
        co_await c.card->approve(p);
        co_return 1;
    }());
    ASSERT_TRUE(waitFor([&] { return c.hub.types().contains("call_service"); }));
    c.rig.timers.advance(3);
    ASSERT_TRUE(approving.wait());
    EXPECT_EQ(c.toasts, QStringList({"Home Assistant command \"call_service\" timed out"}));
    EXPECT_FALSE(c.card->isWaiting(c.device("light.desk")));
    EXPECT_TRUE(c.card->usage().isEmpty());
    // A proposal that cannot be made takes its switch back.
    c.hub.silent.clear();
    Device ghost = c.device("light.desk");
    ghost.id = "light.ghost";
    QCoro::waitFor(c.card->toggle(ghost));
    EXPECT_EQ(c.toasts.last(), "Unknown device: light.ghost");
    EXPECT_FALSE(c.card->isWaiting(ghost));
}

TEST(HomeCardModel, StoredCounts) {
    const std::pair<JSONValue, QHash<QString, int>> cases[] = {
        {JSONValue::object({{"light.a", 2.7}, {"light.b", "3"}, {"light.c", 1e300}}), {{"light.a", 2}}},
        {JSONValue("not an object"), {}},
        {JSONValue::array({1, 2}), {}},
    };
    for (const auto& [stored, counts] : cases) {
        CardRig c(stored);
        EXPECT_EQ(c.card->usage(), counts);
    }
}

TEST(HomeCardModel, PendingChangedTellsOnlyOfNewProposals) {
    CardRig c;
    QObject::disconnect(c.toCard);
    c.toggle("light.desk");
    const auto first = c.card->pendingChanged();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->proposalId, c.rig.service->pending().last().proposalId);
    EXPECT_FALSE(c.card->pendingChanged());
    // A proposal that leaves another way takes its shown switch along.
    c.rig.service->deny(first->proposalId);
    c.card->pendingChanged();
    EXPECT_FALSE(c.card->isWaiting(c.device("light.desk")));
}

TEST(HomeCardModel, VolumeSteps) {
    CardRig c;
    const EchoDevice kitchen = c.echo("media_player.kitchen");
    ASSERT_EQ(kitchen.volume, 0.43);
    QCoro::waitFor(c.card->nudgeVolume(kitchen, 0.1));
    EXPECT_EQ(c.card->volume(kitchen), 0.5);
    const Proposal p = c.rig.service->pending().last();
    EXPECT_EQ(c.card->volumeShown().value(kitchen.id).proposalId, p.proposalId);
    QCoro::waitFor(c.card->approve(p));
    EXPECT_EQ(c.card->volume(kitchen), 0.5); // kept until the hub reports it
    c.hub.event("media_player.kitchen", FakeHub::state("media_player.kitchen", "idle",
                                                       {{"friendly_name", "Kitchen"}, {"volume_level", 0.5}}));
    ASSERT_TRUE(waitFor([&] {
        return c.device("media_player.kitchen").attributes.value("volume_level") == JSONValue(0.5);
    }));
    c.rig.timers.advance(1); // the Alexa refresh the Echo's change asked for
    ASSERT_TRUE(waitFor([&] { return c.card->volumeShown().isEmpty(); }));

    // An Echo without a reported volume steps from 0; a refused step shows the reported one.
    EchoDevice den = c.echo("media_player.den");
    QCoro::waitFor(c.card->nudgeVolume(den, -0.1));
    EXPECT_EQ(c.card->volume(den), 0);
    den.id = "media_player.gone";
    QCoro::waitFor(c.card->nudgeVolume(den, 0.1));
    EXPECT_FALSE(c.card->volumeShown().contains("media_player.gone"));
    EXPECT_EQ(c.toasts.last(), "That Echo is not on this Home Assistant any more.");
}

TEST(HomeCardModel, OneAlexaProposalAtATime) {
    CardRig c;
    // The first proposal waits for a fresh view, which the hub is slow to give.
    c.rig.service->setAlexa(std::nullopt);
    c.hub.silent = {"get_services"};
    c.rig.now += 120'000; // past the service-name cache
    const JSONObject speak{{"kind", "speak"}, {"deviceId", "media_player.kitchen"}, {"message", "Hi"}};
    Started<bool> first = start(c.card->propose(speak, std::nullopt));
    const bool second = QCoro::waitFor(c.card->propose(speak, std::nullopt));
    EXPECT_FALSE(second);
    EXPECT_TRUE(c.toasts.isEmpty()); // a busy refusal says nothing
    c.rig.timers.advance(3);
    ASSERT_TRUE(first.wait());
    EXPECT_TRUE(*first.ran().value);
    EXPECT_EQ(c.rig.service->pending().last().description, "Alexa says on Kitchen: \"Hi\"");
}

// However a proposal leaves the pending list, its device stops waiting and takes taps again,
// without the card being told of a new proposal.
TEST(HomeCardModel, AProposalThatLeavesAnyWayFreesItsDevice) {
    struct Case {
        const char* how;
        std::function<void(CardRig&, const Proposal&)> leave;
    } cases[] = {
        {"expires after ten minutes",
         [](CardRig& c, const Proposal&) {
             c.rig.now += 10 * 60 * 1000 - 1000;
             c.rig.timers.advance(10 * 60 - 1);
             EXPECT_TRUE(c.card->isWaiting(c.device("light.desk"))) << "still waiting a second before";
             c.rig.now += 1000 + 10;
             c.rig.timers.advance(2);
         }},
        {"is denied elsewhere", [](CardRig& c, const Proposal& p) { c.rig.service->deny(p.proposalId); }},
        {"is approved elsewhere", [](CardRig& c, const Proposal& p) { QCoro::waitFor(c.rig.service->approve(p.proposalId)); }},
        {"goes with a rebuild of the hub",
         [](CardRig& c, const Proposal&) {
             c.rig.service->rebuild();
             ASSERT_TRUE(waitFor([&] { return !c.device("light.desk").id.isEmpty(); }));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        CardRig c;
        QObject::disconnect(c.toCard);
        c.toggle("light.desk");
        ASSERT_EQ(c.rig.service->pending().size(), 1);
        const Proposal p = c.rig.service->pending().last();
        ASSERT_TRUE(c.card->isWaiting(c.device("light.desk")));
        int told = 0;
        QObject::connect(c.card.get(), &HomeCardModel::changed, [&] { ++told; });
        k.leave(c, p);
        EXPECT_TRUE(c.rig.service->pending().isEmpty());
        EXPECT_FALSE(c.card->isWaiting(c.device("light.desk")));
        EXPECT_TRUE(c.card->optimistic().isEmpty());
        EXPECT_GT(told, 0) << "the views hear of it";
        c.toggle("light.desk");
        EXPECT_EQ(c.rig.service->pending().size(), 1) << "a tap counts again";
    }
}
