#include "VetraCore/Panel/PanelOrigins.h"
#include "VetraCore/Panel/PanelScreen.h"

#include <gmock/gmock.h>

using namespace vetra;

namespace {

const PanelScreen W = PanelScreen::workspace;
const PanelScreen A = PanelScreen::agents;
const PanelScreen B = PanelScreen::bots;

PanelScreenState st(PanelScreen s, std::optional<QString> focus = std::nullopt) { return {s, std::move(focus)}; }

struct RouteCase {
    const char* name;
    PanelScreenState from;
    PanelEntry entry;
    bool open;
    std::optional<PanelScreen> want;
    std::optional<QString> session;
    PanelScreenState expected;
};

TEST(PanelRoute, Table) {
    const QString s1 = QStringLiteral("s1");
    const RouteCase cases[] = {
        {"toggle without want keeps screen, drops focus", st(A, s1), PanelEntry::toggle, true, {}, {}, st(A)},
        {"toggle to bots is not checked against the offer", st(W), PanelEntry::toggle, true, B, {}, st(B)},
        {"pet with empty id", st(W), PanelEntry::pet, true, {}, QString(), st(A)},
        {"pet with id focuses", st(W), PanelEntry::pet, true, {}, s1, st(A, s1)},
        {"pet again is the same state", st(A, s1), PanelEntry::pet, true, {}, s1, st(A, s1)},
        {"shortcut closed from agents stays agents", st(A), PanelEntry::shortcut, false, {}, {}, st(A)},
        {"shortcut open from agents", st(A), PanelEntry::shortcut, true, {}, {}, st(W)},
        {"shortcut open from workspace", st(W), PanelEntry::shortcut, true, {}, {}, st(A)},
        {"shortcut open from bots", st(B), PanelEntry::shortcut, true, {}, {}, st(A)},
        {"key from bots", st(B), PanelEntry::key, true, {}, {}, st(A)},
        {"tab from agents drops focus", st(A, s1), PanelEntry::tab, true, {}, {}, st(W)},
        {"tray", st(B), PanelEntry::tray, false, {}, {}, st(A)},
        {"card", st(W), PanelEntry::card, false, {}, {}, st(A)},
        {"bots", st(A, s1), PanelEntry::bots, true, {}, {}, st(B)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PanelScreens::route(c.from, c.entry, c.open, c.want, c.session), c.expected) << c.name;
}

TEST(PanelRoute, SettleAndRawValues) {
    EXPECT_EQ(PanelScreens::settle(st(B), false), PanelScreens::launchState());
    EXPECT_EQ(PanelScreens::settle(st(A, QStringLiteral("s1")), false), st(A, QStringLiteral("s1")));
    EXPECT_FALSE(parsePanelScreen(QStringLiteral("Agents")));
    EXPECT_EQ(PanelScreens::focusTaken(st(A, QStringLiteral("x"))), st(A));
}

PanelPlace tab(const char* id) { return PanelPlace::tab(QString::fromLatin1(id)); }
PanelPlace ses(const char* id) { return PanelPlace::session(QString::fromLatin1(id)); }

TEST(PanelOrigins, PillToSessionThenBackByEscapeOrButton) {
    PanelOrigins o;
    o.jump(PanelPlace::pill(), ses("A"));
    EXPECT_EQ(o.stack, QList<PanelPlace>{PanelPlace::pill()});
    o.jump(ses("A"), PanelPlace::agents());
    EXPECT_EQ(o.stack, QList<PanelPlace>{PanelPlace::pill()});

    PanelOrigins byButton = o;
    EXPECT_EQ(byButton.pop(ses("A"), true), PanelPlace::agents());
    EXPECT_EQ(byButton.stack, QList<PanelPlace>{PanelPlace::pill()});

    EXPECT_EQ(o.pop(PanelPlace::agents(), false), PanelPlace::pill());
    EXPECT_TRUE(o.stack.isEmpty());
}

TEST(PanelOrigins, JumpsWithinAScreenAndBackToAPlaceOnTheStack) {
    PanelOrigins o;
    o.jump(tab("mail"), tab("today"));
    EXPECT_TRUE(o.stack.isEmpty());
    o.stack = {tab("mail"), PanelPlace::bots()};
    o.jump(PanelPlace::agents(), tab("mail"));
    EXPECT_TRUE(o.stack.isEmpty());
}

TEST(PanelOrigins, KeepsTheEightMostRecent) {
    PanelOrigins o;
    for (int i = 0; i < 9; ++i)
        o.jump(tab(QByteArray::number(i).constData()), i % 2 ? PanelPlace::bots() : ses("x"));
    // Alternate targets sit on the stack as tabs only, so no jump cuts it.
    ASSERT_EQ(o.stack.size(), PanelOrigins::depth);
    EXPECT_EQ(o.stack.first(), tab("1"));
    EXPECT_EQ(o.stack.last(), tab("8"));
}

TEST(PanelOrigins, EmptyStackAndLabels) {
    PanelOrigins o;
    EXPECT_EQ(o.back(tab("a")), std::nullopt);
    EXPECT_EQ(o.button(tab("a")), std::nullopt);
    EXPECT_EQ(o.back(ses("s")), PanelPlace::agents());
    EXPECT_EQ(o.button(ses("s")), PanelPlace::agents());
    const auto lookup = [](const QString& id) -> std::optional<QString> {
        if (id == QLatin1String("mail")) return QStringLiteral("Mail");
        return std::nullopt;
    };
    EXPECT_EQ(PanelOrigins::label(tab("mail"), lookup), "Mail");
    EXPECT_EQ(PanelOrigins::label(tab("gone"), lookup), "Back");
    EXPECT_EQ(PanelOrigins::label(PanelPlace::agents(), lookup), "All agents");
    EXPECT_EQ(PanelOrigins::label(PanelPlace::bots(), lookup), "Bots");
    EXPECT_EQ(PanelOrigins::label(ses("s"), lookup), "Back");
}

} // namespace
