#include "VetraCore/Mail/PanelGate.h"
#include "../Connections/FakeHTTP.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

MailProposal gateProposal(const QString& title, std::optional<QString> preview = std::nullopt) {
    return MailProposal(ProposalKind::archive, title, "detail", {}, std::move(preview), true,
                        []() -> QCoro::Task<JSONObject> { co_return JSONObject{}; });
}

QString park(PanelGate& gate, const QString& card, MailProposal p) {
    const PanelGate::CardScope scope(card);
    return run(gate.request(std::move(p))).value->proposal().id;
}

} // namespace

TEST(PanelGate, ParksUnderTheBoundCardAndShowsTheOldestPerCard) {
    PanelGate gate;
    EXPECT_EQ(gate.name(), "notch");
    const QString older = park(gate, "c1", gateProposal("Older"));
    const QString younger = park(gate, "c1", gateProposal("Younger"));
    const auto loose = run(gate.request(gateProposal("Loose"))).value;
    EXPECT_EQ(loose->status(), "pending");
    EXPECT_EQ(PanelGate::boundCardId(), ""); // the scope ended

    auto rows = gate.actions();
    EXPECT_EQ(rows.keys(), QStringList({"", "c1"}));
    EXPECT_EQ(rows["c1"].id, older);
    EXPECT_EQ(rows["c1"].kind, "mail.archive");
    ASSERT_TRUE(gate.take(older));
    EXPECT_EQ(gate.actions()["c1"].id, younger);
    EXPECT_FALSE(gate.take(older)); // handed out once
    EXPECT_FALSE(gate.take("never"));

    // A proposal parked with no card can be tagged once, never moved off its card.
    EXPECT_TRUE(gate.tag(loose->proposal().id, "c2"));
    EXPECT_TRUE(gate.tag(loose->proposal().id, "c3"));
    EXPECT_EQ(gate.actions()["c2"].id, loose->proposal().id);
    EXPECT_FALSE(gate.actions().contains("c3"));
    gate.clear();
    EXPECT_TRUE(gate.actions().isEmpty());
}

TEST(PanelGate, PreviewsAreCutTo600Units) {
    const QString pair = QString::fromUtf16(u"\U0001F600");
    const QList<std::pair<QString, qsizetype>> cases{
        {QString(601, 'a'), 600}, {QString(600, 'a'), 600}, {QString(599, 'a') + pair, 601}}; // the last: 600 characters, the pair kept whole
    for (const auto& [preview, expected] : cases) {
        PanelGate gate;
        park(gate, "c", gateProposal("P", preview));
        EXPECT_EQ(gate.actions()["c"].preview->size(), expected);
    }
    PanelGate none;
    park(none, "c", gateProposal("P"));
    EXPECT_FALSE(none.actions()["c"].preview);
}
