// The Mail and local mail tiles in their cards, in each state they can be in, drawn offscreen
// light and dark (kept under VETRA_SHOTS when set, for a look by eye).
#include "MailRig.h"
#include "VetraCore/Mail/MailStages.h"
#include "VetraCore/Mail/MailText.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Mail/Views/LocalMailTile.h"
#include "VetraNative/Mail/Views/MailBody.h"
#include "VetraNative/Mail/Views/MailParts.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Mail/Views/MailTile.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Theme/ThemeController.h"
#include "Support/CardShots.h"
#include "Support/EventLoop.h"

#include <cmath>
#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QLabel>

using namespace vetra;
using namespace vetra::test;

namespace {

// Every text the card shows, painted or in a label.
QStringList textsOf(QWidget& w) {
    QStringList out;
    for (StatusText* t : w.findChildren<StatusText*>())
        if (t->isVisibleTo(&w)) out << t->text();
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->isVisibleTo(&w)) out << l->text();
    return out;
}

// A local index that answers what the test says.
struct ScriptedIndex : LocalMailIndex {
    Read next;
    Read recent(int, const QString&, double) override { return next; }
    std::optional<QSet<QString>> replied(double) override { return QSet<QString>(); }
};

struct NoOpener : UrlOpener {
    std::optional<QString> open(const QString&, const QStringList&) override { return std::nullopt; }
};

class MailTilesRender : public ::testing::TestWithParam<ThemePref> {
protected:
    void SetUp() override { ThemeController::shared().choose(GetParam()); }
    void TearDown() override { ThemeController::shared().choose(ThemePref::light); }
    QString scheme() const { return GetParam() == ThemePref::dark ? QStringLiteral("dark") : QStringLiteral("light"); }
};

} // namespace

// Loading, waiting, not connected, error, empty and full: each its own face, drawn.
TEST_P(MailTilesRender, EachMailStateHasItsFace) {
    MailRig rig(false, false);
    rig.store.write(JSONObject{{MailService::demoInboxKey, true}});
    TileContext ctx(false);
    MailTile tile(*rig.mail, ctx, {});
    const MailView full = await(rig.mail->runTriage());
    ASSERT_TRUE(fromJSON<MailDashboard>(full.dashboard));

    MailView connected;
    connected.source = QStringLiteral("gmail");
    connected.connection = QStringLiteral("connected");
    connected.lookbackHours = 24;
    connected.needsKey = true;
    MailView signedOut = connected;
    signedOut.connection = QStringLiteral("not_connected");
    MailView failing = connected;
    failing.connection = QStringLiteral("error");
    failing.problem = QStringLiteral("Gmail did not answer in time. Check the network and try again.");
    MailView empty = connected;
    empty.emptyWindow = true;
    empty.dashboard = *toJSON(MailDashboard{});

    struct State {
        const char* name;
        std::optional<MailView> view;
        bool busy;
        MailBody::Layout layout;
        QString says;
    };
    const State states[] = {
        {"loading", std::nullopt, true, MailBody::Layout::waiting, QStringLiteral("Reading your inbox")},
        {"waiting", connected, false, MailBody::Layout::waiting, MailText::needsKeyLine},
        {"signed-out", signedOut, false, MailBody::Layout::notConnected, QStringLiteral("Your inbox, sorted")},
        {"error", failing, false, MailBody::Layout::problem, QStringLiteral("Gmail is not answering")},
        {"empty", empty, false, MailBody::Layout::inbox, QStringLiteral("Inbox zero")},
        {"full", full, false, MailBody::Layout::inbox, QStringLiteral("need you")},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        tile.show(s.view, s.busy);
        TileFrame frame(tile, ctx, 560, nullptr);
        frame.resize(330 + 32, 560);
        frame.show();
        turnTheLoop();
        auto* body = qobject_cast<MailBody*>(frame.body());
        ASSERT_TRUE(body);
        EXPECT_EQ(body->shown(), s.layout);
        const QImage image = drawAt2x(frame);
        EXPECT_GT(colourCount(image), 40) << "drew its content";
        const QStringList said = textsOf(frame);
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const QString& t) { return t.contains(s.says); }))
            << s.says.toStdString() << " in " << said.join(" | ").toStdString();
        keepShot(image, QStringLiteral("mail-%1-%2").arg(QString::fromUtf8(s.name), scheme()));
    }
}

namespace {
int apart(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}
} // namespace

// A proposal's Deny and Approve, in the picture the panel takes of the card: each disc stands
// where its button is, Approve's in the tile's ink, and each carries its mark (the ✕, the ✓)
// in its own ink.
TEST_P(MailTilesRender, AProposalsDenyAndApproveDrawTheirDiscsAndMarks) {
    MailRig rig(false, false);
    rig.store.write(JSONObject{{MailService::demoInboxKey, true}});
    TileContext ctx(false);
    MailTile tile(*rig.mail, ctx, {});
    tile.show(await(rig.mail->runTriage()), false);
    TileFrame frame(tile, ctx, 560, nullptr);
    frame.resize(330 + 32, 560);
    frame.show();
    turnTheLoop();
    const QImage image = drawAt2x(frame);
    const ThemeName theme = ThemeController::shared().current();
    keepShot(image, QStringLiteral("mail-proposals-%1").arg(scheme()));
    // The first proposal's pair: the card fades out toward its foot, over the rows below.
    QList<IconButton*> pair;
    for (IconButton* b : frame.findChildren<IconButton*>())
        if (b->isVisibleTo(&frame) &&
            (b->accessibleName() == QLatin1String("Deny") || b->accessibleName() == QLatin1String("Approve")))
            pair.append(b);
    std::sort(pair.begin(), pair.end(), [&](IconButton* a, IconButton* b) {
        return a->mapTo(&frame, QPoint()).y() < b->mapTo(&frame, QPoint()).y();
    });
    ASSERT_GE(pair.size(), 2) << "no proposal's buttons on the card";
    pair.resize(2);
    QStringList names;
    for (IconButton* b : pair) {
        const QString name = b->accessibleName();
        names.append(name);
        const QRectF square(QPointF(b->mapTo(&frame, QPoint())) * 2, QSizeF(b->size()) * 2);
        ASSERT_TRUE(QRectF(image.rect()).contains(square));
        SCOPED_TRACE(name.toStdString());
        const QPointF c = square.center();
        const double r = square.width() / 2;
        // The disc, between its mark and its edge, all round (the dark look's sheen and rim
        // light a few of these points: the middle of them counts).
        QList<int> offs;
        for (int a = 0; a < 8; ++a) {
            const double t = a * M_PI / 4;
            const QPoint at = (c + QPointF(std::cos(t), std::sin(t)) * r * 0.72).toPoint();
            offs.append(apart(image.pixelColor(at), b->discColour(theme)));
        }
        std::sort(offs.begin(), offs.end());
        const int off = offs[offs.size() / 2];
        EXPECT_LT(off, 60) << "the disc is not where the button is";
        // The mark: pixels of the symbol's ink in the middle of the disc.
        const QColor ink = b->symbolColour(theme);
        int mark = 0;
        for (int y = int(c.y() - r * 0.43); y <= int(c.y() + r * 0.43); ++y)
            for (int x = int(c.x() - r * 0.43); x <= int(c.x() + r * 0.43); ++x)
                mark += apart(image.pixelColor(x, y), ink) < 90;
        EXPECT_GE(mark, 12) << "no mark on the disc";
        if (name == QLatin1String("Approve")) {
            EXPECT_TRUE(b->on());
            EXPECT_GT(apart(b->discColour(theme), TokenStyle::resolved(QStringLiteral("raised"), theme)), 60)
                << "Approve is not the marked choice";
        }
    }
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("Approve"), QStringLiteral("Deny")}));
}

// The local mail card: off, reading, no index, not answering, quiet and listing.
TEST_P(MailTilesRender, EachLocalMailStateHasItsFace) {
    TempDir data;
    VetraStore store(data.path());
    TileContext ctx(false);
    NoOpener opener;
    auto index = std::make_unique<ScriptedIndex>();
    ScriptedIndex* script = index.get();
    LocalMailService service(std::move(index), store, ctx, opener,
                             LocalMailService::Deps{[] { return 1'790'000'000'000.0; }, {}});
    LocalMailTile tile(service);
    const auto read = [&] {
        service.refresh();
        waitFor([&] { return !service.loading(); });
    };
    struct State {
        const char* name;
        std::function<void()> arrange;
        LocalMailBody::Case face;
    };
    const State states[] = {
        {"off", [] {}, LocalMailBody::Case::off},
        {"no-index",
         [&] {
             script->next = {std::nullopt, LocalMail::noIndexSentence, true};
             service.enable();
             waitFor([&] { return !service.loading(); });
         },
         LocalMailBody::Case::noIndex},
        {"problem",
         [&] {
             script->next = {std::nullopt, QStringLiteral("Could not read the local mail index."), false};
             read();
         },
         LocalMailBody::Case::problem},
        {"empty",
         [&] {
             script->next = {LocalMailInbox{4, {}}, QString(), false};
             read();
         },
         LocalMailBody::Case::empty},
        {"list",
         [&] {
             LocalMailInbox inbox = RenderStages::localInbox(Clock::now());
             for (int i = 0; i < 4; ++i) inbox.messages << inbox.messages[i]; // eight: six are shown
             script->next = {inbox, QString(), false};
             read();
         },
         LocalMailBody::Case::list},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        s.arrange();
        TileFrame frame(tile, ctx, 480, nullptr);
        frame.resize(304 + 32, 480);
        frame.show();
        turnTheLoop();
        auto* body = qobject_cast<LocalMailBody*>(frame.body());
        ASSERT_TRUE(body);
        EXPECT_EQ(body->shown(), s.face);
        const QImage image = drawAt2x(frame);
        EXPECT_GT(colourCount(image), 40);
        keepShot(image, QStringLiteral("localmail-%1-%2").arg(QString::fromUtf8(s.name), scheme()));
        if (s.face == LocalMailBody::Case::list) {
            // Six rows at most, a rule between two of them, and the stop button in the head.
            int replies = 0;
            for (IconButton* b : frame.findChildren<IconButton*>())
                if (b->accessibleName() == QStringLiteral("Reply")) ++replies;
            EXPECT_EQ(replies, LocalMailBody::shownRows);
        }
    }
    // Stopping from the head returns to the invitation.
    for (IconButton* b : tile.actions(ctx)->findChildren<IconButton*>())
        if (b->accessibleName() == QStringLiteral("Stop reading mail")) b->click();
    EXPECT_FALSE(service.on());
}

namespace {
// The texts of the dimmed sample behind a tile's invitation (drawn, never shown as widgets).
QStringList sampleTexts(QWidget& body) {
    QStringList out;
    auto* sample = body.findChild<QWidget*>(QStringLiteral("mail-sample"));
    if (!sample) return out;
    for (StatusText* t : sample->findChildren<StatusText*>()) out << t->text();
    return out;
}
} // namespace

// Behind both mail tiles' invitations stand the fixed sample inboxes, and nothing else: the
// triaged inbox's "now" and "today" cards with their prepared replies, and the local inbox's
// first four messages, aged from now.
TEST(MailTiles, TheSamplesAreTheFixedSampleInboxes) {
    const std::optional<MailView> stage = RenderStages::inbox();
    ASSERT_TRUE(stage);
    const auto board = fromJSON<MailDashboard>(stage->dashboard);
    ASSERT_TRUE(board);
    QStringList wanted;
    for (const QString& key : {QStringLiteral("now"), QStringLiteral("today")})
        for (const MailCard& card : board->section(key)) {
            wanted << card.summary;
            if (const auto action = fromJSON<MailAction>(stage->actions.value(card.id))) wanted << action->title;
        }
    ASSERT_EQ(wanted.size(), 4) << "two cards, each with its prepared reply";

    MailRig rig(false, false);
    TileContext ctx(false);
    MailTile tile(*rig.mail, ctx, {});
    MailView signedOut;
    signedOut.source = QStringLiteral("gmail");
    signedOut.connection = QStringLiteral("not_connected");
    MailView connected = signedOut;
    connected.connection = QStringLiteral("connected");
    for (const MailView& view : {signedOut, connected}) {
        SCOPED_TRACE(view.connection.toStdString());
        tile.show(view, false);
        MailBody body(tile);
        const QStringList said = sampleTexts(body);
        for (const QString& w : wanted) EXPECT_TRUE(said.contains(w)) << w.toStdString() << " in " << said.join(" | ").toStdString();
        for (const QString& t : said) EXPECT_FALSE(t.contains(QStringLiteral("Mira Okafor"))) << "an older sample";
    }

    TempDir data;
    VetraStore store(data.path());
    NoOpener opener;
    const double now = 1'790'000'000'000.0;
    LocalMailService service(std::make_unique<ScriptedIndex>(), store, ctx, opener,
                             LocalMailService::Deps{[now] { return now; }, {}});
    LocalMailBody local(service);
    ASSERT_EQ(local.shown(), LocalMailBody::Case::off);
    const LocalMailInbox inbox = RenderStages::localInbox(now);
    const QStringList said = sampleTexts(local);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(said.contains(inbox.messages[i].subject)) << inbox.messages[i].subject.toStdString();
        EXPECT_TRUE(said.contains(LocalMail::split(inbox.messages[i].sender).name));
    }
    EXPECT_FALSE(said.contains(inbox.messages[4].subject)) << "four rows, not five";
    EXPECT_TRUE(said.contains(QStringLiteral("4m"))) << "the first message is four minutes old";
    auto* hero = local.findChild<MailHeroRow*>();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->number()->text(), QString::number(inbox.unread));
}

// The privacy note opens a card with the whole sentence instead of a tooltip.
TEST(MailParts, ThePrivacyNoteOpensItsCard) {
    PanelPopovers registry;
    QWidget host;
    host.resize(330, 200);
    auto* note = new PrivacyNote(&host);
    note->setGeometry(0, 160, 330, 20);
    host.show();
    EXPECT_TRUE(note->toolTip().isEmpty());
    note->click();
    ASSERT_TRUE(note->popover()->presented());
    ASSERT_TRUE(note->popover()->card());
    EXPECT_TRUE(textsOf(*note->popover()->card()).contains(MailText::privacyLine));
    note->click();
    EXPECT_FALSE(note->popover()->presented());
}

// The working dots wave one after another: the second trails the first by 0.14 s.
TEST(MailParts, TheWorkingDotsWaveInTurn) {
    EXPECT_DOUBLE_EQ(WorkingDots::rise(0, 0), 0);
    EXPECT_DOUBLE_EQ(WorkingDots::rise(0, 0.55), 1);
    EXPECT_DOUBLE_EQ(WorkingDots::rise(0, 1.1), 0);
    EXPECT_DOUBLE_EQ(WorkingDots::rise(1, 0.69), WorkingDots::rise(0, 0.55));
    EXPECT_DOUBLE_EQ(WorkingDots::rise(2, 0.14), 0) << "the last dot has not started yet";
    EXPECT_GT(WorkingDots::rise(0, 0.3), WorkingDots::rise(1, 0.3));
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, MailTilesRender, ::testing::Values(ThemePref::light, ThemePref::dark));
